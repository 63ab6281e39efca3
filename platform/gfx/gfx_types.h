/** @file gfx_types.h Numbers, records and result codes of the graphics device.
 *
 * The engine was written against a fixed-function 3-D device whose render states, texture-stage
 * states, vertex-format bits, surface formats and primitive types are plain numbers. This layer
 * keeps that numbering, so that the engine's calls and tables name each state by one number all
 * the way to the device, with no second numbering to translate between; everything here is our
 * own declaration of those values.
 */
#pragma once

#include <cstdint>

typedef int32_t GfxResult;

/** Result codes. Success is 0; failures are negative. */
enum : int32_t {
    GFX_OK = 0,
    GFX_E_FAIL = (int32_t)0x80004005,
    GFX_E_OUTOFMEMORY = (int32_t)0x8007000E,
    GFX_ERR_OUTOFVIDEOMEMORY = (int32_t)0x8876017C,
    GFX_ERR_DEVICELOST = (int32_t)0x88760868,
    GFX_ERR_DEVICENOTRESET = (int32_t)0x88760869,
    GFX_ERR_NOTAVAILABLE = (int32_t)0x8876086A,
    GFX_ERR_INVALIDCALL = (int32_t)0x8876086C,
};

/** Render states. */
enum : uint32_t {
    GFX_RS_ZENABLE = 7,
    GFX_RS_FILLMODE = 8,
    GFX_RS_SHADEMODE = 9,
    GFX_RS_LINEPATTERN = 10,
    GFX_RS_ZWRITEENABLE = 14,
    GFX_RS_ALPHATESTENABLE = 15,
    GFX_RS_LASTPIXEL = 16,
    GFX_RS_SRCBLEND = 19,
    GFX_RS_DESTBLEND = 20,
    GFX_RS_CULLMODE = 22,
    GFX_RS_ZFUNC = 23,
    GFX_RS_ALPHAREF = 24,
    GFX_RS_ALPHAFUNC = 25,
    GFX_RS_DITHERENABLE = 26,
    GFX_RS_ALPHABLENDENABLE = 27,
    GFX_RS_FOGENABLE = 28,
    GFX_RS_SPECULARENABLE = 29,
    GFX_RS_ZVISIBLE = 30,
    GFX_RS_FOGCOLOR = 34,
    GFX_RS_FOGTABLEMODE = 35,
    GFX_RS_FOGSTART = 36,
    GFX_RS_FOGEND = 37,
    GFX_RS_FOGDENSITY = 38,
    GFX_RS_EDGEANTIALIAS = 40,
    GFX_RS_ZBIAS = 47,
    GFX_RS_RANGEFOGENABLE = 48,
    GFX_RS_STENCILENABLE = 52,
    GFX_RS_STENCILFAIL = 53,
    GFX_RS_STENCILZFAIL = 54,
    GFX_RS_STENCILPASS = 55,
    GFX_RS_STENCILFUNC = 56,
    GFX_RS_STENCILREF = 57,
    GFX_RS_STENCILMASK = 58,
    GFX_RS_STENCILWRITEMASK = 59,
    GFX_RS_TEXTUREFACTOR = 60,
    GFX_RS_WRAP0 = 128,
    GFX_RS_WRAP7 = 135,
    GFX_RS_CLIPPING = 136,
    GFX_RS_LIGHTING = 137,
    GFX_RS_AMBIENT = 139,
    GFX_RS_FOGVERTEXMODE = 140,
    GFX_RS_COLORVERTEX = 141,
    GFX_RS_LOCALVIEWER = 142,
    GFX_RS_NORMALIZENORMALS = 143,
    GFX_RS_DIFFUSEMATERIALSOURCE = 145,
    GFX_RS_SPECULARMATERIALSOURCE = 146,
    GFX_RS_AMBIENTMATERIALSOURCE = 147,
    GFX_RS_EMISSIVEMATERIALSOURCE = 148,
    GFX_RS_VERTEXBLEND = 151,
    GFX_RS_CLIPPLANEENABLE = 152,
    GFX_RS_SOFTWAREVERTEXPROCESSING = 153,
    GFX_RS_POINTSIZE = 154,
    GFX_RS_POINTSIZE_MIN = 155,
    GFX_RS_POINTSPRITEENABLE = 156,
    GFX_RS_POINTSCALEENABLE = 157,
    GFX_RS_POINTSCALE_A = 158,
    GFX_RS_POINTSCALE_B = 159,
    GFX_RS_POINTSCALE_C = 160,
    GFX_RS_MULTISAMPLEANTIALIAS = 161,
    GFX_RS_MULTISAMPLEMASK = 162,
    GFX_RS_PATCHEDGESTYLE = 163,
    GFX_RS_PATCHSEGMENTS = 164,
    GFX_RS_DEBUGMONITORTOKEN = 165,
    GFX_RS_POINTSIZE_MAX = 166,
    GFX_RS_INDEXEDVERTEXBLENDENABLE = 167,
    GFX_RS_COLORWRITEENABLE = 168,
    GFX_RS_TWEENFACTOR = 170,
    GFX_RS_BLENDOP = 171,
};
constexpr int GFX_RENDER_STATE_COUNT = 200; ///< render-state numbers run 0 to 199

