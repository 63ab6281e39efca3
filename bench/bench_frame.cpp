/** @file bench_frame.cpp The whole frame of a maximal layout, through the program's own main loop.
 *
 * Each case starts the real program over the generated data (its own hooks, the engine's main loop, pacing off,
 * 1024 x 768, Medium quality, sound off) and, on its first World frame, builds a layout: ovals of 64 pieces, two
 * sides of 16 pieces joined by half circles of 16 half curves, on a grid three ovals wide centred on the origin (a
 * load keeps only pieces within 600 units of it). The sides are plain straights, straights with every fourth a
 * point, or flexible pieces. Each oval carries a rake of 32 vehicles (every generated kind in turn, a steam loco
 * first) running round it, and scenic items of every generated kind stand on a grid over the layout, two for each
 * piece. The layout is saved to a layout file and loaded back, so that what is measured is what the program draws
 * after a load. A case is a view, a side variant and a piece count: Train Driver mode draws no room, and its
 * camera stands back until it sees the whole layout; the Control tab draws the loft, and its camera stands inside
 * it under the ridge at one gable, which sees all but the rows below it; the framing view (mixed sides only) draws
 * no room either, from where the program's framing camera stands at its highest, 340 units over the layout's edge
 * looking at its middle: the view a user meets, with the near rows close; the plan views (mixed sides only) are the
 * Track screen's plan from straight above the whole layout with the catalogue numbers on, still (the labels
 * placed once) or zooming a little each frame (the labels moving every frame). 256, 512, 1024 and 2048 pieces
 * carry 4 to 32 rakes and 512 to 4096 items.
 *
 * Reported per frame, averaged over the measured frames: `budget`, the frame's work time (the engine's own measure,
 * without the pacing wait) over the 33.3 ms budget; each part's time as a share of the budget (track, rakes, scenery,
 * terrain, steam, flush: the hand-overs of the draws so far to the rasteriser, update, present: together nearly the
 * whole frame), the drawing thread's processor time in each as a share of the budget (`_cpu`: steadier than the clock
 * on a busy machine, and blind to the rasteriser's threads) and the draws, program switches, triangles, states set and
 * textures bound of each drawing part; and the device's counters, which do not depend on the machine: `draws`,
 * `primitives` (the triangles and lines the draws asked for: the rasteriser's vertex work, which runs on the drawing
 * thread), `programs`, `textures`, `uploads` (buffer and texture uploads, and draws whose vertices are copied from
 * memory at the draw), `transforms`, `states` and `vertices` (what the draws hand the vertex stage, each vertex once a
 * draw: counted in the last warm-up frame alone, since counting reads every index). `threads` is the software
 * rasteriser's thread count (LP_NUM_THREADS, else the machine's cores): its fill, most of `present`, is shared among
 * them. CMX2_BENCH_FRAME_PICTURE names a folder that receives each case's last frame as a picture and its layout file,
 * to be loaded in the program.
 *
 * The floor. After its measured frames each case draws, in the same window and run, a plain frame of its own: as many
 * triangles in as many draws as the program's frame asked for, bringing as many vertices to the vertex stage
 * (`floor_vertices` beside `vertices`), from static buffers made once, with one directional light, depth test and back
 * faces culled, straight through the device (a grid of quads facing the eye, filling the view). The vertices make it a
 * fair floor: the program's flat-faced boxes bring about two a triangle, and a grid sharing each vertex among six
 * triangles would charge the vertex stage for a quarter of them. No program can draw that work for less on this
 * renderer, so `frame_cpu` (the drawing thread's processor time in a whole program frame, present included) over
 * `floor_cpu` (the same in a floor frame) is `floor_ratio`: how far the program stands above what the rasteriser alone
 * charges, a figure that a busy machine shifts far less than the times, since both are measured together.
 */
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_picture.h"
#include "bench/bench_run_folder.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "platform/gfx/gfx_device.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/world_scenery_local.h"
#include "railway/track/track_edit.h"
#include "railway/track/world_track_local.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/world_trains_local.h"
#include "railway/world/app_hooks.h"
#include "railway/world/layout_file.h"
#include "railway/world/world.h"
#include "settings/settings_store.h"
#include "tests/railway/track/track_fixture.h"

