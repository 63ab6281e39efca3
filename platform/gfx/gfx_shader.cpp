/** @file gfx_shader.cpp Translation of shader tokens to GLSL 1.20.
 *
 * Every instruction becomes a block that computes a vec4 `q` from its sources and then stores the
 * components of its write mask, so that a destination that is also a source is read before it is
 * written, and a co-issued pair computes both results before either is stored. The 1.1 register
 * rules are kept where GLSL would differ: rcp and rsq of 0 give the largest float (standing in for
 * infinity without turning 0 x infinity into NaN), rsq takes |x|, a0.x is rounded to the nearest
 * whole number, a relative read outside c0..c95 gives zeros, the colour outputs are clamped to
 * 0..1, and every pixel-shader result is clamped to -1..1 after its modifiers.
 */
#include "platform/gfx/gfx_shader.h"

#include <cstdio>
#include <cstring>

// Gives the number of parameter tokens after an instruction, the destination included, which is
// how Translator::Read finds the next instruction. -1 marks an opcode it must refuse. def counts
// 5: its register and four raw floats.
int GfxShaderParamCount(uint32_t opcode)
{
    switch (opcode) {
        case GFX_SIO_NOP:
            return 0;
        case GFX_SIO_MOV:
        case GFX_SIO_RCP:
        case GFX_SIO_RSQ:
        case GFX_SIO_EXP:
        case GFX_SIO_LOG:
        case GFX_SIO_LIT:
        case GFX_SIO_FRC:
        case GFX_SIO_EXPP:
        case GFX_SIO_LOGP:
            return 2;
        case GFX_SIO_ADD:
        case GFX_SIO_SUB:
        case GFX_SIO_MUL:
        case GFX_SIO_DP3:
        case GFX_SIO_DP4:
        case GFX_SIO_MIN:
        case GFX_SIO_MAX:
        case GFX_SIO_SLT:
        case GFX_SIO_SGE:
        case GFX_SIO_DST:
        case GFX_SIO_M4X4:
        case GFX_SIO_M4X3:
        case GFX_SIO_M3X4:
        case GFX_SIO_M3X3:
        case GFX_SIO_M3X2:
            return 3;
        case GFX_SIO_MAD:
        case GFX_SIO_LRP:
        case GFX_SIO_CND:
            return 4;
        case GFX_SIO_TEX:
        case GFX_SIO_TEXCOORD:
        case GFX_SIO_TEXKILL:
            return 1;
        case GFX_SIO_TEXREG2AR:
        case GFX_SIO_TEXREG2GB:
        case GFX_SIO_TEXM3X2PAD:
        case GFX_SIO_TEXM3X2TEX:
        case GFX_SIO_TEXM3X3PAD:
        case GFX_SIO_TEXM3X3TEX:
        case GFX_SIO_TEXM3X3VSPEC:
        case GFX_SIO_TEXBEM:
        case GFX_SIO_TEXBEML:
            return 2;
        case GFX_SIO_TEXM3X3SPEC:
            return 3;
        case GFX_SIO_DEF:
            return 5;
        default:
            return -1;
    }
}

uint32_t GfxDeclTypeBytes(uint32_t type)
{
    static const uint32_t bytes[8] = {4, 8, 12, 16, 4, 4, 4, 8};
    // The 0 for an unknown type is also the parser's test for a bad element.
    return type < 8 ? bytes[type] : 0;
}

// Turns declaration tokens into elements with byte offsets, and into the bytes per vertex of each
// stream. Returns 1 only if an end token is met after at least one element. On failure out may be
// partly filled and must not be used.
int GfxParseDeclaration(const uint32_t *tokens, GfxVertexDeclaration *out)
{
    std::memset(out, 0, sizeof(*out));
    if (!tokens)
        return 0;
    int stream = -1;
    uint32_t used = 0;
    for (uint32_t i = 0; i < GFX_DECL_MAX_TOKENS; i++) {
        uint32_t t = tokens[i];
        if (t == GFX_DECL_END)
            return out->count > 0;
        // The top four bits tell the token's kind: 1 selects a stream, 2 adds an element to the
        // selected one.
        if ((t & 0xF0000000u) == 0x10000000u) {
            uint32_t s = t & 0x0FFFFFFFu;
            // Only streams 0 and 1 exist. One that already has elements can't be selected again,
            // so each stream's elements stay together.
            if (s > 1 || out->streamBytes[s])
                return 0;
            stream = (int)s;
        } else if ((t & 0xF0000000u) == 0x20000000u) {
            // The token 0x20020003 puts type 2 on register 3. A stream must have been selected
            // before, and checking reg < 16 first keeps the shift into the used mask in range. A
            // register can be fed only once.
            uint32_t reg = t & 0xFFFF, type = (t >> 16) & 0xFFF;
            if (stream < 0 || reg >= 16 || (used & (1u << reg)) || !GfxDeclTypeBytes(type) ||
                out->count >= GFX_MAX_DECL_ELEMENTS)
                return 0;
            used |= 1u << reg;
            GfxVertexElement &e = out->elements[out->count++];
            // The stream's length so far is the new element's offset. A type 2 element (12 bytes)
            // followed by a type 4 element (4 bytes) get offsets 0 and 12, and the stream ends at
            // 16.
            e = GfxVertexElement{(uint32_t)stream, reg, type, out->streamBytes[stream]};
            out->streamBytes[stream] += GfxDeclTypeBytes(type);
        } else {
            return 0;
        }
    }
    // The token limit was reached without an end token, so the array is taken as unterminated.
    return 0;
}

