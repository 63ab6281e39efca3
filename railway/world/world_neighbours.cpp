/** @file world_neighbours.cpp Gives the World the program's trains, track and scenery, and points their
 *  upward services and the track's hooks at the World and the terrain. */

#include "engine/core/mk_device.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_batch.h"
#include "railway/scenery/scenic/scenic_scene.h"
#include "railway/scenery/scenic/scenic_services.h"
#include "railway/scenery/table/table_designer.h"
#include "railway/scenery/table/table_footprint.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/table/table_masks.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/table/table_services.h"
#include "railway/scenery/terrain/terrain_edit.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_hooks.h"
#include "railway/scenery/terrain/terrain_scene.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_services.h"
#include "railway/track/world_track.h"
#include "railway/trains/rake_batch.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rake_sounds.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/trains/world_trains.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/landscape_screen.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/screens/table_screen.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/track_labels.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_track_screen.h"

static void CopyVehicleModelCollision(uint32_t source, uint32_t copy)
{
    CopyCollisionBlock(static_cast<int>(source), static_cast<int>(copy));
}

/** The current user camera's side axis: a new train faces the same way across the view. */
static Vector4 CurrentCameraSide()
{
    const UserCamera *camera = gApp.cameras[gApp.currentCamera % kWorldUserCameras];
    return camera != nullptr ? camera->right : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

/** The table's one texture, "terrain\\table1", as an engine texture handle; 0 while none is loaded. */
static int sTableTexture = 0;

static GfxTexture *LoadTableTexture(const char *name)
{
    if (sTableTexture == 0)
        sTableTexture = MKTextureLoad(name, MK_TEX_MIPMAPS);
    return sTableTexture != 0 ? MKTextureGetInterface(sTableTexture) : nullptr;
}

static void ReleaseTableTexture(GfxTexture *texture)
{
    if (sTableTexture == 0 || texture != MKTextureGetInterface(sTableTexture))
        return;
    MKTextureRelease(sTableTexture);
    sTableTexture = 0;
}

static void ApplyDefaultStates()
{
    SetDefaultRenderStates();
}

/** @return 1 when no room is chosen or the point lies on the chosen room's floor. */
static uint32_t InsideRoomFloor(float x, float y)
{
    const World *world = gApp.world;
    if (world == nullptr || world->room == kWorldRoomNone || world->room >= kWorldRoomCount)
        return 1;
    const FloorOutline &floor = GetWorldSceneData().floors[world->room];
    return PointInPolygon(x, y, floor.points, floor.count) ? 1u : 0u;
}

static int32_t TrackLights()
{
    SetupSceneLights();
    return 1;
}

static void TrackAllLights()
{
    EnableAllLights();
}

static uint32_t TrackTopView()
{
    return gApp.world != nullptr && gApp.world->mode == WORLD_TRACK_LAYING &&
           gApp.world->viewWord == WORLD_TRACK_LAYING;
}

static uint32_t TrackLabelsOn()
{
    return gApp.world != nullptr ? gApp.world->labelWord : 0;
}

static void TrackScreenSize(float &width, float &height)
{
    width = static_cast<float>(g_mkDevice.screenWidth);
    height = static_cast<float>(g_mkDevice.screenHeight);
}

/** The layout's name on a printed plan; a layout never saved is "Untitled", as its PDF is named. */
static const char *TrackLayoutName()
{
    const char *name = LayoutName();
    return *name ? name : "Untitled";
}

/** The track drawing's models and meshes, and what it asks of the World. */
static void InstallTrackDrawing()
{
    InstallTrackAssetHooks();
    SetWorldTrack(&LocalWorldTrack());
    InstallTrackLabels();
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    hooks.setupEngineLights = TrackLights;
    hooks.enableAllLights = TrackAllLights;
    hooks.pushBusyCursor = PushBusyCursor;
    hooks.popBusyCursor = PopBusyCursor;
    hooks.setCollisionBlock = SetCollisionBlock;
    hooks.topView = TrackTopView;
    hooks.labelsOn = TrackLabelsOn;
    hooks.screenSize = TrackScreenSize;
    hooks.layoutName = TrackLayoutName;
}

static int32_t WorldSoundBank()
{
    return gApp.world != nullptr ? gApp.world->worldSoundBank : 0;
}

/** 1 while the World draws the Track Laying plan: the mode and the view word are both Track Laying. */
static int32_t TrackLayingGround()
{
    return TrackTopView() ? 1 : 0;
}

/** The Track Laying ground is lit: ambient light only, through the light-map colour. */
static void TrackLayingLight()
{
    MKSetLightMapParams(0.0f, 0.2f, 0.0f, 0.5f);
    MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
}

static GfxTexture *TableReflection()
{
    return gApp.settings.reflections ? GetReflectionTexture() : nullptr;
}

/** The one rule for everything placed, laid, moved or turned: its footprint lies on the table top. */
static uint32_t FootprintOnTable(const Vector4 *corners, uint32_t count)
{
    return TableTopHoldsFootprint(corners, static_cast<int32_t>(count), kTableFootprintTolerance) ? 1u : 0u;
}

static uint32_t DeepestTablePoint(float &x, float &y)
{
    return TableDeepestPoint(x, y) ? 1u : 0u;
}

/** The terrain's scene, its Track Laying ground and the table top's reflection. */
static void InstallTerrainServices()
{
    TerrainInstallEngineScene();
    TerrainServices &services = GetTerrainServices();
    services.trackLayingGround = TrackLayingGround;
    services.setTrackLayingLight = TrackLayingLight;
    services.reflectionTexture = TableReflection;
}

/** A list's stock picture: the toolkit knows stock items only by number. */
static void PreviewStock(int stock, float angle)
{
    if (stock >= 0)
        DrawStockPreview((uint32_t)stock, angle);
}

static uint32_t InfoOpen()
{
    return InfoIsOpen() ? 1u : 0u;
}
/** The furniture browser's right click: the item's model and help page. */
static void ShowScenicInfo(uint32_t model, const char *helpFile, int32_t isStock)
{
    InfoShow(static_cast<int32_t>(model), helpFile, isStock != 0);
}
/** The train screens' right click: a stock kind and its help page. */
static void ShowStockInfo(int32_t item, const char *helpFile, uint32_t isStock)
{
    InfoShow(item, helpFile, isStock != 0);
}

void ConnectHelpToScreens()
{
    FrontScreenHooks &front = GetFrontScreenHooks();
    front.infoWindowOpen = InfoOpen;
    front.infoWindowUpdate = InfoWindowUpdate;
    front.infoWindowDraw = InfoWindowDraw;
    front.drawWrappedText = DrawTextWrapped;
    GetFurnitureScreenHooks().infoShow = ShowScenicInfo;
    GetTrainScreenHooks().infoShow = ShowStockInfo;
    HelpSetScreenFileSource(CurrentScreenHelpFile);
}

static uint32_t PlacingFurniture()
{
    return gApp.world != nullptr && gApp.world->mode == WORLD_PLACE_FURNITURE;
}

void InstallWorldNeighbours()
{
    SetWorldTrains(&LocalWorldTrains());
    InstallTrainSoundHooks();
    GetTrainSoundCalls().worldBank = WorldSoundBank;
    GetUiServices().previewStock = PreviewStock;

    SetWorldScenery(&LocalWorldScenery());
    InstallTerrainServices();
    InstallLandscapeScreen();

    TableServices &table = GetTableServices();
    table.terrainClearTilesAroundCell = TerrainClearTilesAroundCell;
    table.legsHiddenByMode = TrackLayingGround; // from above, over the plan's ribbons, they would only confuse
    table.applyDefaultRenderStates = ApplyDefaultStates;
    table.loadTexture = LoadTableTexture;
    table.releaseTexture = ReleaseTableTexture;
    InstallTableScreen();
    InstallFurnitureScreen();
    TerrainInstallTrackHooks();
    InstallTrainsTrackHooks();
    InstallTrainScreens();
    InstallStockSceneHooks();
    GetTrainsHooks().copyModelCollision = CopyVehicleModelCollision;
    GetTrainsHooks().cameraSideAxis = CurrentCameraSide;
    InstallTrackDrawing();

    InstallScenicEngineServices();
    ScenicServices &scenic = GetScenicServices();
    scenic.terrainHeightAt = TerrainHeightAt;
    scenic.insideRoomFloor = InsideRoomFloor;
    scenic.footprintOnTable = FootprintOnTable;
    scenic.showMessage = ShowRefusal; // a click's refusal must stay long enough to be read
    scenic.rayCastModel = RayCastScenicModel;
    scenic.placingFurniture = PlacingFurniture;
    TrackServices &track = GetTrackServices();
    track.footprintOnTable = FootprintOnTable;
    track.deepestTablePoint = DeepestTablePoint;
    InstallWorldTrackHooks();
    InstallHelpPages();
    ConnectHelpToScreens();
    InstallTrackScreen();
}
