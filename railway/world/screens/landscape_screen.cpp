/** @file landscape_screen.cpp The LANDSCAPE screen.
 *
 * Two windows: the main one carries the mode button, the height tools, the brush size and the
 * camera pads; the paint window carries the strip of ground-material buttons, which show the
 * terrain's own ground textures. Positions are in the 640 x 480 virtual screen; heights written
 * as pixels go through ScreenPx so that they stay the same number of pixels at every resolution.
 */
#include "railway/world/screens/landscape_screen.h"

#include <cmath>
#include <cstdio>

#include "engine/core/mk_input.h"
#include "platform/input/plat_input.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_scene.h"
#include "railway/scenery/world_scenery.h"
#include "railway/world/hud.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_gadget.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"

namespace {

// Lets the player choose a height tool or a ground material for the terrain and size the brush.
// Building creates both windows and resets sScreen; clicks then go to LandscapeScreenClick or
// LandscapePaintClick, which pass the choice on to the terrain code and gApp. sScreen keeps the
// mode, the last height tool and the strip's scroll, and the mode decides which gadgets are
// visible. The per-frame update sizes the brush from the wheel, updates the windows and steers the
// camera by the pads. InstallLandscapeScreen connects these functions to the HUD and the screen
// table, so it has to run before either can reach the screen.
constexpr uint32_t kWindowColour = 0x0A000000u;
constexpr uint32_t kDimTint = 0xFF808080u;
constexpr int32_t kShownButtons = 15; ///< strip buttons shown at once
constexpr int32_t kMaxScroll = 4;
constexpr int32_t kPaintGroup = 6;
constexpr float kMaxRadius = 100.0f, kMinRadius = 2.0f;
constexpr float kBrushStep = 1.25f; ///< BIGGER multiplies the radius by this, SMALLER divides it

/** The ground materials in the terrain's texture order, as the strip offers them. */
constexpr const char *kPaintNames[kLandscapePaintButtons] = {
    "Grass", "Rock", "Snow",    "Earth", "Sand",    "Gravel", "Forest floor",  "Meadow",
    "Mud",   "Moss", "Heather", "Clay",  "Cobbles", "Water",  "Ploughed field"};

// All zeros means height tools, raise and an unscrolled strip, which is what a fresh build shows;
// change the two together.
LandscapeScreenState sScreen = {0, 0, 0};
UiWindow *sToolsWindow = nullptr;
UiWindow *sPaintWindow = nullptr;

/** A button with the same picture in every look but the hover one, which is hover added to it. */
UiButton *Button(UiWindow *w, const char *name, int32_t id, float x, float y, float width, float height, int32_t page,
                 int32_t index, int32_t hover)
{
    UiButton *b = ScreenAddPictureButton(w, name, id, x, y, width, height, page, index);
    if (!b)
        return nullptr;
    // A hover of 0 keeps one picture for every look, as the mode button and the arrows do. With
    // index 6 and hover 1, look 1 gets picture 7.
    if (hover != 0)
        b->LoadStateTexture(1, page, index + hover);
    ScreenCaptionOnFace(b);
    return b;
}

UiGadget *ToolsGadget(int32_t id)
{
    // Null before the build and after the release, so callers test the result instead of the
    // window.
    return sToolsWindow ? sToolsWindow->FindById(id) : nullptr;
}

void Show(int32_t id, bool show)
{
    if (UiGadget *g = ToolsGadget(id))
        g->SetVisible(show);
}

void HeightToolSet()
{
    // Hiding everything first means the list below is the whole visible set: the strip's arrows
    // and end frames vanish without being named. A new gadget stays hidden in this mode until its
    // id is added here.
    if (sToolsWindow)
        sToolsWindow->ShowAllGadgets(false);
    for (int32_t id : {LAND_MODE, LAND_RAISE, LAND_LOWER, LAND_FLATTEN, LAND_BRUSH_UP, LAND_BRUSH_DOWN, LAND_PAD_MOVE,
                       LAND_PAD_PAN, LAND_PAD_ZOOM, LAND_PAD_BAR, LAND_PAD_HOME})
        Show(id, true);
    if (sPaintWindow)
        sPaintWindow->ShowAllGadgets(false);
}

void PaintingSet()
{
    // Same scheme as HeightToolSet: raise, lower and flatten disappear because the list leaves
    // them out. Both arrows are shown here for the moment; the next update sets them again from
    // the scroll position.
    if (sToolsWindow)
        sToolsWindow->ShowAllGadgets(false);
    for (int32_t id : {LAND_MODE, LAND_PAINT_NEXT, LAND_PAINT_PREV, LAND_FRAME_LEFT, LAND_FRAME_RIGHT, LAND_BRUSH_UP,
                       LAND_BRUSH_DOWN, LAND_PAD_MOVE, LAND_PAD_PAN, LAND_PAD_ZOOM, LAND_PAD_BAR, LAND_PAD_HOME})
        Show(id, true);
    if (sPaintWindow)
        sPaintWindow->ShowAllGadgets(true);
}

/** The World's tool word and the brush's, together. */
void ChooseTool(uint8_t tool)
{
    SetTerraformTool(tool);
    gApp.terraformMode = tool;
}

/**
 * Grows (step 1) or shrinks (step -1) the brush radius: by a step one sees for BIGGER and SMALLER, by one for the
 * wheel's finer turns.
 */
void StepBrush(int32_t step, bool fine)
{
    // The size is read from the tool's cursor when there is one, otherwise from gTerraform, and
    // the result is written to both so that they agree afterwards.
    TerraformCursor *cursor = GetWorldScenery().ToolCursor(gApp.terraformTool);
    const float now = cursor ? cursor->size : gTerraform.size;
    // From 40, a coarse step gives 50 or 32 and a fine one 41 or 39. Both paths clamp to the same
    // limits, so a fine step up from 99.5 stops at 100.
    const float size = fine ? std::fmin(kMaxRadius, std::fmax(kMinRadius, now + (step > 0 ? 1.0f : -1.0f)))
                            : LandscapeNextBrushSize(now, step);
    if (cursor)
        cursor->size = size;
    gTerraform.size = size;
}

// Puts the current mode's caption on the mode button: text 75 for the height tools, 76 for
// painting.
void SetModeLook(int32_t textId)
{
    if (UiGadget *g = ToolsGadget(LAND_MODE))
        g->SetLookAll(textId, UI_ALIGN_CENTRE, 0, 2);
}

void SlideStrip()
{
    if (!sPaintWindow)
        return;
    float x, y;
    // Only y is used, so that the slide stays horizontal; x is replaced by a target worked out
    // from the scroll, not from where the strip is now.
    sPaintWindow->GetPosition(&x, &y);
    // 0.0015625 is 1/640, which turns virtual units into screen units. On a screen 1280 wide,
    // scroll 2 gives 1280 / 640 * 38.67 * 2, so the window goes to about -154.7. Working from the
    // total scroll keeps quick clicks from adding up errors.
    sPaintWindow->SlideTo(-(UiScreenWidth() * 0.0015625f * kLandscapeStripSpacing * sScreen.scroll), y, 0.4f);
}

void HudBuild(MKScene *bank)
{
    LandscapeScreenBuild(bank);
}

} // namespace