namespace {

const char kComponents[] = "xyzw";

// One checked instruction with its raw parameter tokens. p[0] is the destination, or for texkill
// the register tested. coissue marks the second half of a pair, joined to the instruction before
// it.
struct Instr {
    uint32_t opcode;
    int coissue;
    uint32_t p[5];
    int count;
};

// Works in two passes: Read checks the tokens and fills code_, defs and the register masks, then
// Body turns code_ into GLSL statements. Body repeats none of the checks, so it may run only after
// Read has returned 1. The error string must not be null.
class Translator {
public:
    Translator(bool vertex, std::string *error) : vertex_(vertex), error_(error) {}

    int Read(const uint32_t *tokens, uint32_t count);
    std::string Body();
    std::vector<GfxShaderConstant> defs;
    uint32_t stagesRead = 0;
    uint32_t inputsRead = 0;
    uint32_t texOut = 0;

private:
    // Returns 0 so that a caller can leave with it in one statement. A later refusal overwrites an
    // earlier message.
    int Refuse(const char *why)
    {
        *error_ = why;
        return 0;
    }
    int CheckParam(uint32_t p, bool dest, uint32_t opcode);
    std::string Src(uint32_t p, int rowOffset = 0);
    std::string Reg(uint32_t p, int rowOffset = 0);
    std::string Compute(const Instr &in);
    std::string Store(const Instr &in, const char *q);

