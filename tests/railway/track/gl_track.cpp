/** @file gl_track.cpp The generated track scene drawn through the OpenGL device: a loop of track seen
 *  from above at an angle (saved as a picture), a straight's rails and ballast where its mesh puts them,
 *  the tint, the far ballast and its stones, the plan-view ribbon's colour, the selected open end's arrow,
 *  pieces drawn pass by pass against one by one, and the batched layout against piece by piece (near and
 *  far, every quality, tinted pieces, after an edit, a deletion, an undo and a restored device). */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_batch.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_undo.h"
#include "railway/track/track_world_hooks.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/railway/track/track_draw_fixture.h"

namespace {

constexpr uint32_t kWidth = 512, kHeight = 384;
GfxDevice *gDevice = nullptr;

/** The world's kind of light: one directional light and a grey ambient, set up by the engine. */
int32_t Lights()
{
    MKAmbientSetWord(0xFF606060);
    MKLight &light = g_mkLights[0];
    light = MKLight{};
    light.type = MK_LIGHT_DIRECTIONAL;
    light.direction[0] = 0.3f;
    light.direction[1] = 0.2f;
    light.direction[2] = 1.0f;
    light.colour[0] = light.colour[1] = light.colour[2] = 0.8f;
    g_mkLightCount = 1;
    MKLightsSetupDevice();
    return 1;
}

void AllLights()
{
    MKLightsApplyMask(0xFFFFFFFFu);
}

class TrackGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        OpenGLTestScreen("track test", kWidth, kHeight, window_, system_, dev_);
        if (HasFatalFailure())
            return;
        ResetEngineForNewDevice(dev_, 256);
        gDevice = dev_;
        FilesSetWorkingFolder(CMX2_DATA_DIR);
        StartTrackDrawing();
        GetTrackDrawHooks().setupEngineLights = Lights;
        GetTrackDrawHooks().enableAllLights = AllLights;
        InstallTrackAssetHooks();
        LoadTrackAssets();
        g_mkCameraSettings = MKCameraSettings{float(kWidth) / kHeight, 1.0f, 3000.0f, 1.0f, 0.9f, 1};
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    }
    void TearDown() override
    {
        StopTrackDrawing();
        UnbindTestDevice(dev_);
        ReleaseEngineAfterTest();
        CloseGLTestScreen(window_, system_, dev_);
    }
    void Look(const Vector4 &eye, const Vector4 &target)
    {
        Vector4 e = eye, t = target;
        e.w = t.w = 1.0f;
        MKSetCameraLookAt(&e, &t);
    }
    std::vector<uint32_t> Frame(uint32_t preview = 0, uint32_t arrows = 0, uint32_t indicators = 0)
    {
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF204020, 1.0f, 0);
        dev_->BeginScene();
        /* The layout draw ends with blending on for the labels; the world's frame draws the
         * terrain with blending off before the track, as this frame does. */
        MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
        DrawTrackLayout(preview, arrows, indicators);
        dev_->EndScene();
        std::vector<uint32_t> picture(kWidth * kHeight);
        EXPECT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, picture.data()), GFX_OK);
        return picture;
    }
    /** Writes a picture as a PPM beside the test program, for a person to look at. */
    static void Save(const std::vector<uint32_t> &picture, const char *name)
    {
        FILE *f = std::fopen(name, "wb");
        if (f == nullptr)
            return;
        std::fprintf(f, "P6\n%u %u\n255\n", kWidth, kHeight);
        for (uint32_t argb : picture) {
            const unsigned char rgb[3] = {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
            std::fwrite(rgb, 1, 3, f);
        }
        std::fclose(f);
    }
    static int Count(const std::vector<uint32_t> &picture, bool (*match)(uint32_t))
    {
        int n = 0;
        for (uint32_t p : picture)
            n += match(p);
        return n;
    }

    SDL_Window *window_ = nullptr;
    GfxSystem *system_ = nullptr;
    GfxDevice *dev_ = nullptr;
};

TEST_F(TrackGL, SceneFillsEverySlotAndTexture)
{
    for (uint32_t i = 0; i < kTrackPieceModelSlots; i++)
        EXPECT_NE(gTrackAssets.pieceModels[i], 0u) << i;
    for (uint32_t i = 0; i < kTrackPierModelSlots; i++)
        EXPECT_NE(gTrackAssets.pierModels[i], 0u) << i;
    for (uint32_t i = 0; i < kTrackBridgeModelSlots; i++)
        EXPECT_NE(gTrackAssets.bridgeModels[i], 0u) << i;
    EXPECT_NE(gTrackAssets.arrowModel, 0u);
    EXPECT_NE(gTrackAssets.trackTexture, 0);
    EXPECT_NE(gTrackAssets.ballastTexture, 0);
    EXPECT_NE(gTrackAssets.shineTexture, 0);
    EXPECT_NE(gTrackAssets.farBallastTexture, 0);
    EXPECT_NE(gTrackAssets.lodTexture, 0);
    EXPECT_EQ(gTrackLayout.pieceCount, 0u);
    EXPECT_EQ(gTrackLayout.openEndCount, 1u);
}

TEST_F(TrackGL, LoopOfTrackIsDrawnWithRailsBallastAndPoints)
{
    for (int i = 0; i < 2; i++)
        LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    for (int i = 0; i < 8; i++)
        LayTrackType(TRACK_CURVE_R2);
    for (int i = 0; i < 3; i++)
        LayTrackType(TRACK_STRAIGHT);
    for (int i = 0; i < 8; i++)
        LayTrackType(TRACK_CURVE_R2);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    Look(Vector4(-30, 40, -60), Vector4(-30, -44, 0));
    std::vector<uint32_t> picture = Frame();
    Save(picture, "track_loop.ppm");
    // Something other than the clear colour covers a fair part of the picture.
    int drawn = Count(picture, [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; });
    EXPECT_GT(drawn, int(kWidth * kHeight / 50));
}

