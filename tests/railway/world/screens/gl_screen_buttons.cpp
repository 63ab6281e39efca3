/** @file gl_screen_buttons.cpp Every screen built from the generated data set at 640 x 480 and at 1024 x 768: a
 *  control that looks like a button answers wherever it is seen. A screen's windows are drawn as the screen draws
 *  them, with each control in turn and without it; the pixels it changes (what shows of it) must lie inside its
 *  own hit rectangle, in the hit rectangle of no control that takes the click first, and none of its picture may
 *  run off the screen (a control wholly off the screen or hidden, a menu scrolled away, shows nothing). Drop-downs
 *  are checked spread open, as they are built; the track screen also with each of its menus chosen, as its update
 *  shows their buttons and tools and closes the chooser. */
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/landscape_screen.h"
#include "railway/world/screens/shopping_cart.h"
#include "railway/world/screens/table_screen.h"
#include "railway/world/screens/track_screen.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/ui_window.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/world/frontend_gl_fixture.h"

namespace {

/** A rectangle of whole pixels, right and bottom included. */
struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};

/** One control's pixels as the screen shows them. */
struct Seen {
    const UiGadget *gadget;
    std::string name;
    std::vector<std::pair<int, int>> pixels;    ///< screen pixels that change when it is hidden
    float hitLeft, hitTop, hitRight, hitBottom; ///< where the pointer answers, screen pixels
    bool partlyOff;                             ///< its picture runs off the screen
};

/** Gadgets a click goes to: push buttons, options, text entries and choosers. */
bool TakesClicks(const UiGadget *g)
{
    if (g->hitW <= 0 || g->hitH <= 0)
        return false;
    switch (g->type) {
        case UI_BUTTON:
        case UI_TEXT_ENTRY:
            return true;
        case UI_OPTION_BUTTON: { // a chosen option that cannot be unchosen lets the click pass, as does one stacked
                                 // away in its closed list
            const auto *option = static_cast<const UiOptionButton *>(g);
            return option->clickable && (g->state != 0 || option->canDeselect);
        }
        case UI_OPTION_GROUP: // a drop-down; a group without options is a picture
            return static_cast<const UiOptionGroup *>(g)->memberCount > 0;
        default:
            return false;
    }
}

/** @return true for a drop-down's group or one of its options: an open list lies over the controls of the windows
 *  under it by design, and takes the clicks on it from them */
bool InDropDown(const UiGadget *g)
{
    if (g->type == UI_OPTION_GROUP)
        return static_cast<const UiOptionGroup *>(g)->memberCount > 0;
    const UiWindow *w = g->parent;
    for (int i = 0; g->type == UI_OPTION_BUTTON && w && i < w->gadgetCount; i++) {
        const auto *group = dynamic_cast<const UiOptionGroup *>(w->gadgets[i]);
        for (uint32_t m = 0; group && m < group->memberCount; m++)
            if (group->members[m] == g)
                return true;
    }
    return false;
}

/** @return the gadget's place among its window's updates */
int UpdateIndex(const UiGadget *g)
{
    for (int i = 0; i < g->parent->gadgetCount; i++)
        if (g->parent->gadgets[i] == g)
            return i;
    return -1;
}

std::string NameOf(const UiWindow *w, const UiGadget *g)
{
    char text[96];
    snprintf(text, sizeof text, "%s/%s (id %d)", w->name, g->name, (int)g->id);
    return text;
}

/** One state of a screen: its windows in the order the screen updates them (the first to see a click takes it)
 *  and in the order it draws them (the last drawn shows on top). */
struct ScreenState {
    const char *name;
    std::vector<UiWindow *> updated, drawn;
};

class ScreenButtonsGL : public GfxGLTest, public ::testing::WithParamInterface<int> {
protected:
    static constexpr uint32_t kBackdrop = 0xFF7F3F9Fu; ///< a colour no picture of the screens has

    void SetUp() override
    {
        width_ = (uint32_t)GetParam();
        height_ = width_ * 3 / 4;
        GfxGLTest::SetUp();
        if (HasFatalFailure())
            return;
        StartFrontendScreens(dev_, width_, height_, &bank_);
        ASSERT_FALSE(HasFatalFailure());
    }
    void TearDown() override
    {
        if (!dev_)
            return;
        TrackScreenRelease();
        TableScreenRelease();
        LandscapeScreenRelease();
        FurnitureScreenRelease();
        TrainScreensRelease();
        ShoppingCartRelease();
        HelpPagesRelease();
        StopFrontendScreens();
        GfxGLTest::TearDown();
    }