/** Texture-stage states. */
enum : uint32_t {
    GFX_TSS_COLOROP = 1,
    GFX_TSS_COLORARG1 = 2,
    GFX_TSS_COLORARG2 = 3,
    GFX_TSS_ALPHAOP = 4,
    GFX_TSS_ALPHAARG1 = 5,
    GFX_TSS_ALPHAARG2 = 6,
    GFX_TSS_BUMPENVMAT00 = 7,
    GFX_TSS_BUMPENVMAT11 = 10,
    GFX_TSS_TEXCOORDINDEX = 11,
    GFX_TSS_ADDRESSU = 13,
    GFX_TSS_ADDRESSV = 14,
    GFX_TSS_BORDERCOLOR = 15,
    GFX_TSS_MAGFILTER = 16,
    GFX_TSS_MINFILTER = 17,
    GFX_TSS_MIPFILTER = 18,
    GFX_TSS_MIPMAPLODBIAS = 19,
    GFX_TSS_MAXMIPLEVEL = 20,
    GFX_TSS_MAXANISOTROPY = 21,
    GFX_TSS_BUMPENVLSCALE = 22,
    GFX_TSS_BUMPENVLOFFSET = 23,
    GFX_TSS_TEXTURETRANSFORMFLAGS = 24,
    GFX_TSS_ADDRESSW = 25,
    GFX_TSS_COLORARG0 = 26,
    GFX_TSS_ALPHAARG0 = 27,
    GFX_TSS_RESULTARG = 28,
};
constexpr int GFX_TSS_COUNT = 29;
constexpr int GFX_MAX_STAGES = 8;

/** Texture-coordinate index: the low word picks the set, the high word a generator. */
enum : uint32_t {
    GFX_TCI_PASSTHRU = 0x00000,
    GFX_TCI_CAMERASPACENORMAL = 0x10000,
    GFX_TCI_CAMERASPACEPOSITION = 0x20000,
    GFX_TCI_CAMERASPACEREFLECTIONVECTOR = 0x30000,
};

/** Texture-stage operations. */
enum : uint32_t {
    GFX_TOP_DISABLE = 1,
    GFX_TOP_SELECTARG1 = 2,
    GFX_TOP_SELECTARG2 = 3,
    GFX_TOP_MODULATE = 4,
    GFX_TOP_MODULATE2X = 5,
    GFX_TOP_MODULATE4X = 6,
    GFX_TOP_ADD = 7,
    GFX_TOP_ADDSIGNED = 8,
    GFX_TOP_ADDSIGNED2X = 9,
    GFX_TOP_SUBTRACT = 10,
    GFX_TOP_ADDSMOOTH = 11,
    GFX_TOP_BLENDDIFFUSEALPHA = 12,
    GFX_TOP_BLENDTEXTUREALPHA = 13,
    GFX_TOP_BLENDFACTORALPHA = 14,
    GFX_TOP_BLENDTEXTUREALPHAPM = 15,
    GFX_TOP_BLENDCURRENTALPHA = 16,
    GFX_TOP_PREMODULATE = 17,
    GFX_TOP_MODULATEALPHA_ADDCOLOR = 18,
    GFX_TOP_MODULATECOLOR_ADDALPHA = 19,
    GFX_TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    GFX_TOP_MODULATEINVCOLOR_ADDALPHA = 21,
    GFX_TOP_BUMPENVMAP = 22,
    GFX_TOP_BUMPENVMAPLUMINANCE = 23,
    GFX_TOP_DOTPRODUCT3 = 24,
    GFX_TOP_MULTIPLYADD = 25,
    GFX_TOP_LERP = 26,
};

