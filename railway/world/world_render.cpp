/**
 * @file world_render.cpp The World's draw in its fixed order, the room, the default render states,
 * the message banner, the tips and the small handlers of the HUD's menus.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"
#include "platform/gfx/gfx_device.h"
#include "platform/window/plat_window.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_world_hooks.h"
#include "railway/track/world_track.h"
#include "railway/trains/world_trains.h"
#include "railway/world/track_labels.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

/** HUD panel marked visible by each mode; 0 for none. */
static const uint32_t kModePanels[kWorldModeCount] = {2, 6, 0, 8, 8, 9, 7, 7, 7, 0, 5, 7, 7, 4, 10, 30, 0, 29};

/** Where each room's models are drawn. */
static const Vector4 kRoomDrawOffsets[kWorldRoomCount] = {
    {0.0f, 50.0f, -70.0f, 0.0f}, {0.0f, 0.0f, -30.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
    {0.0f, 0.0f, 0.0f, 0.0f},    {0.0f, 0.0f, 150.0f, 0.0f},
};

constexpr uint32_t kPanelQuit = 30;
constexpr uint32_t kPanelSave = 29;
constexpr uint32_t kPanelFrontend = 2;
constexpr uint32_t kPanelMessage = 28;
constexpr uint32_t kPanelAlways = 3;

int SetDefaultRenderStates()
{
    GfxDevice *d = g_pD3DDevice;
    if (!d)
        return 1;
    d->SetRenderState(GFX_RS_ZENABLE, 1);
    d->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    d->SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG2);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    d->SetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    for (uint32_t stage = 0; stage < 3; stage++) {
        d->SetTextureStageState(stage, GFX_TSS_MINFILTER, GFX_TEXF_LINEAR);
        d->SetTextureStageState(stage, GFX_TSS_MAGFILTER, GFX_TEXF_LINEAR);
    }
    d->SetTextureStageState(0, GFX_TSS_ADDRESSU, GFX_TADDRESS_WRAP);
    d->SetTextureStageState(0, GFX_TSS_ADDRESSV, GFX_TADDRESS_WRAP);
    d->SetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_ONE);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_ZERO);
    GfxMaterial m;
    memset(&m, 0, sizeof(m));
    m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    m.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    d->SetMaterial(&m);
    return 1;
}

int SetupEngineLights()
{
    MKLightsSetupDevice();
    return 1;
}

void DrawRoom(World *world)
{
    WorldScenery &scenery = GetWorldScenery();
    uint32_t room = world->room < kWorldRoomCount ? world->room : kWorldRoomNone;
    MKScene *scene = world->roomScenes[room];
    if (room == kWorldRoomNone || !scene) {
        scenery.DrawNoRoomBackdrop();
        scenery.SetRoomShown(0);
        return;
    }
    scenery.SetRoomShown(1);
    MKModelCulling = 1;
    MKSetTextureFactorAlpha(1.0f);
    MKSetLighting(0);
    for (int32_t i = 1; i <= scene->modelCount; i++) {
        int handle = MKSceneModelByIndex(scene, (uint32_t)i);
        if (handle <= 0)
            continue;
        MKModelSetPosition(handle, &kRoomDrawOffsets[room]);
        MKRenderModel(handle);
    }
}

/** The quit question's first button. */
static void QuitFirst(uint32_t code)
{
    QuitApplication(code);
}

