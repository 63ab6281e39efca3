/** @file mk_text_debug.cpp Statistics lines and the text effect debug screens.
 *
 * The frame loop lives in the engine core, which is built before text exists, so it draws its
 * statistics through a module hook that this file fills. The two debug screens keep thirty
 * editable numbers: the four effect records' heads and parameters, then the test line's place,
 * size, font and clock speed.
 */
#include "engine/scene/mk_text_debug.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_modules.h"
#include "engine/core/mk_tick.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_text.h"
#include "platform/gfx/gfx_device.h"

// Draws two kinds of diagnostic text through MKTextDraw. Once MKTextDebugInstall has set the
// module hook, the overlay calls MKTextDrawStatistics, which checks its two switches on each call.
// The debug screens share mk_params: MKTextEffectEditor changes its values from the pad,
// MKTextEffectTest turns the same values into effect records by fixed index, and both list the
// table. Selection, last pad direction, test clock and rate counter are static, so they carry over
// from one call to the next. This name table stands apart, with one byte per row kept for the
// terminator.
static char mk_effectNames[MK_TEXT_EFFECT_NAMES][MK_TEXT_EFFECT_NAME_CHARS + 1];

void MKTextSetEffectNames(const char *const *names)
{
    if (!names)
        return;
    for (int i = 0; i < MK_TEXT_EFFECT_NAMES; i++) {
        // A null entry leaves the name already stored in that slot, so a caller can replace single
        // names.
        if (!names[i])
            continue;
        std::strncpy(mk_effectNames[i], names[i], MK_TEXT_EFFECT_NAME_CHARS);
        // strncpy writes no terminator when the source has eight or more characters, so the last
        // byte is set here; "explosion" is kept as "explosio".
        mk_effectNames[i][MK_TEXT_EFFECT_NAME_CHARS] = 0;
    }
}

const char *MKTextGetEffectName(int index)
{
    // Never returns null: a bad index gives an empty string, and so does a slot that was never
    // set, because the static table starts zeroed. A valid index returns a pointer into the table,
    // so a later MKTextSetEffectNames changes the text behind it.
    return index >= 0 && index < MK_TEXT_EFFECT_NAMES ? mk_effectNames[index] : "";
}

// Both debug screens call this before they draw. The states are not put back afterwards, and
// without a device it does nothing.
void MKTextBeginRender()
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return;
    for (uint32_t stage = 0; stage < 8; stage++) {
        d->SetTextureStageState(stage, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
        d->SetTextureStageState(stage, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
        d->SetTextureStageState(stage, GFX_TSS_ADDRESSU, GFX_TADDRESS_WRAP);
        d->SetTextureStageState(stage, GFX_TSS_ADDRESSV, GFX_TADDRESS_WRAP);
    }
    d->SetRenderState(GFX_RS_ZENABLE, 1);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    // With a reference of 1 and greater-or-equal, pixels of zero alpha are dropped before they can
    // write depth or colour.
    d->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    d->SetRenderState(GFX_RS_ALPHAREF, 1);
    d->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_GREATEREQUAL);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
    d->SetRenderState(GFX_RS_DIFFUSEMATERIALSOURCE, GFX_MCS_COLOR1);
    d->SetRenderState(GFX_RS_AMBIENTMATERIALSOURCE, GFX_MCS_COLOR1);
    d->SetRenderState(GFX_RS_SPECULARMATERIALSOURCE, GFX_MCS_MATERIAL);
    d->SetRenderState(GFX_RS_EMISSIVEMATERIALSOURCE, GFX_MCS_MATERIAL);
}

/* ---- Debug screens ---- */

struct MKDebugParam {
    const char *name;
    float value, step;
};

// The order is a contract, since MKTextEffectTest reads by number: 0-6 colour, 7-11 position,
// 12-16 size, 17-23 wobble, 24-29 the test line. Moving a row means changing those indices too.
static MKDebugParam mk_params[MK_TEXT_DEBUG_PARAMS] = {
    {"col dur", 60, 1},     {"col stag", 0, 1},     {"col flag", 0, 1},   {"col a", 255, 5},    {"col r", 255, 5},
    {"col g", 64, 5},       {"col b", 64, 5},       {"pos dur", 60, 1},   {"pos stag", 1, 1},   {"pos flag", 1, 1},
    {"pos x", 0, 1},        {"pos y", -20, 1},      {"siz dur", 60, 1},   {"siz stag", 2, 1},   {"siz flag", 0, 1},
    {"siz x", 1.5f, 0.05f}, {"siz y", 1.5f, 0.05f}, {"wob div", 8, 1},    {"wob stag", 0, 1},   {"wob flag", 0, 1},
    {"wob x", 0, 0.5f},     {"wob y", 4, 0.5f},     {"wob sx", 1, 0.05f}, {"wob sy", 1, 0.05f}, {"text x", 100, 2},
    {"text y", 200, 2},     {"x size", 256, 4},     {"y size", 256, 4},   {"font", 1, 1},       {"speed", 1, 1},
};
static int mk_paramSelected;
static int mk_lastPadY;
static int mk_testClock;

