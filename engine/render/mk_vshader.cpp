/** @file mk_vshader.cpp The engine's 107 vertex-shader programs.

   Every program reads the same constant layout: c0 (0, 2, 0.5, 1), c1..c4 the transposed
   world x view x projection, c5 and c6 the texture transforms of stages 0 and 1 (xy scale, zw
   offset), c8 the chrome offset, c9..c11 the world rows, c13 the eye, c14 the ambient colour, c15..
   c18 two directional lights (direction towards the light, colour), c19..c32 seven point lights
   ((position, -3 / range), (colour, 3)) and from c33 the bone matrices, three rows each, which a
   skinned vertex names by their register numbers.

   Programs 0..10 are written out for their special passes. Programs 11..106 are put together from
   fragments: a transform (rigid, one bone or four blended bones) leaving the world position in r9,
   the world normal in r2 and the ambient colour in r0; directional lighting; point lighting for
   0..7 lights (a four-light fragment from c19 and the rest from c27 above four); the colour store;
   and one of four texture layouts (base coordinates, chrome into oT1 or oT2, chrome alone). A point
   light's share fades linearly to nothing at its range: clamp(d x (-3 / range) + 3, 0, 1). The
   normal is not normalised in the composed programs.

   All programs are assembled and created at start-up and after a reset; a draw only picks a slot.
   vs.1.1 lets an instruction read one constant register, which the fragments respect. */

#include "engine/render/mk_vshader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_material.h"
#include "platform/d3dx/d3dx_shader_asm.h"
#include "platform/gfx/gfx_shader_tokens.h"

static const char kHeader[] = "vs.1.1 ; \n";

// Declarations (input registers as the table of programs gives them).
static const uint32_t kDeclRigid[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                      GfxDeclRegister(1, GFX_DECLTYPE_FLOAT3), GfxDeclRegister(2, GFX_DECLTYPE_FLOAT2),
                                      GFX_DECL_END};
static const uint32_t kDeclSkinned[] = {GfxDeclStream(0),
                                        GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                        GfxDeclRegister(1, GFX_DECLTYPE_FLOAT3),
                                        GfxDeclRegister(2, GFX_DECLTYPE_FLOAT2),
                                        GfxDeclStream(1),
                                        GfxDeclRegister(3, GFX_DECLTYPE_SHORT4),
                                        GfxDeclRegister(4, GFX_DECLTYPE_FLOAT4),
                                        GFX_DECL_END};
static const uint32_t kDeclLitColoured[] = {GfxDeclStream(0),
                                            GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                            GfxDeclRegister(1, GFX_DECLTYPE_FLOAT3),
                                            GfxDeclRegister(2, GFX_DECLTYPE_D3DCOLOR),
                                            GfxDeclRegister(3, GFX_DECLTYPE_D3DCOLOR),
                                            GfxDeclRegister(4, GFX_DECLTYPE_FLOAT2),
                                            GFX_DECL_END};
static const uint32_t kDeclColoured[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                         GfxDeclRegister(1, GFX_DECLTYPE_D3DCOLOR),
                                         GfxDeclRegister(2, GFX_DECLTYPE_FLOAT2), GFX_DECL_END};
static const uint32_t kDeclPosition[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3), GFX_DECL_END};
static const uint32_t kDeclScreen[] = {GfxDeclStream(0), GfxDeclRegister(0, GFX_DECLTYPE_FLOAT4),
                                       GfxDeclRegister(1, GFX_DECLTYPE_D3DCOLOR),
                                       GfxDeclRegister(2, GFX_DECLTYPE_FLOAT2), GFX_DECL_END};
static const uint32_t kDeclTwoSets[] = {GfxDeclStream(0),
                                        GfxDeclRegister(0, GFX_DECLTYPE_FLOAT3),
                                        GfxDeclRegister(1, GFX_DECLTYPE_FLOAT3),
                                        GfxDeclRegister(2, GFX_DECLTYPE_FLOAT2),
                                        GfxDeclRegister(3, GFX_DECLTYPE_FLOAT2),
                                        GFX_DECL_END};

// Skinning: position into r4 (w = 1) and normal into r5.
static const char kOneBone[] = "mov a0.x, v3.x\n"
                               "m4x3 r4.xyz, v0, c[a0.x + 0]\n"
                               "m3x3 r5.xyz, v1, c[a0.x + 0]\n"
                               "mov r4.w, c0.w\n";