TEST_F(TrackGL, StraightShowsRailsAndBallastAndTakesTheTint)
{
    LayTrackType(TRACK_STRAIGHT); // x from 0 to -16.75
    gTrackLayout.pieces[0].model = gTrackAssets.pieceModels[0];
    Look(Vector4(-8.375f, 20.0f, -25.0f), Vector4(-8.375f, 0, 0)); // from the side and above
    std::vector<uint32_t> plain = Frame();
    Save(plain, "track_straight.ppm");
    uint32_t middle = plain[(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_NE(middle & 0xFFFFFF, 0x204020u);
    gTrackAssets.highlightMode = 1;
    gTrackLayout.selection.flags[0] = 1;
    std::vector<uint32_t> tinted = Frame();
    uint32_t t = tinted[(kHeight / 2) * kWidth + kWidth / 2];
    // Selected pieces are tinted cyan: no red, green and blue alike.
    EXPECT_LT((t >> 16) & 0xFF, 40u);
    EXPECT_GT((t >> 8) & 0xFF, 60u);
    gTrackLayout.selection.flags[0] = 0;
}

TEST_F(TrackGL, PointsShowTheirModelPartsAndTemplateRails)
{
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    gTrackLayout.pieces[0].model = TrackTypeModel(TRACK_STRAIGHT);
    gTrackLayout.pieces[1].model = TrackTypeModel(TRACK_LEFT_STANDARD_POINT);
    Look(Vector4(-16.75f, 25.0f, -30.0f), Vector4(-20.0f, -2.0f, 0));
    std::vector<uint32_t> near = Frame();
    Save(near, "track_points.ppm");
    int drawn = Count(near, [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; });
    EXPECT_GT(drawn, int(kWidth * kHeight / 20));
}

TEST_F(TrackGL, PiecesDrawnTogetherGiveThePictureOfOneByOne)
{
    /* A loop of straights, curves and points, its near end within the detail distance and its far
     * end beyond it, with the meshes overlapping their neighbours' ends. */
    for (int i = 0; i < 3; i++)
        LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    for (int i = 0; i < 8; i++)
        LayTrackType(TRACK_CURVE_R1);
    for (int i = 0; i < 3; i++)
        LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_SHORT_STRAIGHT);
    LayTrackType(TRACK_RIGHT_LONG_POINT);
    for (int i = 0; i < 8; i++)
        LayTrackType(TRACK_CURVE_R3);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    Look(Vector4(-16, 45, -35), Vector4(-16, -30, 0));
    SetTrackBatching(0);
    std::vector<uint32_t> together = Frame();
    SetTrackBatching(1);
    Save(together, "track_together.ppm");

    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF204020, 1.0f, 0);
    dev_->BeginScene();
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
    MKSetLightMapParams(0.0f, 0.0f, 0.0f, 1.0f);
    Lights();
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    /* The plain pieces first, then the points, as the layout draw orders them: a far point's ballast
     * strips write no depth, so a piece drawn after them may cover their edge at a joint. */
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        if (gTrackLayout.pieces[i].routeCount == 2)
            DrawProceduralTrackPiece(i, 0);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        if (piece.routeCount == 2)
            continue;
        int model = static_cast<int>(piece.model);
        MKModelSetPositionAbs(model, &piece.position);
        MKModelSetAxes(model, &piece.forward, &piece.side);
        MKModelUpdateLights(model, 8);
        DrawTrackPiece(i);
    }
    dev_->EndScene();
    std::vector<uint32_t> oneByOne(kWidth * kHeight);
    ASSERT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, oneByOne.data()), GFX_OK);

    int drawn = Count(together, [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; });
    EXPECT_GT(drawn, int(kWidth * kHeight / 50)) << "the comparison covers track";
    int differing = 0;
    for (size_t i = 0; i < together.size(); i++)
        differing += (together[i] & 0xFFFFFF) != (oneByOne[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
}

/** Straights, curves, points, a crossing and flexible track in a loop near the origin, every piece with its model. */
void LayMixedLayout()
{
    const uint32_t types[] = {TRACK_STRAIGHT,         TRACK_LEFT_STANDARD_POINT,
                              TRACK_CURVE_R2,         TRACK_CURVE_R2,
                              TRACK_CURVE_R2,         TRACK_DOUBLE_STRAIGHT,
                              TRACK_CURVE_R2,         TRACK_CURVE_R2,
                              TRACK_RIGHT_LONG_POINT, TRACK_CURVE_R2,
                              TRACK_CURVE_R2,         TRACK_LEFT_DIAMOND_CROSSING,
                              TRACK_SHORT_STRAIGHT,   TRACK_LARGE_RADIUS_CURVE,
                              TRACK_Y_POINT,          TRACK_STRAIGHT};
    for (uint32_t type : types)
        LayTrackType(type);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    const float starts[2][2] = {{-10.0f, 30.0f}, {20.0f, -20.0f}};
    for (const auto &at : starts) {
        TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount];
        piece.flexible = 1;
        piece.curve.ownerIndex = gTrackLayout.pieceCount;
        Vector4 start(at[0], at[1], 0), direction(-1, 0, 0);
        piece.curve.SetEnds(&start, &direction);
        Vector4 bend(at[0] - 25.0f, at[1] + 12.0f, 0);
        piece.curve.MoveControlPoint(2, bend);
        gTrackLayout.pieceCount++;
    }
}

/** @return the pixels where two pictures differ in colour. */
int Differing(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i++)
        n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
    return n;
}

/** @return the 2 x 2 squares whose four pixels all differ between two pictures, as differ tells. */
int SquaresWhere(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b, bool (*differ)(uint32_t, uint32_t))
{
    auto differs = [&](uint32_t x, uint32_t y) { return differ(a[y * kWidth + x], b[y * kWidth + x]); };
    int n = 0;
    for (uint32_t y = 0; y + 1 < kHeight; y++)
        for (uint32_t x = 0; x + 1 < kWidth; x++)
            n += differs(x, y) && differs(x + 1, y) && differs(x, y + 1) && differs(x + 1, y + 1);
    return n;
}

