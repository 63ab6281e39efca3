/** @file d3dx_shader_asm.cpp The shader assembler.
 *
 * Each line is cut at its comment, split into an instruction name (with its "_x2", "_sat" ...
 * modifiers and a leading "+" for co-issue) and comma-separated operands, and every operand is
 * parsed into a parameter token against the register file of the version line. Faults do not stop
 * the assembly: every line is checked so that one run reports every bad line, and any fault
 * leaves the token list empty.
 */
#include "platform/d3dx/d3dx_shader_asm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/gfx_shader_tokens.h"

namespace {

// The values are separate bits, so a table row can name both kinds as VS | PS and a bitwise and
// with the current shader tells whether the instruction is allowed. Zero stays free to mean that
// no version line has been read yet.
enum { VS = 1, PS = 2 };

// The operand count an instruction must have is sources + 1, the extra one being the destination:
// mad takes 4 operands, tex takes 1, and nop, with -1, takes 0.
struct OpInfo {
    const char *name;
    uint32_t opcode;
    int sources; ///< -1: no destination either (nop)
    int shaders; ///< VS, PS or both
    int texture; ///< a pixel-shader texture-addressing instruction
};

// Names are lower case and carry no modifiers, because Instruction lowers the statement and strips
// "_x2" and the like before it compares. The row order carries no meaning.
const OpInfo kOps[] = {
    {"nop", GFX_SIO_NOP, -1, VS | PS, 0},
    {"mov", GFX_SIO_MOV, 1, VS | PS, 0},
    {"add", GFX_SIO_ADD, 2, VS | PS, 0},
    {"sub", GFX_SIO_SUB, 2, VS | PS, 0},
    {"mad", GFX_SIO_MAD, 3, VS | PS, 0},
    {"mul", GFX_SIO_MUL, 2, VS | PS, 0},
    {"dp3", GFX_SIO_DP3, 2, VS | PS, 0},
    {"rcp", GFX_SIO_RCP, 1, VS, 0},
    {"rsq", GFX_SIO_RSQ, 1, VS, 0},
    {"dp4", GFX_SIO_DP4, 2, VS, 0},
    {"min", GFX_SIO_MIN, 2, VS, 0},
    {"max", GFX_SIO_MAX, 2, VS, 0},
    {"slt", GFX_SIO_SLT, 2, VS, 0},
    {"sge", GFX_SIO_SGE, 2, VS, 0},
    {"exp", GFX_SIO_EXP, 1, VS, 0},
    {"log", GFX_SIO_LOG, 1, VS, 0},
    {"expp", GFX_SIO_EXPP, 1, VS, 0},
    {"logp", GFX_SIO_LOGP, 1, VS, 0},
    {"lit", GFX_SIO_LIT, 1, VS, 0},
    {"dst", GFX_SIO_DST, 2, VS, 0},
    {"frc", GFX_SIO_FRC, 1, VS, 0},
    {"m4x4", GFX_SIO_M4X4, 2, VS, 0},
    {"m4x3", GFX_SIO_M4X3, 2, VS, 0},
    {"m3x4", GFX_SIO_M3X4, 2, VS, 0},
    {"m3x3", GFX_SIO_M3X3, 2, VS, 0},
    {"m3x2", GFX_SIO_M3X2, 2, VS, 0},
    {"lrp", GFX_SIO_LRP, 3, PS, 0},
    {"cnd", GFX_SIO_CND, 3, PS, 0},
    {"tex", GFX_SIO_TEX, 0, PS, 1},
    {"texcoord", GFX_SIO_TEXCOORD, 0, PS, 1},
    {"texkill", GFX_SIO_TEXKILL, 0, PS, 1},
    {"texreg2ar", GFX_SIO_TEXREG2AR, 1, PS, 1},
    {"texreg2gb", GFX_SIO_TEXREG2GB, 1, PS, 1},
    {"texm3x2pad", GFX_SIO_TEXM3X2PAD, 1, PS, 1},
    {"texm3x2tex", GFX_SIO_TEXM3X2TEX, 1, PS, 1},
    {"texm3x3pad", GFX_SIO_TEXM3X3PAD, 1, PS, 1},
    {"texm3x3tex", GFX_SIO_TEXM3X3TEX, 1, PS, 1},
    {"texm3x3spec", GFX_SIO_TEXM3X3SPEC, 2, PS, 1},
    {"texm3x3vspec", GFX_SIO_TEXM3X3VSPEC, 1, PS, 1},
};

// Since isspace counts the carriage return, this also drops the "\r" that a CRLF file leaves at
// the end of a line. The casts are needed because isspace is undefined for negative char values. A
// string of nothing but blanks comes back empty.
std::string Trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        a++;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

// Works on a copy, so callers can match without regard to case and still quote the text as it was
// written in their error messages.
std::string Lower(std::string s)
{
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

/** Parses a register index of at most four digits; -1 when s is not one. */
int Index(const std::string &s)
{
    // Four digits keep n at 9999 or less, so the multiplication below cannot overflow. The range
    // of the register itself is checked by the caller.
    if (s.empty() || s.size() > 4)
        return -1;
    int n = 0;
    for (char c : s) {
        if (!std::isdigit((unsigned char)c))
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

/** Position of a component letter (x y z w or r g b a), -1 for any other character. */
int Component(char c)
{
    // Expects a lower-case letter, which is why masks and swizzles go through Lower first. The two
    // alphabets share positions, so ".xg" reads the same as ".xy".
    switch (c) {
        case 'x':
        case 'r':
            return 0;
        case 'y':
        case 'g':
            return 1;
        case 'z':
        case 'b':
            return 2;
        case 'w':
        case 'a':
            return 3;
        default:
            return -1;
    }
}

// Line must be called in source order and Finish once after the last line, because the state below
// carries from one statement to the next: the version picks the register limits, and the
// pixel-shader rules depend on which instructions came before. Both output pointers belong to the
// caller and must outlive the object.
class Assembler {
public:
    Assembler(std::vector<uint32_t> *tokens, std::string *errors) : out_(tokens), errors_(errors) {}

    void Line(int number, std::string text);
    void Finish();

private:
    void Fail(const char *format, const std::string &what = "");
    bool Register(const std::string &text, uint32_t *type, uint32_t *number, uint32_t *relative, bool dest);
    bool Dest(const std::string &text, uint32_t modifiers, uint32_t *token);
    bool Source(const std::string &text, uint32_t *token);
    void Instruction(std::string name, const std::vector<std::string> &operands);
    void Define(const std::vector<std::string> &operands);

    std::vector<uint32_t> *out_;
    std::string *errors_;
    // Stays 0 until Line accepts a version statement; after that it is VS or PS for the rest of
    // the text.
    int shader_ = 0;
    int line_ = 0;
    bool lineFailed_ = false;
    // Set by the first accepted pixel-shader instruction that has a destination and is no texture
    // instruction. It is not reset, since texture addressing may not resume after that point.
    bool arithmeticSeen_ = false;
    // True only while the previous pixel-shader instruction can still take a co-issued partner.
    // That partner clears it, so a third instruction cannot join the pair.
    bool lastWasArithmetic_ = false;
    // Write mask of the previous pixel-shader instruction; it matters only while
    // lastWasArithmetic_ is set.
    uint32_t lastMask_ = 0;
    uint32_t texturesDefined_ = 0; ///< pixel shader: t registers written so far
    bool defining_ = false;        ///< parsing the register of a def
};

// The format comes from the assembler and the user's text goes in only as an argument, so a "%" in
// a shader is printed as it stands. Messages with nothing to quote end in "%s", which the empty
// default fills with nothing.
void Assembler::Fail(const char *format, const std::string &what)
{
    if (lineFailed_)
        return; // one fault a line: the rest of a broken line says little
    lineFailed_ = true;
    char buffer[256];
    // Quoting at most 64 characters keeps the whole message inside the buffer even when the
    // operand is very long.
    std::snprintf(buffer, sizeof(buffer), format, what.substr(0, 64).c_str());
    *errors_ += "line " + std::to_string(line_) + ": " + buffer + "\n";
}

// Turns a register name, without mask, swizzle or modifier, into its type and number. Bracketed
// constants are handled first, then plain names through a prefix table. A false return means that
// Fail has already recorded the fault, so callers just return.
bool Assembler::Register(const std::string &text, uint32_t *type, uint32_t *number, uint32_t *relative, bool dest)
{
    std::string t = text;
    *relative = 0;
    if (t.size() > 1 && (t[0] == 'c' || t[0] == 'C') && t[1] == '[') {
        // The bracket has to be the last character. Source has cut off any swizzle or modifier by
        // now, so anything left behind it is an error.
        size_t close = t.find(']');
        if (close == std::string::npos || close != t.size() - 1) {
            Fail("bad constant index \"%s\"", text);
            return false;
        }
        std::string inside = Lower(t.substr(2, close - 2));
        // With the blanks removed, "a0.x + 33" and "a0.x+33" take the same path.
        inside.erase(
            std::remove_if(inside.begin(), inside.end(), [](char c) { return std::isspace((unsigned char)c); }),
            inside.end());
        int base = 0;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "a0.x" alone leaves base at 0, "a0.x+33" gives 33, and the branch below accepts
        // the reverse order "33+a0.x".
        if (inside.rfind("a0.x", 0) == 0) {
            std::string rest = inside.substr(4);
            if (!rest.empty()) {
                if (rest[0] != '+' || (base = Index(rest.substr(1))) < 0) {
                    Fail("bad constant index \"%s\"", text);
                    return false;
                }
            }
            *relative = 1;
        } else if (inside.size() > 5 && inside.compare(inside.size() - 5, 5, "+a0.x") == 0) {
            base = Index(inside.substr(0, inside.size() - 5));
            *relative = 1;
        } else {
            base = Index(inside);
        }
        if (base < 0) {
            Fail("bad constant index \"%s\"", text);
            return false;
        }
        if (*relative && shader_ != VS) {
            Fail("relative addressing is for vertex shaders: \"%s\"", text);
            return false;
        }
        *type = GFX_SPR_CONST;
        *number = (uint32_t)base;
        // Only the fixed part of the index can be checked here, because the value of a0.x is known
        // only when the shader runs.
        if (base >= (shader_ == VS ? 96 : 8)) {
            Fail("register out of range \"%s\"", text);
            return false;
        }
        return true;
    }
    std::string lower = Lower(t);
    struct Named {
        const char *prefix;
        uint32_t type;
        int vsLimit, psLimit; ///< registers of the kind (0: none in that shader)
        int offset;           ///< number added (oFog, oPts)
    };
    static const Named kNamed[] = {
        {"opos", GFX_SPR_RASTOUT, 1, 0, 0}, {"ofog", GFX_SPR_RASTOUT, 1, 0, 1}, {"opts", GFX_SPR_RASTOUT, 1, 0, 2},
        {"od", GFX_SPR_ATTROUT, 2, 0, 0},   {"ot", GFX_SPR_TEXCRDOUT, 8, 0, 0}, {"r", GFX_SPR_TEMP, 12, 2, 0},
        {"v", GFX_SPR_INPUT, 16, 2, 0},     {"c", GFX_SPR_CONST, 96, 8, 0},     {"a", GFX_SPR_ADDR, 1, 0, 0},
        {"t", GFX_SPR_TEXTURE, 0, 4, 0},
    };
    // A prefix match alone does not settle the kind: if the rest is no valid index the loop goes
    // on, and a name that fits no row ends at the "bad register" message below.
    for (const Named &n : kNamed) {
        size_t len = std::strlen(n.prefix);
        if (lower.compare(0, len, n.prefix) != 0)
            continue;
        int limit = shader_ == VS ? n.vsLimit : n.psLimit;
        std::string digits = lower.substr(len);
        // The three rasteriser outputs take no number, so "oPos" gives index 0 and "oPos0" is
        // refused. They share one register type and are told apart by the offset, which makes oFog
        // number 1 and oPts number 2.
        int index = n.type == GFX_SPR_RASTOUT ? (digits.empty() ? 0 : -1) : Index(digits);
        if (index < 0)
            continue;
        // A limit of 0 means the kind does not exist in this shader, such as t registers in a
        // vertex shader. Otherwise the limit is a count: a vertex shader has r0 to r11, so r12 is
        // out of range.
        if (limit == 0 || index >= limit) {
            Fail(limit == 0 ? "register not available in this shader \"%s\"" : "register out of range \"%s\"", text);
            return false;
        }
        *type = n.type;
        *number = (uint32_t)(index + n.offset);
        bool output = n.type == GFX_SPR_RASTOUT || n.type == GFX_SPR_ATTROUT || n.type == GFX_SPR_TEXCRDOUT;
        // Constants can be a destination only while Define is parsing the register of a def;
        // ordinary instructions cannot write them.
        if (dest && (n.type == GFX_SPR_INPUT || (n.type == GFX_SPR_CONST && !defining_))) {
            Fail("register cannot be written \"%s\"", text);
            return false;
        }
        // a0 cannot be read as an operand of its own; it serves only as an index inside c[...].
        if (!dest && (output || (shader_ == VS && n.type == GFX_SPR_ADDR))) {
            Fail("register cannot be read \"%s\"", text);
            return false;
        }
        return true;
    }
    Fail("bad register \"%s\"", text);
    return false;
}

// Parses a destination such as "r0.xyz" into a parameter token. The modifiers arrive already
// shifted to their place in the token, since saturation and scaling are stored with the
// destination and not with the opcode.
bool Assembler::Dest(const std::string &text, uint32_t modifiers, uint32_t *token)
{
    std::string reg = text, mask;
    size_t dot = text.find('.');
    if (dot != std::string::npos) {
        reg = text.substr(0, dot);
        mask = Lower(text.substr(dot + 1));
    }
    uint32_t type, number, relative;
    if (!Register(Trim(reg), &type, &number, &relative, true))
        return false;
    // Bit 0 stands for x and bit 3 for w, so 15 writes all four channels and is the default when
    // no mask is given.
    uint32_t bits = 15;
    if (dot != std::string::npos) {
        bits = 0;
        int last = -1;
        for (char c : mask) {
            int k = Component(c);
            // Letters must come in ascending order without repeats: ".xz" gives 1 | 4 = 5, while
            // ".zx" and ".xx" are refused. An unknown letter yields -1, which is never above last,
            // so the same test catches it.
            if (k <= last) {
                Fail("bad write mask \"%s\"", text);
                return false;
            }
            bits |= 1u << k;
            last = k;
        }
        // A pixel shader can write all channels (15), colour only (7) or alpha only (8). The empty
        // mask is what a bare trailing dot leaves behind.
        if (mask.empty() || (shader_ == PS && bits != 15 && bits != 7 && bits != 8)) {
            Fail("bad write mask \"%s\"", text);
            return false;
        }
    }
    *token = GFX_SP_PARAM | (type << GFX_SP_REGTYPE_SHIFT) | number | (bits << GFX_SP_WRITEMASK_SHIFT) | modifiers;
    return true;
}

// Peels the operand from the outside in: a leading "-" or "1-", then the suffixes, until only the
// register name is left for Register. The pieces are checked and combined afterwards, because
// which of them may appear together depends on the shader.
bool Assembler::Source(const std::string &text, uint32_t *token)
{
    std::string s = Trim(text);
    bool negate = false, complement = false;
    if (!s.empty() && s[0] == '-') {
        negate = true;
        s = Trim(s.substr(1));
    }
    if (s.size() > 1 && s[0] == '1' && Trim(s.substr(1))[0] == '-') {
        complement = true;
        s = Trim(Trim(s.substr(1)).substr(1));
    }
    // Register, then a modifier and a swizzle in either order.
    std::string swizzle, modifier;
    // Two passes are enough for one swizzle and one modifier, and whichever stands last is cut
    // first. "t0_bx2.a" loses ".a" and then "_bx2"; "t0.a_bx2" loses them the other way round.
    for (int pass = 0; pass < 2; pass++) {
        size_t dot = s.rfind('.');
        size_t under = s.rfind('_');
        if (s.find(']') != std::string::npos && dot != std::string::npos && dot < s.find(']'))
            dot = std::string::npos; // the dot of a0.x inside brackets
        if (dot != std::string::npos && (under == std::string::npos || dot > under) && swizzle.empty()) {
            swizzle = Lower(s.substr(dot + 1));
            s = s.substr(0, dot);
            if (swizzle.empty()) {
                Fail("bad swizzle \"%s\"", text);
                return false;
            }
        } else if (under != std::string::npos && modifier.empty()) {
            modifier = Lower(s.substr(under + 1));
            s = s.substr(0, under);
        }
    }
    uint32_t type, number, relative;
    if (!Register(Trim(s), &type, &number, &relative, false))
        return false;
    uint32_t mod = GFX_SPM_NONE;
    if (!modifier.empty()) {
        // Bias and bx2 have their own negated forms, so a leading "-" is folded into the modifier
        // value. The token holds a single modifier, and "1-" together with a suffix is refused.
        if (shader_ != PS || complement || (modifier != "bias" && modifier != "bx2")) {
            Fail("bad source modifier \"%s\"", text);
            return false;
        }
        mod = modifier == "bias" ? (negate ? (uint32_t)GFX_SPM_BIASNEG : (uint32_t)GFX_SPM_BIAS)
                                 : (negate ? (uint32_t)GFX_SPM_SIGNNEG : (uint32_t)GFX_SPM_SIGN);
    } else if (complement) {
        if (shader_ != PS || negate) {
            Fail("bad source modifier \"%s\"", text);
            return false;
        }
        mod = GFX_SPM_COMP;
    } else if (negate) {
        mod = GFX_SPM_NEG;
    }
    uint32_t swz = GFX_SP_SWIZZLE_IDENTITY;
    if (!swizzle.empty()) {
        if (swizzle.size() > 4) {
            Fail("bad swizzle \"%s\"", text);
            return false;
        }
        swz = 0;
        int k = 0;
        for (int i = 0; i < 4; i++) {
            // A short swizzle repeats its last letter: ".xy" becomes x y y y. Two bits per
            // channel, lowest first, make ".a" 0xFF, ".b" 0xAA and ".xyzw" 0xE4.
            char c = swizzle[(size_t)i < swizzle.size() ? (size_t)i : swizzle.size() - 1];
            k = Component(c);
            if (k < 0) {
                Fail("bad swizzle \"%s\"", text);
                return false;
            }
            swz |= (uint32_t)k << (2 * i);
        }
        // A pixel shader 1.1 selects all four channels, or replicates alpha or blue.
        if (shader_ == PS && swz != GFX_SP_SWIZZLE_IDENTITY && swz != 0xFF && swz != 0xAA) {
            Fail("bad swizzle \"%s\"", text);
            return false;
        }
    }
    *token = GFX_SP_PARAM | (type << GFX_SP_REGTYPE_SHIFT) | number | (relative ? (uint32_t)GFX_SP_RELATIVE : 0u) |
             (swz << GFX_SP_SWIZZLE_SHIFT) | (mod << GFX_SP_MODIFIER_SHIFT);
    return true;
}

// Emits the def opcode, the register token and the four values as raw float bits, six words in
// all. Nothing is emitted until all four values have parsed.
void Assembler::Define(const std::vector<std::string> &operands)
{
    if (operands.size() != 5) {
        Fail("def takes a constant register and four values%s");
        return;
    }
    uint32_t dest;
    // Lifts the ban on writing constants for this one call. It is cleared before the result is
    // looked at, so a failed def does not leave constants writable for later lines.
    defining_ = true;
    bool ok = Dest(operands[0], 0, &dest);
    defining_ = false;
    if (!ok)
        return;
    if (GfxParamType(dest) != GFX_SPR_CONST || GfxParamMask(dest) != 15) {
        Fail("def needs a constant register \"%s\"", operands[0]);
        return;
    }
    uint32_t words[4];
    for (int i = 0; i < 4; i++) {
        std::string v = Trim(operands[(size_t)i + 1]);
        char *end = nullptr;
        // strtof sets errno on a range error but does not clear it on success, so an older value
        // would otherwise look like a fault here.
        errno = 0;
        float f = std::strtof(v.c_str(), &end);
        // The end pointer must reach the terminator, so "1.0f" is refused for its trailing letter.
        if (v.empty() || *end != 0 || errno == ERANGE) {
            Fail("bad number \"%s\"", v);
            return;
        }
        // Copies the bit pattern; a cast would convert the value to an integer instead.
        std::memcpy(&words[i], &f, 4);
    }
    out_->push_back(GFX_SIO_DEF);
    out_->push_back(dest);
    out_->insert(out_->end(), words, words + 4);
}

// Checks run from the general to the particular: name and modifiers, operand count, operands, then
// the rules of the shader kind. Tokens are collected in params and reach the output only at the
// end, so a statement that fails adds nothing to it.
void Assembler::Instruction(std::string name, const std::vector<std::string> &operands)
{
    bool coissue = false;
    if (!name.empty() && name[0] == '+') {
        coissue = true;
        name = Trim(name.substr(1));
    }
    std::string lower = Lower(name);
    if (lower == "texbem" || lower == "texbeml") {
        Fail("%s is not supported: the device has no bump mapping", lower);
        return;
    }
    if (lower == "def") {
        if (coissue)
            Fail("def cannot be co-issued%s");
        else
            Define(operands);
        return;
    }
    // Instruction modifiers: _x2 _x4 _d2 _sat (pixel shaders).
    uint32_t modifiers = 0, shift = 0;
    size_t under = lower.find('_');
    std::string base = lower.substr(0, under);
    // Takes the parts between underscores one at a time: "mul_x2_sat" leaves base "mul" and yields
    // "x2", then "sat". A repeated "_sat" or a second scale is refused, and so is any modifier in
    // a vertex shader.
    while (under != std::string::npos) {
        size_t next = lower.find('_', under + 1);
        std::string m = lower.substr(under + 1, next == std::string::npos ? std::string::npos : next - under - 1);
        under = next;
        if (shader_ == PS && m == "sat" && !(modifiers & GFX_SP_SATURATE))
            modifiers |= GFX_SP_SATURATE;
        else if (shader_ == PS && shift == 0 && (m == "x2" || m == "x4" || m == "d2"))
            shift = m == "x2" ? 1 : m == "x4" ? 2 : 15;
        else {
            Fail("bad instruction modifier \"%s\"", name);
            return;
        }
    }
    const OpInfo *op = nullptr;
    for (const OpInfo &o : kOps)
        if (base == o.name)
            op = &o;
    if (!op) {
        Fail("unknown instruction \"%s\"", name);
        return;
    }
    if (!(op->shaders & shader_)) {
        Fail(shader_ == VS ? "\"%s\" is a pixel-shader instruction" : "\"%s\" is a vertex-shader instruction", base);
        return;
    }
    if ((modifiers || shift) && op->texture) {
        Fail("bad instruction modifier \"%s\"", name);
        return;
    }
    size_t wanted = op->sources < 0 ? 0 : (size_t)op->sources + 1;
    if (operands.size() != wanted) {
        char buffer[80];
        // The format is built in two steps: "%%s" survives this call as "%s", and Fail then puts
        // the instruction name there.
        std::snprintf(buffer, sizeof(buffer), "\"%%s\" takes %d operand%s", (int)wanted, wanted == 1 ? "" : "s");
        Fail(buffer, base);
        return;
    }
    std::vector<uint32_t> params;
    if (wanted) {
        uint32_t dest;
        if (!Dest(operands[0], modifiers | (shift << GFX_SP_SHIFT_SHIFT), &dest))
            return;
        params.push_back(dest);
        for (size_t i = 1; i < operands.size(); i++) {
            uint32_t src;
            if (!Source(operands[i], &src))
                return;
            params.push_back(src);
        }
    }
    uint32_t destType = wanted ? GfxParamType(params[0]) : 0;
    // The mask must be exactly 1, so "mov a0, c0" is refused as well: without ".x" its mask is 15.
    if (shader_ == VS && destType == GFX_SPR_ADDR && (op->opcode != GFX_SIO_MOV || GfxParamMask(params[0]) != 1)) {
        Fail("a0 is written by mov with mask .x%s");
        return;
    }
    // Tests a range of opcode values, from M4X4 to M3X2. params[2] is the second source, which the
    // operand count check has already guaranteed for the matrix instructions.
    if (shader_ == VS && op->opcode >= GFX_SIO_M4X4 && op->opcode <= GFX_SIO_M3X2 &&
        GfxParamType(params[2]) != GFX_SPR_CONST) {
        Fail("the matrix of %s is a constant register", base);
        return;
    }
    if (shader_ == PS) {
        if (op->texture) {
            // Texture addressing comes first, writes t registers in order and reads earlier ones.
            if (arithmeticSeen_) {
                Fail("texture instruction after arithmetic \"%s\"", base);
                return;
            }
            // The number of the destination t register is the stage, and register sources must lie
            // below it. For "texreg2ar t1, t0" the stage is 1, and bit 0 of texturesDefined_ must
            // have been set by an earlier instruction that wrote t0.
            uint32_t stage = GfxParamNumber(params[0]);
            if (destType != GFX_SPR_TEXTURE || GfxParamMask(params[0]) != 15) {
                Fail("%s writes a whole t register", base);
                return;
            }
            for (size_t i = 1; i < params.size(); i++) {
                // Only the second source of texm3x3spec is a constant register; the other sources
                // must be t registers.
                bool constant = op->opcode == GFX_SIO_TEXM3X3SPEC && i == 2;
                uint32_t t = GfxParamType(params[i]), n = GfxParamNumber(params[i]);
                if (constant ? t != GFX_SPR_CONST
                             : (t != GFX_SPR_TEXTURE || n >= stage || !(texturesDefined_ & (1u << n)))) {
                    Fail("bad source for %s", base);
                    return;
                }
            }
            // texkill names a t register but does not make it count as written, so a later read of
            // it still needs another instruction to define it.
            if (op->opcode != GFX_SIO_TEXKILL)
                texturesDefined_ |= 1u << stage;
            lastWasArithmetic_ = false;
        } else if (wanted) {
            if (destType != GFX_SPR_TEMP && destType != GFX_SPR_TEXTURE) {
                Fail("bad destination register \"%s\"", operands[0]);
                return;
            }
            for (size_t i = 1; i < params.size(); i++) {
                uint32_t p = params[i];
                if (GfxParamType(p) == GFX_SPR_TEXTURE && !(texturesDefined_ & (1u << GfxParamNumber(p)))) {
                    Fail("texture register read before it is written \"%s\"", operands[i]);
                    return;
                }
            }
            // The condition must be plain "r0.a". The one-letter swizzle expands to 3 in all four
            // channels, which is 0xFF, and a negated or biased form is refused.
            if (op->opcode == GFX_SIO_CND &&
                (GfxParamType(params[1]) != GFX_SPR_TEMP || GfxParamNumber(params[1]) != 0 ||
                 GfxParamSwizzle(params[1]) != 0xFF || GfxParamModifier(params[1]) != GFX_SPM_NONE)) {
                Fail("cnd tests r0.a%s");
                return;
            }
            arithmeticSeen_ = true;
        }
        if (coissue) {
            uint32_t mask = wanted ? GfxParamMask(params[0]) : 0;
            // The two masks must cover all channels without overlap, as 7 and 8 do: 7 | 8 is 15
            // and 7 & 8 is 0. The partner must directly follow an arithmetic instruction; a nop or
            // a texture instruction in between breaks the pair.
            if (!lastWasArithmetic_ || op->texture || !wanted || (mask | lastMask_) != 15 || (mask & lastMask_)) {
                Fail("co-issue pairs a colour and an alpha instruction%s");
                return;
            }
            lastWasArithmetic_ = false;
        } else {
            lastWasArithmetic_ = !op->texture && wanted;
            lastMask_ = wanted ? GfxParamMask(params[0]) : 0;
        }
    } else if (coissue) {
        Fail("co-issue is for pixel shaders%s");
        return;
    }
    out_->push_back(op->opcode | (coissue ? (uint32_t)GFX_SI_COISSUE : 0u));
    out_->insert(out_->end(), params.begin(), params.end());
}

// Blank and comment-only lines return before anything else, so they may stand ahead of the version
// statement and do not disturb a co-issue pair.
void Assembler::Line(int number, std::string text)
{
    line_ = number;
    lineFailed_ = false;
    // npos is the largest size_t value, so the minimum picks whichever comment mark comes first
    // and stays npos only when there is neither.
    size_t cut = std::min(text.find(';'), text.find("//"));
    if (cut != std::string::npos)
        text = text.substr(0, cut);
    text = Trim(text);
    if (text.empty())
        return;
    if (!shader_) {
        std::string v = Lower(text);
        if (v == "vs.1.1" || v == "vs.1.0") {
            shader_ = VS;
            // Character 5 of the lowered text is the minor version digit, so "vs.1.1" gives
            // 0xFFFE0101 and "vs.1.0" gives 0xFFFE0100.
            out_->push_back(0xFFFE0100u | (uint32_t)(v[5] - '0'));
        } else if (v == "ps.1.1" || v == "ps.1.0") {
            shader_ = PS;
            out_->push_back(0xFFFF0100u | (uint32_t)(v[5] - '0'));
        } else {
            Fail("the first statement must be the version (vs.1.1 or ps.1.1), not \"%s\"", text);
        }
        return;
    }
    size_t space = 0;
    while (space < text.size() && !std::isspace((unsigned char)text[space]))
        space++;
    std::string name = text.substr(0, space);
    // Joins a detached plus sign to the name after it, so that Instruction sees "+mov" in both
    // spellings. A "+" with nothing behind it goes on as a name and is refused there as unknown.
    if (name == "+") { // "+ mov r0.a, ..."
        size_t next = space;
        while (next < text.size() && std::isspace((unsigned char)text[next]))
            next++;
        space = next;
        while (space < text.size() && !std::isspace((unsigned char)text[space]))
            space++;
        name = "+" + text.substr(next, space - next);
    }
    std::vector<std::string> operands;
    std::string rest = Trim(text.substr(space));
    if (!rest.empty()) {
        size_t start = 0;
        // Splitting on commas keeps empty pieces, so "mov r0," yields a second, empty operand that
        // is reported below and does not vanish.
        while (true) {
            size_t comma = rest.find(',', start);
            operands.push_back(
                Trim(rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        for (const std::string &o : operands) {
            if (o.empty()) {
                Fail("empty operand%s");
                return;
            }
        }
    }
    Instruction(name, operands);
}

void Assembler::Finish()
{
    if (!shader_) {
        line_ = 1;
        lineFailed_ = false;
        Fail("no version statement (vs.1.1 or ps.1.1)%s");
    }
    out_->push_back(GFX_SHADER_END);
}

} // namespace

int D3dxAssembleShader(const char *text, size_t length, std::vector<uint32_t> *tokens, std::string *errors)
{
    tokens->clear();
    errors->clear();
    Assembler assembler(tokens, errors);
    int line = 1;
    size_t start = 0;
    // The loop runs one step past the last character so that a final line without a newline is
    // handled too. The length test comes first, so text[length] is not read. A zero byte ends the
    // text early, after the line in front of it has been assembled.
    for (size_t i = 0; i <= length; i++) {
        if (i == length || text[i] == '\n' || text[i] == 0) {
            assembler.Line(line, std::string(text + start, i - start));
            line++;
            start = i + 1;
            if (i < length && text[i] == 0)
                break;
        }
    }
    assembler.Finish();
    // Good lines and the end token have been added even when other lines failed, so the partial
    // list is thrown away here.
    if (!errors->empty()) {
        tokens->clear();
        return 0;
    }
    return 1;
}