int WorldRender(World *world)
{
    WorldUi &ui = GetWorldUi();
    WorldScenery &scenery = GetWorldScenery();
    WorldTrains &trains = GetWorldTrains();
    uint32_t mode = world->mode;
    uint32_t hudHolds = ui.HudHoldsPointer(gApp.hud);
    double passes[8];
    uint32_t passCount = 0;
    uint64_t mark = ReadPerformanceCounter();
    auto lap = [&]() {
        uint64_t now = ReadPerformanceCounter();
        uint64_t frequency = MKCounterFrequency();
        if (passCount < 8)
            passes[passCount++] = frequency ? (double)(now - mark) / (double)frequency : 0.0;
        mark = now;
    };

    // A drag asks for terrain rebuilds call by call; the terrain is rebuilt once, here.
    scenery.RunRequestedRebuild();

    const bool planView = mode == WORLD_TRACK_LAYING && world->viewWord == WORLD_TRACK_LAYING;
    if (mode != WORLD_TRAIN_DRIVER) {
        if (planView) {
            MKClearColour = 0xFF80B080;
        } else {
            MKClearColour = 0xFF000000;
            DrawRoom(world);
        }
    }
    lap();

    bool trackMode = mode == WORLD_TRACK_CHOOSER || mode == WORLD_TRACK_LAYING;
    gApp.trackHighlight = trackMode ? 1 : 0;
    if (!hudHolds && !PieceBeingLaid().flexible && !IsFreePlacement())
        gApp.trackHighlight = 0;
    if (gTrackLayout.selectedOpenEnd < 0)
        gApp.trackHighlight = 0;

    MKSetTransforms(&MKIdentityMatrix, nullptr, nullptr);
    scenery.TerrainRenderWithTable();
    lap();
    GetWorldTrack().DrawTrackLayout(gApp.trackHighlight, trackMode ? 1 : 0, gApp.schematicView);
    // The world's solids are drawn in three large parts, each handed to the rasteriser as it ends: a software
    // rasteriser then fills the ground and track while the scenery is drawn, and the scenery while the rakes are
    // placed (most of their time is the processor's), instead of filling everything after the last draw.
    MKSubmitDraws();
    lap();
    // The plan is drawn as a plan: from straight above a model shows only its roof, which can pass for track.
    if (planView)
        scenery.DrawScenicFootprints();
    else
        scenery.RenderScenics();
    const FurnitureAim &aim = gApp.furnitureAim;
    if (mode == WORLD_PLACE_FURNITURE && aim.shown && aim.onGround)
        scenery.DrawScenicPreview(aim.position, aim.refusal != nullptr);
    MKSubmitDraws();
    trains.DrawAllRakes();
    MKSubmitDraws();
    if (mode == WORLD_TERRAFORMING && gApp.terraformTool)
        scenery.ToolDraw(gApp.terraformTool);
    if (gApp.tunnels) {
        scenery.TunnelDrawPieces(gApp.tunnels);
        scenery.TunnelDrawSorted(gApp.tunnels);
    }
    MKSubmitDraws();
    lap();
    MKRenderDeferredItems();
    trains.UpdateSteamEffects();
    MKParticlesRenderAll();
    trains.MarkRakeModelsDrawn();
    DrawTrackLabels();
    lap();

    if (mode == WORLD_QUIT_QUESTION) {
        ui.SetQuestion(gApp.hud, kPanelQuit, "Are you sure you want to quit? ", QuitFirst, QuitQuestionSecond);
        ui.SetPanelVisible(gApp.hud, kPanelQuit, true);
    } else if (mode == WORLD_RETURN) {
        WorldSetMode(world, WORLD_FRONTEND);
    } else if (mode == WORLD_SAVE_QUESTION) {
        ui.SetQuestion(gApp.hud, kPanelSave, "Save Complete Scene", SaveCompleteScene, SaveQuestionSecond);
        ui.SetPanelVisible(gApp.hud, kPanelSave, true);
    } else if (mode < kWorldModeCount && kModePanels[mode]) {
        ui.SetPanelVisible(gApp.hud, kModePanels[mode], true);
    }
    if (mode != WORLD_FRONTEND) {
        if (ui.HudMessagePanel(gApp.hud))
            ui.SetPanelVisible(gApp.hud, kPanelMessage, true);
        if (world->modalPanel)
            ui.SetPanelVisible(gApp.hud, world->modalPanel, true);
    }
    ui.SetPanelVisible(gApp.hud, kPanelAlways, true);
    ui.HudDraw(gApp.hud, gApp.input);
    ui.PointerDraw(gApp.pointer);
    lap();

    UpdateMessages();
    DrawMessageBanner(gApp.input);
    lap();

    if (gApp.traceOn && gApp.trace) {
        fprintf(gApp.trace, "%3.3u ", gApp.traceLine++);
        for (uint32_t i = 0; i < passCount; i++)
            fprintf(gApp.trace, "%e ", passes[i]);
        fprintf(gApp.trace, "\n");
    }
    return 1;
}

/** Where the banner's line stands in its box: the baseline two thirds of the way down a box of two lines. */
static constexpr float kBannerBaseline = 0.68f;

