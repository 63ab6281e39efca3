/** @file mk_material.cpp Mapping types as texture-stage programmes.
 *
 * Every part names a mapping type; before the part draws, MKSetMaterialStates sets the stages for
 * it: which stage takes the base, environment and second textures, the colour and alpha
 * operations, where texture coordinates come from, and the blend. States are sent on every call
 * without comparing them to the device's; only texture bindings are filtered (by the texture
 * module's stage cache). Programmes never use more than stages 0 to 3; stages above the highest
 * one a programme used are unbound.
 */
#include "engine/render/mk_material.h"

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"

#include <cmath>
#include <cstring>

// Only the base texture has a stage at the start; -1 makes MKSetEnvStageTexture,
// MKSetSecondStageTexture and MKSetEnvMapTransform do nothing for a texture the current programme
// does not use.
MKStageAssignment g_mkStages = {0, -1, -1, -1, 0, -1, -1};

// The list in use when none has been set: entry 0 is texture 0, and the -1 after it steps back, so
// MKNextDetailTexture returns 0 however often it is called.
static const int kDetailStart[2] = {0, -1};

// Settings kept between calls. Most setters only store here, and the device sees the value when
// MKSetMaterialStates, MKSetFactorForMapping or MKApplyCullMode next runs.
struct MKMaterialState {
    // The two halves of the texture factor, each 0 to 255. They are set separately but sent as one
    // word, so each setter sends the other's stored value along with its own.
    int grey, alphaByte;
    float flat[4];
    float tint[3];
    int defaultEnv;
    // Borrowed pointer, never null: MKNextDetailTexture reads through it without a check.
    const int *detail;
    int detailAt;
    // 1 swaps the culled side, 2 turns culling off, and other values leave the camera's choice
    // alone.
    int cullOverride;
    float lastBias;
    // Tells "nothing sent yet" from "0 was sent", because lastBias also starts at 0 and a first
    // bias of 0 would otherwise be filtered out.
    int biasSent;
    uint32_t factorColour;
    int chromeDisabled;
    int projector;
    MKMatrix projectorMatrix;
    int projectorTexture;
    int vertexColourOverride;
    int envTexCoordSet1;
};

// Zeroes everything, then fills in the two members for which zero would not do: the detail list
// and the projector matrix. The alpha byte therefore stays 0 until MKSetTextureFactorAlpha is
// called.
static MKMaterialState MKMaterialStart()
{
    MKMaterialState s{};
    s.detail = kDetailStart;
    s.projectorMatrix = MKIdentityMatrix;
    return s;
}

static MKMaterialState mk_mat = MKMaterialStart();

// Resets the stored values only and sends nothing to the device. It also clears biasSent, so the
// next MKSetMipBias gets through whatever its value.
void MKMaterialReset()
{
    mk_mat = MKMaterialStart();
    g_mkStages = {0, -1, -1, -1, 0, -1, -1};
}

static void TSS(int stage, uint32_t type, uint32_t value)
{
    MKSetTextureStageState((uint32_t)stage, type, value);
}

// Stage states are 32-bit words, so a float travels as its bit pattern: 1.0f is sent as
// 0x3F800000, not as the integer 1.
static void TSSFloat(int stage, uint32_t type, float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    TSS(stage, type, bits);
}

static void Colour(int stage, uint32_t op, uint32_t a1, uint32_t a2)
{
    TSS(stage, GFX_TSS_COLOROP, op);
    TSS(stage, GFX_TSS_COLORARG1, a1);
    TSS(stage, GFX_TSS_COLORARG2, a2);
}

static void Alpha(int stage, uint32_t op, uint32_t a1, uint32_t a2)
{
    TSS(stage, GFX_TSS_ALPHAOP, op);
    TSS(stage, GFX_TSS_ALPHAARG1, a1);
    TSS(stage, GFX_TSS_ALPHAARG2, a2);
}

