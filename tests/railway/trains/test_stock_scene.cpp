/** @file test_stock_scene.cpp Stock kinds through the scene loader: the generated catalogue, model loads, tags given
 * back. */
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "engine/render/mk_model.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_scene_format.h"
#include "platform/files/files.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_piece.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_scene.h"
#include "railway/trains/trains_hooks.h"
#include "railway/world/layout_file.h"
#include "railway/world/user_camera.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/railway/trains/trains_fixture.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/stock_scene_writer.h"

namespace {

class StockSceneTest : public RenderTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, as the model table is then shut down and made again with
        // room for 1024 models.
        RenderTest::SetUp();
        MKModelTableShutdown();
        MKModelTableInit(1024); // whole trains: every vehicle holds its own models
        ResetTrainsHooks();
        InstallStockSceneHooks();
        MKSceneRegisterBlock(MKSceneTag("DAT"), ReadStockRigBlock, 1);
        MKParticlesInit();
    }
    void TearDown() override
    {
        // The catalogue is freed first, while the particles, hooks and scene handlers its kinds
        // were loaded with still exist; the base fixture goes last.
        FreeStockCatalogue();
        MKParticlesShutdown();
        ResetTrainsHooks();
        MKScenesReset();
        RenderTest::TearDown();
    }
    /** The handler a tag has now. */
    static MKSceneBlockFn Handler(const char (&tag)[4])
    {
        // Handler numbers start at 1 and the list ends at the first null, so a tag that was never
        // registered comes back as nullptr.
        for (int i = 1; const MKSceneBlockHandler *h = MKSceneGetHandler(i); i++)
            if (h->tag == MKSceneTag(tag))
                return h->handler;
        return nullptr;
    }
    // A stock load mutes tags for a while and must put the real handlers back. A tag left muted
    // would make later scenes lose that kind of block, so tests call this after a pass and after a
    // model load, refused ones included.
    void ExpectStandardTags()
    {
        EXPECT_EQ(Handler("MDL"), MKSceneBlockModel);
        EXPECT_EQ(Handler("LOD"), MKSceneBlockModel);
        EXPECT_EQ(Handler("TXT"), MKSceneBlockTexture);
        EXPECT_EQ(Handler("STR"), MKSceneBlockStrings);
        EXPECT_EQ(Handler("DAT"), ReadStockRigBlock);
    }
};