/** Texture-stage arguments: a source in the low bits and two modifiers. */
enum : uint32_t {
    GFX_TA_SELECTMASK = 0x0F,
    GFX_TA_DIFFUSE = 0,
    GFX_TA_CURRENT = 1,
    GFX_TA_TEXTURE = 2,
    GFX_TA_TFACTOR = 3,
    GFX_TA_SPECULAR = 4,
    GFX_TA_TEMP = 5,
    GFX_TA_COMPLEMENT = 0x10,
    GFX_TA_ALPHAREPLICATE = 0x20,
};

/** Texture filters, addressing and transform flags. */
enum : uint32_t {
    GFX_TEXF_NONE = 0,
    GFX_TEXF_POINT = 1,
    GFX_TEXF_LINEAR = 2,
    GFX_TEXF_ANISOTROPIC = 3,
    GFX_TADDRESS_WRAP = 1,
    GFX_TADDRESS_MIRROR = 2,
    GFX_TADDRESS_CLAMP = 3,
    GFX_TADDRESS_BORDER = 4,
    GFX_TADDRESS_MIRRORONCE = 5,
    GFX_TTFF_DISABLE = 0,
    GFX_TTFF_COUNT1 = 1,
    GFX_TTFF_COUNT2 = 2,
    GFX_TTFF_COUNT3 = 3,
    GFX_TTFF_COUNT4 = 4,
    GFX_TTFF_PROJECTED = 256,
};

/** Values of render states. */
enum : uint32_t {
    GFX_CULL_NONE = 1,
    GFX_CULL_CW = 2,
    GFX_CULL_CCW = 3,
    GFX_FILL_POINT = 1,
    GFX_FILL_WIREFRAME = 2,
    GFX_FILL_SOLID = 3,
    GFX_SHADE_FLAT = 1,
    GFX_SHADE_GOURAUD = 2,
    GFX_CMP_NEVER = 1,
    GFX_CMP_LESS = 2,
    GFX_CMP_EQUAL = 3,
    GFX_CMP_LESSEQUAL = 4,
    GFX_CMP_GREATER = 5,
    GFX_CMP_NOTEQUAL = 6,
    GFX_CMP_GREATEREQUAL = 7,
    GFX_CMP_ALWAYS = 8,
    GFX_BLEND_ZERO = 1,
    GFX_BLEND_ONE = 2,
    GFX_BLEND_SRCCOLOR = 3,
    GFX_BLEND_INVSRCCOLOR = 4,
    GFX_BLEND_SRCALPHA = 5,
    GFX_BLEND_INVSRCALPHA = 6,
    GFX_BLEND_DESTALPHA = 7,
    GFX_BLEND_INVDESTALPHA = 8,
    GFX_BLEND_DESTCOLOR = 9,
    GFX_BLEND_INVDESTCOLOR = 10,
    GFX_BLEND_SRCALPHASAT = 11,
    GFX_BLEND_BOTHSRCALPHA = 12,
    GFX_BLEND_BOTHINVSRCALPHA = 13,
    GFX_BLENDOP_ADD = 1,
    GFX_BLENDOP_SUBTRACT = 2,
    GFX_BLENDOP_REVSUBTRACT = 3,
    GFX_BLENDOP_MIN = 4,
    GFX_BLENDOP_MAX = 5,
    GFX_STENCILOP_KEEP = 1,
    GFX_STENCILOP_ZERO = 2,
    GFX_STENCILOP_REPLACE = 3,
    GFX_STENCILOP_INCRSAT = 4,
    GFX_STENCILOP_DECRSAT = 5,
    GFX_STENCILOP_INVERT = 6,
    GFX_STENCILOP_INCR = 7,
    GFX_STENCILOP_DECR = 8,
    GFX_FOG_NONE = 0,
    GFX_FOG_EXP = 1,
    GFX_FOG_EXP2 = 2,
    GFX_FOG_LINEAR = 3,
    GFX_MCS_MATERIAL = 0,
    GFX_MCS_COLOR1 = 1,
    GFX_MCS_COLOR2 = 2,
    GFX_COLORWRITE_RED = 1,
    GFX_COLORWRITE_GREEN = 2,
    GFX_COLORWRITE_BLUE = 4,
    GFX_COLORWRITE_ALPHA = 8,
};

