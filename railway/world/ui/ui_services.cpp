/** @file ui_services.cpp The controls' frame input and the engine calls they draw through. */
#include "railway/world/ui/ui_services.h"

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "platform/system/plat_system.h"

UiInput gUiInput;
bool gUiTooltipsEnabled = true;
UiOptionButton *gUiSelectingOption = nullptr;

void UiPressFrameBegin()
{
    UiInput &in = gUiInput;
    in.pressedNow = (uint8_t)((in.leftPressed ? 1 : 0) | (in.rightPressed ? 2 : 0));
    in.hoverGadget = nullptr;
    in.taker = nullptr;
    const uint8_t held = (uint8_t)((in.leftHeld ? 1 : 0) | (in.rightHeld ? 2 : 0));
    const bool leftWentUp = (in.heldButtons & 1) && !(held & 1);
    in.heldButtons = held;
    in.leftReleasedFrom = nullptr;
    if (held)
        return;
    if (leftWentUp && in.pressOwner == UI_PRESS_CONTROL)
        in.leftReleasedFrom = in.pressGadget;
    in.pressOwner = UI_PRESS_NONE;
    in.pressGadget = nullptr;
}

void UiPressFrameEnd()
{
    UiInput &in = gUiInput;
    // A second button pressed while one is held joins the press that is already owned.
    if (!in.pressedNow || in.pressOwner != UI_PRESS_NONE)
        return;
    in.pressGadget = in.taker ? in.taker : in.hoverGadget;
    in.pressOwner = in.pressGadget || in.overControl ? UI_PRESS_CONTROL : UI_PRESS_WORLD;
}

void UiPressTaken(const UiGadget *gadget)
{
    if (!gUiInput.taker)
        gUiInput.taker = gadget;
}

uint32_t UiHudHoldsPointer()
{
    switch (gUiInput.pressOwner) {
        case UI_PRESS_CONTROL:
            return 1;
        case UI_PRESS_WORLD:
            return 0;
        default:
            return gUiInput.overControl ? 1u : 0u;
    }
}

bool UiPressAdmits(const UiGadget *gadget)
{
    return gUiInput.pressOwner == UI_PRESS_NONE || UiPressOwnedBy(gadget);
}

bool UiPressOwnedBy(const UiGadget *gadget)
{
    return gadget && gUiInput.pressOwner == UI_PRESS_CONTROL && gUiInput.pressGadget == gadget;
}

void UiPressForget(const UiGadget *gadget)
{
    if (gUiInput.pressGadget == gadget)
        gUiInput.pressGadget = nullptr;
    if (gUiInput.hoverGadget == gadget)
        gUiInput.hoverGadget = nullptr;
    if (gUiInput.taker == gadget)
        gUiInput.taker = nullptr;
    if (gUiInput.leftReleasedFrom == gadget)
        gUiInput.leftReleasedFrom = nullptr;
}

/** The preview square, virtual units: the model stays inside it whatever its size. */
static const float kPreviewSquare[4] = {96, 180, 224, 224}; ///< the info window's picture, inside its frame

float UiScreenWidth()
{
    return g_mkDevice.screenWidth;
}

float UiScreenHeight()
{
    return g_mkDevice.screenHeight;
}

void UiMarkStencilRect(float x, float y, float w, float h)
{
    MKPushRenderStates();
    MKSetRenderState(GFX_RS_CULLMODE, 1);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    MKSetRenderState(GFX_RS_STENCILENABLE, 1);
    MKSetRenderState(GFX_RS_STENCILFUNC, GFX_CMP_ALWAYS);
    MKSetRenderState(GFX_RS_STENCILPASS, GFX_STENCILOP_INCRSAT);
    MKSetRenderState(GFX_RS_STENCILMASK, 0xFFFFFFFFu);
    MKSetRenderState(GFX_RS_STENCILWRITEMASK, 0xFFFFFFFFu);
    MKSetRenderState(GFX_RS_ALPHATESTENABLE, 0);
    MKSetRenderState(GFX_RS_TEXTUREFACTOR, 0);
    MKSetRenderState(GFX_RS_COLORWRITEENABLE, 0);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_SELECTARG1);
    MKSetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TFACTOR);
    MKSetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    MKSetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TFACTOR);
    MKSetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    MKDrawSpriteSimple(x, y, w, h, 0, 1, 0xFFFFFFFFu, 0);
    MKPopRenderStates();
    MKSetRenderState(GFX_RS_COLORWRITEENABLE,
                     GFX_COLORWRITE_RED | GFX_COLORWRITE_GREEN | GFX_COLORWRITE_BLUE | GFX_COLORWRITE_ALPHA);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    MKSetRenderState(GFX_RS_STENCILENABLE, 0);
}