TEST_F(StockSceneTest, GeneratedCatalogueReadsDescriptorsOnlyThenLoadsModelsOnDemand)
{
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    // Taken before the pass, to show that reading eight descriptors adds nothing to the model
    // table.
    const int modelsBefore = MKModelCount();
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    EXPECT_EQ(MKModelCount(), modelsBefore) << "the descriptor pass makes no model";
    ExpectStandardTags();
    const char *ids[] = {"Q1901", "Q2001", "Q3001", "Q5001", "Q5002", "Q6001", "Q6002", "Q9012"};
    for (uint32_t k = 0; k < 8; k++) {
        EXPECT_STREQ(gStockCatalogue.kinds[k].id, ids[k]);
        EXPECT_NE(gStockCatalogue.kinds[k].thumbnail, 0u) << ids[k];
    }
    EXPECT_EQ(gStockCatalogue.kinds[0].type, (uint32_t)STOCK_STEAM);
    // Q9012 is the mixed case: it has no power of its own but may still lead a train.
    EXPECT_EQ(gStockCatalogue.kinds[7].canLead, 1u);
    EXPECT_EQ(gStockCatalogue.kinds[7].unpowered, 1u);

    // This lookup does more than search: it loads the rig and models of the kind it finds. The
    // node, rod and group counts below are filled from here on, having been left at zero by the
    // descriptor pass.
    StockKind *steam = StockKindById("Q1901");
    ASSERT_NE(steam, nullptr);
    ExpectStandardTags();
    EXPECT_EQ(steam->bodyNodeCount, 3u); // frames, boiler, cab: the six rods move with the valve gear
    EXPECT_EQ(steam->couplingRodCount, 2u);
    EXPECT_EQ(steam->connectingRodCount, 2u);
    EXPECT_EQ(steam->rodFollowerCount, 2u);
    ASSERT_EQ(steam->groupCount, 2u);
    EXPECT_EQ(steam->groups[1].wheelCount, 6u);
    EXPECT_EQ(steam->groups[1].wheelCentred, 1u);
    EXPECT_NEAR(steam->groups[1].wheels[0].radius, 0.85f, 1e-3f);
    EXPECT_NEAR(steam->bogieSpacing[1], 9.0f, 1e-3f); // pony truck at -8, drivers centred on 1
    EXPECT_NE(steam->groups[0].bogieModel, 0u);
    EXPECT_NE(MKParticleSystemFindByModel((int)steam->bodyNodes[1], 0), 0) << "steam rises from the boiler's chimney";

    StockKind *wagon = StockKindById("Q6002");
    ASSERT_NE(wagon, nullptr);
    // This wagon's rig is in the layout with the shifted count, and it must still give its two
    // groups.
    EXPECT_EQ(wagon->countShifted, 1u);
    EXPECT_EQ(wagon->groupCount, 2u);

    // Every vehicle copy loads models of its own and gives them back: the table stays flat.
    FreeStockKindCopy(NewStockKindCopy(*steam));
    // Counted after one copy has been made and freed, because the first copy may add slots to the
    // table. Later copies must fit into the slots given back, so the count may not rise again.
    const int settled = MKModelCount();
    for (int i = 0; i < 3; i++) {
        StockKind *copy = NewStockKindCopy(*steam);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->bodyNodes[0], steam->bodyNodes[0]) << "a copy draws with its own models";
        // The handle is kept apart from the copy, as it is still needed to look for the steam
        // after the copy has been freed.
        const int boiler = (int)copy->bodyNodes[1];
        const int steamSystem = MKParticleSystemFindByModel(boiler, 0);
        EXPECT_NE(steamSystem, 0) << "steam rises from the copy's own boiler";
        // The rate is set by hand so that 30 updates are enough to see particles.
        MKParticleSystemSetRate(steamSystem, 1.0f, 0);
        for (int frame = 0; frame < 30; frame++)
            MKParticlesUpdateAll();
        EXPECT_GT(MKParticleSystemGetCount(steamSystem), 0) << "and puffs";
        FreeStockKindCopy(copy);
        EXPECT_EQ(MKParticleSystemFindByModel(boiler, 0), 0) << "and goes with it";
    }
    EXPECT_EQ(MKModelCount(), settled);
}

/** A catalogue number names one thing: the shopping list, the rake list and the plan's labels print "Q" numbers
 *  of stock and track side by side. */
TEST_F(StockSceneTest, EveryCatalogueNumberNamesOneKindOfStockOrTrack)
{
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    // Maps a number to the first thing that claimed it. Track types go in first and stock joins
    // the same map, so a clash shows within either list as well as between the two.
    std::map<uint32_t, std::string> owners;
    for (uint32_t t = 0; t < kTrackTypeCount; t++)
        if (uint32_t number = TrackTypeCatalogueNumber(t); number != CATNO_NONE) {
            // emplace leaves an existing entry alone and returns it, so on a clash the message can
            // name both the earlier owner and the new one.
            const auto [at, added] = owners.emplace(number, TrackCatalogueText(t));
            EXPECT_TRUE(added) << "Q" << number << ": " << at->second << " and " << TrackCatalogueText(t);
        }
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        const StockKind &kind = gStockCatalogue.kinds[k];
        const auto [at, added] = owners.emplace(kind.catalogueNumber, kind.name);
        EXPECT_TRUE(added) << kind.id << ": " << at->second << " and " << kind.name;
    }
}

