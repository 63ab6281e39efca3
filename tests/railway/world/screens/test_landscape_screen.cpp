/** @file test_landscape_screen.cpp The LANDSCAPE screen through its handlers on the recording backend: the two
 *  gadget sets, the tools the World is given, the brush size from the buttons and the wheel, the paint strip
 *  and the camera pads. */
#include <algorithm>
#include <set>
#include <string>

#include "engine/core/mk_input.h"
#include "engine/scene/mk_scene.h"
#include "platform/input/plat_input.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/world_scenery.h"
#include "railway/world/camera_input.h"
#include "railway/world/screens/landscape_screen.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "tests/railway/world/ui/ui_fixture.h"

namespace {

TerraformCursor g_cursor;

/** Scenery whose tool cursor is g_cursor, whatever the tool. */
class CursorScenery : public NoWorldScenery {
public:
    TerraformCursor *ToolCursor(TerraformTool *) override { return &g_cursor; }
};

class LandscapeScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        saved_ = gApp;
        world_ = World{};
        gApp.world = &world_;
        gApp.pointer = &pointer_;
        gApp.terraformMode = 0;
        gApp.hudLeftPress = 1;
        gTerraform = TerraformSettings{};
        g_cursor = TerraformCursor{0, 0, 40, 1};
        SetWorldScenery(&scenery_);
        LandscapeScreenBuild(&bank_); // the backend's lookup never reads it
    }
    void TearDown() override
    {
        LandscapeScreenRelease();
        SetWorldScenery(nullptr);
        gApp = saved_;
        UiTest::TearDown();
    }
    static UiGadget *Tool(int32_t id) { return LandscapeToolsWindow()->FindById(id); }
    static void Click(int32_t id) { LandscapeScreenClick(Tool(id)); }
    static bool Shown(int32_t id) { return Tool(id)->IsVisible(); }
    /** Ids of the visible gadgets of the tools window. */
    static std::vector<int32_t> ShownIds()
    {
        std::vector<int32_t> out;
        UiWindow *w = LandscapeToolsWindow();
        for (int k = 0; k < w->GadgetCount(); k++)
            if (w->GadgetAt(k)->IsVisible())
                out.push_back(w->GadgetAt(k)->GetId());
        std::sort(out.begin(), out.end());
        return out;
    }
    static int PaintShown()
    {
        int n = 0;
        UiWindow *w = LandscapePaintWindow();
        for (int k = 0; k < w->GadgetCount(); k++)
            n += w->GadgetAt(k)->IsVisible();
        return n;
    }
    /** One frame of the pointer as the World's pointer holds it: the mouse moved by (dx, dy) with the left button
     *  held, the visible position kept. */
    void Drag(int64_t dx, int64_t dy)
    {
        pointer_.previousX = pointer_.x = pointer_.previousY = pointer_.y = 300;
        pointer_.previousRawX = 300, pointer_.previousRawY = 300;
        pointer_.rawX = 300 + dx, pointer_.rawY = 300 + dy;
        pointer_.dragX = dx, pointer_.dragY = dy; // pressed at (300, 300)
        pointer_.buttons = 1;
        world_.lastScrollCounter = 0; // every call scales by one frame
    }
    MKScene bank_{};
    AppGlobals saved_;
    CursorScenery scenery_;
    World world_;
    ::Pointer pointer_;
};

/** The fake bank's handle of a picture. */
int32_t Bank(int32_t folder, int32_t user)
{
    return folder * 1000 + user + 1;
}