static const char kFourBones[] = "mov a0.x, v3.x\n"
                                 "m4x3 r4.xyz, v0, c[a0.x + 0]\n"
                                 "m3x3 r5.xyz, v1, c[a0.x + 0]\n"
                                 "mul r4.xyz, r4.xyz, v4.x\n"
                                 "mul r5.xyz, r5.xyz, v4.x\n"
                                 "mov a0.x, v3.y\n"
                                 "m4x3 r6.xyz, v0, c[a0.x + 0]\n"
                                 "m3x3 r7.xyz, v1, c[a0.x + 0]\n"
                                 "mad r4.xyz, r6.xyz, v4.y, r4.xyz\n"
                                 "mad r5.xyz, r7.xyz, v4.y, r5.xyz\n"
                                 "mov a0.x, v3.z\n"
                                 "m4x3 r6.xyz, v0, c[a0.x + 0]\n"
                                 "m3x3 r7.xyz, v1, c[a0.x + 0]\n"
                                 "mad r4.xyz, r6.xyz, v4.z, r4.xyz\n"
                                 "mad r5.xyz, r7.xyz, v4.z, r5.xyz\n"
                                 "mov a0.x, v3.w\n"
                                 "m4x3 r6.xyz, v0, c[a0.x + 0]\n"
                                 "m3x3 r7.xyz, v1, c[a0.x + 0]\n"
                                 "mad r4.xyz, r6.xyz, v4.w, r4.xyz\n"
                                 "mad r5.xyz, r7.xyz, v4.w, r5.xyz\n"
                                 "mov r4.w, c0.w\n";

// Transform of a position p and normal n: clip position, ambient start colour, world position r9
// and world normal r2.
static std::string Transform(const char *p, const char *n)
{
    return std::string("m4x4 oPos, ") + p + ", c1\n" + "mov r0, c14\n" + "m4x3 r9.xyz, " + p + ", c9\n" +
           "m3x3 r2.xyz, " + n + ", c9\n";
}

static const char kDirectional[] = "dp3 r1.x, r2, c15\n"
                                   "max r1.x, r1.x, c0.x\n"
                                   "mad r0.xyz, c16, r1.x, r0\n"
                                   "dp3 r1.x, r2, c17\n"
                                   "max r1.x, r1.x, c0.x\n"
                                   "mad r0.xyz, c18, r1.x, r0\n";

// One point light: L = position - r9, d = |L|; r0 += colour x max(0, n . L / d) x clamp(d x w + w', 0, 1).
// At d = 0 the reciprocal square root is the largest float and L is 0, so the light adds nothing
// through the angle term rather than a NaN.
static std::string PointLight(int position)
{
    std::string p = "c" + std::to_string(position), c = "c" + std::to_string(position + 1);
    return "add r3.xyz, " + p +
           ", -r9\n"
           "dp3 r3.w, r3, r3\n"
           "rsq r1.w, r3.w\n"
           "mul r3.xyz, r3, r1.w\n"
           "dp3 r1.x, r2, r3\n"
           "max r1.x, r1.x, c0.x\n"
           "mul r1.y, r3.w, r1.w\n"
           "mul r1.y, r1.y, " +
           p +
           ".w\n"
           "add r1.y, r1.y, " +
           c +
           ".w\n"
           "max r1.y, r1.y, c0.x\n"
           "min r1.y, r1.y, c0.w\n"
           "mul r1.x, r1.x, r1.y\n"
           "mad r0.xyz, " +
           c + ", r1.x, r0\n";
}

static std::string PointFragment(int lights, int base)
{
    std::string s;
    for (int i = 0; i < lights; i++)
        s += PointLight(base + 2 * i);
    return s;
}

// The reflection of the eye about the normal: E = normalised (c13 - r9), R = 2 (r2 . E) r2 - E, in r7.
static const char kReflect[] = "add r6.xyz, c13, -r9\n"
                               "dp3 r6.w, r6, r6\n"
                               "rsq r6.w, r6.w\n"
                               "mul r6.xyz, r6, r6.w\n"
                               "dp3 r7.x, r2, r6\n"
                               "add r7.x, r7.x, r7.x\n"
                               "mad r7.xyz, r2, r7.x, -r6\n";

static std::string Chrome(const char *target)
{
    return std::string(kReflect) + "add " + target + ".xy, r7.xy, c8.xy\n";
}

static const char kBaseCoords[] = "mad oT0.xy, v2, c5.xy, c5.zw\n";

