/** @file mk_render_model.h Drawing models: culling, lights, level of detail, parts and their
 *  materials, bone palettes, and the statistics the frame shows. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_model.h"

/** Per-frame counters, cleared by the frame loop. */
struct MKRenderStats {
    uint32_t submitted, culled, occluded, drawn;
};
extern MKRenderStats g_mkRenderStats;
void MKRenderStatsClear();

/** Frustum and occluder tests in MKRenderModel and MKRenderModelSimple (on at start). */
extern int MKModelCulling;
/** The level-of-detail switch (on at start). */
extern int g_mkModelLevels;

int MKRenderModel(int handle);
/**
 * While set, every part that MKModelDrawParts draws is drawn once per world matrix of instances, in one draw where
 * the device can (MKDrawIndexedInstances); count 0 or a null buffer draws each part once again.
 */
void MKSetPartInstances(GfxVertexBuffer *instances, uint32_t count);
/** @return the level of detail MKRenderModel draws for a model where it is now placed: itself when levels are off */
int MKModelLevelDrawn(int handle);
/** What MKRenderModel does before it places a model: counts it, runs the frustum and occluder tests (when
 *  MKModelCulling is on) and chooses its lights. @return 1 when the model is to be drawn */
int MKModelPassesDrawCull(int handle);

/** One place MKRenderModelPlacements draws a model at. */
struct MKModelPlacement {
    Vector4 position;  ///< as MKModelSetPositionAbs takes it
    float rotation[3]; ///< as MKModelSetRotation3 takes them, in degrees
};
/** 1 when a model's parts drawn one at a time, apart from the model, give what its whole draw gives: one
 *  level (or ownLevel 1: the caller chooses the level and asks of each in turn), no skin, attachments,
 *  follower or dummy, and (unless the draw is immediate, with nothing deferred) no part that the whole draw
 *  would set aside for the deferred list. */
int MKModelPartsDrawAlone(const MKModel *m, int immediate, int ownLevel = 0);
/** Places one draw of MKRenderModelPlacements takes at a time (more are taken in turn). */
enum { MK_PLACEMENTS_MAX = 4096 };
/** Draws one model at each place as MKRenderModel would, a plain model part by part over all the
 *  places so that each part's textures and material are set once; the model is left at the last
 *  place. @return 0 for a bad handle or list, else 1 */
int MKRenderModelPlacements(int handle, const MKModelPlacement *places, int count);
/** @return 1 when a model may be drawn one part at a time: one level, no skin, nothing see-through. */
int MKModelDrawsPartByPart(int handle);
/** Sets the device up for one part of such a model as its own draw does just before the part's
 *  triangles (material, textures, the part's states); lights, transforms and the vertices are the
 *  caller's. @return 0 for a model that does not draw part by part, or a part it does not have */
int MKModelPreparePart(int handle, int part);
/** The track's reduced form: frustum only, the parts in the mask; 1 when culled. */
int MKRenderModelSimple(int handle, uint32_t partMask);
/** Draws a model in view space centred on (x, y) of the 640 x 480 screen, about size across. */
void MKRenderModelVariant(int handle, int x, int y, int size, float yaw, float pitch, float roll);
/** A projector's receiver: level of detail, then deferral or a draw under the world matrix already set. */
int MKRenderModelReflected(int handle);
/** Draws (or defers, when see-through) a model in view space at a position, turned by three angles in
 *  degrees about its pivot; mirror also turns the y and z axes over. */
int MKRenderModelViewSpace(int handle, const Vector4 *position, float yaw, float pitch, float roll, int mirror);
int MKModelDrawParts(MKModel *model, int materialSwitch, uint32_t partMask);
int MKDrawPart(const MKModelPart *part);
float MKModelGetStamp(int handle);
float MKAnimatedValueAt(const MKAnimatedValue *record);
/** The texture frame of an animated part at a game tick. */
int MKPartAnimationFrame(const MKModelPart *part, uint32_t tick);
/** A dummy model: sent to the deferred list for its environment map. */
int MKModelDrawDummy(int handle);
/** The wire-frame draw and the engine's own scene pass (nothing in the program calls them). */
int MKRenderModelWire(int handle);
int MKRenderScene();
/** The shell pass (shader mode only): the model eight times with vertex-shader slot 4, each pass
 *  pushed further out along the normals (c19) and fainter (c20) from the given level. */
enum { MK_SHELL_PASSES = 8 };
int MKRenderModelShells(int handle, float level);
/** The highest bone index the constants c33 + 3i can hold. */
enum { MK_BONES_MAX = 21 };
