/**
 * @file mk_loadingbar.cpp The loading bar: a bar drawn as whole frames of its own while the program loads, its drawn
 * value easing towards the value the loader last reported (an eighth of the way per step).
 *
 * OpenGL draws from the thread that owns its context, so the bar is drawn on the main thread:
 * starting it, setting a new value and each step draw one frame under the device lock, and
 * stopping it steps until the drawn value has arrived. The flat style draws its rectangles here;
 * the textured style draws through the sprite function the sprite module provides, and the flat
 * style's unbind of stage 0 goes through that module too, so the texture cache sees it.
 */

#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"

void (*g_mkLoadingBarSprite)(uint32_t, float, float, float, float, uint32_t, float, float, float, float);
void (*g_mkLoadingBarUnbind)(uint32_t);

static struct {
    float x, y, width, height;
    uint32_t filled, empty;
    float target, drawn;
    int running;
} mk_bar;

struct MKBarVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

static uint32_t MKHalfBright(uint32_t c)
{
    return (c & 0xFF000000u) | ((c >> 1) & 0x007F7F7Fu);
}

// A rectangle in the 640 x 480 virtual screen.
static void MKBarRect(float x, float y, float w, float h, uint32_t colour)
{
    float sx = g_mkDevice.screenWidth / 640.0f, sy = g_mkDevice.screenHeight / 480.0f;
    float x1 = x * sx, y1 = y * sy, x2 = (x + w) * sx, y2 = (y + h) * sy;
    MKBarVertex v[4] = {{x1, y1, 0, 1, colour}, {x2, y1, 0, 1, colour}, {x1, y2, 0, 1, colour}, {x2, y2, 0, 1, colour}};
    g_pD3DDevice->SetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, v, sizeof(MKBarVertex));
}

static void MKBarFlat(float x, float y, float width, float height, float value, uint32_t filled, uint32_t empty)
{
    float f = width * value, r = width - f;
    if (f > 0) {
        MKBarRect(x, y, f, height, MKHalfBright(filled));
        if (f > 2)
            MKBarRect(x + 2, y + 2, f - 2, height - 4, filled);
    }
    if (r > 0) {
        MKBarRect(x + f, y, r, height, MKHalfBright(empty));
        if (r > 2)
            MKBarRect(x + f, y + 2, r - 2, height - 4, empty);
    }
}

static void MKBarTextured(float x, float y, float width, float height, float value, uint32_t texture)
{
    if (!g_mkLoadingBarSprite)
        return;
    float p = value + 1.0f / 64.0f;
    p = p > 1.0f ? 1.0f : p;
    float q = p + 1.0f / 64.0f;
    q = q > 1.0f ? 1.0f : q;
    g_mkLoadingBarSprite(texture, x, y, p * width, height, 0xFFFFFFFFu, 0.5f, 0.0f, 0.5f + p / 2, 1.0f);
    g_mkLoadingBarSprite(texture, x + value * width, y, (p - value) * width, height, 0xC0FFFFFFu, value / 2, 0.0f,
                         p / 2, 1.0f);
    g_mkLoadingBarSprite(texture, x + p * width, y, (q - p) * width, height, 0x40FFFFFFu, p / 2, 0.0f, q / 2, 1.0f);
    g_mkLoadingBarSprite(texture, x + q * width, y, (1.0f - q) * width, height, 0xFFFFFFFFu, q / 2, 0.0f, 0.5f, 1.0f);
}

int MKLoadingBarDraw(float x, float y, float width, float height, float value, uint32_t filled, uint32_t empty)
{
    if (!g_pD3DDevice)
        return 0;
    MKBeginScene();
    MKPushRenderStates();
    MKSetRenderState(GFX_RS_ZENABLE, 0);
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    MKSetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    MKSetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    if (empty) {
        if (g_mkLoadingBarUnbind)
            g_mkLoadingBarUnbind(0);
        else
            g_pD3DDevice->SetTexture(0, nullptr);
        MKBarFlat(x, y, width, height, value, filled, empty);
    } else {
        MKBarTextured(x, y, width, height, value, filled);
    }
    MKPopRenderStates();
    MKEndScene();
    return MKPresent();
}

static void MKBarFrame()
{
    MKLoadingBarDraw(mk_bar.x, mk_bar.y, mk_bar.width, mk_bar.height, mk_bar.drawn, mk_bar.filled, mk_bar.empty);
}

int MKLoadingBarStart(float x, float y, float width, float height, uint32_t filled, uint32_t empty, float value)
{
    mk_bar.x = x;
    mk_bar.y = y;
    mk_bar.width = width;
    mk_bar.height = height;
    mk_bar.filled = filled;
    mk_bar.empty = empty;
    mk_bar.target = mk_bar.drawn = value;
    if (!mk_bar.running) {
        mk_bar.running = 1;
        MKLockDevice();
        MKBarFrame();
        MKUnlockDevice();
    }
    return 1;
}

int MKLoadingBarSet(float value)
{
    mk_bar.target = value;
    if (mk_bar.running)
        MKLoadingBarStep();
    return 1;
}

int MKLoadingBarActive()
{
    return mk_bar.running;
}

int MKLoadingBarStep()
{
    float d = mk_bar.drawn - mk_bar.target;
    if (d < 0.01f && d > -0.01f)
        return 1;
    MKLockDevice();
    mk_bar.drawn = mk_bar.drawn * 0.875f + mk_bar.target * 0.125f;
    MKBarFrame();
    MKUnlockDevice();
    return 0;
}

int MKLoadingBarStop()
{
    // The gap shrinks by an eighth per step, so a few dozen steps always arrive.
    for (int i = 0; i < 256 && !MKLoadingBarStep(); i++) {
    }
    MKLockDevice();
    mk_bar.running = 0;
    MKUnlockDevice();
    return 1;
}
