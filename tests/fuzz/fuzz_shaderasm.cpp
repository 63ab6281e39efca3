/** @file fuzz_shaderasm.cpp Fuzzes the shader assembler and, for text that assembles, the device's
 *  translation of the tokens (with a declaration naming every input), and the translation of the
 *  raw input read as tokens. Input: shader text. */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_shader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static GfxVertexDeclaration decl = [] {
        uint32_t tokens[20] = {GfxDeclStream(0)};
        int n = 1;
        for (uint32_t r = 0; r < 16; r++)
            tokens[n++] = GfxDeclRegister(r, r % 8);
        tokens[n] = GFX_DECL_END;
        GfxVertexDeclaration d;
        GfxParseDeclaration(tokens, &d);
        return d;
    }();
    std::vector<uint32_t> tokens;
    std::string errors;
    GfxTranslatedShader out;
    if (D3dxAssembleShader((const char *)data, size, &tokens, &errors)) {
        if (!errors.empty() || tokens.empty() || tokens.back() != 0x0000FFFFu)
            __builtin_trap();
        // What the assembler accepts, the device must accept too.
        int ok = (tokens[0] >> 16) == 0xFFFEu
                     ? GfxTranslateVertexShader(tokens.data(), (uint32_t)tokens.size(), decl, &out, &errors)
                     : GfxTranslatePixelShader(tokens.data(), (uint32_t)tokens.size(), &out, &errors);
        if (!ok)
            __builtin_trap();
    } else if (errors.empty() || !tokens.empty()) {
        __builtin_trap();
    }
    // The same bytes as a token stream, which the device must refuse or translate without harm.
    std::vector<uint32_t> raw(size / 4);
    if (!raw.empty()) {
        std::memcpy(raw.data(), data, raw.size() * 4);
        GfxTranslateVertexShader(raw.data(), (uint32_t)raw.size(), decl, &out, &errors);
        GfxTranslatePixelShader(raw.data(), (uint32_t)raw.size(), &out, &errors);
        GfxVertexDeclaration other;
        GfxParseDeclaration(raw.size() >= GFX_DECL_MAX_TOKENS ? raw.data() : nullptr, &other);
    }
    return 0;
}
