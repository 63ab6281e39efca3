/**
 * @file gfx_gl_shader.cpp Draws through vertex and pixel shaders on the OpenGL device.
 *
 * The program is the one the cascade cache keeps for the pair (vertex shader, pixel shader or stage key),
 * compiled the first time a draw needs it. A vertex shader reads its inputs from generic attribute arrays,
 * one per element of its declaration and from stream 0 or 1; the fixed-function arrays are switched off
 * meanwhile and switched back by the next fixed-function draw. The constant files go to the program only when
 * they changed since it last received them.
 */

#include <cstdio>
#include <cstring>

#include "platform/gfx/gfx_gl.h"

void GfxGLDevice::DropShaderPrograms(uint32_t id)
{
    for (auto it = programs_.begin(); it != programs_.end();) {
        if (it->first.vertexShader == id || it->first.pixelShader == id) {
            if (program_ == &it->second) {
                program_ = nullptr;
                keyDirty_ = 1;
            }
            glDeleteProgram(it->second.name);
            it = programs_.erase(it);
        } else {
            ++it;
        }
    }
}

GfxResult GfxGLDevice::DeleteVertexShader(uint32_t handle)
{
    auto found = vertexShaders_.find(handle);
    if (found != vertexShaders_.end())
        DropShaderPrograms(found->second->id);
    return GfxDeviceCommon::DeleteVertexShader(handle);
}

GfxResult GfxGLDevice::DeletePixelShader(uint32_t handle)
{
    auto found = pixelShaders_.find(handle);
    if (found != pixelShaders_.end())
        DropShaderPrograms(found->second->id);
    return GfxDeviceCommon::DeletePixelShader(handle);
}

// The device's constants with the shader's own definitions laid over them.
void GfxGLDevice::LoadShaderConstants()
{
    if (program_->constantsStamp == constantsStamp_)
        return;
    const Shader *shaders[2] = {BoundVertexShader(), BoundPixelShader()};
    GLint locations[2] = {program_->cLocation, program_->pcLocation};
    const std::vector<float> *files[2] = {&shaderConstants_, &pixelConstants_};
    for (int k = 0; k < 2; k++) {
        if (locations[k] < 0)
            continue;
        float values[GFX_VS_CONSTANTS * 4];
        size_t count = files[k]->size() / 4;
        std::memcpy(values, files[k]->data(), count * 16);
        if (shaders[k])
            for (const GfxShaderConstant &d : shaders[k]->code.defs)
                if (d.reg < count)
                    std::memcpy(&values[d.reg * 4], d.value, 16);
        glUniform4fv(locations[k], (GLsizei)count, values);
    }
    program_->constantsStamp = constantsStamp_;
}

void GfxGLDevice::FixedArraysBack()
{
    for (uint32_t i = 0; i < 32; i++)
        if (attribsEnabled_ & (1u << i))
            glDisableVertexAttribArray(i);
    attribsEnabled_ = 0;
    if (fixedArraysOff_) {
        glEnableClientState(GL_VERTEX_ARRAY);
        fixedArraysOff_ = 0;
    }
    arraysValid_ = 0;
}

void GfxGLDevice::SetShaderArrays(const GfxVertexDeclaration &decl, GLuint buffer0, const uint8_t *base0,
                                  uint32_t stride0, uint32_t baseVertex)
{
    if (!fixedArraysOff_) {
        // Stale client pointers of an earlier draw from user memory must not be read.
        glDisableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        for (int i = 0; i < GFX_MAX_STAGES; i++) {
            if (texUnitsEnabled_ & (1u << i)) {
                ActiveUnit((uint32_t)i);
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
        }
        texUnitsEnabled_ = 0;
        fixedArraysOff_ = 1;
    }
    arraysValid_ = 0;
    uint32_t enabled = 0;
    for (int i = 0; i < decl.count; i++) {
        const GfxVertexElement &e = decl.elements[i];
        const uint8_t *base = base0;
        uint32_t stride = stride0;
        GLuint buffer = buffer0;
        if (e.stream == 1) {
            stride = stream1Stride_ ? stream1Stride_ : decl.streamBytes[1];
            buffer = stream1_->glName;
            base = reinterpret_cast<const uint8_t *>((uintptr_t)baseVertex * stride);
        }
        const void *at = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + e.offset);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        GLuint index = (GLuint)i;
        switch (e.type) {
            case GFX_DECLTYPE_D3DCOLOR:
                glVertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, GL_TRUE, (GLsizei)stride, at);
                break;
            case GFX_DECLTYPE_UBYTE4:
                glVertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, GL_FALSE, (GLsizei)stride, at);
                break;
            case GFX_DECLTYPE_SHORT2:
                glVertexAttribPointer(index, 2, GL_SHORT, GL_FALSE, (GLsizei)stride, at);
                break;
            case GFX_DECLTYPE_SHORT4:
                glVertexAttribPointer(index, 4, GL_SHORT, GL_FALSE, (GLsizei)stride, at);
                break;
            default:
                glVertexAttribPointer(index, (GLint)e.type + 1, GL_FLOAT, GL_FALSE, (GLsizei)stride, at);
                break;
        }
        if (!(attribsEnabled_ & (1u << i)))
            glEnableVertexAttribArray(index);
        enabled |= 1u << i;
    }
    for (uint32_t i = 0; i < 32; i++)
        if ((attribsEnabled_ & ~enabled) & (1u << i))
            glDisableVertexAttribArray(i);
    attribsEnabled_ = enabled;
}

