/** @file mk_dump.cpp Diagnostic dumps of matrices and device render states.
 *
 * The render-state list is the set the engine sets anywhere, under the device's own state
 * numbers. The values are read from the engine's device (or through a reader a test installs),
 * so these dumps show what the device really holds rather than what the engine's cache believes.
 */
#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_maths.h"

#include <cstdio>
#include <cstring>

// Prints matrices and render states as text for debugging. A full render-state dump walks the
// table below in order and formats one line per state for the debugger output. Matrices go to the
// log at level 5 instead, either as rounded decimals or as raw bit patterns. The installed reader
// is the only state kept between calls.
static MKRenderStateReader dump_reader;

struct MKNamedState {
    uint32_t state;
    const char *name;
};

// Row order is output order. Names are at most 30 characters, so they fit the 32-character column
// of the dump line.
static const MKNamedState dump_states[] = {
    {7, "D3DRS_ZENABLE"},
    {8, "D3DRS_FILLMODE"},
    {9, "D3DRS_SHADEMODE"},
    {10, "D3DRS_LINEPATTERN"},
    {14, "D3DRS_ZWRITEENABLE"},
    {15, "D3DRS_ALPHATESTENABLE"},
    {16, "D3DRS_LASTPIXEL"},
    {19, "D3DRS_SRCBLEND"},
    {20, "D3DRS_DESTBLEND"},
    {22, "D3DRS_CULLMODE"},
    {23, "D3DRS_ZFUNC"},
    {24, "D3DRS_ALPHAREF"},
    {25, "D3DRS_ALPHAFUNC"},
    {26, "D3DRS_DITHERENABLE"},
    {27, "D3DRS_ALPHABLENDENABLE"},
    {28, "D3DRS_FOGENABLE"},
    {29, "D3DRS_SPECULARENABLE"},
    {30, "D3DRS_ZVISIBLE"},
    {34, "D3DRS_FOGCOLOR"},
    {35, "D3DRS_FOGTABLEMODE"},
    {36, "D3DRS_FOGSTART"},
    {37, "D3DRS_FOGEND"},
    {38, "D3DRS_FOGDENSITY"},
    {40, "D3DRS_EDGEANTIALIAS"},
    {47, "D3DRS_ZBIAS"},
    {48, "D3DRS_RANGEFOGENABLE"},
    {52, "D3DRS_STENCILENABLE"},
    {53, "D3DRS_STENCILFAIL"},
    {54, "D3DRS_STENCILZFAIL"},
    {55, "D3DRS_STENCILPASS"},
    {56, "D3DRS_STENCILFUNC"},
    {57, "D3DRS_STENCILREF"},
    {58, "D3DRS_STENCILMASK"},
    {59, "D3DRS_STENCILWRITEMASK"},
    {60, "D3DRS_TEXTUREFACTOR"},
    {128, "D3DRS_WRAP0"},
    {129, "D3DRS_WRAP1"},
    {130, "D3DRS_WRAP2"},
    {131, "D3DRS_WRAP3"},
    {132, "D3DRS_WRAP4"},
    {133, "D3DRS_WRAP5"},
    {134, "D3DRS_WRAP6"},
    {135, "D3DRS_WRAP7"},
    {136, "D3DRS_CLIPPING"},
    {137, "D3DRS_LIGHTING"},
    {139, "D3DRS_AMBIENT"},
    {140, "D3DRS_FOGVERTEXMODE"},
    {141, "D3DRS_COLORVERTEX"},
    {142, "D3DRS_LOCALVIEWER"},
    {143, "D3DRS_NORMALIZENORMALS"},
    {145, "D3DRS_DIFFUSEMATERIALSOURCE"},
    {146, "D3DRS_SPECULARMATERIALSOURCE"},
    {147, "D3DRS_AMBIENTMATERIALSOURCE"},
    {148, "D3DRS_EMISSIVEMATERIALSOURCE"},
    {151, "D3DRS_VERTEXBLEND"},
    {152, "D3DRS_CLIPPLANEENABLE"},
    {153, "D3DRS_SOFTWAREVERTEXPROCESSING"},
    {154, "D3DRS_POINTSIZE"},
    {155, "D3DRS_POINTSIZE_MIN"},
    {156, "D3DRS_POINTSPRITEENABLE"},
    {157, "D3DRS_POINTSCALEENABLE"},
    {158, "D3DRS_POINTSCALE_A"},
    {159, "D3DRS_POINTSCALE_B"},
    {160, "D3DRS_POINTSCALE_C"},
    {161, "D3DRS_MULTISAMPLEANTIALIAS"},
    {162, "D3DRS_MULTISAMPLEMASK"},
    {163, "D3DRS_PATCHEDGESTYLE"},
    {164, "D3DRS_PATCHSEGMENTS"},
    {165, "D3DRS_DEBUGMONITORTOKEN"},
    {166, "D3DRS_POINTSIZE_MAX"},
    {167, "D3DRS_INDEXEDVERTEXBLENDENABLE"},
    {168, "D3DRS_COLORWRITEENABLE"},
    {170, "D3DRS_TWEENFACTOR"},
    {171, "D3DRS_BLENDOP"},
};
// Adding or removing a row stops the build until this count is changed to match.
static_assert(sizeof(dump_states) / sizeof(dump_states[0]) == 74, "the dump covers 74 render states");

