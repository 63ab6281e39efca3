/** @file gl_world_hooks.cpp After the program's own start-up, no hook record member keeps its do-nothing default
 *  unless it is listed here with the reason the running program leaves it so, and every member listed here
 *  still keeps it.
 *
 * The seams between the subsystems are records of function pointers that start at defaults doing nothing, so
 * each layer runs headless in its own tests. A member the program forgets to fill is a feature that silently
 * does nothing (the track labels and the quality setting were such). The records are copied at their defaults,
 * the program is started as its entry starts it, and on its first frame with a World every member is compared
 * with its default. A listed member the program has since filled fails too: its reason no longer holds, and a
 * list that only grows stops saying what is left undone. The neighbours the World calls down into are objects
 * rather than records: each must be the program's own, not the do-nothing one tests start from. */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_skin_hooks.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/table/table_services.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_services.h"
#include "railway/track/track_world_hooks.h"
#include "railway/track/world_track.h"
#include "railway/trains/trains_hooks.h"
#include "railway/trains/world_trains.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/shopping_cart.h"
#include "railway/world/screens/track_screen.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/ui/screen_labels.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"
#include "tests/railway/world/world_run_fixture.h"

namespace {

/** A hook record: every member is a function pointer, so it is walked slot by slot. */
struct Record {
    const char *name;
    void *live; ///< the record the program uses
    size_t size;
    void (*reset)();              ///< puts its do-nothing defaults back
    std::vector<void *> defaults; ///< taken before the program installs anything
};

template <class T>
Record Walked(const char *name, T &live, void (*reset)())
{
    static_assert(sizeof(T) % sizeof(void *) == 0, "a record of pointers only");
    return Record{name, &live, sizeof(T), reset, {}};
}

std::vector<Record> Records()
{
    return {
        Walked("TrackServices", GetTrackServices(), ResetTrackServices),
        Walked("TrackWorldHooks", GetTrackWorldHooks(), ResetTrackWorldHooks),
        Walked("TrackDrawHooks", GetTrackDrawHooks(), ResetTrackDrawHooks),
        Walked("TrainsHooks", GetTrainsHooks(), ResetTrainsHooks),
        Walked("TableServices", GetTableServices(), ResetTableServices),
        Walked("ScenicServices", GetScenicServices(), ResetScenicServices),
        Walked("TerrainServices", GetTerrainServices(), ResetTerrainServices),
        Walked("HudScreenHooks", GetHudScreenHooks(), ResetHudScreenHooks),
        Walked("FrontScreenHooks", GetFrontScreenHooks(), ResetFrontScreenHooks),
        Walked("TrackScreenHooks", GetTrackScreenHooks(), ResetTrackScreenHooks),
        Walked("TrainScreenHooks", GetTrainScreenHooks(), ResetTrainScreenHooks),
        Walked("FurnitureScreenHooks", GetFurnitureScreenHooks(), ResetFurnitureScreenHooks),
        Walked("ShoppingHooks", GetShoppingHooks(), ResetShoppingHooks),
        Walked("LayoutWorldHooks", GetLayoutWorldHooks(), ResetLayoutWorldHooks),
        Walked("ScreenLabelHooks", GetScreenLabelHooks(), ResetScreenLabelHooks),
        Walked("MKRenderHooks", g_mkRenderHooks, MKRenderHooksReset),
        Walked("MKSkinHooks", g_mkSkinHooks, MKSkinHooksReset),
    };
}

/** A member the running program leaves at its default, and why. */
struct Kept {
    const char *record;
    size_t offset;
    const char *why;
};

#define KEPT(R, member, why)                                                                                           \
    Kept                                                                                                               \
    {                                                                                                                  \
#R, offsetof(R, member), why                                                                                   \
    }

const Kept kKept[] = {
    // The HUD's panel tree is built but never drawn or clicked; the screens of the mode bar do its work.
    KEPT(HudScreenHooks, setWorldMode, "the panel tree's tabs"),
    KEPT(HudScreenHooks, setModeSubState, "the panel tree's help tab"),
    KEPT(HudScreenHooks, resetLayout, "the panel tree's New button"),
    KEPT(HudScreenHooks, showTip, "the panel tree's tips"),
    KEPT(HudScreenHooks, hideTip, "the panel tree's tips"),
    // The renderer's reset puts its own functions in these three; they are not do-nothing defaults.
    KEPT(MKRenderHooks, setMaterialAmbient, "the renderer's own"),
    KEPT(MKRenderHooks, deferEnvMapModel, "the renderer's own"),
    KEPT(MKRenderHooks, sphereInFrustum, "the renderer's own"),
};

bool IsKept(const char *record, size_t slot)
{
    for (const Kept &k : kKept)
        if (std::string(k.record) == record && k.offset == slot * sizeof(void *))
            return true;
    return false;
}

/** A neighbour the World calls down into, and whether the running program put its own in place. */
struct Neighbour {
    const char *name;
    bool (*isLocal)();
    bool local;
};

std::vector<Neighbour> Neighbours()
{
    return {
        {"WorldScenery", [] { return &GetWorldScenery() == &LocalWorldScenery(); }, false},
        {"WorldTrack", [] { return &GetWorldTrack() == &LocalWorldTrack(); }, false},
        {"WorldTrains", [] { return &GetWorldTrains() == &LocalWorldTrains(); }, false},
        {"WorldUi", [] { return &GetWorldUi() == &LocalWorldUi(); }, false},
    };
}

std::vector<Neighbour> gNeighbours;
std::vector<Record> gRecords;
std::vector<std::string> gUnfilled;
std::vector<std::string> gStale; ///< listed as kept, yet filled
bool gWalked;

void *Slot(const void *record, size_t k)
{
    void *p;
    std::memcpy(&p, static_cast<const char *>(record) + k * sizeof(void *), sizeof p);
    return p;
}

/** The frame after start-up: every slot still equal to its default is noted. */
int Update(float factor)
{
    if (gApp.world && !gWalked) {
        for (const Record &r : gRecords)
            for (size_t k = 0; k < r.size / sizeof(void *); k++) {
                const bool unfilled = Slot(r.live, k) == r.defaults[k];
                if (unfilled != IsKept(r.name, k))
                    (unfilled ? gUnfilled : gStale).push_back(std::string(r.name) + " member " + std::to_string(k));
            }
        for (Neighbour &n : gNeighbours)
            n.local = n.isLocal();
        gWalked = true;
        return 0;
    }
    return AppUpdate(factor);
}

TEST(WorldHooks, EveryMemberTheProgramNeedsIsFilledAtStartUp)
{
    gRecords = Records();
    gNeighbours = Neighbours();
    SetWorldScenery(nullptr);
    SetWorldTrack(nullptr);
    SetWorldTrains(nullptr);
    SetWorldUi(nullptr);
    for (Record &r : gRecords) {
        r.reset();
        for (size_t k = 0; k < r.size / sizeof(void *); k++)
            r.defaults.push_back(Slot(r.live, k));
    }
    WorldRun run;
    run.Start("cmx2_world_hooks_", Update, AppRenderView);
    // The rest of what the program's entry installs.
    InstallRailwayProgram();
    InstallFrontScreens();
    InstallShoppingCart();
    MKAppHooks hooks = *MKGetAppHooks();
    hooks.AppUpdate = Update;
    MKSetAppHooks(&hooks);
    EXPECT_EQ(MKWinMain("-marrik -win"), 0);
    run.Stop();
    ASSERT_TRUE(gWalked) << "the World was never made";
    for (const std::string &u : gUnfilled)
        ADD_FAILURE() << u << " keeps its do-nothing default in the running program";
    for (const Neighbour &n : gNeighbours)
        EXPECT_TRUE(n.local) << n.name << " is still the do-nothing one in the running program";
    for (const std::string &s : gStale)
        ADD_FAILURE() << s << " is listed as kept, but the running program fills it: take it off the list";
}

} // namespace