namespace {

constexpr double kBudgetSeconds = 1.0 / 30.0;
constexpr uint32_t kWarmUpFrames = 4; ///< after the build: the driver's shader variants, the rakes starting
constexpr uint32_t kMeasuredFrames = 12;
constexpr uint32_t kFloorWarmUpFrames = 3; ///< the floor's buffers and programs made, the driver's variants compiled
constexpr uint32_t kFloorMeasuredFrames = 12;
constexpr uint32_t kPiecesPerOval = 64;
constexpr uint32_t kSidePieces = 16;   ///< straights on each side of an oval
constexpr uint32_t kCurvesPerEnd = 16; ///< 16 half curves of 11.25 degrees make a half circle
constexpr uint32_t kItemsPerPiece = 2;
constexpr uint32_t kVehiclesPerRake = 32;
constexpr uint32_t kOvalColumns = 3;  ///< ovals side by side along x
constexpr float kOvalPitchX = 380.0f; ///< from one oval to the next along x
constexpr float kOvalPitchY = 105.0f; ///< and along y: 11 rows stay within the 600 units of the origin a load keeps

enum Variant : uint32_t { VARIANT_MIXED, VARIANT_PLAIN, VARIANT_FLEXIBLE };
enum View : uint32_t { VIEW_DRIVER, VIEW_CONTROL, VIEW_FRAMING, VIEW_PLAN, VIEW_PLAN_ZOOMING };

enum Part : uint32_t {
    PART_TRACK,
    PART_RAKES,
    PART_SCENERY,
    PART_TERRAIN,
    PART_STEAM,
    PART_FLUSH,
    PART_UPDATE,
    PART_PRESENT,
    kParts
};
const char *const kPartNames[kParts] = {"track", "rakes", "scenery", "terrain", "steam", "flush", "update", "present"};
/** The parts that draw, whose draws and program switches are reported. */
constexpr bool kDrawingPart[kParts] = {true, true, true, true, true, false, false, false};
constexpr float kFramingEyeHeight = 340.0f; ///< the highest the program's framing camera stands

/** Where a part began: the counter and the device's draws, program switches, triangles, states and textures so
 *  far. */
struct Lap {
    uint64_t ticks, draws, programs, primitives, states, textures;
    double cpu; ///< the drawing thread's processor seconds
};

/** What a case asks for and what its frames measured. */
struct FrameRun {
    std::string name; ///< the case's name as a file name
    Variant variant;
    View view;
    uint32_t pieces;
    uint32_t views;                 ///< AppRenderView calls so far
    uint32_t builtAt;               ///< the view count when the layout was built, 0 before
    uint32_t measured;              ///< frames measured
    int failed;                     ///< the layout could not be built
    double work;                    ///< the engine's work ratios of the measured frames, summed
    double parts[kParts];           ///< counter ticks of each part in the measured frames
    double frameParts[kParts];      ///< ticks of the frame under way
    double partDraws[kParts];       ///< the device's draws in each part over the measured frames
    double frameDraws[kParts];      ///< and in the frame under way
    double partPrograms[kParts];    ///< the device's program switches in each part over the measured frames
    double framePrograms[kParts];   ///< and in the frame under way
    double partPrimitives[kParts];  ///< the triangles and lines those draws asked for over the measured frames
    double framePrimitives[kParts]; ///< and in the frame under way
    double partStates[kParts];      ///< states each part set to a new value over the measured frames
    double frameStates[kParts];     ///< and in the frame under way
    double partTextures[kParts];    ///< the textures each part bound for its draws over the measured frames
    double frameTextures[kParts];   ///< and in the frame under way
    double partCpu[kParts];         ///< the drawing thread's processor seconds in each part over the measured frames
    double frameCpu[kParts];        ///< and in the frame under way
    GfxCounters before;             ///< the device's counters at the frame's start
    GfxCounters total;              ///< counted over the measured frames
    Lap steam;                      ///< where the steam began
    Vector4 eye, target;            ///< the camera every frame takes after the program placed its own
    double frameStartCpu;           ///< the drawing thread's processor seconds when the frame under way began
    double wholeCpu;                ///< the drawing thread's processor seconds of the measured frames, whole
    GfxMatrix projection;           ///< the program's projection as its last measured frame drew
    uint32_t floorFrames;           ///< floor frames begun
    uint64_t vertices;              ///< vertices the last warm-up frame handed the vertex stage
    uint32_t floorVertices;         ///< the floor's vertices
    double floorCpu;                ///< the drawing thread's processor seconds of the measured floor frames
};

/** The floor's static buffers: a grid facing the eye, cut into the program's number of draws. */
struct Floor {
    GfxVertexBuffer *vertices = nullptr;
    GfxIndexBuffer *indices = nullptr;
    uint32_t vertexCount = 0;
    std::vector<uint32_t> starts; ///< each draw's first triangle, then the end of the last
};

FrameRun gRun;
Floor gFloor;
std::filesystem::path gFolder; ///< the saved layout's folder
MKFrameDevice gDeviceSteps;
int (*gPresent)();
void (*gSubmitDraws)();

double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + 1e-9 * (double)now.tv_nsec;
}

Lap StartLap()
{
    const GfxCounters counters = g_pD3DDevice ? g_pD3DDevice->counters : GfxCounters{};
    return {ReadPerformanceCounter(), counters.draws,    counters.programs, counters.primitives,
            counters.states,          counters.textures, ThreadSeconds()};
}

/** Adds the time, processor time and draws since a lap began to a part of the frame under way. */
void EndLap(Part part, const Lap &lap)
{
    const Lap now = StartLap();
    gRun.frameParts[part] += (double)(now.ticks - lap.ticks);
    gRun.frameDraws[part] += (double)(now.draws - lap.draws);
    gRun.framePrograms[part] += (double)(now.programs - lap.programs);
    gRun.framePrimitives[part] += (double)(now.primitives - lap.primitives);
    gRun.frameStates[part] += (double)(now.states - lap.states);
    gRun.frameTextures[part] += (double)(now.textures - lap.textures);
    gRun.frameCpu[part] += now.cpu - lap.cpu;
}

template <typename Call>
auto Timed(Part part, Call call)
{
    struct Ending {
        Part part;
        Lap lap;
        ~Ending() { EndLap(part, lap); }
    } ending{part, StartLap()};
    return call();
}

int TimedPresent()
{
    return Timed(PART_PRESENT, gPresent);
}
void TimedSubmitDraws()
{
    Timed(PART_FLUSH, gSubmitDraws);
}
/** The program's scenery with the scenic items' and the terrain's draws timed. */
class TimedScenery : public WorldSceneryLocal {
public:
    void RenderScenics() override
    {
        Timed(PART_SCENERY, [this] { WorldSceneryLocal::RenderScenics(); });
    }
    void TerrainRenderWithTable() override
    {
        Timed(PART_TERRAIN, [this] { WorldSceneryLocal::TerrainRenderWithTable(); });
    }
} gTimedScenery;