TEST_F(StockSceneTest, GeneratedDemoLoopLoadsWithTwoRunningRakes)
{
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    // LayoutLoad is given a bare file name, so the folder has to be set before it. The catalogue
    // comes before both, because the layout's vehicles are kinds from it.
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    uint32_t inUse = 0, withLoco = 0, capacity = 0, vehicles = 0;
    CountRakes(inUse, withLoco, capacity, vehicles);
    EXPECT_EQ(inUse, 2u);
    EXPECT_EQ(withLoco, 2u);
    EXPECT_EQ(vehicles, 9u);
    EXPECT_STREQ(gRakes.rakes[0].vehicles[0].kind->id, "Q1901");
    EXPECT_GT(gRakes.rakes[0].throttle, 0.0f);
    EXPECT_GT(gRakes.rakes[0].length, 80.0f) << "a loco and three coaches";
    // The sample runs on by itself at the speeds it starts with: over half an hour of frames at 60 a second its two
    // trains stay two, and neither ever stands (one held by points or an open end is what the other runs into).
    InstallTrainsTrackHooks();
    // 31 minutes of 60 seconds of 60 frames, 111600 updates in all.
    constexpr uint32_t kFrames = 31 * 60 * 60;
    for (uint32_t frame = 1; frame <= kFrames; frame++) {
        UpdateRakes();
        // Looks at the trains once in 600 frames, which is every ten seconds of running time, or
        // 186 times in all.
        if (frame % 600)
            continue;
        CountRakes(inUse, withLoco, capacity, vehicles);
        // Two rakes that couple become one, so a count below 2 means that one train ran into the
        // other. Dividing the frame by 3600 gives minutes.
        ASSERT_EQ(inUse, 2u) << "the trains coupled after " << frame / 3600.0f << " minutes";
        ASSERT_GT(gRakes.rakes[0].pushSpeed, 0.0f) << "the first train stands after " << frame / 3600.0f << " min";
        ASSERT_GT(gRakes.rakes[1].pushSpeed, 0.0f) << "the second train stands after " << frame / 3600.0f << " min";
    }
    ClearAllRakes();
}

/** What the demo loop's room and camera sections did to a world that showed the loft. */
struct DemoWorld {
    // Starts at a room other than the garage, which is 0, so the test can tell that the load
    // really changed it.
    uint32_t room = 4;
    uint32_t setUps = 0;
    LayoutCameras cameras = {};
};
// The hooks set in the test capture nothing and reach their record through this global; the test
// clears it before use.
DemoWorld gDemoWorld;

TEST_F(StockSceneTest, GeneratedDemoLoopStandsOnItsTableInTheGarageUnderItsCameras)
{
    gDemoWorld = DemoWorld{};
    LayoutWorldHooks &hooks = GetLayoutWorldHooks();
    hooks.currentRoom = [] { return gDemoWorld.room; };
    hooks.roomLoaded = [](uint32_t) { return 1u; };
    hooks.setRoom = [](uint32_t r) { gDemoWorld.room = r; };
    hooks.setUpRoomCameras = [] { gDemoWorld.setUps++; };
    hooks.applyCameras = [](const LayoutCameras &in) { gDemoWorld.cameras = in; };
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    EXPECT_EQ(gDemoWorld.room, 0u) << "the garage";
    // The room's cameras are set up once for the change of room, not again for each section read.
    EXPECT_EQ(gDemoWorld.setUps, 1u);

    // The table holds every end of the loop, side roads too.
    ASSERT_GE(gTablePolygons.count, 1);
    const TablePolygon &table = gTablePolygons.outlines[0];
    // Without this check a layout with no pieces would pass, as the loop below would have nothing
    // to look at.
    ASSERT_GT(gTrackLayout.pieceCount, 0u);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        for (uint32_t e = 0; e < gTrackLayout.pieces[i].endCount; e++) {
            const Vector4 &at = gTrackLayout.pieces[i].ends[e].position;
            EXPECT_TRUE(PointInPolygon(at.x, at.y, table.points, (uint32_t)table.count))
                << "piece " << i << " end " << e << " at " << at.x << ", " << at.y;
        }

    // Every stored camera is a free one above the table top, looking down onto the table.
    for (const LayoutCamera &c : gDemoWorld.cameras.cameras) {
        EXPECT_EQ(c.mode, 0u);
        EXPECT_LT(c.eye.z, 0.0f) << "above the table top (z is negative upwards)";
        // Stops the test before the division below: a camera looking level or upwards has no point
        // ahead where its view meets the table top.
        ASSERT_GT(c.forward.z, 0.0f) << "looking down";
        // Distance along the view to the plane z = 0. An eye at z -40 with forward.z 0.5 gives t =
        // 80, and -40 + 80 * 0.5 is 0.
        const float t = -c.eye.z / c.forward.z;
        const Vector4 seen = c.eye.Add(c.forward.Scale(t));
        EXPECT_TRUE(PointInPolygon(seen.x, seen.y, table.points, (uint32_t)table.count))
            << "the view's middle meets the table top at " << seen.x << ", " << seen.y;
        EXPECT_NEAR(MKDot3(c.forward, c.forward), 1.0f, 1e-4f);
    }
    // Rakes, table outlines and hooks are shared by the whole program, so they are cleared here;
    // the hooks would otherwise go on writing to this test's record.
    ClearAllRakes();
    ClearTablePolygons();
    ResetLayoutWorldHooks();
}

