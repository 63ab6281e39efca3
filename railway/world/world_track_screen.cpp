/** @file world_track_screen.cpp The track-laying screen's wiring: what it changes in the World and where the
 *  HUD, the screen layer and the track code reach it. */
#include "railway/world/world_track_screen.h"

#include "railway/track/track_assets.h"
#include "railway/track/track_world_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/screens/track_screen.h"
#include "railway/world/track_laying.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

namespace {

void SetTrackView(uint32_t view)
{
    if (gApp.world)
        gApp.world->viewWord = view;
}

void SetLabels(uint32_t on)
{
    if (gApp.world)
        gApp.world->labelWord = on;
}

uint32_t LabelsOn()
{
    return gApp.world ? gApp.world->labelWord : 0;
}

uint32_t TrackDragActive()
{
    return gApp.drag.editing;
}

uint32_t KeysTaken()
{
    WorldUi &ui = GetWorldUi();
    return (gApp.world && gApp.world->modalPanel != 0) || ui.HelpIsOpen() || ui.TextBeingTyped() ? 1u : 0u;
}

} // namespace

void InstallTrackScreen()
{
    TrackScreenHooks &h = GetTrackScreenHooks();
    h.chooseTrackPiece = ChooseTrackPiece;
    h.addTrackAtOpenEnd = AddTrackAtOpenEnd;
    h.setTrackView = SetTrackView;
    h.setLabels = SetLabels;
    h.labelsOn = LabelsOn;
    h.trackDragActive = TrackDragActive;
    h.keysTaken = KeysTaken;

    GetTrackWorldHooks().inclineIndicator = TrackInclineIndicator;
    GetTrackDrawHooks().showTrackMessage = TrackScreenShowMessage;
    GetTrackDrawHooks().trackScreenShown = [] { return GetScreenMode() == SCREEN_TRACK_LAYING ? 1u : 0u; };

    GetHudScreenHooks().build[HUD_SCREEN_TRACK_LAYING] = TrackScreenBuild;
    ScreenEntry &row = GetScreenTable()[SCREEN_TRACK_LAYING];
    // The track screen stands apart from the World: it reads the toolkit's click flags, which the HUD filled from
    // this input.
    row.update = [](const WorldInput &) { TrackScreenUpdate(); };
    row.draw = TrackScreenDraw;
    row.tooltips = TrackScreenTooltips;
    FrontScreenHooks &front = GetFrontScreenHooks();
    front.trackMessageOpen = TrackMessageIsOpen;
    front.trackScreenUpdate = TrackScreenUpdate;
    front.trackScreenDraw = TrackScreenDraw;
}