/** The program's track with its draw timed. */
class TimedTrack : public WorldTrackLocal {
public:
    void DrawTrackLayout(uint32_t highlight, uint32_t trackScreen, uint8_t schematicView) override
    {
        Timed(PART_TRACK, [&] { WorldTrackLocal::DrawTrackLayout(highlight, trackScreen, schematicView); });
    }
} gTimedTrack;

/** The program's trains with their draw timed, and the steam: from its emission rates to the particles' draw,
 *  which ends where the rakes are marked drawn. */
class TimedTrains : public WorldTrainsLocal {
public:
    void DrawAllRakes() override
    {
        Timed(PART_RAKES, [this] { WorldTrainsLocal::DrawAllRakes(); });
    }
    void UpdateSteamEffects() override
    {
        gRun.steam = StartLap();
        WorldTrainsLocal::UpdateSteamEffects();
    }
    void MarkRakeModelsDrawn() override
    {
        EndLap(PART_STEAM, gRun.steam);
        WorldTrainsLocal::MarkRakeModelsDrawn();
    }
} gTimedTrains;

/** Keeps a hook's function in saved and puts the wrapper in its place. */
template <typename Fn>
void Wrap(Fn &hook, Fn &saved, Fn wrapper)
{
    saved = hook;
    hook = wrapper;
}

/** Points the world's draws and the device's present at the timed wrappers. */
void InstallTimers()
{
    gDeviceSteps = *MKFrameDeviceSteps();
    Wrap(gDeviceSteps.present, gPresent, TimedPresent);
    Wrap(gDeviceSteps.submit_draws, gSubmitDraws, TimedSubmitDraws);
    MKSetFrameDevice(&gDeviceSteps);
    SetWorldTrack(&gTimedTrack);
    SetWorldTrains(&gTimedTrains);
    SetWorldScenery(&gTimedScenery);
}

/** An oval's start: its first side runs along -x from here. */
OpenEnd OvalStart(uint32_t oval, uint32_t columns, uint32_t rows, const Vector4 &offset)
{
    const float column = (float)(oval % columns) - 0.5f * (float)(columns - 1);
    const float row = (float)(oval / columns) - 0.5f * (float)(rows - 1);
    const float halfSide = 0.5f * (float)kSidePieces * GetTrackCatalogueEntry(TRACK_STRAIGHT)->length;
    OpenEnd start{};
    start.position = Vector4(kOvalPitchX * column + halfSide, kOvalPitchY * row, 0).Add(offset);
    start.forward = Vector4(-1, 0, 0);
    start.side = Vector4(0, -1, 0);
    start.up = start.forward.Cross(start.side);
    return start;
}

/** A flexible piece one straight long at the selected open end, laid as the editor lays one, its control points
 *  drawn in from the fresh curve's spacing. */
void LayFlexibleStraight()
{
    const float length = GetTrackCatalogueEntry(TRACK_STRAIGHT)->length;
    TrackPiece &piece = PieceBeingLaid();
    gTrackEdit.currentType = TRACK_FLEXIBLE;
    BuildFlexPiece();
    piece.type = TRACK_FLEXIBLE;
    piece.catalogueNumber = GetTrackCatalogueEntry(TRACK_FLEXIBLE)->catalogueNumber;
    piece.flexible = 1;
    piece.model = 0;
    for (uint32_t i = 1; i < kFlexControlPoints; i++)
        piece.curve.controlPoints[i] = piece.position.Add(piece.forward.Scale(length * (float)i / 3.0f));
    piece.curve.modified = 1;
    piece.curve.Rebuild();
    UpdateFlexPieceEnds(piece);
    const uint32_t index = gTrackLayout.pieceCount++;
    for (uint32_t e = 0; e < kMaxPieceEnds; e++) {
        piece.connections[e] = {-1, 0};
        piece.ends[e].owner = index;
        piece.ends[e].joined = 0;
    }
    SetOpenEnd(piece.ends[1]);
}

void LaySide(Variant variant)
{
    for (uint32_t k = 0; k < kSidePieces; k++) {
        if (variant == VARIANT_FLEXIBLE)
            LayFlexibleStraight();
        else
            LayTrackType(variant == VARIANT_MIXED && k % 4 == 1 ? TRACK_LEFT_STANDARD_POINT : TRACK_STRAIGHT);
    }
}

/** Ovals of 64 pieces on a grid three ovals wide, moved by offset; every piece joined to its neighbours. */
void LayOvals(Variant variant, uint32_t ovals, const Vector4 &offset)
{
    const uint32_t columns = ovals < kOvalColumns ? ovals : kOvalColumns, rows = (ovals + columns - 1) / columns;
    for (uint32_t o = 0; o < ovals; o++) {
        SetOpenEnd(OvalStart(o, columns, rows, offset));
        for (int half = 0; half < 2; half++) {
            LaySide(variant);
            for (uint32_t i = 0; i < kCurvesPerEnd; i++)
                LayTrackType(TRACK_HALF_CURVE, 0);
        }
    }
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        if (!gTrackLayout.pieces[i].flexible)
            gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    JoinMeetingEnds();
}