// The device stops at the first stage whose colour operation is disabled, so this one state also
// silences the stages above it.
static void Disable(int stage)
{
    TSS(stage, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
}

static void Wrap(int stage)
{
    TSS(stage, GFX_TSS_ADDRESSU, GFX_TADDRESS_WRAP);
    TSS(stage, GFX_TSS_ADDRESSV, GFX_TADDRESS_WRAP);
    TSS(stage, GFX_TSS_ADDRESSW, GFX_TADDRESS_WRAP);
}

static void Blend(uint32_t src, uint32_t dst)
{
    MKSetRenderState(GFX_RS_SRCBLEND, src);
    MKSetRenderState(GFX_RS_DESTBLEND, dst);
}

static void PlainCoordinates(int stage)
{
    // In shader mode the vertex shader writes the texture coordinates, so the fixed-function
    // generation and transform states are left alone.
    if (g_mkShaderMode)
        return;
    TSS(stage, GFX_TSS_TEXCOORDINDEX, 0);
    TSS(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
}

static void SetStageMatrix(int stage, const MKMatrix *m)
{
    if (g_pD3DDevice)
        g_pD3DDevice->SetTransform(GFX_TS_TEXTURE0 + (uint32_t)stage, reinterpret_cast<const GfxMatrix *>(m));
}

// The default environment texture decides the form of the coordinates. A cube map takes the
// three-part reflection vector as it is; a flat map takes two coordinates through the matrix from
// MKSetEnvMapTransform. That function reads g_mkStages.env, so the stage assignment must be set
// before this runs.
static void ReflectionCoordinates(int stage)
{
    if (!g_mkShaderMode)
        TSS(stage, GFX_TSS_TEXCOORDINDEX, GFX_TCI_CAMERASPACEREFLECTIONVECTOR);
    MKTexture *env = MKTextureGetRecord(mk_mat.defaultEnv);
    if (env && (env->flags & MK_TEX_CUBE)) {
        TSS(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT3);
        SetStageMatrix(stage, &MKIdentityMatrix);
    } else if (!g_mkShaderMode) {
        TSS(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
        MKSetEnvMapTransform();
    }
}

static void SendFactor()
{
    // Multiplying by 0x10101 copies the grey byte into red, green and blue. Alpha byte 128 with
    // grey 64 gives 0x80404040.
    MKSetRenderState(GFX_RS_TEXTUREFACTOR, (uint32_t)mk_mat.alphaByte * 0x1000000u + (uint32_t)mk_mat.grey * 0x10101u);
}

int MKSetTextureFactorGrey(float level)
{
    int grey = (int)(level * 255.0f);
    // A small level that truncates to 0 is raised to 1, so only an exact 0 gives black: 0.003
    // becomes 0.765, then 0, then 1.
    if (level != 0.0f && grey == 0)
        grey = 1;
    // Only the low eight bits are kept, so the level has to stay within 0 to 1: 1.0 gives 255,
    // while 1.01 gives 257 and wraps to 1.
    mk_mat.grey = grey & 255;
    SendFactor();
    return 1;
}

int MKSetTextureFactorAlpha(float alpha)
{
    mk_mat.alphaByte = (int)(alpha * 255.0f) & 255;
    SendFactor();
    return 1;
}

// Chooses what lies under the alpha byte: the stored grey for the two chrome types, the stored
// factor colour for the rest. The top byte of that colour is masked off, so alpha byte 255 with
// colour 0x00112233 gives 0xFF112233. Called after MKSetMaterialStates, it replaces the grey sent
// there for the other types.
int MKSetFactorForMapping(int type)
{
    if (type == MK_MAP_ENV || type == MK_MAP_BUMP_ENV)
        SendFactor();
    else
        MKSetRenderState(GFX_RS_TEXTUREFACTOR, (uint32_t)mk_mat.alphaByte << 24 | (mk_mat.factorColour & 0xFFFFFFu));
    return 1;
}

void MKSetFactorColour(uint32_t colour)
{
    mk_mat.factorColour = colour;
}
void MKSetChromeDisabled(int on)
{
    mk_mat.chromeDisabled = on;
}
int MKGetChromeDisabled()
{
    return mk_mat.chromeDisabled;
}
void MKSetVertexColourOverride(int on)
{
    mk_mat.vertexColourOverride = on;
}

// These four values become the diffuse and ambient material colour of MK_MAP_FLAT_COLOUR; nothing
// is sent until a part of that type is set up.
int MKSetLightMapParams(float r, float g, float b, float a)
{
    mk_mat.flat[0] = r;
    mk_mat.flat[1] = g;
    mk_mat.flat[2] = b;
    mk_mat.flat[3] = a;
    return 1;
}

int MKSetMaterialTint(float r, float g, float b)
{
    mk_mat.tint[0] = r;
    mk_mat.tint[1] = g;
    mk_mat.tint[2] = b;
    // The tint is stored before the hook runs, so a hook that reads MKGetMaterialTint gets the new
    // value.
    g_mkRenderHooks.setMaterialAmbient();
    return 1;
}

const float *MKGetMaterialTint()
{
    return mk_mat.tint;
}

int MKSetCullOverride(int mode)
{
    mk_mat.cullOverride = mode;
    return 1;
}

// The cull override and the mirror flag each swap the side, so both together cancel out. With
// orientation 1, no override and a mirrored camera, front turns from 1 to 0 and clockwise faces
// are culled.
int MKApplyCullMode(int oneWay)
{
    int front = g_mkCameraSettings.planeOrientation;
    if (mk_mat.cullOverride == 1)
        front = !front;
    if (g_mkCamera.mirror)
        front = !front;
    if (!oneWay && mk_mat.cullOverride != 2)
        return MKSetRenderState(GFX_RS_CULLMODE, front == 1 ? GFX_CULL_CCW : GFX_CULL_CW);
    return MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
}

// Turns a world coordinate into a texture offset that repeats every 4000 units: 1000 gives 0.5 - 1
// = -0.5. fmodf keeps the sign of its input, so -1000 gives -1.5 and results lie between -3 and 1.
// The jump at each repeat is 2, two whole tiles under wrap addressing, so it does not show.
static float MKEnvSlide(float v)
{
    return fmodf(v * 0.0005f, 2.0f) - 1.0f;
}

int MKSetEnvMapTransform()
{
    if (g_mkStages.env < 0)
        return 1;
    const Vector4 &e = g_mkCamera.eye;
    if (g_mkShaderMode) {
        const float c[4] = {MKEnvSlide(e.x), MKEnvSlide(e.y), 0.0f, 0.0f};
        if (g_pD3DDevice)
            g_pD3DDevice->SetVertexShaderConstant(8, c, 1);
        return 1;
    }
    // The inverse view turns the camera-space reflection vector back to world space, so the
    // reflection does not turn with the camera. Its translation is then replaced by the slide
    // offsets.
    MKMatrix m;
    MKCameraGetInverseView(&m);
    m.m[12] = MKEnvSlide(e.x);
    m.m[13] = MKEnvSlide(e.y);
    m.m[14] = MKEnvSlide(e.z);
    SetStageMatrix(g_mkStages.env, &m);
    return 1;
}

// Scales and shifts a stage's coordinates: u becomes u * su + ou, so u 0.5 with scale 2 and offset
// 0.25 gives 1.25. In shader mode the four numbers go to the constant register 5 + stage instead.
int MKSetTextureTransform(int stage, float su, float sv, float ou, float ov)
{
    if (g_mkShaderMode) {
        const float c[4] = {su, sv, ou, ov};
        if (g_pD3DDevice)
            g_pD3DDevice->SetVertexShaderConstant((uint32_t)(5 + stage), c, 1);
        return 1;
    }
    if (stage < 0)
        return 1;
    // Scale 1 with offset 0 changes nothing, so the transform is switched off and the matrix left
    // unsent.
    if (su == 1.0f && sv == 1.0f && ou == 0.0f && ov == 0.0f) {
        TSS(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_DISABLE);
        return 1;
    }
    MKMatrix m = MKIdentityMatrix;
    m.m[0] = su;
    m.m[5] = sv;
    // The offset goes in the third row, not the fourth: the device extends a two-part coordinate
    // with 1 in third place, and that 1 picks up this row.
    m.m[8] = ou;
    m.m[9] = ov;
    SetStageMatrix(stage, &m);
    TSS(stage, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT2);
    return 1;
}

// Sends the bias to stages 0 to 3, but only when it differs from the last one sent. Code that sets
// this stage state by another route leaves the stored value out of step.
int MKSetMipBias(float bias)
{
    if (mk_mat.biasSent && bias == mk_mat.lastBias)
        return 1;
    for (int stage = 0; stage < 4; stage++)
        TSSFloat(stage, GFX_TSS_MIPMAPLODBIAS, bias);
    mk_mat.lastBias = bias;
    mk_mat.biasSent = 1;
    return 1;
}

// Passing -1 clears all four stages, as MKSetProjectorMode does on leaving; passing 1 clears
// stages 2 and 3.
static void MKUnbindAbove(int highest)
{
    for (int stage = highest + 1; stage <= 3; stage++)
        MKSetTexture(stage, 0);
}

/* The programmes. Each row names the stages that carry the base, environment and second
 * textures, the blend (0: left as it is), whether the parameter becomes the grey level of the
 * texture factor, the highest stage used, the stage disabled after it, and up to three stage
 * steps. A step sets a colour and an alpha operation with their arguments (kKeep leaves an
 * argument as it is), where coordinates come from, and wrap addressing; a bump step also sets the
 * bump matrix. */
constexpr uint32_t kKeep = 0xFFFFFFFFu;
// Where a step's texture coordinates come from: left alone, the vertex's first set, or the
// reflection vector.
enum : uint8_t { COORDS_NONE, COORDS_PLAIN, COORDS_REFLECT };
constexpr int8_t kStageKept = -2;

// One stage's settings. A colourOp of kKeep skips the alpha fields too, so a step cannot set alpha
// alone. colourArg0 is the third argument, which operations such as multiply-add read.
struct MKStageStep {
    int8_t stage;
    uint32_t colourOp, colourArg1, colourArg2, colourArg0;
    uint32_t alphaOp, alphaArg1, alphaArg2;
    uint8_t coords, wrap;
    float bumpScale; ///< not 0: a bump-environment stage
};

// One row of the table. A stepCount of 0 marks a type with no programme of its own, which
// MKSetMaterialStates draws with the plain row; disable -1 leaves the stage chain as it was.
struct MKProgramme {
    int8_t base, env, second, third;
    uint32_t srcBlend, destBlend;
    uint8_t grey;
    int8_t highest, disable;
    uint8_t stepCount;
    MKStageStep steps[3];
};

#define OPS(op, a1, a2, a0) op, a1, a2, a0
// Colour is texture times vertex or lit colour; alpha is texture alpha times the factor's alpha
// byte, which is how MKSetTextureFactorAlpha fades a part.
static const MKStageStep kBase = {0,
                                  OPS(GFX_TOP_MODULATE, GFX_TA_TEXTURE, GFX_TA_DIFFUSE, kKeep),
                                  GFX_TOP_MODULATE,
                                  GFX_TA_TEXTURE,
                                  GFX_TA_TFACTOR,
                                  COORDS_PLAIN,
                                  1,
                                  0.0f};
// Steps for types 16 and 17: they set wrap addressing and leave the operations, arguments and
// coordinates already on the stages in force.
static const MKStageStep kWrapOnly[3] = {{0, OPS(kKeep, kKeep, kKeep, kKeep), kKeep, kKeep, kKeep, COORDS_NONE, 1, 0},
                                         {1, OPS(kKeep, kKeep, kKeep, kKeep), kKeep, kKeep, kKeep, COORDS_NONE, 1, 0},
                                         {2, OPS(kKeep, kKeep, kKeep, kKeep), kKeep, kKeep, kKeep, COORDS_NONE, 1, 0}};

// Computes current + texture * factor. The factor's grey comes from the mapping parameter, so a
// parameter of 0.5 gives grey 127 and adds just under half of the environment texture to the base.
static MKStageStep EnvStep(int8_t stage)
{
    return {stage,
            OPS(GFX_TOP_MULTIPLYADD, GFX_TA_TEXTURE, GFX_TA_TFACTOR, GFX_TA_CURRENT),
            GFX_TOP_MODULATE,
            GFX_TA_TEXTURE,
            GFX_TA_CURRENT,
            COORDS_REFLECT,
            1,
            0.0f};
}

// The bump operation offsets the coordinates of the next stage, so the environment step has to
// follow directly: stages 1 and 2 for type 3, stages 0 and 1 for type 6.
static MKStageStep BumpStep(int8_t stage, float scale)
{
    return {stage,
            OPS(GFX_TOP_BUMPENVMAP, GFX_TA_TEXTURE, GFX_TA_CURRENT, kKeep),
            GFX_TOP_DISABLE,
            kKeep,
            kKeep,
            COORDS_PLAIN,
            1,
            scale};
}

// General step without a bump matrix. Wrap addressing is set exactly when the step sets
// coordinates, so a step that samples no texture leaves addressing alone.
static MKStageStep Step(int8_t stage, uint32_t op, uint32_t a1, uint32_t a2, uint32_t aop, uint32_t aa1, uint32_t aa2,
                        uint8_t coords, uint32_t a0 = kKeep)
{
    return {stage, OPS(op, a1, a2, a0), aop, aa1, aa2, coords, (uint8_t)(coords != COORDS_NONE), 0.0f};
}
#undef OPS

/** The flat-colour row sets no addressing. */
static MKStageStep NoWrap(MKStageStep s)
{
    s.wrap = 0;
    return s;
}

static const uint32_t SA = GFX_BLEND_SRCALPHA, ISA = GFX_BLEND_INVSRCALPHA, ONE = GFX_BLEND_ONE;
static const uint32_t TEX = GFX_TA_TEXTURE, DIF = GFX_TA_DIFFUSE, TF = GFX_TA_TFACTOR, CUR = GFX_TA_CURRENT;

// clang-format off
static const MKProgramme kProgrammes[MK_MAP_COUNT] = {
    /* 0 */ {0, -1, -1, -1, 0, 0, 0, 0, -1, 0, {}},
    /* 1 */ {0, -1, -1, -1, SA, ISA, 0, 0, 1, 1, {kBase}},
    /* 2 */ {0, 1, -1, -1, SA, ISA, 1, 1, 2, 2, {kBase, EnvStep(1)}},
    /* 3 */ {0, 2, 1, -1, SA, ISA, 1, 2, 3, 3, {kBase, BumpStep(1, 0.5f), EnvStep(2)}},
    /* 4 */ {0, -1, -1, -1, SA, ISA, 0, 0, 1, 1,
             {NoWrap(Step(0, GFX_TOP_SELECTARG2, TEX, DIF, GFX_TOP_SELECTARG2, TEX, DIF, COORDS_PLAIN))}},
    /* 5 */ {-1, 0, -1, -1, SA, ONE, 1, 0, 1, 1,
             {Step(0, GFX_TOP_MODULATE, TEX, TF, GFX_TOP_MODULATE, TEX, TF, COORDS_REFLECT)}},
    /* 6 */ {-1, 1, 0, -1, SA, ONE, 1, 1, 2, 2,
             {BumpStep(0, 1.0f), Step(1, GFX_TOP_MODULATE, TEX, TF, GFX_TOP_SELECTARG1, TEX, kKeep, COORDS_REFLECT)}},
    /* 7 */ {0, -1, -1, -1, SA, ONE, 0, 0, 1, 1,
             {Step(0, GFX_TOP_SELECTARG1, TEX, kKeep, GFX_TOP_MODULATE, TEX, TF, COORDS_PLAIN)}},
    /* 8 */ {},
    /* 9 */ {-1, 0, -1, -1, SA, ISA, 1, 0, 1, 1,
             {Step(0, GFX_TOP_MODULATE, TEX, kKeep, GFX_TOP_SELECTARG1, TF, kKeep, COORDS_REFLECT, DIF)}},
    /* 10 */ {},
    /* 11 */ {1, 0, -1, -1, SA, ISA, 1, 1, 2, 2,
              {Step(0, GFX_TOP_MODULATE, TEX, TF, GFX_TOP_MODULATE, TEX, CUR, COORDS_REFLECT, CUR),
               Step(1, GFX_TOP_SELECTARG1, CUR, kKeep, GFX_TOP_MODULATE, TEX, TF, COORDS_PLAIN)}},
    /* 12 */ {0, -1, -1, -1, SA, ISA, 0, 0, 1, 1,
              {Step(0, GFX_TOP_SELECTARG1, DIF, kKeep, GFX_TOP_SELECTARG1, TF, kKeep, COORDS_NONE)}},
    /* 13 */ {0, -1, -1, -1, SA, ONE, 0, 0, 1, 1,
              {Step(0, GFX_TOP_SELECTARG1, DIF, kKeep, GFX_TOP_SELECTARG1, TF, kKeep, COORDS_NONE)}},
    /* 14 */ {0, -1, -1, -1, SA, ISA, 1, 0, 1, 1,
              {Step(0, GFX_TOP_MODULATE, TEX, TF, GFX_TOP_SELECTARG1, TEX, kKeep, COORDS_PLAIN)}},
    /* 15 */ {},
    /* 16 */ {0, kStageKept, 1, -1, 0, 0, 0, 1, -1, 2, {kWrapOnly[0], kWrapOnly[1]}},
    /* 17 */ {0, kStageKept, 1, 2, 0, 0, 0, 2, -1, 3, {kWrapOnly[0], kWrapOnly[1], kWrapOnly[2]}},
};
// clang-format on

static void TSSUnlessKept(int stage, uint32_t type, uint32_t value)
{
    if (value != kKeep)
        TSS(stage, type, value);
}

static void MKApplyStep(const MKStageStep &s)
{
    // The whole block hangs on the colour operation. The result argument is set each time so that
    // the next stage's "current" input is this stage's output.
    if (s.colourOp != kKeep) {
        TSS(s.stage, GFX_TSS_COLOROP, s.colourOp);
        TSSUnlessKept(s.stage, GFX_TSS_COLORARG1, s.colourArg1);
        TSSUnlessKept(s.stage, GFX_TSS_COLORARG2, s.colourArg2);
        TSSUnlessKept(s.stage, GFX_TSS_COLORARG0, s.colourArg0);
        TSS(s.stage, GFX_TSS_ALPHAOP, s.alphaOp);
        TSSUnlessKept(s.stage, GFX_TSS_ALPHAARG1, s.alphaArg1);
        TSSUnlessKept(s.stage, GFX_TSS_ALPHAARG2, s.alphaArg2);
        TSS(s.stage, GFX_TSS_RESULTARG, GFX_TA_CURRENT);
    }
    if (s.bumpScale != 0.0f) {
        TSSFloat(s.stage, GFX_TSS_BUMPENVMAT00, s.bumpScale);
        // The four matrix states have consecutive numbers, so + 1 and + 2 are the off-diagonal
        // entries. With those at 0 and the scale on the diagonal, both axes are offset equally.
        TSSFloat(s.stage, GFX_TSS_BUMPENVMAT00 + 1, 0.0f);
        TSSFloat(s.stage, GFX_TSS_BUMPENVMAT00 + 2, 0.0f);
        TSSFloat(s.stage, GFX_TSS_BUMPENVMAT11, s.bumpScale);
        TSSFloat(s.stage, GFX_TSS_BUMPENVLSCALE, 4.0f);
        TSSFloat(s.stage, GFX_TSS_BUMPENVLOFFSET, 0.0f);
    }
    if (s.coords == COORDS_PLAIN)
        PlainCoordinates(s.stage);
    else if (s.coords == COORDS_REFLECT)
        ReflectionCoordinates(s.stage);
    if (s.wrap)
        Wrap(s.stage);
}

// Draws a part again with one texture projected onto it. The camera-space position goes through
// the projector matrix to give the coordinates, and the result is added to the frame, scaled by
// the texture factor's alpha.
static void MKProjectorStages()
{
    g_mkStages = {0, -1, -1, -1, 0, -1, -1};
    if (!g_mkShaderMode) {
        TSS(0, GFX_TSS_TEXCOORDINDEX, GFX_TCI_CAMERASPACEPOSITION);
        TSS(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT3);
    }
    SetStageMatrix(0, &mk_mat.projectorMatrix);
    Colour(0, GFX_TOP_SELECTARG1, GFX_TA_TEXTURE, GFX_TA_CURRENT);
    Alpha(0, GFX_TOP_MODULATE, GFX_TA_TEXTURE, GFX_TA_TFACTOR);
    TSS(0, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
    TSS(0, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    // Outside the projected image the border colour applies. It is 0 in colour and alpha, so with
    // the additive blend those pixels are unchanged; wrapping would tile the image across the
    // scene.
    TSS(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_BORDER);
    TSS(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_BORDER);
    TSS(0, GFX_TSS_ADDRESSW, GFX_TADDRESS_BORDER);
    TSS(0, GFX_TSS_BORDERCOLOR, 0);
    Disable(1);
    if (g_pD3DDevice) {
        // Depth must match exactly, so light lands only on surfaces already drawn with the same
        // geometry and transforms. MKSetProjectorMode with texture 0 puts both depth states back.
        g_pD3DDevice->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
        g_pD3DDevice->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_EQUAL);
    }
    MKSetRenderState(GFX_RS_ALPHAREF, 0);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    Blend(GFX_BLEND_SRCALPHA, GFX_BLEND_ONE);
    MKSetTexture(0, mk_mat.projectorTexture);
    MKUnbindAbove(0);
}

// Works in a fixed order: replace types that cannot or need not be drawn as asked, let projector
// mode and then the vertex-colour override take over, then run the table row. The stage assignment
// is filled in before the steps because they read it.
int MKSetMaterialStates(int type, float parameter, int oneWay)
{
    if (type == MK_MAP_ENV && mk_mat.chromeDisabled)
        type = MK_MAP_PLAIN;
    if (type == MK_MAP_BUMP_ENV && g_mkDevice.noBump)
        type = MK_MAP_ENV;
    // With parameter 0 the chrome would add nothing, so the plain programme saves its stages. This
    // test follows the bump fallback and covers both types: type 3 without bump support goes to 2,
    // then to 1.
    if ((type == MK_MAP_ENV || type == MK_MAP_BUMP_ENV) && parameter == 0.0f)
        type = MK_MAP_PLAIN;
    // Projector mode comes before the override and the mapping type, and leaves the cull mode as
    // it was.
    if (mk_mat.projector) {
        MKProjectorStages();
        return 1;
    }
    // Cleared ahead of the early returns, so type 0 also drops the third stage while keeping the
    // other assignments.
    g_mkStages.third = -1;
    if (mk_mat.vertexColourOverride) {
        g_mkStages = {0, -1, -1, -1, type, -1, -1};
        Blend(GFX_BLEND_SRCALPHA, GFX_BLEND_INVSRCALPHA);
        Colour(0, GFX_TOP_SELECTARG1, GFX_TA_DIFFUSE, GFX_TA_CURRENT);
        TSS(0, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
        Disable(1);
        MKSetTexture(0, 0);
        MKSetRenderState(GFX_RS_LIGHTING, 0);
        MKApplyCullMode(oneWay);
        return 1;
    }
    // Records the type after the replacements above but before the fallback to the plain row: type
    // 10 is recorded as 10 although row 1 is used.
    g_mkStages.currentType = type;
    if (type == MK_MAP_NONE)
        return 1;
    // Types without a programme of their own draw plain; type 10 adds its second pass elsewhere.
    int row = (type < 0 || type >= MK_MAP_COUNT || !kProgrammes[type].stepCount) ? MK_MAP_PLAIN : type;
    const MKProgramme &p = kProgrammes[row];
    // The projected light map is never offered: these types mark it unavailable, the rest unused.
    g_mkStages.lightMap = -1;
    g_mkStages.lightMapCombine = -1;
    g_mkStages.base = p.base;
    // Types 16 and 17 keep the environment stage of the previous call.
    if (p.env != kStageKept)
        g_mkStages.env = p.env;
    g_mkStages.second = p.second;
    g_mkStages.third = p.third;
    // Type 15 uses the plain row, so its one-to-one blend has to be chosen from the type, not the
    // row. A source blend of 0 leaves the device's blend alone, as types 16 and 17 do.
    if (type == MK_MAP_ADDITIVE)
        Blend(GFX_BLEND_ONE, GFX_BLEND_ONE);
    else if (p.srcBlend)
        Blend(p.srcBlend, p.destBlend);
    // The stage selects the diffuse input for colour and alpha, so the result comes from this
    // material. Both material sources are switched to it because vertex colours would otherwise
    // take its place.
    if (row == MK_MAP_FLAT_COLOUR) {
        GfxMaterial material = {};
        material.diffuse = {mk_mat.flat[0], mk_mat.flat[1], mk_mat.flat[2], mk_mat.flat[3]};
        material.ambient = material.diffuse;
        if (g_pD3DDevice) {
            g_pD3DDevice->SetMaterial(&material);
            g_pD3DDevice->SetRenderState(GFX_RS_AMBIENTMATERIALSOURCE, GFX_MCS_MATERIAL);
            g_pD3DDevice->SetRenderState(GFX_RS_DIFFUSEMATERIALSOURCE, GFX_MCS_MATERIAL);
        }
    }
    for (int i = 0; i < p.stepCount; i++)
        MKApplyStep(p.steps[i]);
    if (p.disable >= 0)
        Disable(p.disable);
    // Replaces the grey in the texture factor and keeps the alpha byte; rows without the mark
    // leave the factor untouched.
    if (p.grey)
        MKSetTextureFactorGrey(parameter);
    if (g_mkStages.base >= 0)
        TSS(g_mkStages.base, GFX_TSS_MIPFILTER, GFX_TEXF_LINEAR);
    if (g_mkStages.second >= 0)
        TSS(g_mkStages.second, GFX_TSS_MIPFILTER, GFX_TEXF_LINEAR);
    MKUnbindAbove(p.highest);
    MKApplyCullMode(oneWay);
    return 1;
}

// The matrix pointer refers to the live setting, not a copy, so its contents change with the next
// MKSetProjectorMode or MKMaterialReset.
int MKGetProjectorMode(const MKMatrix **matrix)
{
    if (matrix)
        *matrix = &mk_mat.projectorMatrix;
    return mk_mat.projector;
}

// Switching on only stores the texture and a copy of the matrix (identity when null); the states
// go out with each later MKSetMaterialStates. Switching off acts at once and restores fixed
// values, not those in force before.
int MKSetProjectorMode(int texture, const MKMatrix *matrix)
{
    if (texture) {
        mk_mat.projector = 1;
        mk_mat.projectorTexture = texture;
        mk_mat.projectorMatrix = matrix ? *matrix : MKIdentityMatrix;
        return 1;
    }
    mk_mat.projector = 0;
    if (g_pD3DDevice) {
        g_pD3DDevice->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
        g_pD3DDevice->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL);
    }
    MKSetRenderState(GFX_RS_ALPHAREF, 1);
    MKSetRenderState(GFX_RS_LIGHTING, 1);
    MKUnbindAbove(-1);
    return 1;
}

/* ---- Part and model setters ------------------------------------------------------------------- */

static MKModelPart *MKPartAt(int model, int part)
{
    // Accepts a single part only: -1, which means every part to MKForParts, is out of range here
    // and gives null.
    MKModel *m = MKModelGetRecord(model);
    if (!m || !m->parts || part < 0 || part >= m->partCount)
        return nullptr;
    return &m->parts[part];
}

/** Applies fn to one part or, for part -1, to every part. */
template <typename Fn>
static int MKForParts(int model, int part, Fn fn)
{
    MKModel *m = MKModelGetRecord(model);
    if (!m || !m->parts)
        return 0;
    // An index that matches no part changes nothing and still returns 1; 0 means the model or its
    // part table is absent.
    for (int i = 0; i < m->partCount; i++)
        if (part == -1 || part == i)
            fn(m->parts[i]);
    return 1;
}

int MKModelPartSetMapping(int model, int part, int type, float parameter)
{
    return MKForParts(model, part, [&](MKModelPart &p) {
        // The type is stored in eight signed bits, so it has to fit -128 to 127.
        p.mappingType = (int8_t)type;
        p.chromeParam = parameter;
    });
}

int MKModelPartSetDoubleSided(int model, int part, int flag)
{
    return MKForParts(model, part, [&](MKModelPart &p) {
        p.flags = flag ? p.flags | MK_PART_DOUBLE_SIDED : p.flags & ~MK_PART_DOUBLE_SIDED;
    });
}

int MKModelPartSetTexture(int model, int part, int texture)
{
    MKModelPart *p = model ? MKPartAt(model, part) : nullptr;
    if (!p)
        return 0;
    p->texture = texture;
    return 1;
}

// Same effect as MKModelPartSetTexture, but texture and part are in the opposite order; both are
// plain ints, so a mix-up compiles.
int MKModelPartSetTextureChecked(int model, int texture, int part)
{
    return MKModelPartSetTexture(model, part, texture);
}

int MKModelPartSetEnvTexture(int model, int texture, int part)
{
    MKModelPart *p = MKPartAt(model, part);
    if (!p)
        return 0;
    p->chromeTexture = texture;
    return 1;
}

int MKModelPartSetSecondTexture(int model, int texture, int part)
{
    MKModelPart *p = MKPartAt(model, part);
    if (!p)
        return 0;
    p->bumpTexture = texture;
    return 1;
}

// Loads into the texture the part already has and leaves its number unchanged, so a part without a
// texture is refused.
int MKModelPartLoadTexture(int model, const char *name, int part)
{
    MKModelPart *p = MKPartAt(model, part);
    if (!p || !p->texture)
        return 0;
    return MKTextureLoadInto(p->texture, name, 0) ? 1 : 0;
}

int MKModelSetAlpha(int model, float alpha)
{
    MKModel *m = model ? MKModelGetRecord(model) : nullptr;
    if (m)
        m->alpha = alpha;
    return 1;
}

// Returns 1 even without a model, and *out is then left as it was, so the caller should give it a
// value first.
int MKModelGetAlpha(int model, float *out)
{
    MKModel *m = model ? MKModelGetRecord(model) : nullptr;
    if (m && out)
        *out = m->alpha;
    return 1;
}

int MKModelClearSkin(int model)
{
    MKModel *m = MKModelGetRecord(model);
    if (!m)
        return 0;
    // The name buffer is zeroed but stays allocated at the same size.
    if (m->nodeNames)
        memset(m->nodeNames, 0, m->nodeNameSize);
    m->skinType = 0;
    return 1;
}

/* ---- Stage setters ---------------------------------------------------------------------------- */

int MKSetDefaultEnvTexture(int texture)
{
    mk_mat.defaultEnv = texture;
    return 1;
}

int MKGetDefaultEnvTexture()
{
    return mk_mat.defaultEnv;
}

int MKSetDetailTexture(int texture)
{
    // One list shared by all calls: the texture, then -1 to step back onto it, so every part gets
    // the same detail texture. It is static because only its address is kept.
    static int list[2];
    list[0] = texture;
    list[1] = -1;
    return MKSetDetailTextureList(list);
}

// The list is not copied, so it must stay alive while in use. It must also hold a negative entry
// to turn the walk back, since no length is passed. Null returns to the starting list.
int MKSetDetailTextureList(const int *list)
{
    mk_mat.detail = list ? list : kDetailStart;
    mk_mat.detailAt = 0;
    return 1;
}

void MKDetailCursorReset()
{
    mk_mat.detailAt = 0;
}

// Entries of 0 or more are textures and a negative entry is a relative jump. The list {5, 6, -1}
// gives 5, 6, 6, 6 and so on, while {5, 6, -2} alternates 5 and 6.
int MKNextDetailTexture()
{
    // Bounds the walk when jumps never reach a texture: a list starting with -1 stays at index 0,
    // and after 64 tries the result is 0.
    for (int guard = 0; guard < 64; guard++) {
        int entry = mk_mat.detail[mk_mat.detailAt];
        if (entry >= 0) {
            mk_mat.detailAt++;
            return entry;
        }
        mk_mat.detailAt = mk_mat.detailAt + entry < 0 ? 0 : mk_mat.detailAt + entry;
    }
    return 0;
}

// -1 stands for the default environment texture, while 0 is passed on and unbinds the stage. It
// needs the stage assignment, so it comes after MKSetMaterialStates.
int MKSetEnvStageTexture(int texture)
{
    if (g_mkStages.env >= 0)
        MKSetTexture(g_mkStages.env, texture == -1 ? mk_mat.defaultEnv : texture);
    return 1;
}

int MKSetSecondStageTexture(int texture)
{
    if (g_mkStages.second >= 0)
        MKSetTexture(g_mkStages.second, texture);
    return 1;
}

// Switches the environment stage between the vertex's second coordinate set and the reflection
// vector. A reflection step in MKSetMaterialStates sets the same state again, so outside shader
// mode this has to be called after it for each part.
int MKSetEnvTexCoordSource(int useSet1)
{
    mk_mat.envTexCoordSet1 = useSet1;
    if (!g_mkShaderMode && g_mkStages.env >= 0)
        TSS(g_mkStages.env, GFX_TSS_TEXCOORDINDEX, useSet1 ? 1u : (uint32_t)GFX_TCI_CAMERASPACEREFLECTIONVECTOR);
    return 1;
}
