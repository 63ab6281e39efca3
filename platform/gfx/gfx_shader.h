/** @file gfx_shader.h Vertex and pixel shaders 1.1 turned into GLSL 1.20.
 *
 * Both devices translate a shader's tokens when it is created, so a stream the device cannot run
 * is refused at once; the OpenGL device compiles the text when a draw first uses it. A vertex
 * program reads the constant file as `uniform vec4 c[96]` and its inputs as the attributes `i<n>`
 * (attribute location = the element's place in the declaration); it writes gl_Position with the y
 * flip and depth fix-up the device gives projections, and the stage coordinates untransformed. A
 * pixel program reads its eight constants as `uniform vec4 pc[8]` and the stage textures as
 * `s0`..`s3`.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_shader_tokens.h"

enum { GFX_MAX_DECL_ELEMENTS = 16, GFX_VS_CONSTANTS = 96, GFX_PS_CONSTANTS = 8 };

/** One element of a vertex declaration. */
struct GfxVertexElement {
    uint32_t stream; ///< 0 or 1
    uint32_t reg;    ///< input register v0..v15
    uint32_t type;   ///< GFX_DECLTYPE_*
    uint32_t offset; ///< byte offset in the stream's vertex
};

struct GfxVertexDeclaration {
    GfxVertexElement elements[GFX_MAX_DECL_ELEMENTS];
    int count;
    uint32_t streamBytes[2]; ///< bytes the elements of each stream take (0: stream unused)
};

/** Constants a shader defines for itself; they stand in for the device's while it is in use. */
struct GfxShaderConstant {
    uint32_t reg;
    float value[4];
};

struct GfxTranslatedShader {
    std::string glsl;
    std::vector<GfxShaderConstant> defs;
    uint32_t stagesRead = 0; ///< pixel shaders: bit i when texture stage i is sampled
};

/** Bytes of one declaration element type, 0 for an unknown type. */
uint32_t GfxDeclTypeBytes(uint32_t type);
/** Parses a declaration ending with GFX_DECL_END; returns 0 for a bad one. */
int GfxParseDeclaration(const uint32_t *tokens, GfxVertexDeclaration *out);
/** Translates a vs.1.x token stream of count tokens for a declaration; 0 when refused (*error says why). */
int GfxTranslateVertexShader(const uint32_t *tokens, uint32_t count, const GfxVertexDeclaration &decl,
                             GfxTranslatedShader *out, std::string *error);
/** Translates a ps.1.x token stream; 0 when refused. */
int GfxTranslatePixelShader(const uint32_t *tokens, uint32_t count, GfxTranslatedShader *out, std::string *error);
