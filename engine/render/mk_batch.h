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
    Vector4 boxMin, boxMax;     ///< the world box of the vertices
};

/** A batch's vertices and indices as they are gathered, before they go to the device. */
struct MKBatchScratch {
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t vertexCount;
    Vector4 boxMin, boxMax;
};

/**
 * Whether a model's parts can be batched: they draw alone as in the whole model (MKModelPartsDrawAlone), and its
 * vertices start with a position and a normal, in buffers whose bytes can be read.
 * @param immediate 1 when the batches are drawn with nothing deferred
 */
int MKModelBatchable(int handle, int immediate);

/** Empties a scratch. */
void MKBatchBegin(MKBatchScratch &scratch);

/**
 * Adds one place of a part: its vertices moved by the world matrix (normals turned), its triangles as a list.
 * @return 1 when added; 0 when the part cannot be batched or the scratch would pass MK_BATCH_VERTICES_MAX
 */
int MKBatchAddPlace(MKBatchScratch &scratch, int handle, int part, const MKMatrix &world);

/**
 * Puts a scratch into a batch's buffers, made or grown as needed: static buffers for geometry that stays, or
 * dynamic ones refilled with discard for geometry streamed every frame.
 * @return 1 when the batch holds the scratch
 */
int MKBatchUpload(MKPartBatch &batch, const MKBatchScratch &scratch, int handle, int part, int streamed);

/** Lets go of a batch's buffers; it draws nothing until uploaded again. */
void MKBatchRelease(MKPartBatch &batch);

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