TEST_F(LandscapeScreenTest, HeightToolsAndPaintingSwapTheirGadgetsAndKeepTheLastTool)
{
    const std::vector<int32_t> heightSet = {LAND_MODE,     LAND_RAISE,      LAND_LOWER,    LAND_FLATTEN,
                                            LAND_BRUSH_UP, LAND_BRUSH_DOWN, LAND_PAD_MOVE, LAND_PAD_PAN,
                                            LAND_PAD_ZOOM, LAND_PAD_BAR,    LAND_PAD_HOME};
    EXPECT_EQ(ShownIds(), heightSet);
    EXPECT_EQ(PaintShown(), 0);
    EXPECT_EQ(Tool(LAND_RAISE)->GetStateTexture(0), Bank(3, 27)); // raise starts chosen
    EXPECT_EQ(Tool(LAND_RAISE)->GetStateTexture(1), Bank(3, 7));
    EXPECT_EQ(Tool(LAND_MODE)->GetStateLook(0)->textId, 75);
    EXPECT_EQ(Tool(LAND_PAINT_NEXT)->GetTooltipId(), 45);
    EXPECT_EQ(Tool(LAND_PAINT_PREV)->GetTooltipId(), 46);

    // Switching to painting and back gives raise again after start.
    Click(LAND_MODE);
    EXPECT_EQ(GetLandscapeScreenState().paintMode, 1);
    EXPECT_EQ(gApp.terraformMode, 3u);
    EXPECT_EQ(gTerraform.tool, 3);
    EXPECT_EQ(PaintShown(), 1 + kLandscapePaintButtons);
    EXPECT_EQ(Tool(LAND_MODE)->GetStateLook(0)->textId, 76);
    EXPECT_TRUE(Shown(LAND_FRAME_LEFT) && Shown(LAND_FRAME_RIGHT));
    EXPECT_FALSE(Shown(LAND_RAISE));
    Click(LAND_MODE);
    EXPECT_EQ(gApp.terraformMode, 0u);
    EXPECT_EQ(ShownIds(), heightSet);

    // A chosen tool survives a visit to painting, and only its button shows chosen.
    Click(LAND_FLATTEN);
    EXPECT_EQ(gApp.terraformMode, 2u);
    EXPECT_EQ(Tool(LAND_FLATTEN)->GetStateTexture(0), Bank(3, 27));
    EXPECT_EQ(Tool(LAND_RAISE)->GetStateTexture(0), Bank(3, 6));
    EXPECT_EQ(Tool(LAND_LOWER)->GetStateTexture(0), Bank(3, 6));
    Click(LAND_MODE);
    Click(LAND_MODE);
    EXPECT_EQ(gApp.terraformMode, 2u);
    EXPECT_EQ(gTerraform.tool, 2);
    EXPECT_EQ(PaintShown(), 0);
}

TEST_F(LandscapeScreenTest, WithTheFullStripTheArrowsNeverShowAndDoNotScroll)
{
    Click(LAND_MODE);
    LandscapeScreenUpdate(gApp.input);
    EXPECT_FALSE(Shown(LAND_PAINT_NEXT));
    EXPECT_FALSE(Shown(LAND_PAINT_PREV));
    Click(LAND_PAINT_NEXT);
    EXPECT_EQ(GetLandscapeScreenState().scroll, 0);
}

TEST_F(LandscapeScreenTest, PaintButtonKChoosesGroundMaterialK)
{
    for (int32_t k : {0, 7, 14}) {
        LandscapePaintClick(LandscapePaintWindow()->FindById(k));
        EXPECT_EQ(gTerraform.paintMaterial, static_cast<uint32_t>(k));
        EXPECT_EQ(world_.paintMaterial, static_cast<uint32_t>(k));
    }
    EXPECT_EQ(LandscapePaintWindow()->FindByName("PAINT_14")->GetId(), 14);
    EXPECT_EQ(LandscapePaintWindow()->FindById(0)->GetState(), 0u); // the first starts chosen
    EXPECT_EQ(LandscapePaintWindow()->FindById(1)->GetState(), 1u);
}