/** @return the 2 x 2 squares whose four pixels all differ in colour between two pictures: a surface missing
 *  or drawn otherwise, where a position rounded the other way changes only a pixel here and there. */
int DifferingSquares(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    return SquaresWhere(a, b, [](uint32_t p, uint32_t q) { return ((p ^ q) & 0xFFFFFF) != 0; });
}

/** @return the 2 x 2 squares where one picture shows track on all four pixels and the other none: ground
 *  the track covers in one and not in the other. */
int UncoveredSquares(const std::vector<uint32_t> &a, const std::vector<uint32_t> &b)
{
    return SquaresWhere(
        a, b, [](uint32_t p, uint32_t q) { return ((p & 0xFFFFFF) == 0x204020) != ((q & 0xFFFFFF) == 0x204020); });
}

/**
 * The batched layout against the same layout drawn piece by piece. Every vertex of a cell is placed
 * in world space on the processor rather than through the piece's matrix, so the last bit of a
 * position may round the other way: an edge pixel may then change sides, or a far pixel take the
 * texel beside its own, and nothing else. Tolerance: at most 1 pixel in 5,000 of the picture differs
 * at all, and no 2 x 2 square of pixels differs whole.
 */
class TrackBatchGL : public TrackGL {
protected:
    void SetUp() override
    {
        TrackGL::SetUp();
        if (HasFatalFailure())
            return;
        LayMixedLayout();
        Look(Vector4(-16, 45, -45), Vector4(-16, -20, 0));
    }
    /** Draws batched and piece by piece; checks the pictures agree and that the layout is in them. */
    void ExpectSamePicture(const char *what)
    {
        std::vector<uint32_t> batched = Frame();
        SetTrackBatching(0);
        std::vector<uint32_t> alone = Frame();
        SetTrackBatching(1);
        const int pixels = int(kWidth * kHeight);
        EXPECT_GT(Count(batched, [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; }), pixels / 20) << what;
        EXPECT_LE(Differing(batched, alone), pixels / 5000) << what;
        EXPECT_EQ(DifferingSquares(batched, alone), 0) << what;
        Save(batched, (std::string("track_batched_") + what + ".ppm").c_str());
    }
};

TEST_F(TrackBatchGL, NearFarAndEveryQualityGiveThePictureOfPieceByPiece)
{
    /* Pieces near and far in one view: a far piece that shares its cell with a near one is drawn
     * near, with its sleepers and fine ballast. Only such pieces differ, by at most 1 pixel in 100. */
    std::vector<uint32_t> batched = Frame();
    SetTrackBatching(0);
    std::vector<uint32_t> alone = Frame();
    SetTrackBatching(1);
    EXPECT_LE(Differing(batched, alone), int(kWidth * kHeight) / 100);

    gTrackDrawSettings.detailDistance = 1000.0f; // every piece near
    ExpectSamePicture("near");
    SetTrackQuality(GRAPH_QUALITY_LOW); // every piece far, unlit
    ExpectSamePicture("low");
    SetTrackQuality(GRAPH_QUALITY_HIGH); // points drawn from their whole models
    gTrackDrawSettings.detailDistance = 1000.0f;
    ExpectSamePicture("high");
}

TEST_F(TrackGL, ACellsQuartersBeyondTheDetailDistanceAreDrawnFar)
{
    /* A row of straights inside one cell, seen from beside its first pieces: those are near, the rest far.
     * Only the pieces that share a quarter of the cell with a near one may be drawn near with it. */
    for (int i = 0; i < 7; i++)
        LayTrackType(TRACK_STRAIGHT);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = gTrackAssets.pieceModels[0];
    Look(Vector4(-4, 14, -12), Vector4(-60, 0, 0));
    gTrackDrawSettings.detailDistance = 30.0f;
    std::vector<uint32_t> batched = Frame();
    SetTrackBatching(0);
    std::vector<uint32_t> alone = Frame();
    gTrackDrawSettings.detailDistance = 1000.0f;
    std::vector<uint32_t> allNear = Frame();
    SetTrackBatching(1);
    auto track = [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; };
    EXPECT_GT(Count(alone, track), int(kWidth * kHeight / 20));
    EXPECT_NEAR(Count(batched, track), Count(alone, track), Count(alone, track) / 100);
    const int farPiecesDrawnNear = Differing(allNear, alone);
    EXPECT_GT(farPiecesDrawnNear, 1000);
    EXPECT_LT(Differing(batched, alone), farPiecesDrawnNear / 2);
}

TEST_F(TrackBatchGL, HighlightedAndSelectedPiecesAreDrawnTintedOnTop)
{
    gTrackDrawSettings.detailDistance = 1000.0f;
    static int32_t hovered = 2;
    GetTrackWorldHooks().hoveredPiece = [] { return hovered; };
    GetTrackWorldHooks().highlightMode = [] { return 3u; };
    gTrackLayout.selection.flags[1] = 1;  // points
    gTrackLayout.selection.flags[16] = 1; // flexible
    gTrackLayout.selection.flags[17] = 1;
    ExpectSamePicture("tinted");
    std::vector<uint32_t> tinted = Frame();
    auto cyan = [](uint32_t p) { return ((p >> 16) & 0xFF) < 40 && ((p >> 8) & 0xFF) > 150 && (p & 0xFF) > 150; };
    EXPECT_GT(Count(tinted, cyan), 3000) << "the selected points and flexible piece";
    hovered = 11; // the crossing
    gTrackLayout.selection.flags[1] = 0;
    ExpectSamePicture("tinted_again");
    gTrackLayout.selection.flags[16] = 0;
    gTrackLayout.selection.flags[17] = 0;
}