// As with the classic device, a shader draw takes its user clip planes in clip space: the
// shader's own output position (oPos, before the flips of the OpenGL mapping) is what they cut.
// They are loaded under an identity modelview for it; the next fixed-function draw loads them
// again through the view, where they are world-space planes.
void GfxGLDevice::ApplyShaderClipPlanes()
{
    if (!renderStates_[GFX_RS_CLIPPLANEENABLE])
        return;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    modelviewKnown_ = 0;
    for (int i = 0; i < GFX_MAX_CLIP_PLANES; i++) {
        double plane[4] = {clipPlanes_[i][0], clipPlanes_[i][1], clipPlanes_[i][2], clipPlanes_[i][3]};
        glClipPlane(GL_CLIP_PLANE0 + i, plane);
    }
    dirty_ |= GFX_DIRTY_CLIP_PLANES;
}

// One draw through the bound vertex shader: checks that every stream the declaration reads holds
// the vertices the draw uses, then draws from buffers or from the caller's memory (stream 0 only).
GfxResult GfxGLDevice::ShaderDraw(uint32_t type, uint32_t primitiveCount, int indexed, uint32_t start,
                                  uint32_t minIndex, uint32_t vertexCount, const void *userVertices,
                                  uint32_t userStride, const void *userIndices, uint32_t indexFormat)
{
    const Shader *vs = BoundVertexShader();
    uint32_t count = GfxVerticesForPrimitives(type, primitiveCount);
    if (!vs || count == 0)
        return GFX_ERR_INVALIDCALL;
    const GfxVertexDeclaration &decl = vs->decl;
    int user = userVertices != nullptr;
    uint32_t stride0 = user ? userStride : streamStride_;
    if (!stride0)
        stride0 = decl.streamBytes[0];
    // The vertices read: [first, first + used) of each stream.
    uint64_t first = indexed ? (uint64_t)(user ? 0 : baseVertex_) + minIndex : start;
    uint64_t used = indexed ? vertexCount : count;
    if (indexed && !user) {
        if (!indices_)
            return GFX_ERR_INVALIDCALL;
        uint32_t indexSize = indices_->format == GFX_FMT_INDEX32 ? 4 : 2;
        if ((uint64_t)(start + (uint64_t)count) * indexSize > indices_->length)
            return GFX_ERR_INVALIDCALL;
    }
    if (indexed && user && !userIndices)
        return GFX_ERR_INVALIDCALL;
    if (used == 0)
        return GFX_ERR_INVALIDCALL;
    if (decl.streamBytes[0] && !user &&
        (!stream_ || (first + used - 1) * stride0 + decl.streamBytes[0] > stream_->length))
        return GFX_ERR_INVALIDCALL;
    if (decl.streamBytes[1]) {
        uint32_t stride1 = stream1Stride_ ? stream1Stride_ : decl.streamBytes[1];
        uint64_t first1 = indexed ? (uint64_t)baseVertex_ + minIndex : start;
        if (user)
            first1 = indexed ? minIndex : 0;
        if (!stream1_ || (first1 + used - 1) * stride1 + decl.streamBytes[1] > stream1_->length)
            return GFX_ERR_INVALIDCALL;
    }
    if (countVertices) {
        const uint32_t indexSize = user ? (indexFormat == GFX_FMT_INDEX32 ? 4 : 2)
                                        : (indices_ && indices_->format == GFX_FMT_INDEX32 ? 4 : 2);
        const void *indices = !indexed ? nullptr
                              : user   ? userIndices
                                       : indices_->bytes.data() + (size_t)start * indexSize;
        CountDrawVertices(count, indices, indexSize, 0);
    }
    GfxVertexLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.fvf = fvf_;
    layout.positionFloats = 3;
    layout.normal = layout.psize = layout.diffuse = layout.specular = -1;
    PrepareDraw(layout);
    if (!program_->linked)
        return GFX_E_FAIL; // the translation did not compile here: draw nothing rather than garbage
    ApplyShaderClipPlanes();
    GLenum mode = GfxPrimitiveMode(type);
    if (user) {
        SetShaderArrays(decl, 0, (const uint8_t *)userVertices, stride0, 0);
        if (indexed) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glDrawElements(mode, (GLsizei)count, indexFormat == GFX_FMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                           userIndices);
        } else {
            glDrawArrays(mode, 0, (GLsizei)count);
        }
        // The caller's memory is gone after the call, and the streams are unset as after any draw
        // from user memory.
        SetShaderArrays(GfxVertexDeclaration{}, 0, nullptr, 0, 0);
        SetStreamSource(0, nullptr, 0);
        if (indexed)
            SetIndices(nullptr, 0);
        return GFX_OK;
    }
    uint32_t base = indexed ? baseVertex_ : 0;
    SetShaderArrays(decl, decl.streamBytes[0] ? stream_->glName : 0,
                    reinterpret_cast<const uint8_t *>((uintptr_t)base * stride0), stride0, base);
    if (indexed) {
        uint32_t indexSize = indices_->format == GFX_FMT_INDEX32 ? 4 : 2;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->glName);
        glDrawElements(mode, (GLsizei)count, indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       (const void *)((size_t)start * indexSize));
    } else {
        glDrawArrays(mode, (GLint)start, (GLsizei)count);
    }
    return GFX_OK;
}
