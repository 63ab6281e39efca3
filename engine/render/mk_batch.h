/** @file mk_batch.h Batches: many places of a part put into world space and drawn in one call, and what the
 *  track, scenery and rolling stock batches share (buffers, part shapes, series, boxes, leaving out, runs). */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_model.h"
#include "platform/system/plat_large_block.h"

/** Vertices one batch may hold: its indices are 16 bits. */
constexpr uint32_t MK_BATCH_VERTICES_MAX = 65535;

/** One part of one model at many places, in world space, in buffers of its own. */
struct MKPartBatch {
    int model;                 ///< the model whose part it draws: material, textures and layout are its
    int part;                  ///< the part
    GfxVertexBuffer *vertices; ///< the places' vertices in world space, in the model's own layout
    GfxIndexBuffer *indices;   ///< a 16-bit triangle list
    uint32_t vertexCount;      ///< vertices in use
    uint32_t triangles;        ///< triangles in use
    uint32_t indexPlaces;      ///< places the index buffer repeats one shape for, 0 when it holds a scratch's own
    uint32_t oneWay;           ///< 1 when it holds a shape's one-way faces: drawn without culling
};

/** A batch's vertices and indices as they are gathered, before they go to the device; large ones on huge pages
 *  where the kernel offers them, as every frame writes them whole. */
struct MKBatchScratch {
    std::vector<uint8_t, PlatLargeBlockAllocator<uint8_t>> vertices;
    std::vector<uint16_t, PlatLargeBlockAllocator<uint16_t>> indices;
    uint32_t vertexCount;
};

/**
 * One place's triangles of a part, checked and laid out as a list once: a part placed again and again (rolling
 * stock, every frame; track points, cell after cell) is neither checked nor unrolled again, and its batches can
 * keep one index buffer.
 */
struct MKPartShape {
    const MKModelPart *part;      ///< the part record it was read from
    const GfxIndexBuffer *source; ///< and its index buffer
    int32_t firstIndex;           ///< what the record said when it was read: a changed record is read again
    int32_t primitives;
    uint32_t flags;
    uint32_t firstVertex; ///< the part's vertices in its model's vertex buffer
    uint32_t vertexCount;
    std::vector<uint16_t> triangles; ///< a list of vertex numbers within the part
    /** When every triangle comes with its reverse over the same corners (faces indexed both ways round, to draw
     *  whatever the culling): one of each pair, the one turning the way its normals point where they tell. Drawn
     *  without culling, the same picture as the part culled, in half the triangles. Empty otherwise. */
    std::vector<uint16_t> oneWay;
    /** 1 when the one-way faces all turn the way their normals point and close up round a volume: for an eye
     *  outside the solid they are the outward faces, and give the same picture culled or not. */
    uint32_t closed;
    /** 1 when the faces drawn from outside, the one-way ones of a closed shape or else the triangles themselves
     *  when they are outward faces only, close up round a volume on their outward side: then planes holds theirs. */
    uint32_t solid;
    /** Each of those faces' planes: its unit normal and that normal's product with a corner, four numbers a face
     *  (MKBatchAddFacingFaces). */
    std::vector<float> planes;
    float reach; ///< how far the part's corners lie from its origin at most
};

/**
 * Whether a model's parts can be batched: they draw alone as in the whole model (MKModelPartsDrawAlone), and its
 * vertices start with a position and a normal, in buffers whose bytes can be read.
 * @param immediate 1 when the batches are drawn with nothing deferred
 * @param levels 1 when the caller batches each level of detail apart and draws the one MKModelLevelAt chooses:
 *        then every level of the chain must be batchable
 */
int MKModelBatchable(int handle, int immediate, int levels = 0);

/**
 * Hands a strip's triangles on as a list, each as emit(a, b, c): every other triangle of a strip runs the other
 * way round, so its first two corners are swapped to keep it facing; degenerate triangles are left out.
 */
template <class Emit>
void MKStripTriangles(const uint16_t *strip, size_t count, Emit &&emit)
{
    for (size_t k = 0; k + 2 < count; k++) {
        const uint16_t a = strip[k + (k & 1)], b = strip[k + 1 - (k & 1)], c = strip[k + 2];
        if (a != b && b != c && a != c)
            emit(a, b, c);
    }
}

/**
 * Moves vertices into world space in place: positions by the whole world matrix, normals by its turn alone
 * (right for the unscaled matrices of placed models); each vertex starts with its position and normal.
 */
void MKBatchPlaceVertices(uint8_t *vertices, uint32_t count, uint32_t stride, const MKMatrix &world);

/* ---- Device buffers ---- */