TEST_F(LandscapeScreenTest, BrushSizeStaysWithinTwoAndAHundred)
{
    struct Case {
        float start;
        int32_t wheel; ///< 0: the buttons (up and down once each way)
        float after;
    } cases[] = {{99, 1, 100}, {100, 1, 100}, {40, 3, 42}, {3, -1, 2}, {2, -1, 2}, {40, -120, 38}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        g_cursor.size = c.start;
        gApp.input.wheel = c.wheel;
        MKKeyState[PLAT_KEY_LCONTROL] = 0x80; // the plain wheel zooms the view: Ctrl sizes the brush
        LandscapeScreenUpdate(gApp.input);
        MKKeyState[PLAT_KEY_LCONTROL] = 0;
        LandscapeScreenUpdate(gApp.input);
        EXPECT_EQ(g_cursor.size, c.after);
        EXPECT_EQ(gTerraform.size, c.after);
    }
    gApp.input.wheel = 0;
    // BIGGER and SMALLER step by a quarter, which one sees: five BIGGER make the brush three times as wide.
    const struct {
        float start;
        int32_t button;
        int clicks;
        float after;
    } kButtons[] = {{10, LAND_BRUSH_UP, 1, 12.5f}, {10, LAND_BRUSH_UP, 5, 30.517578f}, {90, LAND_BRUSH_UP, 1, 100},
                    {100, LAND_BRUSH_DOWN, 1, 80}, {2.2f, LAND_BRUSH_DOWN, 1, 2},      {2, LAND_BRUSH_DOWN, 1, 2}};
    for (const auto &c : kButtons) {
        SCOPED_TRACE(c.start);
        g_cursor.size = c.start;
        for (int i = 0; i < c.clicks; i++)
            Click(c.button);
        EXPECT_FLOAT_EQ(g_cursor.size, c.after);
        EXPECT_FLOAT_EQ(gTerraform.size, c.after);
    }
}

TEST_F(LandscapeScreenTest, EachPaintSwatchNamesItsMaterial)
{
    std::set<std::string> names;
    for (int32_t k = 0; k < kLandscapePaintButtons; k++) {
        const UiGadget *swatch = LandscapePaintWindow()->FindByName(("PAINT_" + std::to_string(k)).c_str());
        ASSERT_NE(swatch, nullptr) << k;
        EXPECT_EQ(swatch->GetTooltipId(), -2) << k;
        EXPECT_STREQ(swatch->GetTooltipText(), LandscapePaintName(k)) << k;
        names.insert(swatch->GetTooltipText());
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kLandscapePaintButtons)) << "two swatches share a name";
    EXPECT_STREQ(LandscapePaintName(0), "Grass");
    EXPECT_EQ(LandscapePaintName(kLandscapePaintButtons), nullptr);
}

TEST_F(LandscapeScreenTest, CameraPadsSteerTheWorldsCamera)
{
    // The screen's pads go through the shared pad handler to the World: a drag on ZOOM is the World's pad drag.
    InstallCameraInput();
    UiGadget *zoom = Tool(LAND_PAD_ZOOM);
    Drag(0, -10);
    Pointer(LandscapeToolsWindow()->x + zoom->x, LandscapeToolsWindow()->y + zoom->y, true, false);
    LandscapeScreenUpdate(gApp.input);
    EXPECT_EQ(world_.padDrag.pad, CAMERA_PAD_ZOOM);
    EXPECT_FLOAT_EQ(world_.padDrag.dy, -10.0f);
    EXPECT_EQ(zoom->GetStateTexture(0), Bank(15, 7));
    EXPECT_EQ(pointer_.dragging, 1u);

    // On a slow machine the last stretch of the drag and the release come in one frame: that stretch steers too.
    Drag(0, -30);
    pointer_.previousButtons = 1;
    pointer_.buttons = 0;
    LandscapeScreenUpdate(gApp.input);
    EXPECT_FLOAT_EQ(world_.padDrag.dy, -40.0f);
    pointer_.previousButtons = 0;
    LandscapeScreenUpdate(gApp.input);
    EXPECT_EQ(pointer_.dragging, 0u);
    EXPECT_EQ(zoom->GetStateTexture(0), Bank(15, 5));
    ResetScreenPadHooks();
}

} // namespace