    /** The screen's windows drawn in order over the backdrop. */
    std::vector<uint32_t> Draw(const ScreenState &state)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBackdrop, 1.0f, 0);
        for (UiWindow *w : state.drawn)
            w->Render(0xFFFFFFFFu);
        return Picture();
    }

    /** @return true when a control's quad, drawn alone, covers pixels both on and off the screen */
    bool PartlyOffTheScreen(UiGadget *g)
    {
        float left, top;
        g->ScreenRect(&left, &top, g->x, g->y, g->w, g->h);
        // Moved by whole pixels into the middle of the screen, so that the picture falls on the pixels as in place.
        const float shiftX = std::floor((float)width_ / 2 - left), shiftY = std::floor((float)height_ / 2 - top);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET, kBackdrop, 1.0f, 0);
        GetUiServices().windowTransforms();
        for (int look = 0; look < 3; look++)
            g->DrawQuad(left + shiftX, top + shiftY, g->w, g->h, look);
        const std::vector<uint32_t> alone = Picture();
        int on = 0, off = 0;
        for (uint32_t y = 0; y < height_; y++)
            for (uint32_t x = 0; x < width_; x++)
                if (!RgbNear(alone[(size_t)y * width_ + x], kBackdrop, 32)) {
                    const float sx = (float)x - shiftX, sy = (float)y - shiftY;
                    const bool inside = sx >= 0 && sy >= 0 && sx < (float)width_ && sy < (float)height_;
                    on += inside;
                    off += !inside;
                }
        return on > 0 && off > 0;
    }

    /** An option that grows and shrinks is drawn at its base size times its scale, which settles at the largest
     *  while it is chosen and at the smallest while it is not: every such option is given that scale. */
    static void SettleScales(const ScreenState &state)
    {
        for (UiWindow *w : state.drawn)
            for (int i = 0; i < w->GadgetCount(); i++) {
                auto *option = dynamic_cast<UiOptionButton *>(w->GadgetAt(i));
                if (option && (option->animation == 1 || option->animation == 3)) {
                    option->scale = option->state == 0 ? option->maxScale : option->minScale;
                    option->SetSize(option->baseW * option->scale, option->baseH * option->scale, false);
                }
            }
    }

    /** What shows of every control of the screen that takes clicks: the pixels that change when it is hidden. */
    std::vector<Seen> Survey(const ScreenState &state)
    {
        SettleScales(state);
        const std::vector<uint32_t> whole = Draw(state);
        std::vector<Seen> all;
        for (UiWindow *w : state.updated) {
            for (int i = 0; i < w->GadgetCount(); i++) {
                UiGadget *g = w->GadgetAt(i);
                if (!g->visible || !TakesClicks(g) || g->modelPreview || g->stockPreview)
                    continue;
                Seen s{g, NameOf(w, g), {}, 0, 0, 0, 0, false};
                float left, top;
                g->ScreenRect(&left, &top, g->x, g->y, g->w, g->h);
                s.hitLeft = left + g->hitX;
                s.hitTop = top + g->hitY;
                s.hitRight = s.hitLeft + g->hitW;
                s.hitBottom = s.hitTop + g->hitH;
                g->visible = false;
                const std::vector<uint32_t> without = Draw(state);
                g->visible = true;
                for (uint32_t y = 0; y < height_; y++)
                    for (uint32_t x = 0; x < width_; x++)
                        if (!RgbNear(whole[(size_t)y * width_ + x], without[(size_t)y * width_ + x], 32))
                            s.pixels.push_back({(int)x, (int)y});
                s.partlyOff = !s.pixels.empty() && PartlyOffTheScreen(g);
                all.push_back(std::move(s));
            }
        }
        return all;
    }

    /** The pointer at a whole pixel answers strictly inside the hit rectangle; a pixel's border row may miss. */
    static bool Answers(const Seen &s, std::pair<int, int> p, float slack)
    {
        return p.first > s.hitLeft - slack && p.first < s.hitRight + slack - 1 && p.second > s.hitTop - slack &&
               p.second < s.hitBottom + slack - 1;
    }

    /** @return true when a click on what shows of seen reaches taker first: in one window the control updated first
     *  takes it, among windows the window updated first; an open drop-down takes the clicks on it from the windows
     *  under it, whichever comes first */
    static bool TakesClicksFirst(const ScreenState &state, const Seen &taker, const Seen &seen)
    {
        const UiGadget *t = taker.gadget, *g = seen.gadget;
        if (t == g)
            return false;
        if (t->parent == g->parent)
            return UpdateIndex(t) < UpdateIndex(g);
        if (InDropDown(t) || InDropDown(g))
            return false;
        const auto first = std::find(state.updated.begin(), state.updated.end(), t->parent);
        return first < std::find(state.updated.begin(), state.updated.end(), g->parent);
    }

    /** The rule for every control of a screen, naming where its seen pixels do not answer and who takes them. */
    void Check(const ScreenState &state)
    {
        SCOPED_TRACE(std::string(state.name) + " at " + std::to_string(width_) + " x " + std::to_string(height_));
        const std::vector<Seen> all = Survey(state);
        for (const Seen &s : all) {
            int offHit = 0;
            Box outside;
            for (auto p : s.pixels) {
                if (Answers(s, p, 1.0f))
                    continue;
                if (!offHit++)
                    outside = {p.first, p.second, p.first, p.second};
                outside.left = std::min(outside.left, p.first), outside.right = std::max(outside.right, p.first);
                outside.top = std::min(outside.top, p.second), outside.bottom = std::max(outside.bottom, p.second);
            }
            EXPECT_EQ(offHit, 0) << s.name << ": " << offHit << " seen pixels do not answer, within x " << outside.left
                                 << ".." << outside.right << " y " << outside.top << ".." << outside.bottom
                                 << "; the hit rectangle is x " << s.hitLeft << ".." << s.hitRight << " y " << s.hitTop
                                 << ".." << s.hitBottom;
            EXPECT_FALSE(s.partlyOff) << s.name << ": shows, but partly off the screen";
            for (const Seen &other : all) {
                if (!TakesClicksFirst(state, other, s))
                    continue;
                int taken = 0;
                for (auto p : s.pixels)
                    taken += Answers(other, p, -1.0f);
                EXPECT_EQ(taken, 0) << s.name << ": " << taken << " seen pixels lie in the hit rectangle of "
                                    << other.name;
            }
        }
    }

    MKScene *bank_ = nullptr;
};

