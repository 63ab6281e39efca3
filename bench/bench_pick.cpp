/** @file bench_pick.cpp The pointer pick over a full layout, as the track modes run it every frame. */
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/world/picker.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/world_scene_blocks.h"

/** A straight piece's collision tree: the whole piece, its halves and its quarters (7 boxes). */
static CollisionNode *StraightTree()
{
    const float length = 16.75f;
    CollisionNode *nodes = static_cast<CollisionNode *>(XAlloc(7 * sizeof(CollisionNode)));
    memset(nodes, 0, 7 * sizeof(CollisionNode));
    // The seven nodes lie in heap order: node 0 is the whole, 1 and 2 the halves, 3 to 6 the
    // quarters. Node 4 has level 2, first 3 and part 4.1875, so its centre is 1.5 parts along at
    // 6.28 and it spans 4.1875 to 8.375, the far half of node 1.
    for (uint32_t n = 0; n < 7; n++) {
        const uint32_t level = n == 0 ? 0 : (n < 3 ? 1 : 2);
        const uint32_t first = (1u << level) - 1, parts = 1u << level;
        const float part = length / (float)parts;
        CollisionNode &node = nodes[n];
        node.centre[0] = part * ((float)(n - first) + 0.5f);
        // The axes hold half extents, so neighbouring boxes on a level meet without overlapping
        // along the piece.
        node.axisA[0] = part * 0.5f;
        node.axisB[1] = 2.5f;
        node.axisC[2] = 0.6f;
        // The quarters are leaves, and both their child indices stay 0 from the memset.
        if (n < 3) {
            node.firstChild = 2 * n + 1;
            node.secondChild = 2 * n + 2;
        }
    }
    return nodes;
}

/** 2048 straights in rows of 32, each with its own model and tree, and 512 open ends over the table. */
static void BuildPickLayout()
{
    MKModelTableInit(4096);
    WorldSceneReset();
    ClearLayout();
    for (uint32_t i = 0; i < kMaxLaidPieces; i++) {
        // Each row starts from a single open end put back at x 270, 9 units on in y from the row
        // before; without this the pieces would not break into rows.
        if (i % 32 == 0) {
            OpenEnd &end = gTrackLayout.openEnds[0];
            end.position = Vector4(270.0f, -300.0f + 9.0f * float(i / 32), 0.0f);
            end.forward = Vector4(-1, 0, 0);
            end.side = Vector4(0, -1, 0);
            end.up = Vector4(0, 0, 1);
            gTrackLayout.openEndCount = 1;
            gTrackLayout.selectedOpenEnd = 0;
        }
        // A piece that cannot be laid ends the layout early, so the loop below goes by pieceCount.
        if (!CreatePreviewPiece(TRACK_STRAIGHT) || !CommitPiece())
            break;
    }
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const int model = MKModelCreateDummy(10.0f, 0, 0, 0);
        gTrackLayout.pieces[i].model = (uint32_t)model;
        SetCollisionBlock(model, StraightTree(), 7);
    }
    gTrackLayout.pieces[gTrackLayout.pieceCount].model = 0;
    // This comes after the laying, which needs openEnds[0] and its count for itself. The ends form
    // a grid 32 wide, 17.5 apart in x and 37 in y, and only their positions are rewritten.
    gTrackLayout.openEndCount = kMaxOpenEnds;
    for (uint32_t e = 0; e < kMaxOpenEnds; e++)
        gTrackLayout.openEnds[e].position = Vector4(-280.0f + 17.5f * float(e % 32), -300.0f + 37.0f * float(e / 32),
                                                    0);
}

static void BM_PickUnderPointerTrack(benchmark::State &state)
{
    MKScreenWidth = 640;
    MKScreenHeight = 480;
    BuildPickLayout();
    InstallPointerAndPicker();
    const Vector4 eye(0, -500, -300), target(0, 0, 0), up(0, 0, -1);
    MKSetCamera(&eye, &target, &up);
    Picker picker;
    picker.SetPickMask(PICKER_TRACK);
    Pointer pointer;
    // The middle of the 640 x 480 screen, with the camera aimed at the origin.
    pointer.x = 320;
    pointer.y = 240;
    for (auto _ : state) {
        PickUnderPointer(picker, &pointer);
        benchmark::DoNotOptimize(picker.trackPiece);
    }
    state.counters["pieces"] = gTrackLayout.pieceCount;
    state.counters["open ends"] = gTrackLayout.openEndCount;
    // Pointer and camera never move, so the last pick stands for the whole run.
    state.counters["hit"] = picker.trackPiece;
}
BENCHMARK(BM_PickUnderPointerTrack)->Unit(benchmark::kMicrosecond);