/** A two-bogie kind whose scene numbers its models 0x5001 to 0x5003, as every scene of a set may. */
StockSceneSpec NumberedKind(const char *code, float halfLength)
{
    StockSceneSpec spec;
    spec.code = code;
    spec.type = "COACH";
    spec.name = code;
    spec.thumbnail = BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4));
    // With the pivot at the origin, the box corners below are also the model's own coordinates.
    const float pivot[3] = {0, 0, 0};
    auto box = [&](uint32_t id, float y0, float y1, float z0, float z1) {
        MeshBuilder mesh;
        const float lo[3] = {-1, y0, z0}, hi[3] = {1, y1, z1};
        mesh.Box(lo, hi);
        mesh.EndPart("");
        // The name carries the code, so it differs between kinds, as in "Q71_20481" for 0x5001,
        // while the id is the same in each of these scenes. That clash of ids is what the tests
        // need.
        spec.models.push_back({std::string(code) + "_" + std::to_string(id), id, mesh.Image(pivot), {}, {}});
    };
    box(0x5001, -halfLength, halfLength, -4, -1);
    // Each bogie is 2 long with its middle 2 in from the body's end. A half length of 5 puts them
    // at -3 and 3, a half length of 9 at -7 and 7, which is the spacing of 14 expected later.
    box(0x5002, -halfLength + 1, -halfLength + 3, -1, 0);
    box(0x5003, halfLength - 3, halfLength - 1, -1, 0);
    spec.rig.bodyIds = {0x5001};
    spec.rig.groups = {{0x5002, {}, 0}, {0x5003, {}, 0}};
    return spec;
}

float BodyLength(uint32_t model)
{
    // Vehicles lie along y, so the y extent is the length. The tests use it to tell models apart,
    // for bogies as well as bodies.
    Vector4 lo, hi;
    MKModelGetBoundingBox((int)model, &lo, &hi);
    return hi.y - lo.y;
}