/** Flexible vertex-format bits. */
enum : uint32_t {
    GFX_FVF_POSITION_MASK = 0x00E,
    GFX_FVF_XYZ = 0x002,
    GFX_FVF_XYZRHW = 0x004,
    GFX_FVF_XYZB1 = 0x006,
    GFX_FVF_XYZB2 = 0x008,
    GFX_FVF_XYZB3 = 0x00A,
    GFX_FVF_XYZB4 = 0x00C,
    GFX_FVF_XYZB5 = 0x00E,
    GFX_FVF_NORMAL = 0x010,
    GFX_FVF_PSIZE = 0x020,
    GFX_FVF_DIFFUSE = 0x040,
    GFX_FVF_SPECULAR = 0x080,
    GFX_FVF_TEXCOUNT_MASK = 0xF00,
    GFX_FVF_TEXCOUNT_SHIFT = 8,
    GFX_FVF_TEX1 = 0x100,
    GFX_FVF_TEX2 = 0x200,
    GFX_FVF_LASTBETA_UBYTE4 = 0x1000,
};

/** Size code of texture-coordinate set i within a vertex format (2 floats when 0). */
constexpr uint32_t GfxTexCoordSize1(int i)
{
    return 3u << (i * 2 + 16);
}
constexpr uint32_t GfxTexCoordSize3(int i)
{
    return 1u << (i * 2 + 16);
}
constexpr uint32_t GfxTexCoordSize4(int i)
{
    return 2u << (i * 2 + 16);
}

/** Surface and buffer formats. */
enum : uint32_t {
    GFX_FMT_UNKNOWN = 0,
    GFX_FMT_R8G8B8 = 20,
    GFX_FMT_A8R8G8B8 = 21,
    GFX_FMT_X8R8G8B8 = 22,
    GFX_FMT_R5G6B5 = 23,
    GFX_FMT_X1R5G5B5 = 24,
    GFX_FMT_A1R5G5B5 = 25,
    GFX_FMT_A4R4G4B4 = 26,
    GFX_FMT_R3G3B2 = 27,
    GFX_FMT_A8 = 28,
    GFX_FMT_X4R4G4B4 = 30,
    GFX_FMT_P8 = 41,
    GFX_FMT_L8 = 50,
    GFX_FMT_A8L8 = 51,
    GFX_FMT_V8U8 = 60, ///< signed (du, dv) pairs of a bump map
    GFX_FMT_D16_LOCKABLE = 70,
    GFX_FMT_D32 = 71,
    GFX_FMT_D15S1 = 73,
    GFX_FMT_D24S8 = 75,
    GFX_FMT_D24X8 = 77,
    GFX_FMT_D24X4S4 = 79,
    GFX_FMT_D16 = 80,
    GFX_FMT_INDEX16 = 101,
    GFX_FMT_INDEX32 = 102,
    GFX_FMT_DXT1 = 0x31545844,
    GFX_FMT_DXT2 = 0x32545844,
    GFX_FMT_DXT3 = 0x33545844,
    GFX_FMT_DXT4 = 0x34545844,
    GFX_FMT_DXT5 = 0x35545844,
};

/** Resource pools, usages, lock flags, clear flags, primitive and transform kinds. */
enum : uint32_t {
    GFX_POOL_DEFAULT = 0,
    GFX_POOL_MANAGED = 1,
    GFX_POOL_SYSTEMMEM = 2,
    GFX_USAGE_RENDERTARGET = 0x1,
    GFX_USAGE_DEPTHSTENCIL = 0x2,
    GFX_USAGE_WRITEONLY = 0x8,
    GFX_USAGE_SOFTWAREPROCESSING = 0x10,
    GFX_USAGE_DYNAMIC = 0x200,
    GFX_LOCK_READONLY = 0x10,
    GFX_LOCK_NOSYSLOCK = 0x800,
    GFX_LOCK_NOOVERWRITE = 0x1000,
    GFX_LOCK_DISCARD = 0x2000,
    GFX_CLEAR_TARGET = 1,
    GFX_CLEAR_ZBUFFER = 2,
    GFX_CLEAR_STENCIL = 4,
    GFX_PT_POINTLIST = 1,
    GFX_PT_LINELIST = 2,
    GFX_PT_LINESTRIP = 3,
    GFX_PT_TRIANGLELIST = 4,
    GFX_PT_TRIANGLESTRIP = 5,
    GFX_PT_TRIANGLEFAN = 6,
    GFX_TS_VIEW = 2,
    GFX_TS_PROJECTION = 3,
    GFX_TS_TEXTURE0 = 16,
    GFX_TS_WORLD = 256,
    GFX_RTYPE_SURFACE = 1,
    GFX_RTYPE_TEXTURE = 3,
    GFX_LIGHT_POINT = 1,
    GFX_LIGHT_SPOT = 2,
    GFX_LIGHT_DIRECTIONAL = 3,
    GFX_SWAPEFFECT_DISCARD = 1,
};
constexpr int GFX_MAX_LIGHTS = 8;
constexpr int GFX_MAX_CLIP_PLANES = 6;