static const std::string kRigid = Transform("v0", "v1");

// Fixed programs 0..10, built once from the fragments they share.
static std::string FixedText(int program)
{
    switch (program) {
        case 0:
            return "m4x4 oPos, v0, c1\nmov oD0, v2\nmov oT0, v4\nmad oT1.xy, v4, c6.xy, c6.zw\n";
        case 1:
            return "m4x4 oPos, v0, c1\nmov oD0, v1\nmov oT0, v2\n";
        case 2:
            return "m4x4 oPos, v0, c1\n";
        case 3:
            return "mov oPos, v0\nmov oD0, v1\nmov oT0, v2\n";
        case 4:
            return "mad r4.xyz, v1, c19.x, v0\nmov r4.w, c0.w\nm4x4 oPos, r4, c1\nmov oD0, c20\nmov oT0, v2\n";
        case 5:
            return kRigid + "mov oD0, c14\n" + kReflect + "add oT0.xy, r7.xy, c8.xy\nmov oT0.z, r7.z\n";
        case 6:
            return "m4x4 oPos, v0, c1\nmov oD0, c14\nmov oT1, v3\nmov oT0, v2\n";
        case 7:
            return "m4x4 oPos, v0, c1\nmov oD0, c0.w\nm4x3 oT0.xyz, v0, c9\n";
        case 8:
            return std::string(kOneBone) + "m4x4 oPos, r4, c1\nmov oD0, c0.w\nm4x3 oT0.xyz, r4, c9\n";
        case 9:
            return std::string(kFourBones) + "m4x4 oPos, r4, c1\nmov oD0, c0.w\nm4x3 oT0.xyz, r4, c9\n";
        case 10:
            return kRigid +
                   "mov oD0, c14\n"
                   "dp3 r2.w, r2, r2\n"
                   "rsq r2.w, r2.w\n"
                   "mul r2.xyz, r2, r2.w\n" +
                   kReflect + "mov r7.w, c0.x\nm4x3 oT0.xyz, r7, c5\nmov oT1, v2\n";
        default:
            return "";
    }
}

static const uint32_t *const kFixedDecl[MK_VSHADER_FIXED] = {
    kDeclLitColoured, kDeclColoured, kDeclPosition, kDeclScreen,  kDeclRigid, kDeclRigid,
    kDeclTwoSets,     kDeclRigid,    kDeclSkinned,  kDeclSkinned, kDeclRigid,
};

static int MKVShaderCopy(const std::string &s, char *text)
{
    if (s.size() + 1 > MK_VSHADER_TEXT_MAX)
        return 0;
    std::memcpy(text, s.c_str(), s.size() + 1);
    return (int)s.size();
}

int MKVertexShaderCompose(int code, char *text, const uint32_t **declaration)
{
    if (code < 0 || code >= MK_VSHADER_PROGRAMS - MK_VSHADER_FIXED || !text)
        return 0;
    int kind = code / 32, layout = (code / 8) % 4, lights = code % 8;
    std::string s = kHeader;
    if (kind == 0)
        s += kRigid;
    else
        s += std::string(kind == 1 ? kOneBone : kFourBones) + Transform("r4", "r5");
    s += kDirectional;
    if (lights <= 4)
        s += PointFragment(lights, 19);
    else
        s += PointFragment(4, 19) + PointFragment(lights - 4, 27);
    s += "mov oD0.xyz, r0.xyz\t; store colour\n";
    switch (layout) {
        case 0:
            s += kBaseCoords;
            break;
        case 1:
            s += Chrome("oT1") + kBaseCoords;
            break;
        case 2:
            s += Chrome("oT2") + "mad oT1.xy, v2, c6.xy, c6.zw\n" + kBaseCoords;
            break;
        default:
            s += Chrome("oT0");
            break;
    }
    if (declaration)
        *declaration = kind == 0 ? kDeclRigid : kDeclSkinned;
    return MKVShaderCopy(s, text);
}

int MKVertexShaderProgramText(int program, char *text, const uint32_t **declaration)
{
    if (program < 0 || program >= MK_VSHADER_PROGRAMS || !text)
        return 0;
    if (program >= MK_VSHADER_FIXED)
        return MKVertexShaderCompose(program - MK_VSHADER_FIXED, text, declaration);
    if (declaration)
        *declaration = kFixedDecl[program];
    return MKVShaderCopy(kHeader + FixedText(program), text);
}