TEST_F(StockSceneTest, KindsWhoseScenesNumberTheirModelsAlikeEachKeepTheirOwnModels)
{
    // Half lengths of 5 and 9 give bodies 10 and 18 long, so a kind that picked up the other's
    // model 0x5001 is found out by its length.
    folder_.Write("scenes/trains/Q71.msf", BuildStockScene(NumberedKind("Q71", 5)));
    folder_.Write("scenes/trains/Q72.msf", BuildStockScene(NumberedKind("Q72", 9)));
    ASSERT_EQ(LoadStockCatalogue(0), 2u);
    StockKind *shortKind = StockKindById("Q71"), *longKind = StockKindById("Q72");
    ASSERT_NE(shortKind, nullptr);
    ASSERT_NE(longKind, nullptr);
    EXPECT_NEAR(BodyLength(shortKind->bodyNodes[0]), 10, 0.01f);
    EXPECT_NEAR(BodyLength(longKind->bodyNodes[0]), 18, 0.01f) << "the second kind has its own body";
    EXPECT_NEAR(longKind->bogieSpacing[1], 14, 0.01f);
    // The kinds are copied in mixed order, short, long, long, short, so that a copy that took the
    // models of the one made before it would show a wrong length.
    StockKind *copies[4] = {NewStockKindCopy(*shortKind), NewStockKindCopy(*longKind), NewStockKindCopy(*longKind),
                            NewStockKindCopy(*shortKind)};
    const float lengths[4] = {10, 18, 18, 10};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(copies[i], nullptr);
        EXPECT_NEAR(BodyLength(copies[i]->bodyNodes[0]), lengths[i], 0.01f) << "vehicle " << i;
        EXPECT_NEAR(BodyLength(copies[i]->groups[1].bogieModel), 2, 0.01f) << "vehicle " << i;
    }
    EXPECT_NE(copies[1]->bodyNodes[0], copies[2]->bodyNodes[0]) << "each vehicle places models of its own";
    for (StockKind *copy : copies)
        FreeStockKindCopy(copy);
}

TEST_F(StockSceneTest, AKindsFarLevelIsSharedByItsVehiclesAndGoesWithIt)
{
    StockSceneSpec spec = NumberedKind("Q73", 5);
    MeshBuilder far;
    const float lo[3] = {-1, -5, -4}, hi[3] = {1, 5, -1}, pivot[3] = {0, 0, 0};
    far.outwardOnly = true;
    far.Box(lo, hi);
    far.EndPart("");
    // The far level hangs on the body, the first model of the spec, and takes over at a distance
    // of 300.
    spec.models[0].far = far.LevelImage(pivot, 300.0f, 0.01f);
    folder_.Write("scenes/trains/Q73.msf", BuildStockScene(spec));
    int settled = 0;
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(LoadStockCatalogue(0), 1u);
        StockKind *kind = StockKindById("Q73");
        ASSERT_NE(kind, nullptr);
        const int level = MKModelGetRecord((int)kind->bodyNodes[0])->nextLevel;
        ASSERT_NE(level, 0);
        // The record holds the distance squared, 90000 for 300, hence the root.
        EXPECT_NEAR(std::sqrt(MKModelGetRecord(level)->levelDistance), 300.0f, 0.01f);
        StockKind *copy = NewStockKindCopy(*kind);
        ASSERT_NE(copy, nullptr);
        // The near model is the vehicle's own, but its link leads to the kind's one far level.
        // Freeing a copy must therefore leave that level alone; it goes when the catalogue is
        // freed.
        EXPECT_EQ(MKModelGetRecord((int)copy->bodyNodes[0])->nextLevel, level) << "its vehicles share it";
        FreeStockKindCopy(copy);
        FreeStockCatalogue();
        // The first round may add slots to the table. The two rounds after it must reuse them, so
        // a level left behind would raise the count.
        if (round == 0)
            settled = MKModelCount();
    }
    EXPECT_EQ(MKModelCount(), settled) << "the kind's levels went with it: the table stays flat";
}

TEST_F(StockSceneTest, AWheelsFurtherLevelSwitchesAtTheWheelDetailDistanceAsItIsSet)
{
    // A wheel's further level takes over at the wheel detail distance: written into it when the setting changes,
    // not only when the wheel is next drawn.
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    SetLayoutFolder((std::string(CMX2_DATA_DIR) + "/saves").c_str());
    ASSERT_TRUE(LayoutLoad("demo loop.bin"));
    const StockKind &kind = *gRakes.rakes[0].vehicles[0].kind;
    ASSERT_GT(kind.groups[0].wheelCount, 0u);
    // A copy of the wheel serves as its further level; linking it into the record is enough for
    // the setting to find it.
    const int wheel = (int)kind.groups[0].wheels[0].model, level = MKModelCopy(wheel, 0);
    ASSERT_NE(level, 0);
    MKModelGetRecord(wheel)->nextLevel = level;
    SetWheelDetailDistance(70.0f);
    // The distance is stored squared, so 70 is written as 4900, and no frame has been drawn in
    // between.
    EXPECT_FLOAT_EQ(MKModelGetRecord(level)->levelDistance, 70.0f * 70.0f);
    SetWheelDetailDistance(0.0f);
    EXPECT_FLOAT_EQ(MKModelGetRecord(level)->levelDistance, 0.0f) << "low quality: the further level at once";
    // The link is cut before the level is freed, or the wheel would point to a model that is gone.
    MKModelGetRecord(wheel)->nextLevel = 0;
    MKModelFree(level);
    // The setting outlives this test, so it is not left at 0 for those that follow.
    SetWheelDetailDistance(50.0f);
    ClearAllRakes();
}