TEST_F(TrackBatchGL, TheTrackIsLitTheSameWhateverWasDrawnBeforeIt)
{
    gTrackDrawSettings.detailDistance = 1000.0f;
    std::vector<uint32_t> clean = Frame();
    /* The world sets its lights up without touching the device's material, so a model drawn before the
     * track leaves its own: here a reddish tint, lighting what the track does not set itself. */
    GetTrackDrawHooks().setupEngineLights = [] { return int32_t(1); };
    auto afterATintedModel = [&](uint32_t batching) {
        SetTrackBatching(batching);
        MKSetMaterialTint(0.6f, 0.3f, 0.3f);
        std::vector<uint32_t> picture = Frame();
        SetTrackBatching(1);
        return picture;
    };
    std::vector<uint32_t> batched = afterATintedModel(1), alone = afterATintedModel(0);
    EXPECT_LE(Differing(batched, alone), int(kWidth * kHeight) / 5000);
    EXPECT_EQ(DifferingSquares(batched, alone), 0);
    EXPECT_EQ(DifferingSquares(batched, clean), 0);
    EXPECT_EQ(DifferingSquares(alone, clean), 0);
}

TEST_F(TrackBatchGL, EditsUndoAndARestoredDeviceKeepThePicture)
{
    gTrackDrawSettings.detailDistance = 1000.0f;
    ExpectSamePicture("before");
    PushUndo();
    // A piece moved: its cell is built again.
    TrackPiece &moved = gTrackLayout.pieces[5];
    Vector4 shift(0, 9, 0, 0);
    moved.position = moved.position.Add(shift);
    for (OpenEnd &end : moved.ends)
        end.position = end.position.Add(shift);
    uint32_t builds = GetTrackBatchStats().builds;
    ExpectSamePicture("moved");
    EXPECT_GT(GetTrackBatchStats().builds, builds);
    // A piece deleted: the later pieces move down a record.
    EXPECT_EQ(DeletePiece(3), 0u);
    ExpectSamePicture("deleted");
    Undo();
    ExpectSamePicture("undone");
    // The device lost and reset, as the world's callbacks see it.
    dev_->SimulateLoss(2);
    ReleaseTrackMeshes();
    ReleaseAllFlexBuffers();
    ASSERT_EQ(dev_->Reset(nullptr), GFX_OK);
    MKInvalidateTransformCache(1, 1, 1); // the reset device holds none of the states the engine sent
    MKVertexShaderForget();
    MKSetVertexShader(0xFFFFFFFFu);
    MKTextureStageReset();
    MKClearRenderStateLevel(0);
    dev_->SetRenderState(GFX_RS_ZENABLE, 1);
    BuildTrackTemplates();
    ExpectSamePicture("restored");
}

TEST_F(TrackGL, PointsWhosePartNamesAVertexNotItsOwnAreDrawnAlone)
{
    /* Cells lay their members' vertices one after another, so a vertex number past a part's own would
     * draw another piece's vertices, or read past the cell's buffer: such points stay out of the cells. */
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    Look(Vector4(-16.75f, 25.0f, -30.0f), Vector4(-20.0f, -2.0f, 0));
    Frame();
    ASSERT_EQ(TrackPieceBatched(1), 1u) << "sound points are drawn from their cell";
    MKModel *m = MKModelGetRecord(static_cast<int>(gTrackLayout.pieces[1].model));
    ASSERT_NE(m, nullptr);
    const MKModelPart *sleepers = nullptr;
    for (int32_t i = 0; i < m->partCount && !sleepers; i++)
        if ((kPointsNearParts >> i) & 1)
            sleepers = &m->parts[i];
    ASSERT_NE(sleepers, nullptr);
    uint16_t *indices = reinterpret_cast<uint16_t *>(m->indexBuffer->bytes.data()) + MKPartFirstIndex(sleepers);
    const uint16_t kept = indices[4];
    indices[4] = static_cast<uint16_t>(MKPartVertexCount(sleepers));
    ReleaseTrackBatches();
    std::vector<uint32_t> picture = Frame();
    EXPECT_EQ(TrackPieceBatched(1), 0u);
    EXPECT_EQ(TrackPieceBatched(0), 1u) << "the straight beside them keeps its cell";
    EXPECT_GT(Count(picture, [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; }), int(kWidth * kHeight / 20));
    indices[4] = kept;
    ReleaseTrackBatches();
}

TEST_F(TrackGL, FarStraightDropsItsSleepersAndShowsTheFarBallast)
{
    LayTrackType(TRACK_STRAIGHT);
    gTrackLayout.pieces[0].model = gTrackAssets.pieceModels[0];
    Look(Vector4(-8.375f, 6.0f, -9.0f), Vector4(-8.375f, 0, 0)); // close, so the sleepers show
    std::vector<uint32_t> near = Frame();
    gTrackDrawSettings.detailDistance = 0.0f; // the lowest quality: every piece is far
    std::vector<uint32_t> far = Frame();
    Save(far, "track_far.ppm");
    auto track = [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; };
    int nearDrawn = Count(near, track), farDrawn = Count(far, track);
    // The ballast covers the same ground either way; its texture and the sleepers on it differ.
    EXPECT_GT(farDrawn, int(kWidth * kHeight / 10));
    EXPECT_NEAR(farDrawn, nearDrawn, nearDrawn / 20);
    int differing = 0;
    for (size_t i = 0; i < near.size(); i++)
        differing += (near[i] & 0xFFFFFF) != (far[i] & 0xFFFFFF);
    EXPECT_GT(differing, farDrawn / 4);
}

/**
 * Far points and crossings draw their rails and flat ballast strips and no model part: the strips cover
 * the ballast part from above, so the far picture is the one the ballast part would give under them but
 * for the slopes beside the strips, under a pixel wide at this distance. Tolerance: no 2 x 2 square of
 * pixels differs whole, and the track covers the ground the near form covers within 5 %.
 */