// Vertex formats the choice knows by name.
enum : uint32_t {
    MK_FORMAT_SCREEN = 0x144, // pre-transformed position, diffuse, one texture set
    MK_FORMAT_POSITION = 0x002,
    MK_FORMAT_COLOURED = 0x142,     // position, diffuse, one texture set
    MK_FORMAT_LIT_COLOURED = 0x1D2, // position, normal, diffuse, specular, one texture set
    MK_FORMAT_MODEL1 = 0x112,       // position, normal, one texture set
    MK_FORMAT_MODEL2 = 0x212,       // position, normal, two texture sets
};

int MKVertexShaderPickSlot(const MKVertexShaderPick *p)
{
    switch (p->format) {
        case MK_FORMAT_SCREEN:
            return MK_VSHADER_PICK_FORMAT;
        case MK_FORMAT_POSITION:
            return 2;
        case MK_FORMAT_COLOURED:
            return 1;
        case MK_FORMAT_LIT_COLOURED:
            return 0;
        default:
            break;
    }
    if (p->slot4Handle && p->format == p->slot4Handle)
        return 4;
    if (p->format != MK_FORMAT_MODEL1 && p->format != MK_FORMAT_MODEL2)
        return MK_VSHADER_PICK_FORMAT;
    int kind = p->vertexKind < 0 ? 0 : p->vertexKind > 2 ? 2 : p->vertexKind;
    if (p->projected)
        return 7 + kind;
    if (p->envStageUsed) {
        if (p->mappingType == MK_MAP_MASKED_ENV)
            return 10;
        if (p->mappingType == MK_MAP_ENV_ONLY)
            return 5;
        if (!p->baseStageUsed && p->secondStageUsed)
            return 6;
    }
    int layout = 0;
    if (p->envStageUsed)
        layout = p->baseStageUsed ? (p->secondStageUsed ? 2 : 1) : 3;
    int lights = p->pointLights < 0 ? 0 : p->pointLights > 7 ? 7 : p->pointLights;
    return MK_VSHADER_FIXED + 32 * kind + 8 * layout + lights;
}

static uint32_t mk_vshaderSlots[MK_VSHADER_SLOTS];

static void MKVShaderExit()
{
    std::exit(1);
}

void (*g_mkVertexShaderFatal)() = MKVShaderExit;

uint32_t MKVertexShaderHandle(int slot)
{
    return slot >= 0 && slot < MK_VSHADER_SLOTS ? mk_vshaderSlots[slot] : 0;
}

int MKVertexShadersCreate(int software)
{
    std::memset(mk_vshaderSlots, 0, sizeof(mk_vshaderSlots));
    static char text[MK_VSHADER_TEXT_MAX];
    int total = 0;
    for (int program = 0; program < MK_VSHADER_PROGRAMS; program++) {
        if (program >= MK_VSHADER_SLOTS) {
            MKPrintf(3, "Too many shaders: %d\n", program);
            break;
        }
        const uint32_t *declaration = nullptr;
        int length = MKVertexShaderProgramText(program, text, &declaration);
        total += length + 1;
        std::vector<uint32_t> tokens;
        std::string errors;
        if (!D3dxAssembleShader(text, (size_t)length, &tokens, &errors)) {
            // A program that does not assemble is a fault of this build: there is no fallback.
            std::string message = "Error assembling shader " + std::to_string(program) + "\n" + errors;
            MKPrintf(3, "%s", message.c_str());
            MKPrintf(3, "%s", text);
            if (g_mkDeviceMessageBox)
                g_mkDeviceMessageBox("Vertex Shader Error", message.c_str());
            g_mkVertexShaderFatal();
            return 0;
        }
        uint32_t handle = 0;
        if (g_pD3DDevice &&
            g_pD3DDevice->CreateVertexShader(declaration, tokens.data(), (uint32_t)tokens.size(), &handle,
                                             software ? (uint32_t)GFX_USAGE_SOFTWAREPROCESSING : 0u) == GFX_OK)
            mk_vshaderSlots[program] = handle;
        else
            MKPrintf(3, "Unable to create vertex shader %d\n", program);
    }
    MKPrintf(5, "Total vertex shader code size: %d bytes\n", total);
    return 1;
}

void MKVertexShadersRelease()
{
    for (uint32_t &handle : mk_vshaderSlots) {
        if (handle && g_pD3DDevice)
            g_pD3DDevice->DeleteVertexShader(handle);
        handle = 0;
    }
}
