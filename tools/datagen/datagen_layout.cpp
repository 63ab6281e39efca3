/** @file datagen_layout.cpp The sample layout "saves\demo loop.bin": a closed loop holding every kind of
 *  piece that can be laid, laid by the track editor's own builders and saved by the layout writer.
 *
 * The loop is one half laid twice. The half's pieces turn by 180 degrees in all, so the second
 * half is the first turned half a circle about the loop's centre and ends where the first began:
 * the editor joins the last piece to the first as it would for a user closing a loop. Points,
 * crossings and the Y point leave their side roads open.
 *
 * The layout's room is the garage, read from its scene's own blocks by the World's block readers. Its six
 * cameras are six views of the loop a user would want, aimed by the program's own camera code so that each
 * stands in the garage: the station, the whole table from above, each end of the loop, low beside the track,
 * and the first points.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/render/mk_model.h"
#include "engine/scene/mk_scene.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_rig.h"
#include "railway/world/layout_file.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/datagen/table_presets.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/stock_scene_writer.h"

/** The demo layout's room, and its scene among the generator's rooms. */
static const uint32_t kDemoRoom = kWorldRoomGarage;
static const int kDemoRoomScene = 1;
/** The demo trains' throttle: both the same. */
static const float kDemoThrottle = 1.0f;
/** The designer's ready-made table the loop stands on: the oval. */
static const int32_t kDemoTablePreset = 3;

/** One piece of the half loop: its type and which way it turns (0 left, 1 right). */
struct DemoPiece {
    uint32_t type; ///< catalogue type
    uint32_t hand; ///< curve and crossing hand
};

/** The half loop: a long run of pieces that do not turn, then curves adding up to 180 degrees. */
static const DemoPiece kDemoHalf[] = {
    {TRACK_STRAIGHT, 0},
    {TRACK_DOUBLE_STRAIGHT, 0},
    {TRACK_LEFT_STANDARD_POINT, 0},
    {TRACK_LONG_STRAIGHT, 0},
    {TRACK_RIGHT_STANDARD_POINT, 0},
    {TRACK_SHORT_STRAIGHT, 0},
    {TRACK_LEFT_DIAMOND_CROSSING, 0},
    {TRACK_LONG_BRIDGE, 0},
    {TRACK_RIGHT_DIAMOND_CROSSING, 0},
    {TRACK_LEFT_LONG_POINT, 0},
    {TRACK_FLEXIBLE, 0},
    {TRACK_RIGHT_LONG_POINT, 0},
    {TRACK_GIRDER_BRIDGE, 0},
    {TRACK_CURVE_R1, 0},           // +22.5
    {TRACK_CURVE_R2, 0},           // +22.5
    {TRACK_LEFT_CURVED_POINT, 0},  // +33.75
    {TRACK_DOUBLE_CURVE_R1, 1},    // -45
    {TRACK_RIGHT_CURVED_POINT, 0}, // -33.75
    {TRACK_DOUBLE_CURVE_R2, 0},    // +45
    {TRACK_Y_POINT, 0},            // +11.25
    {TRACK_CURVE_R3, 0},           // +22.5
    {TRACK_DOUBLE_CURVE_R3, 0},    // +45
    {TRACK_LARGE_RADIUS_CURVE, 0}, // +11.25
    {TRACK_HALF_CURVE, 0},         // +11.25
    {TRACK_HALF_CURVE, 0},         // +11.25
    {TRACK_HALF_CURVE, 0},         // +11.25
    {TRACK_HALF_CURVE, 0},         // +11.25
};
static const uint32_t kDemoHalfCount = sizeof kDemoHalf / sizeof kDemoHalf[0];

/** Lays one piece at the selected open end as the editor does. @return 1 when laid */
static int LayDemoPiece(const DemoPiece &piece)
{
    gTrackEdit.hand = piece.hand;
    gTrackEdit.endVariant = 0;
    if (!CreatePreviewPiece(piece.type))
        return 0;
    // Flexible track settles its curve on a second build before it may be laid.
    if (piece.type == TRACK_FLEXIBLE && !CreatePreviewPiece(piece.type))
        return 0;
    return CommitPiece() != 0;
}