const LandscapeScreenState &GetLandscapeScreenState()
{
    return sScreen;
}
UiWindow *LandscapeToolsWindow()
{
    return sToolsWindow;
}
const char *LandscapePaintName(int32_t k)
{
    // The range check covers negative indices as well as those past the end, and both give null.
    return k >= 0 && k < kLandscapePaintButtons ? kPaintNames[k] : nullptr;
}

float LandscapeNextBrushSize(float size, int32_t step)
{
    if (step > 0)
        size *= kBrushStep;
    else if (step < 0)
        size /= kBrushStep;
    // Clamping comes after the step: 90 * 1.25 = 112.5 becomes 100, and 2 / 1.25 = 1.6 becomes 2.
    // A step of 0 only clamps.
    return std::fmin(kMaxRadius, std::fmax(kMinRadius, size));
}

UiWindow *LandscapePaintWindow()
{
    return sPaintWindow;
}

void LandscapeScreenRelease()
{
    // Deleting null does nothing, so this may run before a build or twice. Clearing the pointers
    // afterwards makes the lookups and the update skip the missing windows.
    delete sToolsWindow;
    delete sPaintWindow;
    sToolsWindow = sPaintWindow = nullptr;
}

void LandscapeScreenBuild(MKScene *bank)
{
    // Must come before the new windows are made, as the pointers to the old ones are about to be
    // overwritten.
    LandscapeScreenRelease();
    UiWindow *w = new UiWindow(0, ScreenPx(76), 640, ScreenPx(120));
    // Set before any gadget is added, because ToolsGadget and Show go through this pointer; the
    // raise button's lookup below depends on it.
    sToolsWindow = w;
    ScreenStyleWindow(w, bank, "LAND MODIFICATION", LandscapeScreenClick);
    // The end frames are centred 76 + 36 = 112 pixels down the screen, level with the strip's
    // backing in the paint window at 62 + 50. Moving either window means adjusting the other.
    ScreenAddGroup(w, LAND_FRAME_LEFT, 16, ScreenPx(36), 32, ScreenPx(84), 3, 5);
    ScreenAddGroup(w, LAND_FRAME_RIGHT, 624, ScreenPx(36), 32, ScreenPx(84), 3, 5);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t texture;
    } kArrows[] = {{"PAINTNEXT", LAND_PAINT_NEXT, 15, 8}, {"PAINTPREV", LAND_PAINT_PREV, 624, 9}};
    for (const auto &a : kArrows) {
        UiButton *b = Button(w, a.name, a.id, a.x, ScreenPx(24), 32, ScreenPx(63), 3, a.texture, 0);
        if (!b)
            continue;
        b->SetFireOnPress(true);
        // Only look 0 is dimmed to half brightness, so the arrow brightens when it changes to
        // another look.
        b->SetStateTint(0, kDimTint);
        b->SetUvRect(0, -0.5f, 1, 1.5f);
        b->SetTooltipId(a.id + 37); // the arrows' tooltips follow their ids (45 and 46)
    }
    const struct {
        const char *name;
        int32_t id;
        float x, width;
        int32_t hover, tooltip, look;
        bool onPress;
    } kTools[] = {
        {"CURRENT LANDMOD MODE", LAND_MODE, 72, 128, 0, 77, 75, false},
        {"RAISE", LAND_RAISE, 200, 64, 1, 79, 78, false},
        {"LOWER", LAND_LOWER, 264, 64, 1, 81, 80, false},
        {"FLATTEN", LAND_FLATTEN, 328, 64, 1, 83, 82, false},
        {"UPBRUSH", LAND_BRUSH_UP, 512, 64, 1, 85, 84, true},
        {"DOWNBRUSH", LAND_BRUSH_DOWN, 576, 64, 1, 87, 86, true},
    };
    for (const auto &t : kTools) {
        UiButton *b = Button(w, t.name, t.id, t.x, ScreenPx(-4), t.width, ScreenPx(32), 3, 6, t.hover);
        if (!b)
            continue;
        // The two brush buttons act on the press and have a picture of their own for look 2; the
        // mode and height buttons keep the defaults.
        if (t.onPress) {
            b->SetFireOnPress(true);
            b->LoadStateTexture(2, 3, 7);
        }
        b->SetTooltipId(t.tooltip);
        b->SetLookAll(t.look, UI_ALIGN_CENTRE, 0, 2);
    }
    // Picture 27 marks the chosen height tool, as in the click handler. Raise gets it here to
    // match lastHeightTool being 0.
    if (UiGadget *raise = ToolsGadget(LAND_RAISE))
        raise->LoadStateTexture(0, 3, 27);
    const ScreenPadBackdrop padBackdrop = {w, LAND_PAD_BAR, false};
    ScreenAddCameraPads(w, {LAND_PAD_MOVE, LAND_PAD_PAN, LAND_PAD_ZOOM}, LAND_PAD_HOME, 480 - ScreenPx(100),
                        SCREEN_PADS_BY_HEIGHT, false, &padBackdrop);

    UiWindow *pw = new UiWindow(0, ScreenPx(62), 16 * kLandscapeStripSpacing, ScreenPx(120));
    sPaintWindow = pw;
    ScreenStyleWindow(pw, bank, nullptr, LandscapePaintClick);
    ScreenAddGroup(pw, LAND_STRIP_BACK, 320, ScreenPx(50), 1280, ScreenPx(84), 3, 5);
    const float left = UiScreenWidth() * 0.0015625f * 8 + kLandscapeStripSpacing;
    // The index k ties together the button's id, its terrain texture and its name, and
    // LandscapePaintClick turns the id back into a material. Reordering one without the others
    // would paint something else than the button shows.
    for (int32_t k = 0; k < kLandscapePaintButtons; k++) {
        UiOptionButton *b = ScreenAdd(pw, new UiOptionButton(pw));
        if (!b)
            continue;
        char name[kUiNameSize];
        std::snprintf(name, sizeof name, "%s_%d", "PAINT", static_cast<int>(k));
        b->SetName(name);
        b->SetId(k);
        b->SetGroup(kPaintGroup);
        for (int look = 0; look < 3; look++) {
            b->SetStateTexture(look, TerrainTextureHandle(k));
            b->SetStateTint(look, 0xFFFFFFFFu);
        }
        // Shows one quarter of the ground texture, which makes its detail larger on so small a
        // button.
        b->SetUvRect(0, 0, 0.5f, 0.5f);
        b->SetPosition(k * kLandscapeStripSpacing + left, ScreenPx(36), false);
        b->SetBaseSize(22.5f, 22.5f);
        b->SetHitRect(0, 0, 22.5f, 22.5f);
        b->SetAnimation(1);
        b->SetScaleRange(0.9f, 1.3f);
        b->SetState(k == 0 ? 0 : 1);
        b->SetTooltipText(kPaintNames[k]);
    }
    // Needs both windows to exist, since it hides the paint window's gadgets too.
    HeightToolSet();
    Show(LAND_PAINT_PREV, false);
    sScreen = {0, 0, 0};
}

