/** @file mk_billboard.h Camera-facing quads in view space, and the flares models carry. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** Billboard flags. */
enum : uint32_t {
    MK_BILLBOARD_ADDITIVE = 0x1,
    MK_BILLBOARD_DOUBLE = 0x2,
    MK_BILLBOARD_NO_DEPTH_WRITE = 0x8,
    MK_BILLBOARD_DEPTH_ONLY = 0x10,
};

/** A camera-facing quad around a view-space position; angle in degrees. Returns 1. */
int MKDrawBillboard(const Vector4 *position, float halfWidth, float halfHeight, int texture, uint32_t colour,
                    float depthBias, uint32_t flags, float angle);
int MKDrawBillboardAt(const Vector4 *position, float halfWidth, float halfHeight, int texture, uint32_t colour,
                      float depthBias, uint32_t flags);
/** A world position: drawn when its sphere of the half width is inside the view frustum. */
int MKDrawBillboardWorld(const Vector4 *position, float halfWidth, float halfHeight, int texture, uint32_t colour,
                         float depthBias, uint32_t flags);

/** Called per flare with its user word; may replace the texture (when not 0) and give a size
 *  factor. The result multiplies the flare's intensity. */
typedef float (*MKFlareCallback)(uint32_t user, int *texture, float *sizeFactor);
void MKSetFlareCallback(MKFlareCallback callback);
/** Turns a model's flares into deferred camera-facing items; returns 1. */
int MKFlaresRender(int model);
/** One camera-facing item on the deferred list from a world position; flag bits as a flare's. */
int MKDeferWorldFlare(const Vector4 *position, float size, int texture, uint32_t colour, float depthBias,
                      uint32_t flags);

float MKVirtualX(float x);
float MKVirtualY(float y);
float MKClampUnit(float value);
void MKSetCameraMirror(uint32_t value);

/* Ribbons: camera-view strips in world space; factor colour 0xFFFFFFFF = none. */
constexpr int MK_RIBBON_POINTS_MAX = 256;
/** Ribbon states; with a world point the lights that reach it are switched on. */
int MKRibbonBegin(int texture, uint32_t factorColour, float depthBias, int noDepthWrite, int additive, int doubled,
                  const Vector4 *worldPoint = nullptr);
int MKRibbonEnd();
/** A strip along count points (at most MK_RIBBON_POINTS_MAX); flag bit 0 closes the loop. */
int MKDrawRibbon(int count, const Vector4 *points, const Vector4 *normal, float halfWidth, uint32_t factorColour,
                 int texture, uint32_t flags);
/** A flat disc: the centre and count rim points as a fan (at most MK_RIBBON_POINTS_MAX). */
int MKDrawRibbonFan(const Vector4 *centre, const Vector4 *points, int count, const Vector4 *normal, int texture,
                    uint32_t factorColour, uint32_t flags);
/** An axis-aligned box; arc points outside it split the arc. */
struct MKRibbonClipBox {
    float minX, minY, minZ, maxX, maxY, maxZ;
};
/** Points on an ellipse in the plane z = centre z, angles in degrees; flag bit 0 closes it.
 *  Each run of at least two points inside the clip box (none: no clipping) is one ribbon. */
int MKDrawRibbonArc(const Vector4 *centre, const Vector4 *normal, float startAngle, float sweep, float radiusX,
                    float radiusY, float width, int segments, int texture, uint32_t factorColour, uint32_t flags,
                    const MKRibbonClipBox *clip);
/** The whole ellipse: a closed ribbon, or a fan when the width is 0. */
int MKDrawRibbonRing(const Vector4 *centre, const Vector4 *normal, float startAngle, float sweep, float radiusX,
                     float radiusY, float width, int segments, int texture, uint32_t factorColour, uint32_t flags);
/** The immediate strip: pairs of points (point[0] and point[1]) with v 0 and v. */
int MKRibbonStart(int texture);
int MKRibbonAddPair(const Vector4 *point, const Vector4 *normal, float u, float v);
int MKRibbonFlush();
int MKRibbonClose();
int MKRibbonFinish();

/** Points model drawing and the deferred list at the flares and billboards. */
void MKBillboardInstall();