    bool vertex_;
    std::string *error_;
    std::vector<Instr> code_;
};

// Checks one parameter against the registers this kind of shader has. limit is the number of
// registers usable in this direction, and 0 closes the register file: a vertex shader may read v0
// to v15, but writing any of them fails as n >= 0.
int Translator::CheckParam(uint32_t p, bool dest, uint32_t opcode)
{
    if (!(p & GFX_SP_PARAM))
        return Refuse("parameter token expected");
    uint32_t type = GfxParamType(p), n = GfxParamNumber(p);
    uint32_t limit = 0;
    if (vertex_) {
        switch (type) {
            case GFX_SPR_TEMP:
                limit = 12;
                break;
            case GFX_SPR_INPUT:
                limit = dest ? 0 : 16;
                break;
            case GFX_SPR_CONST:
                // Constants are read-only to instructions; def alone may name one as its
                // destination.
                limit = dest && opcode != GFX_SIO_DEF ? 0 : 96;
                break;
            case GFX_SPR_ADDR:
                limit = dest ? 1 : 0;
                break;
            case GFX_SPR_RASTOUT:
                limit = dest ? 3 : 0;
                break;
            case GFX_SPR_ATTROUT:
                limit = dest ? 2 : 0;
                break;
            case GFX_SPR_TEXCRDOUT:
                limit = dest ? 8 : 0;
                break;
            default:
                break;
        }
    } else {
        switch (type) {
            case GFX_SPR_TEMP:
                limit = 2;
                break;
            case GFX_SPR_INPUT:
                limit = dest ? 0 : 2;
                break;
            case GFX_SPR_CONST:
                limit = dest && opcode != GFX_SIO_DEF ? 0 : 8;
                break;
            case GFX_SPR_TEXTURE:
                limit = 4;
                break;
            default:
                break;
        }
    }
    if (n >= limit)
        return Refuse("register out of range");
    // Only a constant read by a vertex shader can be indexed with a0, and Reg turns that into a
    // checked lookup.
    if ((p & GFX_SP_RELATIVE) && (dest || !vertex_ || type != GFX_SPR_CONST))
        return Refuse("relative addressing on a register that has none");
    if (!dest && GfxParamModifier(p) > GFX_SPM_COMP)
        return Refuse("unknown source modifier");
    if (dest) {
        uint32_t shift = GfxParamShift(p);
        // Shifts 1 and 2 multiply by 2 and 4, and 15 halves, being -1 in four bits. Body takes any
        // other nonzero shift as a half, so nothing else may pass here.
        if (shift != 0 && shift != 1 && shift != 2 && shift != 15)
            return Refuse("unknown result shift");
        if (GfxParamMask(p) == 0)
            return Refuse("empty write mask");
    }
    // Noted so that the vertex translation can declare inputs the shader reads but the declaration
    // doesn't supply.
    if (!dest && type == GFX_SPR_INPUT && vertex_)
        inputsRead |= 1u << n;
    return 1;
}

// Walks the token stream once and refuses at the first thing it can't translate. Each length is
// compared with count - i, never added to i first, so a large length can't overflow past the
// check.
int Translator::Read(const uint32_t *tokens, uint32_t count)
{
    if (!tokens || count < 2)
        return Refuse("no tokens");
    uint32_t version = tokens[0];
    // The high half tells the kind of shader and the low half the version: 0xFFFE0101 is a vertex
    // shader 1.1, 0xFFFF0100 a pixel shader 1.0.
    if ((version >> 16) != (vertex_ ? 0xFFFEu : 0xFFFFu) || ((version >> 8) & 0xFF) != 1 || (version & 0xFF) > 1)
        return Refuse("not a shader of version 1.0 or 1.1");
    uint32_t i = 1;
    while (i < count) {
        uint32_t t = tokens[i++];
        uint32_t opcode = t & GFX_SIO_OPCODE_MASK;
        if (t == GFX_SHADER_END)
            return 1;
        // A comment carries its length in tokens in the instruction word. It is handled before the
        // other checks because that length would otherwise look like unknown instruction bits.
        if (opcode == GFX_SIO_COMMENT) {
            uint32_t length = (t >> 16) & 0x7FFF;
            if (length > count - i)
                return Refuse("comment runs past the end");
            i += length;
            continue;
        }
        if (t & GFX_SP_PARAM)
            return Refuse("instruction token expected");
        int params = GfxShaderParamCount(opcode);
        // Any bit besides the opcode and the co-issue flag is refused, so no option is silently
        // dropped.
        if (params < 0 || (t & ~(GFX_SIO_OPCODE_MASK | GFX_SI_COISSUE)) != 0)
            return Refuse("unknown instruction");
        if (opcode == GFX_SIO_TEXBEM || opcode == GFX_SIO_TEXBEML)
            return Refuse("bump mapping is not offered");
        // This test and the next depend on the numeric order of the opcodes; a new opcode inside
        // one of the ranges would be classed with its neighbours.
        bool texture = opcode >= GFX_SIO_TEXCOORD && opcode <= GFX_SIO_TEXM3X3VSPEC;
        bool vsOnly = opcode == GFX_SIO_RCP || opcode == GFX_SIO_RSQ || opcode == GFX_SIO_DP4 ||
                      (opcode >= GFX_SIO_MIN && opcode <= GFX_SIO_DST) || opcode == GFX_SIO_FRC ||
                      (opcode >= GFX_SIO_M4X4 && opcode <= GFX_SIO_M3X2) || opcode == GFX_SIO_EXPP ||
                      opcode == GFX_SIO_LOGP;
        bool psOnly = texture || opcode == GFX_SIO_LRP || opcode == GFX_SIO_CND;
        if ((vertex_ && psOnly) || (!vertex_ && vsOnly) || ((t & GFX_SI_COISSUE) && vertex_))
            return Refuse("instruction not offered by this kind of shader");
        if ((uint32_t)params > count - i)
            return Refuse("instruction runs past the end");
        Instr in = {opcode, (t & GFX_SI_COISSUE) != 0, {}, params};
        for (int k = 0; k < params; k++)
            in.p[k] = tokens[i + (uint32_t)k];
        i += (uint32_t)params;
        // Has to come before the general parameter checks: tokens 1 to 4 are raw floats, not
        // parameter tokens, and would fail them. memcpy keeps their bits as they are.
        if (opcode == GFX_SIO_DEF) {
            if (!CheckParam(in.p[0], true, opcode) || GfxParamType(in.p[0]) != GFX_SPR_CONST)
                return Refuse("def needs a constant register");
            GfxShaderConstant d;
            d.reg = GfxParamNumber(in.p[0]);
            std::memcpy(d.value, &in.p[1], sizeof(d.value));
            defs.push_back(d);
            continue;
        }
        for (int k = 0; k < params; k++) {
            // The first parameter counts as the destination. texm3x3spec is the one texture
            // instruction with a constant among its parameters, its third, which holds the eye
            // vector.
            bool constantArg = opcode == GFX_SIO_TEXM3X3SPEC && k == 2;
            if (!CheckParam(in.p[k], k == 0, opcode))
                return 0;
            if (texture && (GfxParamType(in.p[k]) != (constantArg ? GFX_SPR_CONST : GFX_SPR_TEXTURE)))
                return Refuse("texture instructions take texture registers");
        }
        // The instruction before must not itself be the second half of a pair, so a group never
        // exceeds two, which is all that Body emits together.
        if (in.coissue && (code_.empty() || code_.back().coissue || texture || params == 0))
            return Refuse("co-issue without a partner");
        // Store has a special form for a0 that rounds a moved value, so mov is the only way in.
        if (vertex_ && params && GfxParamType(in.p[0]) == GFX_SPR_ADDR && opcode != GFX_SIO_MOV)
            return Refuse("a0 is written by mov");
        // Any texture instruction marks its stage, including texcoord and texkill, which use the
        // stage's coordinates without sampling.
        if (texture)
            stagesRead |= 1u << GfxParamNumber(in.p[0]);
        if (vertex_ && params && GfxParamType(in.p[0]) == GFX_SPR_TEXCRDOUT)
            texOut |= 1u << GfxParamNumber(in.p[0]);
        code_.push_back(in);
    }
    // Running out of tokens is a failure even when the last instruction was complete.
    return Refuse("no end token");
}

// Gives the GLSL name of a register. rowOffset steps to the following registers for matrix rows;
// Read checked only the first row, so the range is tested again here.
std::string Translator::Reg(uint32_t p, int rowOffset)
{
    uint32_t n = GfxParamNumber(p) + (uint32_t)rowOffset;
    std::string num = std::to_string(n);
    switch (GfxParamType(p)) {
        case GFX_SPR_TEMP:
            return "r" + num;
        case GFX_SPR_INPUT:
            return "v" + num;
        case GFX_SPR_CONST:
            // A row past the last constant becomes zeros in the text, because a constant index
            // outside the uniform array would not be valid GLSL.
            if (!vertex_)
                return n < GFX_PS_CONSTANTS ? "pc[" + num + "]" : "vec4(0.0)";
            // The index is known only when the shader runs, so the range check is left to the Rel
            // helper.
            if (p & GFX_SP_RELATIVE)
                return "Rel(a0 + " + num + ")";
            return n < GFX_VS_CONSTANTS ? "c[" + num + "]" : "vec4(0.0)";
        case GFX_SPR_ADDR:
            // Address and texture registers share one type number, so the kind of shader decides
            // which is meant.
            return vertex_ ? "vec4(float(a0))" : "t" + num;
        case GFX_SPR_RASTOUT:
            return n == 0 ? "oPos" : n == 1 ? "oFog" : "oPts";
        case GFX_SPR_ATTROUT:
            return "oD" + num;
        case GFX_SPR_TEXCRDOUT:
            return "oT" + num;
        default:
            return "vec4(0.0)";
    }
}

// Gives a source operand as a vec4 expression with swizzle and modifier applied. Callers append
// things like .w or .xyz to it, and that works because modified forms are in brackets.
std::string Translator::Src(uint32_t p, int rowOffset)
{
    std::string e = Reg(p, rowOffset);
    uint32_t swz = GfxParamSwizzle(p);
    // Each component takes two bits, the lowest for x: 0x1B reads 3, 2, 1, 0 and gives .wzyx. The
    // identity is left out to keep the text short.
    if (swz != GFX_SP_SWIZZLE_IDENTITY) {
        e += '.';
        for (int i = 0; i < 4; i++)
            e += kComponents[(swz >> (2 * i)) & 3];
    }
    switch (GfxParamModifier(p)) {
        case GFX_SPM_NEG:
            return "(-" + e + ")";
        case GFX_SPM_BIAS:
            return "(" + e + " - 0.5)";
        case GFX_SPM_BIASNEG:
            return "(0.5 - " + e + ")";
        case GFX_SPM_SIGN:
            // Spreads 0..1 over -1..1, so 0.75 becomes 0.5.
            return "(2.0 * " + e + " - 1.0)";
        case GFX_SPM_SIGNNEG:
            return "(1.0 - 2.0 * " + e + ")";
        case GFX_SPM_COMP:
            return "(1.0 - " + e + ")";
        default:
            return e;
    }
}

// The texture coordinates a pixel-shader stage was given.
std::string Coord(uint32_t p)
{
    return "gl_TexCoord[" + std::to_string(GfxParamNumber(p)) + "]";
}

std::string Sampler(uint32_t p)
{
    return "s" + std::to_string(GfxParamNumber(p));
}

// Gives the right-hand side for one instruction as a vec4 expression, before shift, saturation and
// write mask, which Body and Store add. Sums need no outer brackets as each result is assigned to
// a variable of its own.
std::string Translator::Compute(const Instr &in)
{
    const uint32_t *p = in.p;
    // s(1) is the first source, since p[0] is the destination.
    auto s = [&](int k) { return Src(p[k]); };
    switch (in.opcode) {
        case GFX_SIO_MOV:
            return s(1);
        case GFX_SIO_ADD:
            return s(1) + " + " + s(2);
        case GFX_SIO_SUB:
            return s(1) + " - " + s(2);
        case GFX_SIO_MUL:
            return s(1) + " * " + s(2);
        case GFX_SIO_MAD:
            return s(1) + " * " + s(2) + " + " + s(3);
        case GFX_SIO_DP3:
            return "vec4(dot(" + s(1) + ".xyz, " + s(2) + ".xyz))";
        case GFX_SIO_DP4:
            return "vec4(dot(" + s(1) + ", " + s(2) + "))";
        case GFX_SIO_MIN:
            return "min(" + s(1) + ", " + s(2) + ")";
        case GFX_SIO_MAX:
            return "max(" + s(1) + ", " + s(2) + ")";
        case GFX_SIO_SLT:
            // The comparison gives four booleans, and building a vec4 from them yields 1.0 or 0.0
            // per component.
            return "vec4(lessThan(" + s(1) + ", " + s(2) + "))";
        case GFX_SIO_SGE:
            return "vec4(greaterThanEqual(" + s(1) + ", " + s(2) + "))";
        case GFX_SIO_RCP:
            return "vec4(Rcp(" + s(1) + ".w))";
        case GFX_SIO_RSQ:
            return "vec4(Rsq(" + s(1) + ".w))";
        case GFX_SIO_EXP:
            return "vec4(exp2(" + s(1) + ".w))";
        case GFX_SIO_LOG:
            return "vec4(Log2(" + s(1) + ".w))";
        case GFX_SIO_EXPP:
            return "Expp(" + s(1) + ".w)";
        case GFX_SIO_LOGP:
            return "Logp(" + s(1) + ".w)";
        case GFX_SIO_LIT:
            return "Lit(" + s(1) + ")";
        case GFX_SIO_DST:
            return "vec4(1.0, " + s(1) + ".y * " + s(2) + ".y, " + s(1) + ".z, " + s(2) + ".w)";
        case GFX_SIO_FRC:
            return "fract(" + s(1) + ")";
        case GFX_SIO_LRP:
            // mix takes its weight last, so the operands are reversed: a weight of 1 in the first
            // source selects the second, and 0 the third.
            return "mix(" + s(3) + ", " + s(2) + ", " + s(1) + ")";
        case GFX_SIO_CND:
            // One component, w, decides for the whole vector; exactly 0.5 selects the third
            // source.
            return "(" + s(1) + ".w > 0.5 ? " + s(2) + " : " + s(3) + ")";
        case GFX_SIO_M4X4:
        case GFX_SIO_M4X3:
        case GFX_SIO_M3X4:
        case GFX_SIO_M3X3:
        case GFX_SIO_M3X2: {
            // The first digit of the opcode's name is how many components of the vector are used,
            // the second how many rows. m4x3 makes three four-component products and fills the
            // last place with 0.0, which Store then masks off.
            int rows = in.opcode == GFX_SIO_M4X4 || in.opcode == GFX_SIO_M3X4 ? 4 : in.opcode == GFX_SIO_M3X2 ? 2 : 3;
            bool four = in.opcode == GFX_SIO_M4X4 || in.opcode == GFX_SIO_M4X3;
            std::string v = s(1);
            std::string e = "vec4(";
            for (int r = 0; r < 4; r++) {
                if (r)
                    e += ", ";
                if (r >= rows)
                    e += "0.0";
                else if (four)
                    e += "dot(" + v + ", " + Src(p[2], r) + ")";
                else
                    e += "dot(" + v + ".xyz, " + Src(p[2], r) + ".xyz)";
            }
            return e + ")";
        }
        case GFX_SIO_TEX:
            return "texture2D(" + Sampler(p[0]) + ", " + Coord(p[0]) + ".xy)";
        case GFX_SIO_TEXCOORD:
            return "vec4(clamp(" + Coord(p[0]) + ".xyz, 0.0, 1.0), 1.0)";
        case GFX_SIO_TEXREG2AR:
            // Alpha of the earlier result becomes the horizontal coordinate and red the vertical
            // one.
            return "texture2D(" + Sampler(p[0]) + ", " + Reg(p[1]) + ".ar)";
        case GFX_SIO_TEXREG2GB:
            return "texture2D(" + Sampler(p[0]) + ", " + Reg(p[1]) + ".gb)";
        case GFX_SIO_TEXM3X2PAD:
        case GFX_SIO_TEXM3X3PAD:
            // Pads sample nothing. They give one row of the matrix product, which Body stores in
            // pad0 or pad1 for the instruction that ends the sequence.
            return "vec4(dot(" + Coord(p[0]) + ".xyz, " + Reg(p[1]) + ".xyz))";
        case GFX_SIO_TEXM3X2TEX:
            return "texture2D(" + Sampler(p[0]) + ", vec2(pad0, dot(" + Coord(p[0]) + ".xyz, " + Reg(p[1]) + ".xyz)))";
        case GFX_SIO_TEXM3X3TEX:
        case GFX_SIO_TEXM3X3SPEC:
        case GFX_SIO_TEXM3X3VSPEC: {
            // The device keeps two-dimensional textures only: the looked-up vector's x and y address it.
            std::string n = "vec3(pad0, pad1, dot(" + Coord(p[0]) + ".xyz, " + Reg(p[1]) + ".xyz))";
            if (in.opcode == GFX_SIO_TEXM3X3TEX)
                return "texture2D(" + Sampler(p[0]) + ", " + n + ".xy)";
            // The eye vector comes from a constant, or for the vspec form from the w of three
            // stages' coordinates: ending on t3 it takes those of stages 1, 2 and 3.
            std::string eye = in.opcode == GFX_SIO_TEXM3X3SPEC
                                  ? Reg(p[2]) + ".xyz"
                                  : "vec3(gl_TexCoord[" + std::to_string(GfxParamNumber(p[0]) - 2) +
                                        "].w, gl_TexCoord[" + std::to_string(GfxParamNumber(p[0]) - 1) + "].w, " +
                                        Coord(p[0]) + ".w)";
            return "texture2D(" + Sampler(p[0]) + ", Reflect(" + n + ", " + eye + ").xy)";
        }
        default:
            return "vec4(0.0)";
    }
}

// Writes the statement that copies the masked components of q to the destination. It is separate
// from Compute so that both halves of a pair can be computed before either is stored.
std::string Translator::Store(const Instr &in, const char *q)
{
    uint32_t d = in.p[0];
    uint32_t mask = GfxParamMask(d);
    // Rows a short matrix doesn't have must leave the destination alone: m4x3 into all of r0
    // writes x, y and z and keeps w.
    switch (in.opcode) {
        case GFX_SIO_M4X3:
        case GFX_SIO_M3X3:
            mask &= 7;
            break;
        case GFX_SIO_M3X2:
            mask &= 3;
            break;
        default:
            break;
    }
    std::string out;
    // floor(x + 0.5) rounds halves upwards: 2.5 gives 3 and -1.5 gives -1.
    if (vertex_ && GfxParamType(d) == GFX_SPR_ADDR)
        return std::string("        a0 = int(floor(") + q + ".x + 0.5));\n";
    std::string m;
    for (int i = 0; i < 4; i++)
        if (mask & (1u << i))
            m += kComponents[i];
    // Possible after the row masking above, for example m3x2 writing only z and w. An empty
    // swizzle would not compile, so no statement is emitted.
    if (m.empty())
        return "";
    // Both sides get the same swizzle, as in r0.xz = q0.xz, so each component keeps its place.
    return "        " + Reg(d) + (m == "xyzw" ? "" : "." + m) + " = " + q + (m == "xyzw" ? "" : "." + m) + ";\n";
}

// Emits the statements of main in program order, each instruction or pair in its own braces, so
// that the names q0 and q1 can be used again.
std::string Translator::Body()
{
    std::string src;
    int padCount = 0;
    for (size_t i = 0; i < code_.size(); i++) {
        const Instr &in = code_[i];
        if (in.opcode == GFX_SIO_NOP)
            continue;
        if (in.opcode == GFX_SIO_TEXKILL) {
            // Tests the stage's coordinates, not a colour: one negative value among x, y and z
            // drops the pixel.
            src += "    if (any(lessThan(" + Coord(in.p[0]) + ".xyz, vec3(0.0))))\n        discard;\n";
            continue;
        }
        if (in.opcode == GFX_SIO_TEXM3X2PAD || in.opcode == GFX_SIO_TEXM3X3PAD) {
            // Alternates between pad0 and pad1. For a three-row sequence the first pad fills pad0,
            // the second pad1, and the closing instruction makes the third row itself.
            src += "    pad" + std::to_string(padCount++ & 1) + " = " + Compute(in) + ".x;\n";
            continue;
        }
        // The closing instruction resets the count, so the next sequence starts at pad0 again.
        if (in.opcode == GFX_SIO_TEXM3X2TEX || in.opcode == GFX_SIO_TEXM3X3TEX || in.opcode == GFX_SIO_TEXM3X3SPEC ||
            in.opcode == GFX_SIO_TEXM3X3VSPEC)
            padCount = 0;
        // Read allows the co-issue flag only on the second half, so looking one instruction ahead
        // finds the whole pair.
        const Instr *partner = i + 1 < code_.size() && code_[i + 1].coissue ? &code_[i + 1] : nullptr;
        src += "    {\n";
        const Instr *group[2] = {&in, partner};
        for (int g = 0; g < 2 && group[g]; g++) {
            const Instr &x = *group[g];
            std::string q = "q" + std::to_string(g);
            src += "        vec4 " + q + " = " + Compute(x) + ";\n";
            uint32_t shift = GfxParamShift(x.p[0]);
            // The order matters: scaling comes first, then saturation, then the pixel-shader
            // limit. 0.7 doubled is 1.4 and saturates to 1.0; saturating first would let 1.4
            // through to the last step.
            if (shift)
                src += "        " + q + " *= " + (shift == 1 ? "2.0" : shift == 2 ? "4.0" : "0.5") + ";\n";
            if (x.p[0] & GFX_SP_SATURATE)
                src += "        " + q + " = clamp(" + q + ", 0.0, 1.0);\n";
            // Texture instructions are exempt, as their results are texels or coordinates rather
            // than arithmetic.
            if (!vertex_ && !(x.opcode >= GFX_SIO_TEXCOORD && x.opcode <= GFX_SIO_TEXM3X3VSPEC))
                src += "        " + q + " = clamp(" + q + ", -1.0, 1.0);\n";
        }
        src += Store(in, "q0");
        if (partner) {
            src += Store(*partner, "q1");
            // The partner has been emitted with this instruction, so the loop must step over it.
            i++;
        }
        src += "    }\n";
    }
    return src;
}

// Goes after the uniform declaration, because Rel reads c. Expp(2.5) gives 4, 0.5, about 5.66 and
// 1; Logp(10) gives 3, 1.25, about 3.32 and 1. The tests for zero avoid a division by 0 and a log2
// of 0. Lit calls pow only for a positive base, since GLSL leaves a negative one undefined.
const char kVertexHelpers[] = "const float BIG = 3.402823466e38;\n"
                              "vec4 Rel(int i) { return i >= 0 && i < 96 ? c[i] : vec4(0.0); }\n"
                              "float Rcp(float x) { return x == 0.0 ? BIG : 1.0 / x; }\n"
                              "float Rsq(float x) { x = abs(x); return x == 0.0 ? BIG : inversesqrt(x); }\n"
                              "float Log2(float x) { x = abs(x); return x == 0.0 ? -BIG : log2(x); }\n"
                              "vec4 Expp(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }\n"
                              "vec4 Logp(float w)\n{\n"
                              "    w = abs(w);\n"
                              "    if (w == 0.0)\n        return vec4(-BIG, 1.0, -BIG, 1.0);\n"
                              "    float e = floor(log2(w));\n"
                              "    return vec4(e, w / exp2(e), log2(w), 1.0);\n}\n"
                              "vec4 Lit(vec4 s)\n{\n"
                              "    vec4 d = vec4(1.0, 0.0, 0.0, 1.0);\n"
                              "    if (s.x > 0.0) {\n"
                              "        d.y = s.x;\n"
                              "        if (s.y > 0.0)\n            d.z = pow(s.y, clamp(s.w, -127.9961, 127.9961));\n"
                              "    }\n"
                              "    return d;\n}\n";

} // namespace