/** A steam loco leading every generated kind in turn. @return 1 when the rake stands on the oval */
int PlaceRake(uint32_t oval)
{
    EditRakeClear();
    for (uint32_t v = 0; v < kVehiclesPerRake; v++) {
        const StockKind &kind = gStockCatalogue.kinds[v % gStockCatalogue.count];
        EditRakeAddVehicle(NewStockKindCopy(kind), 0);
    }
    const int32_t slot = gRakes.building;
    // The far side's first piece, clear of the points that a rake may not be placed over.
    const uint32_t piece = oval * kPiecesPerOval + kSidePieces + kCurvesPerEnd + 2;
    if (slot < 0 || AddTrainAt(piece) != ADD_TRAIN_PLACED)
        return 0;
    SetRakeThrottle(gRakes.rakes[slot], 1.0f);
    return 1;
}

/** Items of every kind in turn on a square grid over the layout's box, turned variously. */
void PlaceScenery(uint32_t count, const Vector4 &low, const Vector4 &high)
{
    const uint32_t side = (uint32_t)std::ceil(std::sqrt((double)count));
    const uint32_t kinds = GetScenicKindCount();
    for (uint32_t i = 0; i < count && kinds; i++) {
        const float u = ((float)(i % side) + 0.5f) / (float)side, v = ((float)(i / side) + 0.5f) / (float)side;
        const Vector4 at(low.x + u * (high.x - low.x), low.y + v * (high.y - low.y), 0, 0);
        AddLoadedScenicInstance(i % kinds, at, (float)((i * 37) % 360));
    }
}

/** A camera straight above the box's middle, raised until every corner of the box lies in view: the plan view
 *  of a whole layout. */
void SeeFromAbove(const Vector4 &low, const Vector4 &high)
{
    const Vector4 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0, 0);
    for (float height = 100.0f; height < 4000.0f; height += 25.0f) {
        gRun.eye = Vector4(centre.x, centre.y - 0.01f, -height, 0.0f);
        gRun.target = centre;
        MKSetCameraLookAt(&gRun.eye, &gRun.target);
        int seen = 1;
        for (int corner = 0; corner < 4 && seen; corner++) {
            const Vector4 at(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, 0.0f, 0);
            seen = MKSphereInFrustum(&at, 0.0f);
        }
        if (seen)
            return;
    }
}

/** A camera from the south at 50 degrees up, drawn back until every corner of the box (and 20 units above it)
 *  lies in view: the user cameras keep below 350 units and over the room, too low to see a maximal layout. */
void SeeWhole(const Vector4 &low, const Vector4 &high)
{
    const Vector4 centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0, 0);
    const Vector4 back(0.0f, -std::cos(0.87f), -std::sin(0.87f), 0.0f);
    for (float distance = 200.0f; distance < 4000.0f; distance += 25.0f) {
        gRun.eye = centre.Add(back.Scale(distance));
        gRun.target = centre;
        MKSetCameraLookAt(&gRun.eye, &gRun.target);
        int seen = 1;
        for (int corner = 0; corner < 8 && seen; corner++) {
            const Vector4 at(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? -20.0f : 0.0f, 0);
            seen = MKSphereInFrustum(&at, 0.0f);
        }
        if (seen)
            return;
    }
}

/** The box of the laid pieces' positions, at z = 0. */
void PieceBox(Vector4 &low, Vector4 &high)
{
    MKBox box = MKBoxEmpty();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const Vector4 &p = gTrackLayout.pieces[i].position;
        MKBoxGrow(box, Vector4(p.x, p.y, 0, 0));
    }
    low = box.low, high = box.high;
    low.z = high.z = 0.0f;
}

int Refuse(const char *why)
{
    std::fprintf(stderr, "bench_frame: %s\n", why);
    return 0;
}