float MKTextDebugParam(int index)
{
    // An index out of range reads as 0, which a caller cannot tell from a parameter whose value is
    // 0.
    return index >= 0 && index < MK_TEXT_DEBUG_PARAMS ? mk_params[index].value : 0;
}

static void MKDebugLine(int font, float x, float y, uint32_t colour, const char *text)
{
    // Zeroing the descriptor leaves the four effect pointers null and the clock at 0, so only the
    // fields set below carry values.
    MKTextDesc d = {};
    d.string = text;
    d.font = font;
    d.x = x;
    d.y = y;
    d.colour = colour;
    d.flags = MK_TEXT_FONT | MK_TEXT_COLOUR | MK_TEXT_NO_COMMANDS;
    MKTextDraw(&d);
}

static void MKListParams()
{
    char line[48];
    for (int i = 0; i < MK_TEXT_DEBUG_PARAMS; i++) {
        std::snprintf(line, sizeof line, "%-9s %8.2f", mk_params[i].name, (double)mk_params[i].value);
        // Two columns of fifteen rows. The integer division picks the column before the cast:
        // index 17 lands at x = 20 + 1 * 200 = 220 and y = 40 + 2 * 14 = 68. The selected row is
        // yellow.
        MKDebugLine(1, 20.0f + (float)(i / 15) * 200.0f, 40.0f + (float)(i % 15) * 14.0f,
                    i == mk_paramSelected ? 0xFFFFFF40u : 0xFFFFFFFFu, line);
    }
}

void MKTextEffectEditor()
{
    int32_t x = 0, y = 0, x2 = 0, y2 = 0;
    uint32_t buttons = 0;
    MKPadGetLegacy(0, &x, &y, &x2, &y2, &buttons);
    // Up and down move the selection once per push; left and right change the value while held.
    const int padY = y < -128 ? -1 : y > 128 ? 1 : 0;
    // Adding the count before the remainder keeps the index from going negative: up from 0 gives
    // (0 - 1 + 30) % 30 = 29, and down from 29 gives 60 % 30 = 0.
    if (padY && padY != mk_lastPadY)
        mk_paramSelected = (mk_paramSelected + padY + MK_TEXT_DEBUG_PARAMS) % MK_TEXT_DEBUG_PARAMS;
    // Stored on every call, centred stick included, so letting go arms the next push. Storing it
    // only on a move would block a second push the same way.
    mk_lastPadY = padY;
    // One step is applied per call beyond the dead zone of 128, so the speed of change follows the
    // call rate. Values have no limits here; the colour bytes are clamped when they are read.
    if (x < -128)
        mk_params[mk_paramSelected].value -= mk_params[mk_paramSelected].step;
    else if (x > 128)
        mk_params[mk_paramSelected].value += mk_params[mk_paramSelected].step;
    MKTextBeginRender();
    MKListParams();
}