void LandscapeScreenClick(UiGadget *gadget)
{
    // A null gadget becomes -1, which matches no case, so it is ignored.
    switch (gadget ? gadget->GetId() : -1) {
        case LAND_PAD_HOME:
            ScreenGoHome();
            break;
        case LAND_MODE:
            if (sScreen.paintMode) {
                sScreen.paintMode = 0;
                // Returning from painting restores the height tool used before it, so flatten,
                // paint and back leaves flatten chosen.
                ChooseTool(static_cast<uint8_t>(sScreen.lastHeightTool));
                HeightToolSet();
                if (UiGadget *back = sPaintWindow ? sPaintWindow->FindById(LAND_STRIP_BACK) : nullptr)
                    back->SetVisible(false);
                SetModeLook(75);
            } else {
                sScreen.paintMode = 1;
                // Tools 0 to 2 are raise, lower and flatten; 3 is painting. It is not stored in
                // lastHeightTool, which must keep the tool to go back to.
                ChooseTool(3);
                PaintingSet();
                if (UiGadget *back = sPaintWindow ? sPaintWindow->FindById(LAND_STRIP_BACK) : nullptr)
                    back->SetVisible(true);
                SetModeLook(76);
            }
            break;
        case LAND_RAISE:
        case LAND_LOWER:
        case LAND_FLATTEN: {
            // The three ids are consecutive and in tool order, so flatten is 5 - 3 = 2. The loop
            // below relies on the same run of ids.
            const int32_t tool = gadget->GetId() - LAND_RAISE;
            ChooseTool(static_cast<uint8_t>(tool));
            sScreen.lastHeightTool = tool;
            // Gives the clicked button the chosen picture and resets the other two, so that just
            // one is marked.
            for (int32_t id = LAND_RAISE; id <= LAND_FLATTEN; id++)
                if (UiGadget *b = ToolsGadget(id))
                    b->LoadStateTexture(0, 3, id == gadget->GetId() ? 27 : 6);
            break;
        }
        case LAND_BRUSH_UP:
            StepBrush(1, false);
            break;
        case LAND_BRUSH_DOWN:
            StepBrush(-1, false);
            break;
        case LAND_PAINT_NEXT:
            // Despite its name this is the left arrow, and it scrolls back towards the first
            // material. The strip slides only when the scroll really changes.
            if (sScreen.scroll > 0) {
                sScreen.scroll--;
                SlideStrip();
            }
            break;
        case LAND_PAINT_PREV:
            if (sScreen.scroll < kMaxScroll) {
                sScreen.scroll++;
                SlideStrip();
            }
            break;
        default:
            break;
    }
}

