/** @file gfx_shader_device.cpp Shader objects of the device, shared by the OpenGL and recording devices.
 *
 * A created shader is translated at once and kept by handle. Vertex-shader handles are odd
 * numbers, so that SetVertexShader tells them from vertex-format bits (every format has bit 0
 * clear); pixel-shader handles are any non-zero number, 0 meaning "no pixel shader".
 */
#include <cstdio>
#include <cstring>

#include "platform/gfx/gfx_common.h"

// Turns shader token streams into stored Shader objects and hands out numeric handles for them.
// Creation translates first and stores the result only on success; the maps own the objects, and
// later calls find them by handle. Binding keeps just a number: fvf_ holds either a vertex format
// or a vertex-shader handle, pixelShader_ a pixel handle or 0. The Bound methods turn that number
// back into a Shader pointer, which lasts until the shader is deleted.
GfxResult GfxDeviceCommon::CreateVertexShader(const uint32_t *declaration, const uint32_t *function,
                                              uint32_t functionTokens, uint32_t *handle, uint32_t usage)
{
    if (!handle || !function)
        return GFX_ERR_INVALIDCALL;
    auto shader = std::make_unique<Shader>();
    std::string error;
    if (!GfxParseDeclaration(declaration, &shader->decl)) {
        std::fprintf(stderr, "gfx: vertex declaration refused\n");
        return GFX_ERR_INVALIDCALL;
    }
    if (!GfxTranslateVertexShader(function, functionTokens, shader->decl, &shader->code, &error)) {
        std::fprintf(stderr, "gfx: vertex shader refused: %s\n", error.c_str());
        return GFX_ERR_INVALIDCALL;
    }
    // Numbers come from one counter shared with pixel shaders and are taken only after translation
    // succeeds. Number 5 becomes handle 11.
    shader->id = nextShaderId_++;
    *handle = (shader->id << 1) | 1;
    vertexShaders_[*handle] = std::move(shader);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::DeleteVertexShader(uint32_t handle)
{
    if (!(handle & 1) || !vertexShaders_.erase(handle))
        return GFX_ERR_INVALIDCALL;
    // A deleted shader must not stay selected, so fvf_ falls back to 0 and the state derived from
    // it is marked stale.
    if (fvf_ == handle) {
        fvf_ = 0;
        dirty_ |= GFX_DIRTY_STREAMS | GFX_DIRTY_STAGES;
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::CreatePixelShader(const uint32_t *function, uint32_t functionTokens, uint32_t *handle)
{
    if (!handle || !function)
        return GFX_ERR_INVALIDCALL;
    auto shader = std::make_unique<Shader>();
    std::memset(&shader->decl, 0, sizeof(shader->decl));
    std::string error;
    if (!GfxTranslatePixelShader(function, functionTokens, &shader->code, &error)) {
        std::fprintf(stderr, "gfx: pixel shader refused: %s\n", error.c_str());
        return GFX_ERR_INVALIDCALL;
    }
    // A pixel handle may equal a vertex handle, such as 11; separate maps keep them apart.
    shader->id = nextShaderId_++;
    *handle = shader->id;
    pixelShaders_[*handle] = std::move(shader);
    return GFX_OK;
}

GfxResult GfxDeviceCommon::DeletePixelShader(uint32_t handle)
{
    if (!pixelShaders_.erase(handle))
        return GFX_ERR_INVALIDCALL;
    if (pixelShader_ == handle)
        pixelShader_ = 0;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetPixelShader(uint32_t handle)
{
    if (handle && !pixelShaders_.count(handle))
        return GFX_ERR_INVALIDCALL;
    // Rebinding the current shader leaves the stage state clean.
    if (pixelShader_ != handle) {
        pixelShader_ = handle;
        dirty_ |= GFX_DIRTY_STAGES;
    }
    return GFX_OK;
}

GfxResult GfxDeviceCommon::GetPixelShader(uint32_t *handle)
{
    if (!handle)
        return GFX_ERR_INVALIDCALL;
    *handle = pixelShader_;
    return GFX_OK;
}

GfxResult GfxDeviceCommon::SetPixelShaderConstant(uint32_t reg, const void *data, uint32_t count)
{
    // Testing reg first keeps the unsigned subtraction from wrapping. With reg 6, a count of 2
    // passes and 3 is refused.
    if (!data || reg > GFX_PS_CONSTANTS || count > GFX_PS_CONSTANTS - reg)
        return GFX_ERR_INVALIDCALL;
    std::memcpy(&pixelConstants_[reg * 4], data, count * 16);
    constantsStamp_++;
    return GFX_OK;
}

const GfxDeviceCommon::Shader *GfxDeviceCommon::BoundVertexShader() const
{
    // An even value is a vertex format, so no vertex shader is bound.
    if (!(fvf_ & 1))
        return nullptr;
    auto found = vertexShaders_.find(fvf_);
    return found == vertexShaders_.end() ? nullptr : found->second.get();
}

const GfxDeviceCommon::Shader *GfxDeviceCommon::BoundPixelShader() const
{
    if (!pixelShader_)
        return nullptr;
    auto found = pixelShaders_.find(pixelShader_);
    return found == pixelShaders_.end() ? nullptr : found->second.get();
}