/** Where a point of a model's own space lands in the world under a placed frame. */
Vector4 FramePoint(const ModelFrame &f, const Vector4 &local)
{
    // Offsets are measured from the pivot, so the pivot itself lands exactly on the frame's
    // position. The frame stores two axes; the third is their cross product, and the order X then
    // Y decides which way is up.
    const Vector4 d = local.Subtract(f.pivot);
    return f.position.Add(f.axisX.Scale(d.x)).Add(f.axisY.Scale(d.y)).Add(f.axisX.Cross(f.axisY).Scale(d.z));
}

/** Every generated kind, placed on a straight and in the middle of a curve of the tightest radius, stands on its
 *  groups: its up axis is the track's, a group whose wheels turn in the body (no bogie frame) has its wheels
 *  on the rails, and a bogie stays under the body. */
TEST_F(StockSceneTest, EveryGeneratedBodyStandsOnItsBogiesOnStraightAndCurve)
{
    FilesSetWorkingFolder(CMX2_DATA_DIR);
    ResetTrains();
    // The hooks are put in again after the reset, since the catalogue and the model loads below go
    // through them.
    InstallStockSceneHooks();
    ASSERT_EQ(LoadStockCatalogue(0), 8u);
    ResetTrackTables();
    // Six straights take the piece numbers 0 to 5 and eight curves 6 to 13. Piece 3 therefore has
    // straights on both sides, and piece 10 is the fifth curve, with curves on both sides.
    for (int i = 0; i < 6; i++)
        LayTrackType(TRACK_STRAIGHT);
    for (int i = 0; i < 8; i++)
        LayTrackType(TRACK_CURVE_R1, 0);
    JoinMeetingEnds();
    const struct {
        const char *where;
        uint32_t piece;
        // How far a group's point may lie from its place on the track: close to nothing on a
        // straight, and a little more on a curve, where a stiff body cannot follow the bend.
        float onRails;
    } kPlaces[] = {{"straight", 3, 0.01f}, {"curve", 10, 0.2f}};
    for (uint32_t k = 0; k < gStockCatalogue.count; k++) {
        // Looked up by id rather than taken from the array, because the lookup is what loads the
        // kind's models.
        StockKind *kind = StockKindById(gStockCatalogue.kinds[k].id);
        ASSERT_NE(kind, nullptr);
        for (const auto &at : kPlaces) {
            SCOPED_TRACE(std::string(kind->id) + " on the " + at.where);
            EditRakeClear();
            EditRakeAddVehicle(NewStockKindCopy(*kind), 0);
            // The slot is noted while the rake is still being built, so that the placed train can
            // be found in it afterwards.
            const int32_t slot = gRakes.building;
            ASSERT_EQ(AddTrainAt(at.piece), (uint32_t)ADD_TRAIN_PLACED);
            const RakeVehicle &vehicle = gRakes.rakes[slot].vehicles[0];
            GroupPlace places[kMaxBogieGroups];
            // Each group's place is copied from where the track put the vehicle's bogies: a
            // position and three rows of axes, of which row 2 is the up axis compared below.
            for (uint32_t g = 0; g < kind->Groups(); g++) {
                places[g].point = vehicle.bogies[g].position;
                for (int r = 0; r < 3; r++)
                    places[g].rows[r] = vehicle.bogies[g].frame[r];
            }
            VehicleFrames frames;
            ASSERT_EQ(PlaceVehicleModels(*vehicle.kind, places, nullptr, EngineModelQuery(), 1, frames), 1u);
            // The first frame is the body's.
            const ModelFrame &body = frames.frames[0];
            const Vector4 up = body.axisX.Cross(body.axisY);
            for (uint32_t g = 0; g < kind->Groups(); g++) {
                // A product above 0.999 allows a tilt of about two and a half degrees between the
                // body and the track.
                EXPECT_GT(MKDot3(up, places[g].rows[2]), 0.999f) << "group " << g;
                // The group's point in the body's own space, carried into the world by the body's
                // frame. It should land where the track holds that group.
                const Vector4 carried = FramePoint(body, kind->groups[g].point);
                const float off = carried.Subtract(places[g].point).Length();
                // The tight limit holds for groups without a bogie model, whose wheels sit in the
                // body, and for all groups on the straight. On the curve a bogie may lie off the
                // body's point, but by less than 1.25.
                if (kind->groups[g].bogieModel == 0 || at.piece == kPlaces[0].piece)
                    EXPECT_LT(off, at.onRails) << "group " << g << " stands off its place on the track";
                else
                    EXPECT_LT(off, 1.25f) << "group " << g << "'s bogie is out from under the body";
            }
            // The rake is taken off the track before its vehicles' kinds are freed. The slot still
            // lists them after that, so the count is set to 0 to keep ClearAllRakes from meeting
            // freed kinds.
            RemoveRake((uint32_t)slot);
            for (uint32_t v = 0; v < gRakes.rakes[slot].vehicleCount; v++)
                FreeStockKindCopy(gRakes.rakes[slot].vehicles[v].kind);
            gRakes.rakes[slot].vehicleCount = 0;
        }
    }
    ClearAllRakes();
}

