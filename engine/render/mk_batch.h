/** @file mk_batch.h Batches of model parts: many places of one part put into world space and drawn in one call. */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_model.h"

/** Vertices one batch may hold: its indices are 16 bits. */
constexpr uint32_t MK_BATCH_VERTICES_MAX = 65535;

/** One part of one model at many places, in world space, in buffers of its own. */
struct MKPartBatch {
    int model;                  ///< the model whose part it draws: material, textures and layout are its
    int part;                   ///< the part
    GfxVertexBuffer *vertices;  ///< the places' vertices in world space, in the model's own layout
    GfxIndexBuffer *indices;    ///< a 16-bit triangle list
    uint32_t vertexBytes;       ///< what the vertex buffer holds at most
    uint32_t indexBytes;        ///< what the index buffer holds at most
    uint32_t vertexCount;       ///< vertices in use
    uint32_t triangles;         ///< triangles in use
    uint32_t indexPlaces;       ///< places the index buffer repeats one shape for, 0 when it holds a scratch's own
};

/** A batch's vertices and indices as they are gathered, before they go to the device. */
struct MKBatchScratch {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t vertexCount;
};

/**
 * One place's triangles of a part, checked and laid out as a list once: a part placed again and again (rolling
 * stock, every frame) is neither checked nor unrolled again, and its batches can keep one index buffer.
 */
struct MKPartShape {
    const MKModelPart *part;     ///< the part record it was read from
    const GfxIndexBuffer *source; ///< and its index buffer
    int32_t firstIndex;          ///< what the record said when it was read: a changed record is read again
    int32_t primitives;
    uint32_t flags;
    uint32_t firstVertex;        ///< the part's vertices in its model's vertex buffer
    uint32_t vertexCount;
    std::vector<uint16_t> triangles; ///< a list of vertex numbers within the part
    /** The same with each face of a closed solid that is indexed both ways round (to draw whatever the culling)
     *  taken only its outward way: the same picture for an eye outside the solid, in half the triangles. Empty
     *  when the part is not such a solid. */
    std::vector<uint16_t> outward;
};

/**
 * Whether a model's parts can be batched: they draw alone as in the whole model (MKModelPartsDrawAlone), and its
 * vertices start with a position and a normal, in buffers whose bytes can be read.
 * @param immediate 1 when the batches are drawn with nothing deferred
 */
int MKModelBatchable(int handle, int immediate);

/**
 * Hands a strip's triangles on as a list, each as emit(a, b, c): every other triangle of a strip runs the other
 * way round, so its first two corners are swapped to keep it facing; degenerate triangles are left out.
 */
template <class Emit> void MKStripTriangles(const uint16_t *strip, size_t count, Emit &&emit)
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

/** Copies bytes into a buffer through a lock of their length, with discard when streamed. @return 1 when copied */
int MKBatchFill(GfxBuffer *buffer, const void *bytes, uint32_t length, int streamed);

/** Empties a scratch. */
void MKBatchBegin(MKBatchScratch &scratch);

/**
 * Adds one place of a part: its vertices moved by the world matrix (normals turned), its triangles as a list.
 * @return 1 when added; 0 when the part cannot be batched or the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchAddPlace(MKBatchScratch &scratch, int handle, int part, const MKMatrix &world);

/**
 * Reads a part's shape: its triangles as a list, strips unrolled and degenerate triangles left out, and its
 * outward triangles when it is a closed solid indexed both ways round.
 * @return 1 when the part can be batched
 */
int MKPartShapeRead(MKPartShape &shape, int handle, int part);

/** @return 1 when a shape was read from the part as the model now holds it */
int MKPartShapeCurrent(const MKPartShape &shape, int handle, int part);

/**
 * Adds one place of a read shape's vertices, moved by the world matrix (normals turned), and no indices nor box:
 * the batch is uploaded with MKBatchUploadRepeated.
 * @return 1 when added; 0 when the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchAddShapePlace(MKBatchScratch &scratch, const MKPartShape &shape, int handle, const MKMatrix &world);

/**
 * Puts a scratch of shape places (MKBatchAddShapePlace) into a streamed batch: the vertices are refilled with
 * discard, while the index buffer repeats the shape's triangles (its outward ones when outward is 1) for each
 * place and is filled only when it must grow.
 * @return 1 when the batch holds the scratch
 */
int MKBatchUploadRepeated(MKPartBatch &batch, const MKBatchScratch &scratch, const MKPartShape &shape, int outward,
                          int handle, int part);

/**
 * Puts a scratch into a batch's buffers, made or grown as needed: static buffers for geometry that stays, or
 * dynamic ones refilled with discard for geometry streamed every frame.
 * @return 1 when the batch holds the scratch
 */
int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed);

/** Lets go of a batch's buffers; it draws nothing until uploaded again. */
void MKBatchRelease(MKPartBatch &batch);

/** @return the squared distance from the eye to the middle of a model's bounding sphere, placed by a world matrix */
float MKBatchEyeDistance2(const MKModel &m, const MKMatrix &world);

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