// Builds a complete GLSL vertex shader around the translated body. Constants set by def are not
// written into the text; they are returned in defs, and the caller must put them into the uniform
// array c. On failure out is left untouched and error holds the reason.
int GfxTranslateVertexShader(const uint32_t *tokens, uint32_t count, const GfxVertexDeclaration &decl,
                             GfxTranslatedShader *out, std::string *error)
{
    Translator t(true, error);
    if (!t.Read(tokens, count))
        return 0;
    std::string body = t.Body();
    std::string src = "#version 120\nuniform vec4 c[96];\n";
    uint32_t declared = 0;
    for (int i = 0; i < decl.count; i++) {
        // Attributes are numbered by their place in the declaration, not by register: element 0 on
        // register 5 is i0 and is copied to v5 below.
        src += "attribute vec4 i" + std::to_string(i) + ";\n";
        declared |= 1u << decl.elements[i].reg;
    }
    src += kVertexHelpers;
    src += "void main()\n{\n";
    for (int i = 0; i < decl.count; i++) {
        const GfxVertexElement &e = decl.elements[i];
        // A packed colour lies in memory with blue first, so x and z are swapped to get red,
        // green, blue, alpha.
        src += "    vec4 v" + std::to_string(e.reg) + " = i" + std::to_string(i) +
               (e.type == GFX_DECLTYPE_D3DCOLOR ? ".zyxw" : "") + ";\n";
    }
    // An input that is read but not supplied still needs a variable, or the GLSL would not
    // compile. It gets 0, 0, 0, 1.
    for (uint32_t r = 0; r < 16; r++)
        if ((t.inputsRead & (1u << r)) && !(declared & (1u << r)))
            src += "    vec4 v" + std::to_string(r) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // Registers start at known values because a shader may read one, or leave an output unwritten,
    // and GLSL doesn't initialise locals.
    src += "    vec4 r0 = vec4(0.0)";
    for (int r = 1; r < 12; r++)
        src += ", r" + std::to_string(r) + " = vec4(0.0)";
    src += ";\n    int a0 = 0;\n"
           "    vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oFog = vec4(1.0), oPts = vec4(1.0);\n"
           "    vec4 oD0 = vec4(1.0), oD1 = vec4(0.0);\n";
    int texCount = 0;
    // Counts up to the highest set written, not the number of sets: a shader writing only oT2 gets
    // 3, with oT0 and oT1 passing on their defaults.
    for (int i = 0; i < 8; i++)
        if (t.texOut & (1u << i))
            texCount = i + 1;
    for (int i = 0; i < texCount; i++)
        src += "    vec4 oT" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";
    // The body comes after the declarations of every register it can name and before the outputs
    // are copied to the built-in variables.
    src += body;
    // The engine's projections give y up and depth 0..w; the picture is stored top row first and
    // OpenGL clips depth to -w..w.
    // User clip planes reach a shader draw in the engine's clip space (see ShaderDraw).
    src += "    gl_ClipVertex = oPos;\n"
           "    gl_Position = vec4(oPos.x, -oPos.y, 2.0 * oPos.z - oPos.w, oPos.w);\n"
           "    gl_FrontColor = clamp(oD0, 0.0, 1.0);\n"
           "    gl_FrontSecondaryColor = clamp(oD1, 0.0, 1.0);\n"
           "    gl_FogFragCoord = 0.0;\n";
    for (int i = 0; i < texCount; i++)
        src += "    gl_TexCoord[" + std::to_string(i) + "] = oT" + std::to_string(i) + ";\n";
    src += "}\n";
    // Results are stored only here, after everything has succeeded.
    out->glsl = src;
    out->defs = t.defs;
    out->stagesRead = 0;
    return 1;
}

