/** @file world.cpp The global record and the World's fixed texts. */
#include "railway/world/world.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_frame.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_sound.h"
#include "engine/render/mk_model.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/trains/world_trains.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui.h"

AppGlobals gApp;

static const char kModeNames[kWorldNamedModes][kWorldModeNameSize] = {
    "Frontend",       "Terraforming", "Train Driver", "Choose Furniture", "Place Furniture",
    "Train Manager",  "Track Laying", "Track Editor", "Track Chooser",    "Overhead View",
    "Design a Table", "Dynacor",      "Points",       "Choose location",
};

static const char kTips[kWorldTipCount][100] = {
    "Use the left mouse button to click on the room you would like to build your railway in.",
    "Get more help on choosing a location",
    "Design a new table",
    "Use an existing table",
    "Get more help on creating and using tables",
    "Choose where you would like to build your railway",
    "Choose, design or ambend the table that will be the foundation of your railway",
    "Lets you modify the landscape on the tabletop",
    "Create and modify track",
    "Create and modify trackside objects",
    "Create and modify the trains on the track",
    "Control your railway, including power, points and camera views",
    "Load and Save your creations. Quit.",
};

const char *WorldModeName(uint32_t mode)
{
    return mode < kWorldNamedModes ? kModeNames[mode] : "";
}

const char *WorldTipText(uint32_t index)
{
    return index < kWorldTipCount ? kTips[index] : "";
}

// ---- the World ------------------------------------------------------------------------------------

World *WorldCreate()
{
    World *w = (World *)XAlloc(sizeof(World));
    if (!w)
        return nullptr;
    memset(w, 0, sizeof(*w));
    w->counterFrequency = MKCounterFrequency();
    w->mode = 1;
    w->previousMode = 1;
    w->hoveredScenic = -1;
    w->placementFlag = 1;
    w->matrix = MKIdentityMatrix;
    w->scale[0] = 2.0f;
    w->scale[1] = 2.0f;
    w->scale[2] = 1.0f;
    w->constant = 4.5f;
    w->worldSoundBank = MKSoundBankLoad("sounds\\world.mhw", 0);
    w->scene = &GetWorldSceneData();
    gApp.drag.movingPiece = -1;
    return w;
}

void WorldDestroy(World *world)
{
    if (world)
        XFree(world);
}

int WorldSetMode(World *world, uint32_t mode)
{
    if (!world || mode == world->mode)
        return 1;
    if (TerraformCursor *cursor = GetWorldScenery().ToolCursor(gApp.terraformTool)) {
        cursor->x = 0.0f;
        cursor->y = 0.0f;
    }
    world->modalPanel = 0;
    world->mode = mode;
    // A camera pick waits for a click on a vehicle in the screen it was asked in; left waiting, it would take the
    // next screen's clicks (the Train Manager's placing) for itself.
    gApp.followPickRequest = 0;
    gApp.watchPickRequest = 0;
    return 1;
}

void SetRoom(World *world, uint32_t room)
{
    if (!world || room >= kWorldRoomCount)
        return;
    if (room == kWorldRoomNone || world->roomScenes[room])
        world->room = room;
}

void SetRoomFromButton(uint32_t room)
{
    SetRoom(gApp.world, room);
}

void LoadTableModel()
{
    MKSetModelPath("models\\table");
    MKSetModelLoadScale(0.085f);
}

/** Room scenes in load order, with the room each fills and its offset while loading. */
static const struct {
    uint32_t room;
    const char *file;
    float offsetY;
} kRoomLoads[] = {
    {kWorldRoomLoft, "scenes\\loft.msf", 0.0f},
    {kWorldRoomGarage, "scenes\\garage.msf", 50.0f},
    {kWorldRoomBedroom, "scenes\\bedroom.msf", 0.0f},
    {kWorldRoomGamesRoom, "scenes\\gamesroom_test.msf", 0.0f},
};

/** Later scenes ignore the scene origin. */
static uint32_t IgnoreBlock(const MKSceneBlockHeader *, uint8_t *, MKScene *)
{
    return 1;
}