/** Builds the case's layout, saves it, loads it back and sets the view. @return 1 when all of it stands */
int BuildLayout()
{
    const uint32_t ovals = gRun.pieces / kPiecesPerOval;
    GetWorldTrains().ClearAllRakes();
    GetWorldScenery().ClearScenicInstances();
    ClearLayout();
    // Laid once to find the grid's box, then again centred on the origin: a load keeps pieces within 600 units.
    Vector4 low, high;
    LayOvals(gRun.variant, ovals, Vector4(0, 0, 0, 0));
    PieceBox(low, high);
    ClearLayout();
    LayOvals(gRun.variant, ovals, low.Add(high).Scale(-0.5f));
    PieceBox(low, high);
    for (uint32_t o = 0; o < ovals; o++)
        if (!PlaceRake(o))
            return Refuse("a rake found no room on its oval");
    low = low.Subtract(Vector4(50, 50, 0, 0));
    high = high.Add(Vector4(50, 50, 0, 0));
    PlaceScenery(gRun.pieces * kItemsPerPiece, low, high);
    SetLayoutFolder(gFolder.c_str());
    SetLayoutName("bench frame");
    if (!LayoutSave() || !LayoutLoad("bench frame.bin"))
        return Refuse("the layout file was not saved and loaded back");
    if (gTrackLayout.pieceCount != gRun.pieces || GetScenicInstanceCount() != gRun.pieces * kItemsPerPiece)
        return Refuse("the loaded layout lacks pieces or items");
    for (uint32_t r = 0; r < ovals; r++)
        SetRakeThrottle(gRakes.rakes[r], 1.0f);
    if (gRun.view == VIEW_PLAN || gRun.view == VIEW_PLAN_ZOOMING) {
        // The Track screen's plan view with its catalogue numbers on: every piece labelled where there is room.
        WorldSetMode(gApp.world, WORLD_TRACK_LAYING);
        SetRoom(gApp.world, kWorldRoomNone);
        gApp.world->viewWord = WORLD_TRACK_LAYING;
        gApp.world->labelWord = 1;
        SeeFromAbove(low, high);
        return 1;
    }
    const bool inLoft = gRun.view == VIEW_CONTROL;
    WorldSetMode(gApp.world, inLoft ? WORLD_CONTROL_TAB : WORLD_TRAIN_DRIVER);
    SetRoom(gApp.world, inLoft ? kWorldRoomLoft : kWorldRoomNone);
    if (gRun.view == VIEW_DRIVER) {
        SeeWhole(low, high);
    } else if (gRun.view == VIEW_FRAMING) {
        // Where the framing camera stands at its highest: over the layout's +y edge, looking at its middle.
        gRun.target = Vector4((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0.0f, 0.0f);
        gRun.eye = Vector4(gRun.target.x, high.y, -kFramingEyeHeight, 0.0f);
    } else {
        // Inside the loft, under the ridge at its south gable: all of the layout but the rows below the eye.
        gRun.eye = Vector4(0.0f, -585.0f, -560.0f, 0.0f);
        gRun.target = Vector4(0.0f, 120.0f, 0.0f, 0.0f);
    }
    return 1;
}

/** Takes the frame that just ended into the sums once the warm-up is over, and starts the next. */
void EndFrame()
{
    const GfxCounters now = g_pD3DDevice ? g_pD3DDevice->counters : GfxCounters{};
    const double cpu = ThreadSeconds();
    // The last warm-up frame counts the vertices: reading every index would weigh on a measured frame.
    if (g_pD3DDevice && gRun.builtAt && gRun.views + 1 == gRun.builtAt + kWarmUpFrames)
        g_pD3DDevice->countVertices = true;
    if (g_pD3DDevice && gRun.builtAt && gRun.views == gRun.builtAt + kWarmUpFrames) {
        gRun.vertices = GfxCountersSince(gRun.before, now).vertices;
        g_pD3DDevice->countVertices = false;
    }
    if (gRun.builtAt && gRun.views > gRun.builtAt + kWarmUpFrames) {
        gRun.wholeCpu += cpu - gRun.frameStartCpu;
        const GfxCounters d = GfxCountersSince(gRun.before, now);
        GfxCounters &t = gRun.total;
        t.draws += d.draws;
        t.primitives += d.primitives;
        t.programs += d.programs;
        t.textures += d.textures;
        t.uploads += d.uploads;
        t.userDraws += d.userDraws;
        t.transforms += d.transforms;
        t.states += d.states;
        for (uint32_t p = 0; p < kParts; p++) {
            gRun.parts[p] += gRun.frameParts[p];
            gRun.partDraws[p] += gRun.frameDraws[p];
            gRun.partPrograms[p] += gRun.framePrograms[p];
            gRun.partPrimitives[p] += gRun.framePrimitives[p];
            gRun.partStates[p] += gRun.frameStates[p];
            gRun.partTextures[p] += gRun.frameTextures[p];
            gRun.partCpu[p] += gRun.frameCpu[p];
        }
        gRun.work += MKFrame.work_ratio;
        gRun.measured++;
    }
    gRun.before = now;
    gRun.frameStartCpu = cpu;
    for (uint32_t p = 0; p < kParts; p++)
        gRun.frameParts[p] = gRun.frameDraws[p] = gRun.framePrograms[p] = gRun.framePrimitives[p] = gRun.frameCpu[p] =
            gRun.frameStates[p] = gRun.frameTextures[p] = 0.0;
}

/** A floor vertex: position, normal, texture coordinates. */
struct FloorVertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr uint32_t kFloorFormat = GFX_FVF_XYZ | GFX_FVF_NORMAL | GFX_FVF_TEX1;
constexpr float kFloorDepth = 100.0f; ///< how far before the eye the grid stands, well within the program's depth range

void ReleaseFloor()
{
    if (gFloor.vertices)
        gFloor.vertices->Release();
    if (gFloor.indices)
        gFloor.indices->Release();
    gFloor = Floor{};
}

/** Copies bytes into a fresh static buffer of the device. @return 1 when filled */
template <class Buffer>
int FillStatic(Buffer *buffer, const void *bytes, size_t length)
{
    uint8_t *to = nullptr;
    if (!buffer || buffer->Lock(0, 0, &to, 0) != GFX_OK)
        return 0;
    std::memcpy(to, bytes, length);
    return buffer->Unlock() == GFX_OK;
}

/** How a floor quad gets its vertices: the two of its right edge after its left neighbour's, four of its own, or
 *  three for each of its triangles. */
enum FloorQuad : uint32_t { QUAD_SHARED = 2, QUAD_OWN = 4, QUAD_SPLIT = 6 };

/** How many quads of each kind bring quads quads nearest to vertices vertices: shared, own and split ones. */
void FloorQuadCounts(uint32_t quads, uint64_t vertices, uint32_t &own, uint32_t &split)
{
    const uint64_t least = (uint64_t)QUAD_SHARED * quads, most = (uint64_t)QUAD_SPLIT * quads;
    const uint64_t wanted = std::min(std::max(vertices, least), most);
    if (wanted <= (uint64_t)QUAD_OWN * quads) {
        own = (uint32_t)((wanted - least) / (QUAD_OWN - QUAD_SHARED));
        split = 0;
    } else {
        split = (uint32_t)((wanted - (uint64_t)QUAD_OWN * quads) / (QUAD_SPLIT - QUAD_OWN));
        own = quads - split;
    }
}

/**
 * Makes the floor's buffers: a grid of quads in view space, facing the eye and filling nearly all of the view at
 * the program's projection, holding the triangles, cut into the draws, as even as they go, and bringing about as
 * many vertices as the program's frame handed the vertex stage: the vertex stage's cost goes with the vertices it
 * shades, and the program's flat-faced boxes bring about two a triangle where a grid shares each among six. So a
 * quad takes its left neighbour's edge, four vertices of its own (as a box's face does) or three for each of its
 * triangles, spread evenly over the grid in the proportions that give the count (with no count: own vertices).
 * @return 1 when made
 */
int MakeFloor(uint32_t triangles, uint32_t draws, uint64_t wantedVertices)
{
    ReleaseFloor();
    if (!g_pD3DDevice || triangles == 0 || draws == 0)
        return 0;
    const uint32_t quads = (triangles + 1) / 2;
    const uint32_t columns = (uint32_t)std::ceil(std::sqrt(quads * 4.0 / 3.0)), rows = (quads + columns - 1) / columns;
    const float halfWidth = 0.95f * kFloorDepth / gRun.projection.m[0];
    const float halfHeight = 0.95f * kFloorDepth / gRun.projection.m[5];
    uint32_t own = 0, split = 0;
    FloorQuadCounts(quads, wantedVertices ? wantedVertices : (uint64_t)QUAD_OWN * quads, own, split);
    std::vector<FloorVertex> vertices;
    std::vector<uint32_t> indices;
    const auto corner = [&](uint32_t i, uint32_t j) {
        const float u = (float)i / (float)columns, v = (float)j / (float)rows;
        vertices.push_back({halfWidth * (2 * u - 1), halfHeight * (1 - 2 * v), kFloorDepth, 0, 0, -1, u, v});
        return (uint32_t)vertices.size() - 1;
    };
    uint32_t left = 0, lowerLeft = 0; ///< the previous quad's right edge, top and bottom
    for (uint32_t q = 0; q < quads; q++) {
        const uint32_t i = q % columns, j = q / columns;
        // Spread evenly: this quad is split, or owns its vertices, when the running share of such quads passes a
        // whole one here; a row's first quad has no neighbour to share with.
        const bool splitHere = (uint64_t)(q + 1) * split / quads > (uint64_t)q * split / quads;
        const bool ownHere = (uint64_t)(q + 1) * (own + split) / quads > (uint64_t)q * (own + split) / quads;
        // Clockwise on screen: the faces the device keeps with counter-clockwise ones culled.
        if (splitHere) {
            const uint32_t a = corner(i, j), b = corner(i + 1, j), c = corner(i, j + 1);
            const uint32_t d = corner(i + 1, j), e = corner(i + 1, j + 1), f = corner(i, j + 1);
            indices.insert(indices.end(), {a, b, c, d, e, f});
            left = d;
            lowerLeft = e;
            continue;
        }
        if (ownHere || i == 0) {
            left = corner(i, j);
            lowerLeft = corner(i, j + 1);
        }
        const uint32_t b = corner(i + 1, j), e = corner(i + 1, j + 1);
        indices.insert(indices.end(), {left, b, lowerLeft, b, e, lowerLeft});
        left = b;
        lowerLeft = e;
    }
    indices.resize((size_t)triangles * 3);
    GfxVertexBuffer *vb = nullptr;
    GfxIndexBuffer *ib = nullptr;
    const uint32_t vertexBytes = (uint32_t)(vertices.size() * sizeof(FloorVertex));
    const uint32_t indexBytes = (uint32_t)(indices.size() * sizeof(uint32_t));
    g_pD3DDevice->CreateVertexBuffer(vertexBytes, GFX_USAGE_WRITEONLY, kFloorFormat, GFX_POOL_MANAGED, &vb);
    g_pD3DDevice->CreateIndexBuffer(indexBytes, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX32, GFX_POOL_MANAGED, &ib);
    gFloor.vertices = vb;
    gFloor.indices = ib;
    gFloor.vertexCount = gRun.floorVertices = (uint32_t)vertices.size();
    if (!FillStatic(vb, vertices.data(), vertexBytes) || !FillStatic(ib, indices.data(), indexBytes)) {
        ReleaseFloor();
        return 0;
    }
    for (uint32_t d = 0; d <= draws; d++)
        gFloor.starts.push_back((uint32_t)((uint64_t)triangles * d / draws));
    return 1;
}

/** The states a plain lit, textured, depth-tested and culled draw wants, and one white directional light. */
void SetFloorStates(GfxDevice &device)
{
    static const GfxMatrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    device.SetTransform(GFX_TS_WORLD, &identity);
    device.SetTransform(GFX_TS_VIEW, &identity);
    device.SetTransform(GFX_TS_PROJECTION, &gRun.projection);
    device.SetVertexShader(kFloorFormat);
    device.SetPixelShader(0);
    const uint32_t states[][2] = {{GFX_RS_ZENABLE, 1},
                                  {GFX_RS_ZWRITEENABLE, 1},
                                  {GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL},
                                  {GFX_RS_CULLMODE, GFX_CULL_CCW},
                                  {GFX_RS_ALPHABLENDENABLE, 0},
                                  {GFX_RS_ALPHATESTENABLE, 0},
                                  {GFX_RS_STENCILENABLE, 0},
                                  {GFX_RS_FOGENABLE, 0},
                                  {GFX_RS_SPECULARENABLE, 0},
                                  {GFX_RS_LIGHTING, 1},
                                  {GFX_RS_AMBIENT, 0xFF404040u}};
    for (const auto &state : states)
        device.SetRenderState(state[0], state[1]);
    device.SetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    device.SetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    device.SetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    device.SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    device.SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_DIFFUSE);
    device.SetTextureStageState(1, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    device.SetTexture(0, nullptr);
    const GfxColourValue white{1, 1, 1, 1};
    const GfxMaterial material{white, white, {0, 0, 0, 0}, {0, 0, 0, 0}, 0.0f};
    device.SetMaterial(&material);
    GfxLight light{};
    light.type = GFX_LIGHT_DIRECTIONAL;
    light.diffuse = white;
    light.direction = {0.3f, -0.5f, 0.81f};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    for (uint32_t other = 1; other < 8; other++)
        device.LightEnable(other, 0);
}

void DrawFloor()
{
    if (!g_pD3DDevice || !gFloor.vertices)
        return;
    GfxDevice &device = *g_pD3DDevice;
    SetFloorStates(device);
    device.SetStreamSource(0, gFloor.vertices, sizeof(FloorVertex));
    device.SetIndices(gFloor.indices, 0);
    for (size_t d = 0; d + 1 < gFloor.starts.size(); d++)
        device.DrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, gFloor.vertexCount, 3 * gFloor.starts[d],
                                    gFloor.starts[d + 1] - gFloor.starts[d]);
}