TEST_F(TrackGL, FarPointsAreTheirRailsAndStripsOverTheGroundOfTheNearOnes)
{
    const uint32_t types[] = {TRACK_LEFT_STANDARD_POINT, TRACK_LEFT_DIAMOND_CROSSING, TRACK_Y_POINT,
                              TRACK_RIGHT_LONG_POINT};
    for (uint32_t type : types)
        LayTrackType(type);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    Look(Vector4(-35, 45, -60), Vector4(-35, 0, 0));
    gTrackDrawSettings.detailDistance = 40.0f; // every piece beyond it
    std::vector<uint32_t> far = Frame();
    const uint32_t farTriangles = GetTrackBatchStats().triangles;
    Save(far, "track_far_points.ppm");
    /* The ballast part drawn under the same frame, as far points were once drawn. */
    dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF204020, 1.0f, 0);
    dev_->BeginScene();
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
    Lights();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        int model = static_cast<int>(piece.model);
        MKModelSetPositionAbs(model, &piece.position);
        MKModelSetAxes(model, &piece.forward, &piece.side);
        MKModelUpdateLights(model, 8);
        MKRenderModelSimple(model, 16u);
    }
    DrawTrackLayout(0, 0, 0);
    dev_->EndScene();
    std::vector<uint32_t> withBallast(kWidth * kHeight);
    ASSERT_EQ(dev_->ReadPixels(0, 0, kWidth, kHeight, withBallast.data()), GFX_OK);
    gTrackDrawSettings.detailDistance = 1000.0f;
    std::vector<uint32_t> near = Frame();
    const uint32_t nearTriangles = GetTrackBatchStats().triangles;

    auto track = [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; };
    const int farDrawn = Count(far, track), nearDrawn = Count(near, track);
    EXPECT_GT(farDrawn, int(kWidth * kHeight / 50));
    EXPECT_NEAR(farDrawn, nearDrawn, nearDrawn / 20);
    EXPECT_EQ(DifferingSquares(far, withBallast), 0);
    EXPECT_LT(farTriangles * 2, nearTriangles) << "the far form is the cheaper one";
}

/**
 * A yard of joined track: rows of straights with points and crossings among them, a circle of curves and
 * flexible pieces straight and bent, 30 to 60 units apart.
 */
void LayYard()
{
    const uint32_t rows[3][12] = {
        {TRACK_STRAIGHT, TRACK_LEFT_STANDARD_POINT, TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_DOUBLE_STRAIGHT,
         TRACK_RIGHT_LONG_POINT, TRACK_STRAIGHT, TRACK_SHORT_STRAIGHT, TRACK_LONG_STRAIGHT, TRACK_STRAIGHT,
         TRACK_STRAIGHT, TRACK_LEFT_DIAMOND_CROSSING},
        {TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_RIGHT_STANDARD_POINT, TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_STRAIGHT,
         TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_STRAIGHT, TRACK_Y_POINT, TRACK_LEFT_CURVED_POINT},
        {TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2,
         TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2, TRACK_CURVE_R2},
    };
    for (uint32_t r = 0; r < 3; r++) {
        StartRowAt(Vector4(0, 30.0f + 70.0f * r, 0));
        for (uint32_t k = 0; k < 12; k++) {
            const uint32_t i = LayTrackType(rows[r][k]);
            gTrackLayout.pieces[i].model = TrackTypeModel(rows[r][k]);
            if (k > 0)
                JoinEnds(i - 1, 1, i, 0);
        }
    }
    for (uint32_t k = 0; k < 6; k++) {
        TrackPiece &piece = gTrackLayout.pieces[gTrackLayout.pieceCount];
        piece.flexible = 1;
        piece.curve.ownerIndex = gTrackLayout.pieceCount;
        Vector4 start(-40.0f * k, 0, 0), direction(-1, 0, 0);
        piece.curve.SetEnds(&start, &direction);
        if (k >= 4)
            piece.curve.MoveControlPoint(2, Vector4(-40.0f * k - 25.0f, -8.0f, 0));
        gTrackLayout.pieceCount++;
    }
}

/**
 * A far cell draws its merged far form: runs of straights as single spans, bends with fewer rows, no
 * end caps inside joined pieces. It may differ from the pieces' own far forms by half a pixel and the
 * far ballast's texture running on: the stones of a span fall elsewhere than those of its pieces, so the
 * far ballast is drawn untextured here and the pictures compare the shapes. Tolerance: the ground the
 * track covers within 2 %, no 2 x 2 square of it gained or lost; in colour, a rail thinner than a pixel
 * may fall on the next row of pixels here and there, so at most one square in a thousand pixels of track
 * differs whole.
 */
TEST_F(TrackGL, FarCellsDrawTheFarPictureInFewerTriangles)
{
    LayYard();
    const int32_t farBallast = gTrackAssets.farBallastTexture;
    gTrackAssets.farBallastTexture = 0;
    const struct {
        const char *name;
        Vector4 eye, target;
        uint32_t quality;
        bool halves; ///< the merged form draws under half the triangles
    } views[] = {
        {"close", Vector4(-70, 0, -100), Vector4(-70, 70, 0), 1, false},
        {"above", Vector4(-110, -80, -170), Vector4(-110, 90, 0), 1, true},
        {"farther", Vector4(-110, -140, -250), Vector4(-110, 90, 0), 1, true},
        {"along", Vector4(40, 60, -25), Vector4(-120, 60, 0), 1, false},
        {"lowest", Vector4(40, 60, -25), Vector4(-120, 60, 0), 0, false},
    };
    auto track = [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; };
    for (const auto &v : views) {
        SetTrackQuality(v.quality);
        Look(v.eye, v.target);
        SetTrackFarMerging(0);
        const std::vector<uint32_t> own = Frame();
        const uint32_t ownTriangles = GetTrackBatchStats().triangles;
        SetTrackFarMerging(1);
        const std::vector<uint32_t> merged = Frame();
        const TrackBatchStats stats = GetTrackBatchStats();
        Save(own, (std::string("track_far_own_") + v.name + ".ppm").c_str());
        Save(merged, (std::string("track_far_merged_") + v.name + ".ppm").c_str());
        const int covered = Count(own, track);
        EXPECT_GT(covered, int(kWidth * kHeight / 50)) << v.name;
        EXPECT_NEAR(Count(merged, track), covered, covered / 50) << v.name;
        EXPECT_EQ(UncoveredSquares(own, merged), 0) << v.name;
        EXPECT_LE(DifferingSquares(own, merged), covered / 1000) << v.name;
        EXPECT_GT(stats.mergedCells, 0u) << v.name;
        EXPECT_LT(stats.triangles * (v.halves ? 2 : 1), ownTriangles) << v.name;
    }
    gTrackAssets.farBallastTexture = farBallast;
}