/** Stream frequencies (SetStreamSourceFreq): stream 0 draws each indexed draw as many times as the low bits say,
 *  stream 1 steps once per instance through its records. */
enum : uint32_t {
    GFX_STREAMSOURCE_INDEXEDDATA = 1u << 30,
    GFX_STREAMSOURCE_INSTANCEDATA = 2u << 30,
};
/** Bytes of an instance's world matrix at the start of its record: 16 floats, row by row. */
constexpr uint32_t GFX_INSTANCE_MATRIX_BYTES = 64;
/**
 * Indexed vertex blending with no weights: with GFX_RS_INDEXEDVERTEXBLENDENABLE on and a format of XYZB1 |
 * LASTBETA_UBYTE4, each vertex is placed by the world matrix GFX_TS_WORLD + n that its first index byte n names
 * (n = 0 the world matrix itself), in place of the world transform; lights, material and textures are the draw's.
 * It serves the fixed-function pipeline; the OpenGL device holds this many such matrices.
 */
constexpr uint32_t GFX_WORLD_PALETTE_MATRICES = 64;

/** Creation behaviour bits. */
enum : uint32_t {
    GFX_CREATE_MULTITHREADED = 0x04,
    GFX_CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    GFX_CREATE_MIXED_VERTEXPROCESSING = 0x80,
};

/** Kinds of device a system may offer: hardware, reference rasteriser, software rasteriser. */
enum : uint32_t {
    GFX_DEVTYPE_HAL = 1,
    GFX_DEVTYPE_REF = 2,
    GFX_DEVTYPE_SW = 3,
};

/** Who an adapter is. */
struct GfxAdapterIdentifier {
    char driver[512];
    char description[512];
    uint32_t vendorId, deviceId;
    uint8_t deviceIdentifier[16]; ///< the adapter's GUID bytes
};

/** Capability bits. */
enum : uint32_t {
    GFX_DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    GFX_CAPS2_CANRENDERWINDOWED = 0x80000,
    GFX_PTEXTURECAPS_PROJECTED = 0x400,
    GFX_PTEXTURECAPS_CUBEMAP = 0x800,
    GFX_TEXOPCAPS_BUMPENVMAP = 0x200000,
};

constexpr uint32_t GfxVertexShaderVersion(int major, int minor)
{
    return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t GfxPixelShaderVersion(int major, int minor)
{
    return 0xFFFF0000u | (major << 8) | minor;
}

/** A colour as four floats. */
struct GfxColourValue {
    float r, g, b, a;
};

struct GfxVector3 {
    float x, y, z;
};

/** A 4 x 4 matrix in row-vector layout, translation in row 3 (element (r, c) at m[4r + c]). */
struct GfxMatrix {
    float m[16];
};

/** A viewport in pixels of the render target, top-left origin, with its depth range. */
struct GfxViewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

struct GfxMaterial {
    GfxColourValue diffuse, ambient, specular, emissive;
    float power;
};

struct GfxLight {
    uint32_t type;
    GfxColourValue diffuse, specular, ambient;
    GfxVector3 position, direction;
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};

struct GfxRect {
    int32_t x1, y1, x2, y2;
};

/** What a texture or buffer lock hands out. */
struct GfxLockedRect {
    int32_t pitch;
    void *bits;
};

struct GfxDisplayMode {
    uint32_t width, height, refreshRate, format;
};

struct GfxSurfaceDesc {
    uint32_t format, type, usage, pool, size, multiSample, width, height;
};

/** What a device can do. Only the fields the engine reads. */
struct GfxCaps {
    uint32_t devCaps;
    uint32_t caps2;
    uint32_t textureCaps;
    uint32_t textureOpCaps;
    uint32_t maxTextureWidth, maxTextureHeight;
    uint32_t maxSimultaneousTextures;
    uint32_t maxActiveLights;
    uint32_t maxUserClipPlanes;
    uint32_t vertexShaderVersion;
    uint32_t pixelShaderVersion;
    uint32_t maxVertexShaderConst;
};

struct GfxPresentParams {
    uint32_t backBufferWidth, backBufferHeight, backBufferFormat, backBufferCount;
    uint32_t multiSampleType, swapEffect;
    void *deviceWindow;
    int32_t windowed;
    int32_t enableAutoDepthStencil;
    uint32_t autoDepthStencilFormat;
    uint32_t flags;
    uint32_t fullScreenRefreshRate;
    uint32_t presentationInterval;
};