/** @return true while the floor's frames are drawn after the program's measured ones */
bool InFloor()
{
    return !gRun.failed && gRun.measured >= kMeasuredFrames;
}

/** The program's update is done with: the floor takes the frame from here, with nothing of the program's drawn over
 *  it. @return 1 when the floor stands */
int StartFloor()
{
    const double frames = gRun.measured;
    if (!MakeFloor((uint32_t)std::lround((double)gRun.total.primitives / frames),
                   (uint32_t)std::lround((double)gRun.total.draws / frames), gRun.vertices))
        return 0;
    MKAppHooks hooks = *MKGetAppHooks();
    hooks.AppPreRender = nullptr;
    hooks.AppRenderOverlay = nullptr;
    MKSetAppHooks(&hooks);
    gRun.frameStartCpu = ThreadSeconds();
    return 1;
}

/** A floor frame's update: the one that ended into the floor's sum once its warm-up is over. @return 0 when done */
int FloorUpdate()
{
    const double cpu = ThreadSeconds();
    if (gRun.floorFrames > kFloorWarmUpFrames)
        gRun.floorCpu += cpu - gRun.frameStartCpu;
    gRun.frameStartCpu = cpu;
    if (gRun.floorFrames++ == 0)
        return StartFloor();
    if (gRun.floorFrames <= kFloorWarmUpFrames + kFloorMeasuredFrames)
        return 1;
    ReleaseFloor();
    return 0;
}