void LandscapePaintClick(UiGadget *gadget)
{
    const int32_t id = gadget ? gadget->GetId() : -1;
    // Rejects a null gadget and ids outside the strip before the id is used as a material.
    if (id < 0 || id >= kLandscapePaintButtons)
        return;
    // The terrain tool counts materials from 1 while the World's field counts from 0: Rock, button
    // 1, is passed on as 2 and stored as 1.
    SetPaintMaterial(static_cast<uint32_t>(id + 1));
    if (gApp.world)
        gApp.world->paintMaterial = static_cast<uint32_t>(id);
}

void LandscapeScreenUpdate(const WorldInput &in)
{
    if (!sToolsWindow || !sPaintWindow)
        return;
    // The wheel zooms the view; with Ctrl held it sizes the brush.
    const bool control = MKKeyState[PLAT_KEY_LCONTROL] != 0 || MKKeyState[PLAT_KEY_RCONTROL] != 0;
    // Without Ctrl the wheel counts as 0 here, so that zooming the view leaves the brush alone.
    const int32_t wheel = control ? in.wheel : 0;
    // Two fine steps for each frame in which the wheel turned, however far: 30 becomes 32 or 28.
    // Only the sign of the wheel counts.
    if (wheel != 0)
        for (int k = 0; k < 2; k++)
            StepBrush(wheel > 0 ? 1 : -1, true);
    sToolsWindow->Update();
    // Set again each frame, after the window's update, so that a change of mode or scroll shows at
    // once. The left arrow is hidden at scroll 0, where there is nothing to go back to.
    Show(LAND_PAINT_NEXT, sScreen.paintMode && sScreen.scroll > 0);
    Show(LAND_PAINT_PREV, sScreen.paintMode && sScreen.scroll < kLandscapePaintButtons - kShownButtons);
    ScreenSteerByPad(sToolsWindow, {LAND_PAD_MOVE, LAND_PAD_PAN, LAND_PAD_ZOOM});
    sPaintWindow->Update();
}

void LandscapeScreenDraw()
{
    // The strip is drawn first so that the end frames and arrows of the tools window cover its
    // ends as it slides beneath them.
    ScreenDrawWindow(sPaintWindow, kWindowColour);
    ScreenDrawWindow(sToolsWindow, kWindowColour);
}

bool LandscapeScreenTooltips()
{
    return ScreenDrawTooltip({sToolsWindow, sPaintWindow});
}

void InstallLandscapeScreen()
{
    // The build goes through the HUD's hook, while the per-frame functions go into the screen
    // table's row; the row's other fields are left as they are.
    GetHudScreenHooks().build[HUD_SCREEN_LANDSCAPE] = HudBuild;
    ScreenEntry &row = GetScreenTable()[SCREEN_LANDSCAPE];
    row.update = LandscapeScreenUpdate;
    row.draw = LandscapeScreenDraw;
    row.tooltips = LandscapeScreenTooltips;
}