/**
 * Seen from afar, where a rail is under a pixel across, points and crossings take a simpler far form: crossed
 * quads for the rails of their bent routes, and the far ballast of the run for the strip of their straight
 * ones. The ground the track covers stays the pieces' own within 2 %, no 2 x 2 square of it gained or lost,
 * in under 30 % of their triangles (the merged form with the points' full rails and strips takes 35 %).
 */
TEST_F(TrackGL, FarPointsTakeASimplerFormWhereARailIsUnderAPixel)
{
    const uint32_t kinds[] = {TRACK_LEFT_STANDARD_POINT,   TRACK_RIGHT_LONG_POINT,
                              TRACK_LEFT_DIAMOND_CROSSING, TRACK_Y_POINT,
                              TRACK_LEFT_CURVED_POINT,     TRACK_RIGHT_STANDARD_POINT};
    for (uint32_t r = 0; r < 6; r++) {
        StartRowAt(Vector4(0, 12.0f * r, 0));
        for (uint32_t k = 0; k < 8; k++) {
            const uint32_t type = kinds[(r + k) % 6];
            const uint32_t i = LayTrackType(type);
            gTrackLayout.pieces[i].model = TrackTypeModel(type);
            if (k > 0)
                JoinEnds(i - 1, 1, i, 0);
        }
    }
    auto track = [](uint32_t p) { return (p & 0xFFFFFF) != 0x204020; };
    Look(Vector4(-80, -300, -330), Vector4(-80, 30, 0));
    SetTrackFarMerging(0);
    const std::vector<uint32_t> own = Frame();
    const uint32_t ownTriangles = GetTrackBatchStats().triangles;
    SetTrackFarMerging(1);
    const std::vector<uint32_t> merged = Frame();
    const uint32_t mergedTriangles = GetTrackBatchStats().triangles;
    Save(own, "track_far_points_own.ppm");
    Save(merged, "track_far_points_simpler.ppm");
    const int covered = Count(own, track);
    EXPECT_GT(covered, int(kWidth * kHeight / 100));
    EXPECT_NEAR(Count(merged, track), covered, covered / 50);
    EXPECT_EQ(UncoveredSquares(own, merged), 0);
    EXPECT_GT(GetTrackBatchStats().mergedCells, 0u);
    EXPECT_LT(mergedTriangles * 10, ownTriangles * 3) << "the simpler form draws under 30 % of the pieces' own";
}

uint32_t gTopView = 0;

TEST_F(TrackGL, PlanViewRibbonIsGreyAndArrowsShowOnlyWhenAsked)
{
    LayTrackType(TRACK_STRAIGHT);
    gTrackLayout.pieces[0].model = gTrackAssets.pieceModels[0];
    gTrackLayout.openEnds[0].position = Vector4(-16.75f, 0, 0); // the straight's far end stays open
    gTrackLayout.openEnds[0].forward = Vector4(-1, 0, 0);
    gTrackLayout.openEnds[0].side = Vector4(0, -1, 0);
    gTrackLayout.selectedOpenEnd = -1; // not selected: red
    Look(Vector4(-8.375f, 20.0f, -25.0f), Vector4(-8.375f, 0, 0));
    auto red = [](uint32_t p) { return ((p >> 16) & 0xFF) > 90 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40; };
    std::vector<uint32_t> reflection = Frame(0, 0); // the reflection pass: no preview, no arrows
    EXPECT_EQ(Count(reflection, red), 0);
    std::vector<uint32_t> arrows = Frame(1, 1);
    Save(arrows, "track_arrows.ppm");
    EXPECT_GT(Count(arrows, red), 20);
    gTopView = 1;
    GetTrackDrawHooks().topView = [] { return gTopView; };
    std::vector<uint32_t> plan = Frame();
    Save(plan, "track_plan.ppm");
    gTopView = 0;
    EXPECT_GT(Count(plan, [](uint32_t p) { return (p & 0xFFFFFF) == 0x808080; }), 200);
}

/** Where a world point lands in the picture, through the camera's view and projection. */
bool OnScreen(const Vector4 &point, int &x, int &y)
{
    Vector4 p(point.x, point.y, point.z, 1.0f);
    ProjectPoint(p, g_mkCamera.view, p);
    ProjectPoint(p, g_mkCamera.projection, p);
    if (!(p.w > 0.0f))
        return false;
    x = int((p.x / p.w + 1.0f) * 0.5f * float(kWidth));
    y = int((1.0f - p.y / p.w) * 0.5f * float(kHeight));
    return x >= 0 && x < int(kWidth) && y >= 0 && y < int(kHeight);
}

/** The world's own light set-up: the lights are chosen, and the device is left lit or unlit as the last draw left
 *  it. */
int32_t SceneLightsOnly()
{
    MKAmbientSetWord(0xFFC0C0C0);
    MKLight &light = g_mkLights[0];
    light = MKLight{};
    light.type = MK_LIGHT_DIRECTIONAL;
    light.direction[1] = light.direction[2] = 0.7071f;
    light.colour[0] = light.colour[1] = light.colour[2] = 0.5f;
    g_mkLightCount = 1;
    MKLightsUpdateAlways();
    return 1;
}

/** In the plan, where the ribbons drawn first leave the device unlit, the open ends' arrows show in the colours the
 *  help names: the chosen end's white, every other red; and however far the view, each is long enough to see. */