/**
 * Makes a vertex buffer hold length bytes of format fvf and copies them in. A buffer large enough is kept and
 * refilled; one too small, or none, is let go and made again with room for at least room bytes. Streamed
 * buffers are dynamic and refilled with discard, others static.
 * @return 1 when filled; 0 when the device refused the buffer or its lock, and then no buffer is held
 */
int MKBatchFillVertices(GfxVertexBuffer *&buffer, uint32_t fvf, const void *bytes, uint32_t length, int streamed,
                        uint32_t room = 0);
/** The same for an index buffer of format GFX_FMT_INDEX16 or GFX_FMT_INDEX32. */
int MKBatchFillIndices(GfxIndexBuffer *&buffer, uint32_t format, const void *bytes, uint32_t length, int streamed,
                       uint32_t room = 0);

/** Lets a buffer go, if one is held, and forgets it. */
template <class Buffer>
void MKBatchReleaseBuffer(Buffer *&buffer)
{
    if (buffer)
        buffer->Release();
    buffer = nullptr;
}

/* ---- Part shapes ---- */

/**
 * Reads a part's shape: its triangles as a list, strips unrolled, every vertex number checked against the part's
 * vertices and degenerate strip triangles left out, and (oneWay 1) its one-way faces when they are indexed both
 * ways round; a shape read for one place only may skip them.
 * @return 1 when the part can be batched
 */
int MKPartShapeRead(MKPartShape &shape, int handle, int part, int oneWay = 1);

/** @return 1 when a shape was read from the part as the model now holds it */
int MKPartShapeCurrent(const MKPartShape &shape, int handle, int part);

/* ---- Gathering and drawing places ---- */

/** Empties a scratch. */
void MKBatchBegin(MKBatchScratch &scratch);

/**
 * Adds one place of a read shape: its vertices moved by the world matrix (normals turned), its triangles as a list;
 * with oneWay 1, one of each pair when its faces are given both ways round (the batch is then uploaded as one-way).
 * @return 1 when added; 0 when the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchAddShape(MKBatchScratch &scratch, const MKPartShape &shape, int oneWay, int handle, const MKMatrix &world);

/** @return 1 when a batch of a read shape's places added with oneWay 1 holds its one-way faces */
inline int MKShapeDrawsOneWay(const MKPartShape &shape)
{
    return !shape.oneWay.empty();
}

/**
 * Adds one place of a read shape's vertices, moved by the world matrix (normals turned), and no indices nor box:
 * the batch is uploaded with MKBatchUploadRepeated.
 * @return 1 when added; 0 when the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchAddShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world);

/**
 * One shape place whose vertices are still to be moved into its scratch (MKBatchReserveShapePlace): the move reads
 * only the model's vertex bytes and writes only the place's own stretch of the scratch, so the places of a frame
 * can be moved on several threads at once, once no scratch grows any more.
 */
struct MKBatchPlaceJob {
    const uint8_t *from; ///< the shape's first vertex in the model's vertex bytes
    size_t at;           ///< where its vertices go in the scratch, in bytes
    uint32_t count, stride;
    MKMatrix world;
};

/**
 * Makes room in a scratch for one place of a read shape, as MKBatchAddShapePlace adds one, and describes the move
 * that fills it, to run later by MKBatchRunPlaceJob.
 * @return 1 when the room is made; 0 when the model cannot be read or the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchReserveShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world,
                             MKBatchPlaceJob &job);

/** Moves a reserved place's vertices into world space in its stretch of the scratch. */
void MKBatchRunPlaceJob(const MKBatchPlaceJob &job, MKBatchScratch &scratch);

/**
 * Adds to a scratch's indices the outward faces of a solid shape's place (its vertices from vertex base of the
 * scratch, placed by world) that may face an eye at eye outside it: the faces turned clearly away from it lie
 * behind the solid's other faces and would draw nothing, culled or not, while the rasteriser would still do their
 * vertex work. @return the faces added; 0 for a shape that is not a solid
 */
uint32_t MKBatchAddFacingFaces(MKBatchScratch &scratch, const MKPartShape &shape, uint32_t base, const MKMatrix &world,
                               const Vector4 &eye);

/**
 * Puts a scratch of shape places (MKBatchAddShapePlace) into a streamed batch: the vertices are refilled with
 * discard, while the index buffer repeats the shape's triangles (its closed solid's outward ones when outward is
 * 1) for each place and is filled only when it must grow; a scratch that gathered its places' facing faces
 * (MKBatchAddFacingFaces) streams those instead.
 * @return 1 when the batch holds the scratch
 */
int MKBatchUploadRepeated(MKPartBatch &batch, const MKBatchScratch &scratch, const MKPartShape &shape, int outward,
                          int handle, int part);