// The pixel-shader counterpart: colours arrive through the built-in varyings, the body works on
// r0, r1 and t0 to t3, and r0 is the result. Here too def constants are returned in defs for the
// caller to load, into pc.
int GfxTranslatePixelShader(const uint32_t *tokens, uint32_t count, GfxTranslatedShader *out, std::string *error)
{
    Translator t(false, error);
    if (!t.Read(tokens, count))
        return 0;
    std::string src = "#version 120\nuniform vec4 pc[8];\n";
    for (int i = 0; i < 4; i++)
        src += "uniform sampler2D s" + std::to_string(i) + ";\n";
    // Reflect divides by n's squared length, so n need not be normalised: n = (0, 0, 2) and e =
    // (1, 0, 1) give (-1, 0, 1). A zero n would divide by 0 and returns -e instead.
    src +=
        "vec3 Reflect(vec3 n, vec3 e) { float nn = dot(n, n); return nn > 0.0 ? 2.0 * n * dot(n, e) / nn - e : -e; }\n"
        "void main()\n{\n"
        "    vec4 v0 = gl_Color, v1 = gl_SecondaryColor;\n"
        "    vec4 r0 = vec4(0.0), r1 = vec4(0.0);\n"
        "    vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n"
        "    float pad0 = 0.0, pad1 = 0.0;\n";
    src += t.Body();
    src += "    gl_FragColor = r0;\n}\n";
    out->glsl = src;
    out->defs = t.defs;
    // Tells the caller which stages the shader's texture instructions name.
    out->stagesRead = t.stagesRead;
    return 1;
}