int Update(float factor)
{
    if (InFloor())
        return FloorUpdate();
    EndFrame();
    if (gRun.failed)
        return 0;
    if (InFloor())
        return FloorUpdate();
    if (gApp.created && gApp.world && !gRun.builtAt && gRun.views >= 4) {
        gRun.failed = !BuildLayout();
        gRun.builtAt = gRun.views;
    }
    const int r = Timed(PART_UPDATE, [&] { return AppUpdate(factor); });
    if (gRun.builtAt && gRun.view == VIEW_PLAN_ZOOMING) {
        // A zoom that never rests: every frame a little nearer or further than the last, so that the labels move
        // every frame.
        const Vector4 eye(gRun.eye.x, gRun.eye.y, gRun.eye.z * (gRun.views % 2 ? 0.97f : 1.0f), 0.0f);
        MKSetCameraLookAt(&eye, &gRun.target);
    } else if (gRun.builtAt)
        MKSetCameraLookAt(&gRun.eye, &gRun.target);
    return r;
}

/** Writes the back buffer as a PPM picture. */
void WritePicture(const char *path)
{
    const uint32_t w = (uint32_t)MKScreenWidth, h = (uint32_t)MKScreenHeight;
    std::vector<uint32_t> argb((size_t)w * h);
    if (g_pD3DDevice->ReadPixels(0, 0, w, h, argb.data()) == GFX_OK)
        BenchWritePicture(path, argb.data(), w, h);
}

int RenderView(int view)
{
    const char *folder = std::getenv("CMX2_BENCH_FRAME_PICTURE");
    if (InFloor()) {
        DrawFloor();
        if (folder && gRun.floorFrames == kFloorWarmUpFrames + kFloorMeasuredFrames)
            WritePicture((std::string(folder) + "/" + gRun.name + "-floor.ppm").c_str());
        return 1;
    }
    gRun.views++;
    const int r = AppRenderView(view);
    if (gRun.builtAt && g_pD3DDevice)
        g_pD3DDevice->GetTransform(GFX_TS_PROJECTION, &gRun.projection);
    if (folder && gRun.measured + 1 == kMeasuredFrames)
        WritePicture((std::string(folder) + "/" + gRun.name + ".ppm").c_str());
    return r;
}

/** The settings store: 1024 x 768 in a window, Medium quality, no intro, no sound, no reflections. */
void WriteSettings(const std::filesystem::path &file)
{
    std::ofstream out(file);
    out << "[" << kSettingsKey << "]\n"
        << "\"dwGraphRes\"=dword:00000002\n\"dwWindowed\"=dword:00000001\n\"dwGraphQuality\"=dword:00000001\n"
        << "\"dwVideo\"=dword:00000001\n\"dwSoundOn\"=dword:00000000\n\"dwGraphReflect\"=dword:00000000\n";
}