/**
 * Puts a scratch into a batch's buffers, made or grown as needed: static buffers for geometry that stays, or
 * dynamic ones refilled with discard for geometry streamed every frame.
 * @param oneWay 1 when the scratch holds one-way faces (MKShapeDrawsOneWay): the batch draws them without
 *        culling, the picture the pairs give culled
 * @return 1 when the batch holds the scratch
 */
int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed,
                  int oneWay = 0);

/** Lets go of a batch's buffers; it draws nothing until uploaded again. */
void MKBatchRelease(MKPartBatch &batch);

/**
 * A part's batches filled one after another: places go into the scratch until it is full, then it goes to the
 * series' next batch. Batches past those filled keep their buffers for the next round until trimmed.
 */
struct MKBatchSeries {
    std::vector<MKPartBatch> batches;
    uint32_t used = 0;        ///< batches filled since the series began
    MKBatchScratch scratch{}; ///< the places not yet in a batch
};

/** Starts filling a series again from its first batch. */
void MKBatchSeriesBegin(MKBatchSeries &series);

/**
 * Puts what the scratch holds into the series' next batch by upload(batch, scratch), which returns 1 when the
 * batch holds it, and empties the scratch.
 */
template <class Upload>
void MKBatchSeriesFlush(MKBatchSeries &series, Upload &&upload)
{
    if (series.scratch.vertexCount) {
        if (series.used == series.batches.size())
            series.batches.push_back(MKPartBatch{});
        if (upload(series.batches[series.used], series.scratch))
            series.used++;
    }
    MKBatchBegin(series.scratch);
}

/**
 * Adds a place by add(scratch), which returns 0 when the place does not fit: the scratch then goes to the next
 * batch (MKBatchSeriesFlush) and the place starts a new one.
 * @return 1 when added
 */
template <class Add, class Upload>
int MKBatchSeriesAdd(MKBatchSeries &series, Add &&add, Upload &&upload)
{
    if (add(series.scratch))
        return 1;
    MKBatchSeriesFlush(series, upload);
    return add(series.scratch);
}

/** Lets go of the batches past those filled since the series began. */
void MKBatchSeriesTrim(MKBatchSeries &series);

/** Lets go of every batch of a series. */
void MKBatchSeriesRelease(MKBatchSeries &series);

/* ---- Where batches are seen from ---- */

/** @return the squared distance from a point to the nearest point of a box, 0 inside it */
float MKBoxDistance2(const MKBox &box, const Vector4 &point);

/** @return the squared distance from the eye to the middle of a model's bounding sphere, placed by a world matrix */
float MKBatchEyeDistance2(const MKModel &m, const MKMatrix &world);

/** Something narrower on screen than this many pixels is left out of the batches it belongs to. */
constexpr float MK_LEAVE_OUT_PIXELS = 2.0f;

/**
 * @return the pixels a length across the line of sight spans at a distance from the eye, at the current
 * resolution and field of view; a huge number at no distance
 */
float MKPixelsAcross(float length, float distance);

/** @return 1 when something of a diameter, at a distance from the eye, spans under MK_LEAVE_OUT_PIXELS */
int MKTooSmallToSee(float diameter, float distance);

/* ---- Drawing ---- */

/** @return the lights a model placed with its pivot on a point is drawn with, chosen as its own draw there would */
uint32_t MKBatchLightsAt(int handle, const Vector4 &point);

/**
 * Draws a batch as the part would draw at one place: the part's material, textures and states, the lights of
 * the mask, under the identity world matrix.
 * @return 1 when drawn
 */
int MKBatchDraw(const MKPartBatch &batch, uint32_t lightSet);

/**
 * Draws a run of a batch's triangles as MKBatchDraw draws them all: the places whose triangles lie in the run.
 * @return 1 when drawn; 0 for an empty run or one past the batch's end
 */
int MKBatchDrawRange(const MKPartBatch &batch, uint32_t lightSet, uint32_t firstTriangle, uint32_t triangles);

/**
 * Draws a read shape's part of a model at many places in one draw, from the model's own vertex buffer: the part's
 * material, textures and states, the lights of the mask, and each place's world matrix from instances (count
 * records of GFX_INSTANCE_MATRIX_BYTES, MKDrawIndexedInstances).
 * @param indices a static triangle list of vertex numbers within the part, as the shape holds them
 * @return 1 when drawn
 */
int MKBatchDrawInstances(int handle, int part, const MKPartShape &shape, GfxIndexBuffer *indices, uint32_t triangles,
                         uint32_t lightSet, GfxVertexBuffer *instances, uint32_t count);