// The reader stays in force until replaced; null goes back to reading the device.
void MKSetRenderStateReader(MKRenderStateReader reader)
{
    dump_reader = reader;
}

/** Reads a render state from the engine's device; 0 when there is none. */
static uint32_t MKDumpDeviceState(uint32_t state)
{
    // Starting from 0 gives a defined result without a device, so such a dump shows 0 for each
    // state, just like a state that really holds 0.
    uint32_t value = 0;
    if (g_pD3DDevice)
        g_pD3DDevice->GetRenderState(state, &value);
    return value;
}

void MKDumpRenderState(const char *name, uint32_t state)
{
    // An installed reader takes the device's place entirely, so a dump then works with no device.
    uint32_t value = dump_reader ? dump_reader(state) : MKDumpDeviceState(state);
    char text[256];
    // The value is printed in hex, then unsigned decimal. States holding a float show its bits: a
    // fog end of 1.0 appears as 3f800000 and 1065353216.
    snprintf(text, sizeof(text), "%6i: %-32s  %8x %12u \n", (int)state, name, value, value);
    MKDebugOutput(text);
}

int MKDumpRenderStates(const char *title)
{
    if (title)
        MKDebugOutput(title);
    for (const MKNamedState &s : dump_states)
        MKDumpRenderState(s.name, s.state);
    return 1;
}

// Needs a non-null title, unlike the hex variant.
void MKLogMatrix(const char *title, const MKMatrix *matrix)
{
    MKPrintf(5, "%s", title);
    const float *m = matrix->m;
    // Each line holds four consecutive floats, so row 2 prints m[8] to m[11].
    for (int row = 0; row < 4; row++)
        MKPrintf(5, "  [%20.4f %20.4f %20.4f %20.4f]\n", m[row * 4], m[row * 4 + 1], m[row * 4 + 2], m[row * 4 + 3]);
}

// Shows differences that four decimals hide: 0.0 prints as 00000000 and -0.0 as 80000000.
void MKLogMatrixHex(const char *title, const MKMatrix *matrix)
{
    if (title)
        MKPrintf(5, "%s", title);
    for (int row = 0; row < 4; row++) {
        uint32_t bits[4];
        // Copying the bytes keeps the exact bits; a cast to uint32_t would convert 1.0 to 1
        // instead of giving 3f800000.
        memcpy(bits, &matrix->m[row * 4], sizeof(bits));
        MKPrintf(5, "  [%8.8x %8.8x %8.8x %8.8x]\n", bits[0], bits[1], bits[2], bits[3]);
    }
}