static uint8_t MKParamByte(int index)
{
    // Clamped while still a float, because converting an out-of-range float to uint8_t is
    // undefined. -5 gives 0 and 260 gives 255.
    float v = mk_params[index].value;
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

void MKTextEffectTest()
{
    const MKDebugParam *p = mk_params;
    // Colour is packed as alpha, red, green, blue from the top byte down; the starting values 255,
    // 255, 64, 64 make 0xFFFF4040. The records are locals, so the pointers stored in the
    // descriptor hold only until this function returns.
    MKTextEffect colour = {(int32_t)p[0].value,
                           (int32_t)p[1].value,
                           (uint32_t)p[2].value,
                           (uint32_t)MKParamByte(3) << 24 | (uint32_t)MKParamByte(4) << 16 |
                               (uint32_t)MKParamByte(5) << 8 | MKParamByte(6),
                           0,
                           0,
                           0,
                           0};
    // The 0 in fourth place fills the colour member, which keeps the next two values in x and y.
    MKTextEffect position = {
        (int32_t)p[7].value, (int32_t)p[8].value, (uint32_t)p[9].value, 0, p[10].value, p[11].value, 0, 0};
    MKTextEffect size = {
        (int32_t)p[12].value, (int32_t)p[13].value, (uint32_t)p[14].value, 0, p[15].value, p[16].value, 0, 0};
    MKTextEffect wobble = {(int32_t)p[17].value, (int32_t)p[18].value, (uint32_t)p[19].value, 0,
                           p[20].value,          p[21].value,          p[22].value,           p[23].value};
    // The clock advances by the speed parameter on each call, not by elapsed time; a speed of 0
    // freezes the effects.
    mk_testClock += (int)p[29].value;
    MKTextBeginRender();
    MKTextDesc d = {};
    d.string = "Test Font Output!!";
    d.font = (int32_t)p[28].value;
    d.x = p[24].value;
    d.y = p[25].value;
    d.xSize = (int32_t)p[26].value;
    d.ySize = (int32_t)p[27].value;
    d.colour = 0xFFFFFFFFu;
    d.time = mk_testClock;
    d.colourEffect = &colour;
    d.positionEffect = &position;
    d.sizeEffect = &size;
    d.wobble = &wobble;
    d.flags = MK_TEXT_FONT | MK_TEXT_XSIZE | MK_TEXT_YSIZE | MK_TEXT_COLOUR | MK_TEXT_COLOUR_EFFECT |
              MK_TEXT_POSITION_EFFECT | MK_TEXT_SIZE_EFFECT | MK_TEXT_WOBBLE;
    // A reversed effect that has arrived starts again.
    if (!MKTextDraw(&d))
        mk_testClock = 0;
    MKListParams();
}

/* ---- Statistics ---- */

static uint64_t mk_rateCounter;

int MKTextFormatStatistics(char *out, int size)
{
    uint64_t work = 0;
    for (int i = 0; i < MK_WORK_RING_SIZE; i++)
        work += MKFrame.work_ring[i];
    // Guards the division below while the tick unit is still unset.
    const double unit = MKFrame.ticks_per_unit > 0 ? MKFrame.ticks_per_unit : 1.0;
    // Mean work per ring entry as a share of one unit: an average of 5 ticks with a unit of 10
    // gives 50.
    const double workPercent = (double)work / MK_WORK_RING_SIZE / unit * 100.0;
    int systems = 0, particles = 0;
    MKParticlesGetCounters(&systems, &particles);
    // The result is snprintf's: the full length the line needs, which can exceed what fitted in
    // the buffer.
    return std::snprintf(out, (size_t)size, "%3.1f (%d/%d/%d : %d) (%d) (%d %d) (%3.3f : %3.3f) %3.1f",
                         (double)MKFrame.factor, (int)g_mkRenderStats.submitted, (int)g_mkRenderStats.culled,
                         (int)g_mkRenderStats.occluded, (int)g_mkRenderStats.drawn, (int)MKGameTick(), systems,
                         particles, (double)MKFrame.work_ratio, (double)MKFrame.mean_frame_length, workPercent);
}

void MKTextDrawStatistics()
{
    if (MKShowStatistics) {
        char line[160];
        MKTextFormatStatistics(line, (int)sizeof line);
        // Four black copies, each two units off along one axis, go first so that the white line
        // lands on top with an outline.
        static const float kShadow[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
        for (const auto &o : kShadow)
            MKDebugLine(1, 65 + o[0], 31 + o[1], 0xFF000000u, line);
        MKDebugLine(1, 65, 31, 0xFFFFFFFFu, line);
    }
    if (MKShowFrameRate) {
        const uint64_t now = ReadPerformanceCounter();
        // The first call has no earlier reading, so the interval is 0 and the measured rate prints
        // as 0 instead of a huge number.
        const double interval = mk_rateCounter ? (double)(now - mk_rateCounter) / (double)MKCounterFrequency() : 0;
        mk_rateCounter = now;
        const float ratio = MKFrame.work_ratio;
        char line[64];
        // The first rate is what the work alone would allow, the second what was measured between
        // calls. A ratio of 0.5 prints 50% and 30 / 0.5 = 60; above 1.0 the line turns red.
        std::snprintf(line, sizeof line, "%d%% (%d - %dfps)", (int)(ratio * 100.0f),
                      ratio > 0 ? (int)(30.0f / ratio) : 0, interval > 0 ? (int)std::lround(1.0 / interval) : 0);
        MKDebugLine(1, 65, 16, ratio > 1.0f ? 0xFFFF4040u : 0xFFFFFFFFu, line);
    }
}

void MKTextDebugInstall()
{
    g_mkModuleHooks.overlayStatistics = MKTextDrawStatistics;
}