/** Places one palette draw takes at most: the device's palette less the world matrix itself (slot 0). */
constexpr uint32_t MK_PALETTE_PLACES = GFX_WORLD_PALETTE_MATRICES - 1;

/**
 * A read shape's part copied for many places into static buffers, each copy's vertices naming its own world matrix
 * in the device's palette (indexed vertex blending): a draw of n copies places them at n matrices, however they
 * moved, without a vertex sent again. The rasteriser charges a draw of many copies as one, where an instanced draw
 * costs it a round of work per instance.
 */
struct MKPaletteBatch {
    GfxVertexBuffer *vertices; ///< the copies' vertices: the model's, with 4 index bytes after the position
    GfxIndexBuffer *indices;   ///< a 16-bit triangle list of every copy, copy after copy
    uint32_t copies;           ///< copies the buffers hold, 0 when none
    uint32_t fvf, stride;      ///< the copies' vertex format and size
    uint32_t vertexCount;      ///< vertices of one copy
    uint32_t triangles;        ///< triangles of one copy
};

/**
 * Makes a palette batch hold at least places copies (up to MK_PALETTE_PLACES, and as many as 16-bit indices reach) of
 * a read shape's part of a model, each drawing the given triangles (the shape's, or its one-way ones). Buffers
 * holding enough copies are kept.
 * @return 1 when the batch holds copies; 0 when the model's vertices cannot be copied (their position is not three
 *         floats, or their bytes cannot be read), and then it holds none
 */
int MKPaletteBatchFill(MKPaletteBatch &batch, int handle, const MKPartShape &shape,
                       const std::vector<uint16_t> &triangles, uint32_t places);

/** Turns the device's palette on for the palette draws that follow (MKPaletteBatchDraw), or off again after them. */
void MKPaletteBatchesOn(int on);

/**
 * Draws a part at count places, between MKPaletteBatchesOn(1) and MKPaletteBatchesOn(0), as the part would draw at
 * each: the part's material, textures and states, the lights
 * of the mask, in draws of as many places as the batch holds copies, each place's world matrix put in the palette.
 * Only where the device draws with its fixed-function pipeline (not with the engine's vertex shaders).
 * @param chosen null to draw every copy's triangles; else a triangle list over the copies that draws instead, each
 *        draw's run of it from chosenStarts[d] to chosenStarts[d + 1] (in triangles): the places' own choice of
 *        faces (MKBatchAddFacingFaces, each place's vertices from its copy's)
 * @return the draws made
 */
uint32_t MKPaletteBatchDraw(const MKPaletteBatch &batch, int handle, int part, uint32_t lightSet,
                            const MKMatrix *worlds, uint32_t count, GfxIndexBuffer *chosen = nullptr,
                            const uint32_t *chosenStarts = nullptr);

/** Lets go of a palette batch's buffers. */
void MKPaletteBatchRelease(MKPaletteBatch &batch);

/** A run of a batch's members to draw: the members' triangles lie one after another in the batch. */
struct MKMemberRun {
    uint32_t owner;          ///< the caller's number for the batch it draws from and what its draw needs
    const uint32_t *starts;  ///< the first triangle of each member of the batch, then the end of the last
    const uint32_t *leftOut; ///< members not drawn this time, in order; null when none
    uint32_t leftOutCount;
    uint32_t first, end; ///< the members of the run
    float distance;      ///< from the eye to the run's nearest point
};

/**
 * Draws runs nearest first, so that the depth test spares the rasteriser what nearer runs hide (runs as near
 * as each other keep their order): each run as one stretch of triangles, split round its left-out members, by
 * draw(run, firstTriangle, triangles) for every stretch that holds triangles.
 * @return the triangles drawn
 */
template <class Draw>
uint32_t MKDrawMemberRuns(std::vector<MKMemberRun> &runs, Draw &&draw)
{
    std::stable_sort(runs.begin(), runs.end(),
                     [](const MKMemberRun &a, const MKMemberRun &b) { return a.distance < b.distance; });
    uint32_t drawn = 0;
    for (const MKMemberRun &run : runs) {
        auto stretch = [&](uint32_t from, uint32_t to) {
            if (to <= from)
                return;
            draw(run, from, to - from);
            drawn += to - from;
        };
        uint32_t from = run.starts[run.first];
        for (uint32_t k = 0; k < run.leftOutCount; k++) {
            const uint32_t member = run.leftOut[k];
            if (member < run.first || member >= run.end)
                continue;
            stretch(from, run.starts[member]);
            from = run.starts[member + 1];
        }
        stretch(from, run.starts[run.end]);
    }
    return drawn;
}
