/** @file gfx_shader_tokens.h The token stream of vertex and pixel shaders 1.x.
 *
 * A shader reaches the device as 32-bit tokens: a version token, then instructions, then the end
 * token. An instruction token holds its opcode in the low 16 bits (bit 30 marks a pixel-shader
 * instruction issued together with the one before it); the parameter tokens that follow it have
 * bit 31 set, so a reader can tell them from the next instruction. The first parameter is the
 * destination, the others the sources, as many as the opcode takes; `def` is followed by its
 * destination and four raw float words. A comment token carries its length in dwords in bits
 * 16..30 and is followed by that many dwords of free text.
 *
 * Destination parameter: register number (bits 0..10), write mask (16..19, x = bit 16), saturate
 * (bit 20), result shift (24..27: 1 = x2, 2 = x4, 15 = d2), register type (28..30).
 * Source parameter: register number, relative addressing through a0.x (bit 13), swizzle (16..23,
 * two bits per output component, x = 0 .. w = 3), modifier (24..27), register type.
 */
#pragma once

#include <cstdint>

/** Opcodes. */
enum : uint32_t {
    GFX_SIO_NOP = 0,
    GFX_SIO_MOV = 1,
    GFX_SIO_ADD = 2,
    GFX_SIO_SUB = 3,
    GFX_SIO_MAD = 4,
    GFX_SIO_MUL = 5,
    GFX_SIO_RCP = 6,
    GFX_SIO_RSQ = 7,
    GFX_SIO_DP3 = 8,
    GFX_SIO_DP4 = 9,
    GFX_SIO_MIN = 10,
    GFX_SIO_MAX = 11,
    GFX_SIO_SLT = 12,
    GFX_SIO_SGE = 13,
    GFX_SIO_EXP = 14,
    GFX_SIO_LOG = 15,
    GFX_SIO_LIT = 16,
    GFX_SIO_DST = 17,
    GFX_SIO_LRP = 18,
    GFX_SIO_FRC = 19,
    GFX_SIO_M4X4 = 20,
    GFX_SIO_M4X3 = 21,
    GFX_SIO_M3X4 = 22,
    GFX_SIO_M3X3 = 23,
    GFX_SIO_M3X2 = 24,
    GFX_SIO_TEXCOORD = 64,
    GFX_SIO_TEXKILL = 65,
    GFX_SIO_TEX = 66,
    GFX_SIO_TEXBEM = 67,
    GFX_SIO_TEXBEML = 68,
    GFX_SIO_TEXREG2AR = 69,
    GFX_SIO_TEXREG2GB = 70,
    GFX_SIO_TEXM3X2PAD = 71,
    GFX_SIO_TEXM3X2TEX = 72,
    GFX_SIO_TEXM3X3PAD = 73,
    GFX_SIO_TEXM3X3TEX = 74,
    GFX_SIO_TEXM3X3SPEC = 76,
    GFX_SIO_TEXM3X3VSPEC = 77,
    GFX_SIO_EXPP = 78,
    GFX_SIO_LOGP = 79,
    GFX_SIO_CND = 80,
    GFX_SIO_DEF = 81,
    GFX_SIO_COMMENT = 0xFFFE,
    GFX_SIO_END = 0xFFFF,
    GFX_SIO_OPCODE_MASK = 0xFFFF,
    GFX_SI_COISSUE = 1u << 30,
};

/** Register types (bits 28..30 of a parameter). In a pixel shader type 3 is a texture register. */
enum : uint32_t {
    GFX_SPR_TEMP = 0,
    GFX_SPR_INPUT = 1,
    GFX_SPR_CONST = 2,
    GFX_SPR_ADDR = 3,
    GFX_SPR_TEXTURE = 3,
    GFX_SPR_RASTOUT = 4, ///< 0 oPos, 1 oFog, 2 oPts
    GFX_SPR_ATTROUT = 5, ///< oD0, oD1
    GFX_SPR_TEXCRDOUT = 6,
};

/** Source modifiers (bits 24..27). */
enum : uint32_t {
    GFX_SPM_NONE = 0,
    GFX_SPM_NEG = 1,
    GFX_SPM_BIAS = 2,
    GFX_SPM_BIASNEG = 3,
    GFX_SPM_SIGN = 4,    ///< _bx2
    GFX_SPM_SIGNNEG = 5, ///< -x_bx2
    GFX_SPM_COMP = 6,    ///< 1 - x
};

enum : uint32_t {
    GFX_SP_PARAM = 1u << 31,
    GFX_SP_REGNUM_MASK = 0x7FF,
    GFX_SP_RELATIVE = 1u << 13,
    GFX_SP_WRITEMASK_SHIFT = 16,
    GFX_SP_SWIZZLE_SHIFT = 16,
    GFX_SP_SATURATE = 1u << 20,
    GFX_SP_SHIFT_SHIFT = 24,
    GFX_SP_MODIFIER_SHIFT = 24,
    GFX_SP_REGTYPE_SHIFT = 28,
    GFX_SP_SWIZZLE_IDENTITY = 0xE4, ///< x y z w
    GFX_SHADER_END = 0x0000FFFFu,
};

inline uint32_t GfxParamType(uint32_t p)
{
    return (p >> GFX_SP_REGTYPE_SHIFT) & 7;
}
inline uint32_t GfxParamNumber(uint32_t p)
{
    return p & GFX_SP_REGNUM_MASK;
}
inline uint32_t GfxParamMask(uint32_t p)
{
    return (p >> GFX_SP_WRITEMASK_SHIFT) & 15;
}
inline uint32_t GfxParamSwizzle(uint32_t p)
{
    return (p >> GFX_SP_SWIZZLE_SHIFT) & 255;
}
inline uint32_t GfxParamModifier(uint32_t p)
{
    return (p >> GFX_SP_MODIFIER_SHIFT) & 15;
}
inline uint32_t GfxParamShift(uint32_t p)
{
    return (p >> GFX_SP_SHIFT_SHIFT) & 15;
}

/** Parameter tokens after an instruction token: the destination and the sources (def: its
 *  destination and four floats); -1 for an opcode this layer does not know. */
int GfxShaderParamCount(uint32_t opcode);

/** Vertex declarations: a stream token, then one register token for each element of the stream in
 *  the order of its bytes, possibly another stream and its elements, then the end token. Element
 *  data types: */
enum : uint32_t {
    GFX_DECLTYPE_FLOAT1 = 0,
    GFX_DECLTYPE_FLOAT2 = 1,
    GFX_DECLTYPE_FLOAT3 = 2,
    GFX_DECLTYPE_FLOAT4 = 3,
    GFX_DECLTYPE_D3DCOLOR = 4, ///< four bytes B, G, R, A read as (R, G, B, A) in 0..1
    GFX_DECLTYPE_UBYTE4 = 5,   ///< four bytes read as whole numbers
    GFX_DECLTYPE_SHORT2 = 6,   ///< two signed 16-bit whole numbers, then (0, 1)
    GFX_DECLTYPE_SHORT4 = 7,
    GFX_DECL_END = 0xFFFFFFFFu,
    GFX_DECL_MAX_TOKENS = 40, ///< a declaration longer than this is refused
};
constexpr uint32_t GfxDeclStream(uint32_t stream)
{
    return 0x10000000u | stream;
}
constexpr uint32_t GfxDeclRegister(uint32_t reg, uint32_t type)
{
    return 0x20000000u | (type << 16) | reg;
}