/*
 * A preview draws a whole model (or vehicle) in the middle of the 2-D overlay: the stencil square,
 * the depth test, the lights and whatever states the model's materials choose. The overlay drawn
 * after it (the description page's text, above all) expects the states it had before, and the
 * render-state stack gives back only what the code around recorded, so the device's render states
 * and its first two texture stages are noted when a preview begins and put back when it ends.
 */
constexpr uint32_t kPreviewStages = 2;
struct PreviewStates {
    uint32_t render[GFX_RENDER_STATE_COUNT];
    uint32_t stage[kPreviewStages][GFX_TSS_COUNT];
};
static PreviewStates sPreviewStates;

static void NotePreviewStates()
{
    for (uint32_t s = 0; s < (uint32_t)GFX_RENDER_STATE_COUNT; s++)
        g_pD3DDevice->GetRenderState(s, &sPreviewStates.render[s]);
    for (uint32_t t = 0; t < kPreviewStages; t++)
        for (uint32_t k = 0; k < (uint32_t)GFX_TSS_COUNT; k++)
            g_pD3DDevice->GetTextureStageState(t, k, &sPreviewStates.stage[t][k]);
}

/** Sends back every state that differs from the one noted. */
static void RestorePreviewStates()
{
    uint32_t now = 0;
    for (uint32_t s = 0; s < (uint32_t)GFX_RENDER_STATE_COUNT; s++)
        if (g_pD3DDevice->GetRenderState(s, &now) == GFX_OK && now != sPreviewStates.render[s])
            g_pD3DDevice->SetRenderState(s, sPreviewStates.render[s]);
    for (uint32_t t = 0; t < kPreviewStages; t++)
        for (uint32_t k = 0; k < (uint32_t)GFX_TSS_COUNT; k++)
            if (g_pD3DDevice->GetTextureStageState(t, k, &now) == GFX_OK && now != sPreviewStates.stage[t][k])
                g_pD3DDevice->SetTextureStageState(t, k, sPreviewStates.stage[t][k]);
}

static void UiEnginePreviewBegin()
{
    if (g_pD3DDevice) {
        NotePreviewStates();
        g_pD3DDevice->Clear(0, nullptr, GFX_CLEAR_ZBUFFER | GFX_CLEAR_STENCIL, 0, 1.0f, 0);
    }
    MKPushRenderStates();
    UiMarkStencilRect(kPreviewSquare[0], kPreviewSquare[1], kPreviewSquare[2], kPreviewSquare[3]);
    GetUiServices().setupLights();
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_ZENABLE, 1);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    MKSetRenderState(GFX_RS_STENCILREF, 1);
    MKSetRenderState(GFX_RS_STENCILFUNC, GFX_CMP_EQUAL);
    MKSetRenderState(GFX_RS_STENCILPASS, GFX_STENCILOP_KEEP);
    MKSetRenderState(GFX_RS_STENCILENABLE, 1);
}

static void UiEnginePreviewEnd()
{
    MKSetRenderState(GFX_RS_STENCILENABLE, 0);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKPopRenderStates();
    if (g_pD3DDevice)
        RestorePreviewStates();
}

static void UiNoStock(int, float)
{}

static void UiEngineWindowTransforms()
{
    MKSetTransforms(&g_mkCamera.identity, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
}

static void UiNoLights()
{}

int NullHook(intptr_t)
{
    return 1;
}

static uint64_t UiEngineMilliseconds()
{
    return PlatCounterNow() / 1000;
}

static const UiServices kEngineServices = {
    MKDrawSprite,
    MKDrawSpriteRotated,
    MKTextDraw,
    MKTextWidth,
    MKFontGetHeight,
    MKSceneGetString,
    MKSceneFindTexture,
    UiEnginePreviewBegin,
    UiNoLights,
    MKRenderModelVariant,
    UiNoStock,
    UiEnginePreviewEnd,
    UiEngineWindowTransforms,
    NullHook,
    UiEngineMilliseconds,
};

static UiServices sUiServices = kEngineServices;

UiServices &GetUiServices()
{
    return sUiServices;
}

void ResetUiServices()
{
    sUiServices = kEngineServices;
}