TEST_F(TrackGL, PlanViewArrowsAreRedAndTheChosenOneWhite)
{
    GetTrackDrawHooks().setupEngineLights = SceneLightsOnly;
    GetTrackDrawHooks().screenSize = [](float &width, float &height) {
        width = float(kWidth);
        height = float(kHeight);
    };
    LayTrackType(TRACK_STRAIGHT);
    gTrackLayout.pieces[0].model = gTrackAssets.pieceModels[0];
    gTrackLayout.openEndCount = 2; // the straight's two ends, 16.75 apart along x, facing away from each other
    for (uint32_t k = 0; k < 2; k++) {
        OpenEnd &end = gTrackLayout.openEnds[k];
        end.position = Vector4(k == 0 ? 0.0f : -16.75f, 0, 0);
        end.forward = Vector4(k == 0 ? 1.0f : -1.0f, 0, 0);
        end.side = Vector4(0, k == 0 ? 1.0f : -1.0f, 0);
        end.up = Vector4(0, 0, 1);
    }
    gTrackLayout.selectedOpenEnd = 1;
    gTopView = 1;
    GetTrackDrawHooks().topView = [] { return gTopView; };
    Look(Vector4(-8.375f, 0.01f, -40.0f), Vector4(-8.375f, 0, 0));
    const std::vector<uint32_t> plan = Frame(0, 1);
    Save(plan, "track_plan_arrows.ppm");
    gTopView = 0;
    auto colourAt = [&](const OpenEnd &end) {
        int x = 0, y = 0;
        Vector4 shaft = end.position.Add(end.forward.Scale(4.0f));
        shaft.z = -1.0f; // the plan's arrows lie level with its ribbons
        EXPECT_TRUE(OnScreen(shaft, x, y));
        return plan[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF;
    };
    const uint32_t other = colourAt(gTrackLayout.openEnds[0]), chosen = colourAt(gTrackLayout.openEnds[1]);
    EXPECT_TRUE((other >> 16) > 0xB0 && (other >> 8 & 0xFF) < 0x40 && (other & 0xFF) < 0x40)
        << "the other end's arrow is red: " << std::hex << other;
    EXPECT_TRUE((chosen >> 16) > 0xD0 && (chosen >> 8 & 0xFF) > 0xD0 && (chosen & 0xFF) > 0xD0)
        << "the chosen end's arrow is white: " << std::hex << chosen;

    // Seen from so far that the arrow's own six units would span three pixels, it still spans its least length.
    gTopView = 1;
    Look(Vector4(-8.375f, 0.01f, -900.0f), Vector4(-8.375f, 0, 0));
    const std::vector<uint32_t> far = Frame(0, 1);
    Save(far, "track_plan_arrows_far.ppm");
    gTopView = 0;
    int left = int(kWidth), right = -1, top = int(kHeight), bottom = -1;
    for (uint32_t y = 0; y < kHeight; y++)
        for (uint32_t x = 0; x < kWidth; x++) {
            const uint32_t p = far[size_t(y) * kWidth + x];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            if (std::min({r, g, b}) > 0xA0 && std::max({r, g, b}) - std::min({r, g, b}) < 0x10) { // white, its rim grey
                left = std::min(left, int(x));
                right = std::max(right, int(x));
                top = std::min(top, int(y));
                bottom = std::max(bottom, int(y));
            }
        }
    EXPECT_GE(std::max(right - left, bottom - top) + 1, int(kArrowLeastPixels) - 2)
        << "the chosen end's arrow from far above";
}

/**
 * Looked down on, a set of points between two straights is track along the whole of both its routes, whatever
 * form draws it: near and far, at each quality, the ground shows nowhere along the through route from the first
 * straight to the last, nor along the diverging route to its open end.
 */
TEST_F(TrackGL, APointBetweenTwoStraightsIsWholeFromAbove)
{
    for (uint32_t type : {TRACK_STRAIGHT, TRACK_LEFT_STANDARD_POINT, TRACK_STRAIGHT})
        LayTrackType(type);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    const TrackPiece &point = gTrackLayout.pieces[1];
    Look(Vector4(-25.0f, 0.01f, -45.0f), Vector4(-25.0f, 0, 0));
    const struct {
        const char *what;
        uint32_t quality;
        float detailDistance;
    } kForms[] = {{"lowest quality", 0, 0.0f}, {"near", 1, 100.0f}, {"far", 1, 0.0f}, {"highest quality", 2, 100.0f}};
    for (const auto &form : kForms) {
        SetTrackQuality(form.quality);
        gTrackDrawSettings.detailDistance = form.detailDistance;
        std::vector<uint32_t> picture = Frame();
        Save(picture, (std::string("track_point_from_above_") + std::to_string(&form - kForms) + ".ppm").c_str());
        auto ground = [&picture](const Vector4 &at, int &x, int &y) {
            return OnScreen(at, x, y) && (picture[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF) == 0x204020u;
        };
        int x = 0, y = 0, bare = 0;
        for (float along = 0.5f; along < 50.0f; along += 0.5f)
            bare += ground(Vector4(-along, 0.0f, 0.0f, 1.0f), x, y);
        EXPECT_EQ(bare, 0) << form.what << ": bare ground along the through route";
        const TrackRoute &diverging = point.routes[2];
        bare = 0;
        for (float d = 0.5f; d < diverging.length; d += 0.5f) {
            Vector4 at, frame[3];
            EvaluateRoute(diverging, d, at, frame);
            at.w = 1.0f;
            bare += ground(at, x, y);
        }
        EXPECT_EQ(bare, 0) << form.what << ": bare ground along the diverging route";
    }
    // The plan view draws each route as a ribbon that stops short of the piece's ends, so that joints show as
    // gaps: between those margins both routes of the point are covered.
    gTopView = 1;
    GetTrackDrawHooks().topView = [] { return gTopView; };
    std::vector<uint32_t> plan = Frame();
    gTopView = 0;
    Save(plan, "track_point_plan.ppm");
    for (uint32_t r : {0u, 2u}) {
        const TrackRoute &route = point.routes[r];
        int bare = 0;
        for (float d = 2.5f; d <= route.length - 2.5f; d += 0.5f) {
            Vector4 at, frame[3];
            EvaluateRoute(route, d, at, frame);
            int x = 0, y = 0;
            ASSERT_TRUE(OnScreen(Vector4(at.x, at.y, -1.0f, 1.0f), x, y));
            bare += (plan[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF) == 0x204020u;
        }
        EXPECT_EQ(bare, 0) << "plan view: bare ground along route " << r;
    }
}

/**
 * Far from the eye a flexible piece and a plain straight draw the same far ballast: stones of two tones, as the
 * near ballast and far points show, not one flat grey under the rails that reads as a road with a centre line.
 * Looked at from above at the lowest quality, where every piece is far, the ballast between the rails and on the
 * shoulders must show both tones along each piece.
 */
TEST_F(TrackGL, FarFlexibleAndPlainTrackShowStoneBallast)
{
    LayTrackType(TRACK_STRAIGHT); // x from 0 to -16.75, then the flexible piece on to -61.75
    gTrackLayout.pieces[0].model = gTrackAssets.pieceModels[0];
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_EQ(CreatePreviewPiece(TRACK_FLEXIBLE), 1u);
    ASSERT_NE(CommitPiece(), 0u);
    SetTrackQuality(GRAPH_QUALITY_LOW);
    Look(Vector4(-31.0f, 0.01f, -75.0f), Vector4(-31.0f, 0, 0));
    std::vector<uint32_t> picture = Frame();
    Save(picture, "track_far_ballast.ppm");
    const struct {
        const char *what;
        float from, to;
    } kPieces[] = {{"the straight", -1.0f, -15.5f}, {"the flexible piece", -18.0f, -60.0f}};
    for (const auto &piece : kPieces) {
        std::vector<int> tones;
        for (float x = piece.from; x > piece.to; x -= 0.25f)
            for (float y : {-1.4f, -0.3f, 0.0f, 0.3f, 1.4f}) {
                int px = 0, py = 0;
                ASSERT_TRUE(OnScreen(Vector4(x, y, 0.0f, 1.0f), px, py)) << piece.what;
                const uint32_t p = picture[size_t(py) * kWidth + size_t(px)];
                tones.push_back(int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF));
            }
        const int light = *std::max_element(tones.begin(), tones.end());
        const auto dark = std::count_if(tones.begin(), tones.end(), [light](int t) { return t < light - 30; });
        EXPECT_GT(dark, long(tones.size() / 8)) << piece.what << ": " << dark << " dark stones of " << tones.size();
        EXPECT_LT(dark, long(tones.size() * 7 / 8)) << piece.what << ": " << dark << " dark stones of " << tones.size();
    }
}

/**
 * The selected open end's arrow, seen from above as a user sees it in the track-laying screen, is whole and white:
 * its head, three units across where it meets the shaft, shows either side of the shaft, and it is lit as white.
 */
TEST_F(TrackGL, TheSelectedOpenEndShowsAWholeWhiteArrow)
{
    // The empty layout's open end at the origin faces -x: the arrow's tip stands on the end, its head reaching
    // two units back along the forward axis and its shaft four more.
    ASSERT_EQ(gTrackLayout.openEndCount, 1u);
    gTrackLayout.selectedOpenEnd = 0;
    const OpenEnd &end = gTrackLayout.openEnds[0];
    const Vector4 middle = end.position.Add(end.forward.Scale(3.0f));
    Look(middle.Add(Vector4(0.0f, 0.01f, -14.0f, 0.0f)), middle);
    std::vector<uint32_t> picture = Frame(0, 1);
    Save(picture, "track_selected_arrow.ppm");
    auto white = [](uint32_t p) {
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        return std::min({r, g, b}) > 0xD0;
    };
    const struct {
        const char *what;
        float along, across;
    } kPlaces[] = {{"the shaft", 4.0f, 0.0f}, {"the head's left", 1.6f, 0.9f}, {"the head's right", 1.6f, -0.9f}};
    for (const auto &place : kPlaces) {
        int x = 0, y = 0;
        const Vector4 at = end.position.Add(end.forward.Scale(place.along)).Add(end.side.Scale(place.across));
        ASSERT_TRUE(OnScreen(at, x, y)) << place.what;
        const uint32_t p = picture[size_t(y) * kWidth + size_t(x)];
        EXPECT_TRUE(white(p)) << place.what << " at " << x << ", " << y << ": " << std::hex << (p & 0xFFFFFF);
    }
}

/**
 * A set of points between two straights seen across the table from low and far off, as a numbered camera sees it:
 * its indicator reads as a blue arrow, drawn where the points are whatever the models drawn before it left as their
 * placement, and the reflection pass draws none.
 */
TEST_F(TrackGL, APointsIndicatorReadsFromALowCameraFarOff)
{
    GetTrackDrawHooks().screenSize = [](float &w, float &h) {
        w = float(kWidth);
        h = float(kHeight);
    };
    for (uint32_t type : {TRACK_STRAIGHT, TRACK_LEFT_STANDARD_POINT, TRACK_STRAIGHT})
        LayTrackType(type);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        gTrackLayout.pieces[i].model = TrackTypeModel(gTrackLayout.pieces[i].type);
    const TrackRoute &route = gTrackLayout.pieces[1].routes[0];
    Vector4 point, frame[3];
    EvaluateRoute(route, route.length * 0.75f, point, frame);
    Look(point.Add(Vector4(0.0f, 300.0f, -45.0f, 0.0f)), point);
    auto blue = [](uint32_t p) { return (p & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && ((p >> 16) & 0xFF) < 60; };
    EXPECT_EQ(Count(Frame(), blue), 0) << "without the indicators";
    std::vector<uint32_t> picture = Frame(0, 0, 1);
    Save(picture, "track_points_indicator_far.ppm");
    EXPECT_GT(Count(picture, blue), 60);
    // Around the points: within a box of the indicator's least length about the point on the screen.
    int x = 0, y = 0;
    ASSERT_TRUE(OnScreen(point, x, y));
    const int reach = int(28.0f * kHeight / 480.0f) + 4;
    int near = 0;
    for (int py = std::max(0, y - reach); py < std::min(int(kHeight), y + reach); py++)
        for (int px = std::max(0, x - reach); px < std::min(int(kWidth), x + reach); px++)
            near += blue(picture[size_t(py) * kWidth + size_t(px)]);
    EXPECT_EQ(near, Count(picture, blue)) << "every blue pixel about the points";
}

} // namespace