void PrepareRoomSceneLoad(uint32_t room)
{
    MKSetModelLoadScale(0.02f);
    // Each room's own "SCO" moves its models; no room inherits the last one's offset.
    MKSetModelLoadOffset(0.0f, 0.0f, 0.0f, 0.0f);
    for (const auto &load : kRoomLoads)
        if (load.room == room) {
            WorldSceneSetFloor((int32_t)load.room, Vector4{0.0f, load.offsetY, 0.0f, 0.0f});
            return;
        }
    WorldSceneSetFloor(-1, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
}

void LoadRoomScenes(World *world)
{
    WorldSceneBlocksInstall();
    for (const auto &load : kRoomLoads) {
        PrepareRoomSceneLoad(load.room);
        MKScene *scene = nullptr;
        if (MKSceneLoad(load.file, &scene) && scene)
            world->roomScenes[load.room] = scene;
    }
    WorldSceneSetFloor(-1, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    // The loft is the room the user starts in; without it there is no room to show.
    world->room = world->roomScenes[kWorldRoomLoft] ? kWorldRoomLoft : kWorldRoomNone;
    MKSceneRegisterBlock(MKSceneTag("SCO"), IgnoreBlock, 1);
    MKSetModelLoadOffset(0.0f, 0.0f, 0.0f, 0.0f);
}

void ClearRakesIfTrackChanged()
{
    if (!gTrackLayout.allPiecesKept)
        GetWorldTrains().ClearAllRakes();
}

void ResetLayout()
{
    WorldScenery &scenery = GetWorldScenery();
    GetWorldTrains().ClearAllRakes();
    // What the last click on the Train Manager did was done to the layout that goes now.
    GetWorldUi().TrainManagerStatus("");
    scenery.ClearScenicInstances();
    ClearLayout();
    scenery.TerrainReset();
    scenery.TerrainRebuildWithTable();
}

// ---- scrolling ------------------------------------------------------------------------------------

static uint64_t (*sScrollCounter)() = ReadPerformanceCounter;

void SetScrollCounter(uint64_t (*counter)())
{
    sScrollCounter = counter ? counter : ReadPerformanceCounter;
}

void SetScrollSpeeds(World *world, float a, float b, float c, float d, float e)
{
    uint64_t now = sScrollCounter();
    float f = 1.0f;
    if (world->lastScrollCounter && world->counterFrequency) {
        // 64-bit difference: the counter's low word wraps within minutes.
        double elapsed = (double)(now - world->lastScrollCounter) / (double)world->counterFrequency;
        f = (float)(20.0 * elapsed);
        if (f < 1.0f / 3.0f)
            f = 1.0f / 3.0f;
        if (f > 3.0f)
            f = 3.0f;
    }
    world->lastScrollCounter = now ? now : 1;
    world->scroll.speeds[0] = a * f;
    world->scroll.speeds[1] = c * f;
    world->scroll.speeds[2] = b * f;
    world->scroll.speeds[3] = d * f;
    world->scroll.speeds[4] = e * f;
    world->scroll.flag = 1;
}

void SteerCameraByPad(World *world, CameraPad pad, float dx, float dy)
{
    if (!world || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    WorldPadDrag &drag = world->padDrag;
    if (drag.pad != pad)
        drag.dx = drag.dy = 0.0f;
    drag.pad = pad;
    drag.dx += dx;
    drag.dy += dy;
}

// ---- messages -------------------------------------------------------------------------------------

/** Copies text into a fixed buffer, zero-filled and always terminated. */
static void CopyBounded(char (&to)[kWorldTextSize], const char *text)
{
    memset(to, 0, sizeof(to));
    if (text)
        memcpy(to, text, strnlen(text, sizeof(to) - 1));
}

void ShowMessageBanner(const char *text, uint32_t colour)
{
    CopyBounded(gApp.banner.text, text);
    gApp.banner.setThisFrame = 1;
    gApp.banner.alpha = 1.0f;
    gApp.banner.colour = colour;
}

/** Starts a timed message: its time is counted from the next message step, which shows it first. */
static void StartTimedMessage(const char *text, float seconds, uint32_t colour)
{
    CopyBounded(gApp.error.text, text);
    gApp.error.secondsLeft = seconds;
    gApp.error.lastCounter = 0;
    gApp.error.colour = colour;
}

void ShowError(const char *text, float seconds)
{
    StartTimedMessage(text, seconds, kErrorColour);
}

void ShowNotice(const char *text, float seconds)
{
    StartTimedMessage(text, seconds, kNoticeColour);
}

void ShowRefusal(const char *text, uint32_t colour)
{
    StartTimedMessage(text, kWorldMessageSeconds, colour);
}

static uint64_t (*sMessageCounter)() = ReadPerformanceCounter;

void SetMessageCounter(uint64_t (*counter)())
{
    sMessageCounter = counter ? counter : ReadPerformanceCounter;
}

/** Counts down the timed message by the time since the last step: a slow frame takes as much off as many fast
 *  ones, so the message stays as long on a loaded machine as on an idle one. */
static void StepTimedMessage(WorldTimedError &error)
{
    const uint64_t now = sMessageCounter();
    const uint64_t frequency = MKCounterFrequency();
    if (error.lastCounter && frequency && now > error.lastCounter)
        error.secondsLeft -= (float)((double)(now - error.lastCounter) / (double)frequency);
    error.lastCounter = now ? now : 1;
    if (error.secondsLeft < 0.0f)
        error.secondsLeft = 0.0f;
}

void UpdateMessages()
{
    if (gApp.error.secondsLeft > 0.0f) {
        ShowMessageBanner(gApp.error.text, gApp.error.colour);
        StepTimedMessage(gApp.error);
    }
    FadeMessageBanner();
}

void FadeMessageBanner()
{
    if (!gApp.banner.setThisFrame && gApp.banner.alpha >= 0.0f)
        gApp.banner.alpha -= 0.1f;
    gApp.banner.setThisFrame = 0;
    GetWorldUi().SetTooltipsEnabled(gApp.banner.alpha < 0.001f);
}