/** @return whether two boxes overlap */
static bool BoxesOverlap(const BannerBox &a, const BannerBox &b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/** @return the value moved into [low, high - size], or to low when the size is more than the room */
static float KeepInside(float value, float size, float low, float high)
{
    return std::max(low, std::min(value, high - size));
}

BannerBox PlaceMessageBanner(float pointerX, float pointerY, float w, float h, float screenW, float screenH,
                             const BannerBox *caption)
{
    BannerBox box = {KeepInside(pointerX + 10.0f, w, 0.0f, screenW), KeepInside(pointerY + 28.0f, h, 0.0f, screenH), w,
                     h};
    if (!caption || !BoxesOverlap(box, *caption))
        return box;
    // The caption says what a click would do there, the banner what the last one did: both must be read whole.
    const float below = caption->y + caption->h + 2.0f, above = caption->y - 2.0f - h;
    box.y = below + h <= screenH ? below : KeepInside(above, h, 0.0f, screenH);
    return box;
}

void DrawMessageBanner(const WorldInput &in)
{
    BannerBox caption;
    const bool captionShown = ScreenTakePointerCaptionBox(caption.x, caption.y, caption.w, caption.h);
    WorldBanner &b = gApp.banner;
    if (b.alpha < 0.001f)
        return;
    MKTextDesc text;
    memset(&text, 0, sizeof(text));
    text.string = b.text;
    text.font = gApp.fonts[1];
    text.flags = 0x20101;
    text.colour = 0xFFFFFFFF;
    // The box is two lines of the font high; a text's y is its baseline, so the line sits in the box's middle.
    const float line = (float)MKFontGetHeight(text.font);
    float width = (float)MKTextWidth(&text) + 10.0f;
    float height = 2.0f * line;
    const BannerBox box = PlaceMessageBanner((float)in.x, (float)in.y, width, height, MKScreenWidth, MKScreenHeight,
                                             captionShown ? &caption : nullptr);
    const float x = box.x, y = box.y;
    float sx = 640.0f / MKScreenWidth, sy = 480.0f / MKScreenHeight;
    uint32_t alpha = (uint32_t)(b.alpha * 255.0f) & 0xFF;
    MKDrawSpriteSimple(x * sx, y * sy, width * sx, height * sy, 0.0f, b.boxTexture,
                       (alpha << 24) | (b.colour & 0xFFFFFF), 0);
    text.x = x + 5.0f;
    text.y = y + kBannerBaseline * height;
    MKTextDraw(&text);
}

// ---- HUD operations and menus ---------------------------------------------------------------------

uint32_t TogglePanel(uint32_t panel)
{
    WorldUi &ui = GetWorldUi();
    const bool visible = !ui.PanelVisible(gApp.hud, panel);
    ui.SetPanelVisible(gApp.hud, panel, visible);
    uint32_t modal = visible ? panel : 0;
    if (gApp.world)
        gApp.world->modalPanel = modal;
    return modal;
}

/** Tips 5 to 12 and buttons without a tip show nothing. */
static bool TipShown(int32_t tip)
{
    return tip >= 0 && tip < 5;
}

void ShowTip(int32_t tip, uint32_t panel)
{
    if (!TipShown(tip))
        return;
    printf("\nShowing Tip: %s", WorldTipText((uint32_t)tip));
    GetWorldUi().ShowTip(gApp.hud, panel, WorldTipText((uint32_t)tip));
}

void HideTip(int32_t tip, uint32_t panel)
{
    if (!TipShown(tip))
        return;
    GetWorldUi().ShowTip(gApp.hud, panel, nullptr);
}

void QuitApplication(uint32_t code)
{
    PlatPostQuitMessage((int)code);
}

void QuitQuestionSecond(uint32_t)
{
    WorldUi &ui = GetWorldUi();
    ui.SetPanelVisible(gApp.hud, kPanelFrontend, true);
    ui.ShowPanel(gApp.hud, kPanelFrontend);
}

void SaveQuestionSecond(uint32_t)
{
    GetWorldUi().ShowPanel(gApp.hud, kPanelFrontend);
}

void SaveCompleteScene(uint32_t)
{
    WorldUi &ui = GetWorldUi();
    ui.SaveHook(gApp.hud, "CORVELL.save");
    ui.ShowPanel(gApp.hud, kPanelFrontend);
}

// ---- the track's hooks into the World -------------------------------------------------------------

/** The piece being laid is shown while the draw highlights it. */
static uint32_t PreviewShown()
{
    return gApp.trackHighlight;
}

/** A refusal of the track stays as long as a timed error: a click's banner of one frame would fade unread. */
static void TrackMessage(const char *text, uint32_t argb)
{
    ShowRefusal(text, argb);
}

static uint32_t SphereInFrustum(const Vector4 &centre, float radius)
{
    return MKSphereInFrustum(&centre, radius) ? 1u : 0u;
}

void InstallWorldTrackHooks()
{
    TrackWorldHooks &hooks = GetTrackWorldHooks();
    hooks.previewShown = PreviewShown;
    hooks.showMessage = TrackMessage;
    hooks.sphereInFrustum = SphereInFrustum;
}