/** A stock scene's models as the rig reader sees them, without loading any: handle k + 1 is model k. */
static uint32_t SpecModelFind(void *scene, uint32_t id)
{
    const StockSceneSpec &spec = *static_cast<const StockSceneSpec *>(scene);
    for (uint32_t k = 0; k < spec.models.size(); k++)
        if (spec.models[k].id == id)
            return k + 1;
    return 0;
}

static void SpecModelBox(void *scene, uint32_t model, Vector4 &outMin, Vector4 &outMax)
{
    const StockModelSpec &m = static_cast<const StockSceneSpec *>(scene)->models[model - 1];
    outMin = Vector4(m.low[0], m.low[1], m.low[2], 0);
    outMax = Vector4(m.high[0], m.high[1], m.high[2], 0);
}

static Vector4 SpecModelCentre(void *scene, uint32_t model)
{
    Vector4 low, high;
    SpecModelBox(scene, model, low, high);
    return Vector4((low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2, 0);
}

/** The catalogue the layout's rakes are made of, read from the stock step's own kinds. */
static int DemoStockCatalogue()
{
    std::vector<StockSceneSpec> specs = DatagenStockKinds();
    std::vector<StockKind> kinds(specs.size());
    for (size_t k = 0; k < specs.size(); k++) {
        kinds[k].SetCatalogueId('Q', 0, nullptr, specs[k].code.c_str());
        ParseStockType(&kinds[k], specs[k].type.c_str());
        const std::string rig = BuildRigText(specs[k].rig);
        const StockSceneModels view = {&specs[k], SpecModelFind, SpecModelBox, SpecModelCentre};
        if (!ReadStockRig(reinterpret_cast<const uint8_t *>(rig.data()), static_cast<uint32_t>(rig.size()), kinds[k],
                          view))
            return 0;
    }
    SetStockCatalogue(kinds.data(), static_cast<uint32_t>(kinds.size()));
    return 1;
}

/** Builds a rake of the given kinds and puts it on the track at a piece, running at a throttle. */
static int PlaceDemoRake(const std::vector<const char *> &ids, uint32_t piece, float throttle)
{
    EditRakeClear();
    for (const char *id : ids) {
        StockKind *kind = StockKindById(id);
        if (kind == nullptr)
            return 0;
        EditRakeAddVehicle(NewStockKindCopy(*kind), 0);
    }
    const int32_t slot = gRakes.building;
    if (AddTrainAt(piece) != ADD_TRAIN_PLACED) {
        fprintf(stderr, "demo loop: the rake of %s found no room at piece %u\n", ids[0], piece);
        return 0;
    }
    SetRakeThrottle(gRakes.rakes[slot], throttle);
    return 1;
}

/** One item of the demo scenery, placed against the loop's box: across at u of its width plus along units, out
 *  v units from the first straight's side of the box (below 0: in the middle of the loop). */
struct DemoScenic {
    const char *id;
    float u;        ///< 0 at the box's low x, 1 at its high x
    float along;    ///< units added along x, so that pieces meet end to end
    float v;        ///< units out from the first straight's side; below 0 inside the loop
    float rotation; ///< degrees
};

/** A station on its platforms and a signal box beside the first straight, houses, trees and a hedge outside, and
 *  a barn with trees in the middle of the loop. The two platforms and the two hedges meet end to end, so their
 *  snap points link. */
static const DemoScenic kDemoScenery[] = {
    {"PLAT01", 0.40f, 0, 14, 0},   {"PLAT01", 0.40f, 20, 14, 0},  {"STATN01", 0.40f, 10, 30, 0},
    {"SIGBOX1", 0.70f, 0, 16, 90}, {"HOUSE01", 0.10f, 0, 40, 15}, {"HOUSE03", 0.85f, 0, 45, 350},
    {"TREE01", 0.20f, 0, 28, 0},   {"TREE02", 0.28f, 0, 34, 0},   {"TREE05", 0.60f, 0, 36, 0},
    {"HEDGE01", 0.15f, 0, 60, 0},  {"HEDGE01", 0.15f, 10, 60, 0}, {"BARN01", 0.50f, 0, -1, 90},
    {"TREE03", 0.40f, 0, -1, 0},   {"TREE06", 0.60f, 0, -1, 0},
};
/** The loop's box in plan, from its pieces' positions: the least corner's x and y, then the greatest's. */
static void LoopBox(float low[2], float high[2])
{
    MKBox box = MKBoxEmpty();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        MKBoxGrow(box, gTrackLayout.pieces[i].position);
    low[0] = box.low.x, low[1] = box.low.y;
    high[0] = box.high.x, high[1] = box.high.y;
}

/** Places the demo scenery around the laid loop. @return 1 when every item found its kind */
static int PlaceDemoScenery()
{
    if (DatagenScenicCatalogue() == 0)
        return 0;
    float low[2], high[2];
    LoopBox(low, high);
    // The first straight runs along x at the start's y, on one long side of the box: "out" leaves the loop there.
    const float startY = gTrackLayout.pieces[0].position.y;
    const bool highSide = high[1] - startY < startY - low[1];
    const float side = highSide ? high[1] : low[1], out = highSide ? 1.0f : -1.0f, middle = (low[1] + high[1]) / 2;
    const float width = high[0] - low[0];
    for (const DemoScenic &item : kDemoScenery) {
        const int32_t kind = FindScenicKindById(item.id);
        if (kind < 0) {
            fprintf(stderr, "demo loop: no scenic kind %s\n", item.id);
            return 0;
        }
        const float x = low[0] + width * item.u + item.along, y = item.v < 0 ? middle : side + out * item.v;
        if (AddLoadedScenicInstance(static_cast<uint32_t>(kind), Vector4(x, y, 0), item.rotation) < 0)
            return 0;
    }
    LinkScenicSnapPoints();
    return 1;
}

/** Reads the demo room's floor outline from its scene's blocks as the World does while the room loads. */
static int LoadDemoRoomFloor()
{
    const float scale = MKGetModelLoadScale();
    const Vector4 offset = *MKGetModelLoadOffset();
    PrepareRoomSceneLoad(kDemoRoom);
    uint32_t read = 1;
    for (SceneBlock &block : DatagenRoomFloorBlocks(kDemoRoomScene)) {
        MKSceneBlockHeader header;
        memset(&header, 0, sizeof header);
        header.dataSize = static_cast<uint32_t>(block.data.size());
        snprintf(header.name, sizeof header.name, "%s", block.name.c_str());
        read &= block.tag == "SCO" ? SetSceneOrigin(&header, block.data.data(), nullptr)
                                   : LoadFloorOutline(&header, block.data.data(), nullptr);
    }
    PrepareRoomSceneLoad(kWorldRoomNone);
    MKSetModelLoadScale(scale);
    MKSetModelLoadOffset(offset.x, offset.y, offset.z, offset.w);
    if (!read || GetWorldSceneData().floors[kDemoRoom].count < 3) {
        fprintf(stderr, "demo loop: the room's floor outline did not load\n");
        return 0;
    }
    return 1;
}

static uint32_t DemoRoom()
{
    return kDemoRoom;
}

/** A view of the demo: where the eye stands and what it looks at. */
struct DemoView {
    Vector4 eye, target;
};

/**
 * Aims the six cameras at the laid loop: 0 the station across the table and the track, 1 the whole table from above, 2
 * and 3 the loop's two ends (the one from inside the loop, the other from beyond it, for the loop is the same at both
 * ends), 4 low beside the first straight looking along it, 5 the first points from above.
 */
static void AimDemoCameras(UserCamera (&cameras)[kWorldUserCameras])
{
    float low[2], high[2];
    LoopBox(low, high);
    const float midX = (low[0] + high[0]) / 2, midY = (low[1] + high[1]) / 2, width = high[0] - low[0];
    // The station stands out from the first straight's side of the box, as the scenery places it.
    const Vector4 start = gTrackLayout.pieces[0].position;
    const bool highSide = high[1] - start.y < start.y - low[1];
    const float out = highSide ? 1.0f : -1.0f, side = highSide ? high[1] : low[1];
    const Vector4 station(low[0] + width * 0.40f + 10.0f, side + out * 30.0f, -10.0f);
    const Vector4 along = gTrackLayout.pieces[4].position.Subtract(start);
    const float length = std::sqrt(along.x * along.x + along.y * along.y);
    const float ax = length > 0 ? along.x / length : 1.0f, ay = length > 0 ? along.y / length : 0.0f;
    // Across the straight towards the station's side.
    const float nx = -ay * (ax * out >= 0 ? 1.0f : -1.0f), ny = ax * (ax * out >= 0 ? 1.0f : -1.0f);
    const Vector4 points = gTrackLayout.pieces[2].position;
    const DemoView views[kWorldUserCameras] = {
        // Across the table at the straight before the station, which crosses the view just above its middle.
        {Vector4(station.x, start.y - out * 170, -90), Vector4(station.x, start.y - out * 4, 0)},
        {Vector4(midX, midY, 0), Vector4(midX, midY, 0)}, // framed below
        {Vector4(low[0] + 200, midY + 140, -120), Vector4(low[0] + 20, midY, 0)},
        {Vector4(high[0] + 160, midY + 60, -150), Vector4(high[0] - 120, midY, 0)}, // from beyond it, looking back
        {Vector4(start.x - ax * 40 + nx * 10, start.y - ay * 40 + ny * 10, -5),
         Vector4(start.x + ax * 150, start.y + ay * 150, 0)},
        {Vector4(points.x - ax * 40 + nx * 30, points.y - ay * 40 + ny * 30, -40), points},
    };
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        if (i != 1)
            AimUserCamera(cameras[i], views[i].eye, views[i].target);
    CameraFrame table;
    if (TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        FrameFromAbove(cameras[1], table);
}

/** Writes the layout with the demo room and its cameras, made and set up by the program's own camera code. */
static int WriteDemoLayout(LayoutBufferSink &sink)
{
    if (!LoadDemoRoomFloor())
        return 0;
    World world;
    memset(&world, 0, sizeof world);
    world.room = kDemoRoom;
    gApp.world = &world;
    UserCamera cameras[kWorldUserCameras];
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        gApp.cameras[i] = &cameras[i];
    gApp.currentCamera = 0;
    InstallUserCameras();
    SetWorldUi(&LocalWorldUi());
    GetLayoutWorldHooks().currentRoom = DemoRoom;
    SetUpRoomCameras();
    AimDemoCameras(cameras);
    const uint32_t written = LayoutWrite(sink);
    for (uint32_t i = 0; i < kWorldUserCameras; i++)
        gApp.cameras[i] = nullptr;
    gApp.world = nullptr;
    ResetLayoutWorldHooks();
    SetWorldUi(nullptr);
    WorldSceneReset();
    return written != 0;
}

int DatagenDemoLayout(const char *root)
{
    ClearLayout();
    // Started so that the loop lies about the middle of the table.
    gTrackLayout.openEnds[gTrackLayout.selectedOpenEnd].position = Vector4(266.0f, 86.0f, 0.0f);
    for (uint32_t half = 0; half < 2; half++)
        for (uint32_t i = 0; i < kDemoHalfCount; i++)
            if (!LayDemoPiece(kDemoHalf[i])) {
                fprintf(stderr, "demo loop: piece %u of type %u was not laid\n", i, kDemoHalf[i].type);
                return 0;
            }
    // Closed: the only open ends left are the side roads of points and crossings.
    const TrackPiece &first = gTrackLayout.pieces[0];
    if (!first.ends[0].joined || !first.ends[1].joined) {
        fprintf(stderr, "demo loop: the loop did not close\n");
        return 0;
    }
    // Two trains on opposite sides of the loop, running the same way at the same speed: half a loop apart
    // for as long as the sample runs, never catching each other up.
    if (!DemoStockCatalogue() || !PlaceDemoRake({"Q1901", "Q5001", "Q5001", "Q5002"}, 1, kDemoThrottle) ||
        !PlaceDemoRake({"Q2001", "Q6001", "Q6002", "Q6001", "Q6001"}, kDemoHalfCount + 1, kDemoThrottle) ||
        !PlaceDemoScenery())
        return 0;
    // The loop stands on the designer's oval table, which holds it with its side roads.
    BuildTablePreset(kDemoTablePreset);
    SetLayoutName("demo loop");
    LayoutBufferSink sink;
    if (!WriteDemoLayout(sink))
        return 0;
    ClearAllRakes();
    ClearTablePolygons();
    FreeStockCatalogue();
    InitScenics();
    ClearLayout();
    return DatagenWriteFile(root, "saves\\demo loop.bin", sink.bytes);
}