TEST_F(StockSceneTest, RefusedRigLeavesNoModelsAndGivesTheTagsBack)
{
    MeshBuilder mesh;
    const float lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 0}, pivot[3] = {0, 0, 0};
    mesh.Box(lo, hi);
    mesh.EndPart("");
    StockSceneSpec spec;
    spec.code = "Q77";
    spec.type = "DIESEL";
    spec.name = "Too many wheels";
    spec.thumbnail = BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4));
    spec.models.push_back({"body", 0x100, mesh.Image(pivot)});
    spec.rig.bodyIds = {0x100};
    // The rig names the same model eleven times; the count in one group is what gets it refused,
    // not an id that cannot be found.
    spec.rig.groups.push_back({0, std::vector<uint32_t>(11, 0x100), 1}); // 11 wheels in one group
    folder_.Write("scenes/trains/Q77.msf", BuildStockScene(spec));
    // The kind still enters the catalogue, as the descriptor pass does not judge the rig. The
    // refusal comes with the first lookup.
    ASSERT_EQ(LoadStockCatalogue(0), 1u);
    const int before = MKModelCount();
    EXPECT_EQ(StockKindById("Q77"), nullptr);
    ExpectStandardTags();
    // The second lookup tries the load again and is refused again. Two failed loads together may
    // add one slot, which shows that the first gave its model back.
    EXPECT_EQ(StockKindById("Q77"), nullptr);
    EXPECT_EQ(MKModelCount(), before + 1) << "the refused load's model slot is reused, not added again";
}

TEST_F(StockSceneTest, MissingStockFileLoadsNothing)
{
    StockKind kind;
    // The id is written by hand, as there is no scene to read it from, and no file goes by that
    // name.
    std::strcpy(kind.id, "Q404");
    EXPECT_EQ(EnsureStockModel(&kind), 0u);
    EXPECT_EQ(kind.modelsLoaded, 0u);
    // SetUp registers DAT alone, while a load that had muted and restored the tags would leave a
    // texture handler behind. Finding none shows that the missing file was noticed before any tag
    // was touched.
    EXPECT_EQ(Handler("TXT"), nullptr) << "nothing was muted for a file that is not there";
}

} // namespace