TEST_P(ScreenButtonsGL, WhatLooksLikeAButtonAnswersWhereverItIsSeen)
{
    ModeSelectBuild(bank_);
    MainMenuBuild(bank_);
    UiWindow *const modes = ModeSelectWindow(), *const menu = MainMenuWindow();
    Check({"main menu", {menu, modes}, {modes, menu}});
    MainMenuHandler(menu->FindById(4)); // LOAD: the file list
    Check({"load", {menu, modes}, {modes, menu}});
    MainMenuHandler(menu->FindById(3)); // SAVE: the name panel
    Check({"save", {menu, modes}, {modes, menu}});
    MainMenuHandler(menu->FindById(1)); // QUIT asks first
    Check({"question", {ConfirmWindow()}, {ConfirmWindow()}});
    LocationScreenBuild(bank_);
    Check({"location", {LocationWindow(), modes}, {modes, LocationWindow()}});
    TableScreenBuild(bank_);
    Check({"table", {TableScreenWindow(), modes}, {modes, TableScreenBackground(), TableScreenWindow()}});
    TrackScreenBuild(bank_);
    {
        UiWindow *const *t = gTrackScreen.windows;
        UiWindow *add = t[TRACK_WINDOW_ADD_MODE], *tools = t[TRACK_WINDOW_TOOL_BAR], *bar = t[TRACK_WINDOW_YELLOW_BAR];
        Check({"track as built",
               {add, tools, bar, t[TRACK_WINDOW_STRAIGHTS], modes},
               {modes, bar, t[TRACK_WINDOW_STRAIGHTS], tools, add}});
        const char *const kMenuStates[kTrackScreenMenus] = {"track straights", "track curves", "track points"};
        for (uint32_t menu = 0; menu < kTrackScreenMenus; menu++) {
            AddModeClick(add->FindById((int32_t)menu));
            TrackScreenUpdate(); // the tools and menu buttons this menu shows
            UiWindow *strip = t[TRACK_WINDOW_STRAIGHTS + menu];
            Check({kMenuStates[menu], {add, tools, bar, strip, modes}, {modes, bar, strip, tools, add}});
        }
        Check({"track message", {t[TRACK_WINDOW_MESSAGE]}, {t[TRACK_WINDOW_MESSAGE]}});
    }
    LandscapeScreenBuild(bank_);
    Check({"landscape",
           {LandscapeToolsWindow(), LandscapePaintWindow(), modes},
           {modes, LandscapePaintWindow(), LandscapeToolsWindow()}});
    InitScenics(); // the strip of items to add
    ASSERT_GT(LoadScenicCatalogue(), 0u);
    FurnitureScreenBuild(bank_);
    {
        UiWindow *arrows = FurnitureArrowsWindow(), *browser = FurnitureBrowserWindow();
        Check({"furniture", {arrows, browser, modes}, {modes, FurnitureBackdropWindow(), browser, arrows}});
    }
    TrainManagerScreenBuild(bank_);
    {
        UiWindow *arrows = TrainManagerWindow(4), *strip = TrainManagerWindow(1);
        Check({"train",
               {arrows, strip, BuiltTrainArrowsWindow(), BuiltTrainWindow(), modes},
               {modes, TrainManagerWindow(0), strip, arrows, BuiltTrainWindow(), BuiltTrainArrowsWindow()}});
    }
    ControlScreenBuild(bank_);
    {
        UiWindow *back = ControlWindow(35), *list = ControlWindow(0), *bar = ControlWindow(37);
        Check({"control", {back, list, bar, modes}, {modes, back, list, bar}});
    }
    ShoppingCartBuild(bank_);
    MessageWindowBuild(bank_);
    Check({"shopping", {ShoppingCartWindow(), modes}, {modes, ShoppingCartWindow()}});
    Check({"shopping message", {MessageWindow()}, {MessageWindow()}});
    HelpScreenBuild(bank_);
    Check({"help", {HelpWindow()}, {HelpWindow()}});
    InfoWindowBuild(bank_);
    Check({"info", {InfoWindow()}, {InfoWindow()}});
}

INSTANTIATE_TEST_SUITE_P(TwoScreens, ScreenButtonsGL, ::testing::Values(640, 1024));

} // namespace