int RasteriserThreads()
{
    const char *set = std::getenv("LP_NUM_THREADS");
    return set && *set ? std::atoi(set) : (int)std::thread::hardware_concurrency();
}

void BM_Frame(benchmark::State &state, const std::string &name, View view, Variant variant, uint32_t pieces)
{
    const std::filesystem::path folder = BenchRunFolder("cmx2_bench_frame_");
    if (folder.empty()) {
        state.SkipWithError("no folder for the run");
        return;
    }
    std::filesystem::create_directories(folder / "saves");
    setenv("ALSOFT_DRIVERS", "null", 1);
    WriteSettings(folder / "registry.reg");
    gFolder = folder / "saves";
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    for (auto _ : state) {
        gRun = FrameRun{};
        gRun.view = view;
        gRun.variant = variant;
        gRun.pieces = pieces;
        gRun.name = name;
        // The program as it installs itself, with this run's update and view around its own.
        InstallRailwayProgram();
        MKAppHooks hooks = *MKGetAppHooks();
        hooks.AppUpdate = Update;
        hooks.AppRenderView = RenderView;
        MKSetAppHooks(&hooks);
        InstallTimers();
        // Unpaced, and running on when the window loses the focus, which would otherwise stall it for minutes.
        MKNoPacing = 1;
        MKKeepRunningInactive = 1;
        const int status = MKWinMain("-marrik -win");
        MKSetFrameDevice(nullptr);
        MKNoPacing = 0;
        MKKeepRunningInactive = 0;
        ReleaseFloor();
        if (status != 0 || gRun.failed || gRun.measured < kMeasuredFrames) {
            state.SkipWithError(gRun.failed ? "the layout could not be built" : "the program did not run its frames");
            break;
        }
    }
    MKSetAppHooks(nullptr);
    SetLayoutFolder("");
    if (const char *keep = std::getenv("CMX2_BENCH_FRAME_PICTURE"))
        std::filesystem::copy_file(folder / "saves" / "bench frame.bin", std::filesystem::path(keep) / (name + ".bin"),
                                   std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(folder);
    if (gRun.measured == 0)
        return;
    const double frames = gRun.measured, ticks = (double)MKCounterFrequency() * kBudgetSeconds;
    state.counters["budget"] = gRun.work / frames;
    for (uint32_t p = 0; p < kParts; p++) {
        state.counters[kPartNames[p]] = gRun.parts[p] / frames / ticks;
        state.counters[std::string(kPartNames[p]) + "_cpu"] = gRun.partCpu[p] / frames / kBudgetSeconds;
        if (kDrawingPart[p]) {
            state.counters[std::string(kPartNames[p]) + "_draws"] = gRun.partDraws[p] / frames;
            state.counters[std::string(kPartNames[p]) + "_programs"] = gRun.partPrograms[p] / frames;
            state.counters[std::string(kPartNames[p]) + "_primitives"] = gRun.partPrimitives[p] / frames;
            state.counters[std::string(kPartNames[p]) + "_states"] = gRun.partStates[p] / frames;
            state.counters[std::string(kPartNames[p]) + "_textures"] = gRun.partTextures[p] / frames;
        }
    }
    const GfxCounters &t = gRun.total;
    state.counters["draws"] = (double)t.draws / frames;
    state.counters["programs"] = (double)t.programs / frames;
    state.counters["primitives"] = (double)t.primitives / frames;
    state.counters["textures"] = (double)t.textures / frames;
    state.counters["uploads"] = (double)(t.uploads + t.userDraws) / frames;
    state.counters["transforms"] = (double)t.transforms / frames;
    state.counters["states"] = (double)t.states / frames;
    state.counters["vertices"] = (double)gRun.vertices;
    state.counters["floor_vertices"] = (double)gRun.floorVertices;
    state.counters["threads"] = RasteriserThreads();
    state.counters["frame_cpu"] = gRun.wholeCpu / frames / kBudgetSeconds;
    if (gRun.floorCpu > 0.0) {
        state.counters["floor_cpu"] = gRun.floorCpu / kFloorMeasuredFrames / kBudgetSeconds;
        state.counters["floor_ratio"] = gRun.wholeCpu / frames / (gRun.floorCpu / kFloorMeasuredFrames);
    }
}

/** One case for every view, side variant and size, named as "Driver/Mixed/2048"; the framing and plan views with
 *  the mixed sides alone. */
const int kRegistered = [] {
    const char *const views[5] = {"Driver", "Control", "Framing", "Plan", "PlanZooming"};
    const char *const variants[3] = {"Mixed", "Plain", "Flexible"};
    for (uint32_t v = 0; v < 5; v++)
        for (uint32_t k = 0; k < (v >= VIEW_FRAMING ? 1u : 3u); k++)
            for (uint32_t pieces : {256u, 512u, 1024u, 2048u}) {
                const std::string tail = std::string(variants[k]) + "/" + std::to_string(pieces);
                const std::string picture = std::string(views[v]) + "-" + variants[k] + "-" + std::to_string(pieces);
                // One run of the program is one iteration: its start-up alone outlasts the minimum time.
                benchmark::RegisterBenchmark((views[v] + ("/" + tail)).c_str(), BM_Frame, picture, (View)v, (Variant)k,
                                             pieces)
                    ->Unit(benchmark::kMillisecond);
            }
    return 0;
}();

} // namespace
