/** @file mk_geometry.h Containment and overlap tests on plane sets, spheres, oriented boxes and axis boxes.
 *  Spheres are a Vector4 with the radius in w. Every test returns 1 for "yes" and 0 for "no" unless noted. */
#pragma once

#include "engine/core/mk_maths.h"

#include <cstdint>

/** Most planes a set holds (an occluder's side planes and face). */
const int MKS_MAX_SET_PLANES = 32;

/** One bounding plane; the inside is where a x + b y + c z - d >= 0. */
struct MKSPlane {
    Vector4 point; ///< a point on the plane (kept for the owner; the tests do not read it)
    float a, b, c; ///< normal
    float d;       ///< distance along the normal
};

/** A convex region bounded by planes; a count of 0 or less is everywhere. */
struct MKSPlaneSet {
    int32_t count;
    MKSPlane planes[MKS_MAX_SET_PLANES];
};

/** Corners are centre +- axis[0] +- axis[1] +- axis[2]; each axis is half the box along its edge. */
struct MKSOrientedBox {
    Vector4 centre;
    Vector4 axis[3];
};

struct MKSAxisBox {
    Vector4 centre;
    float half[3]; ///< half sizes along x, y, z
};

/** Signed distance of p from the plane (positive inside). */
float MKSPlaneDistance(const MKSPlane *plane, const Vector4 *p);

/** Strictly inside: a point on the sphere is outside. */
int MKSPointInSphere(const Vector4 *p, const Vector4 *sphere);
int MKSPointInPlanes(const Vector4 *p, const MKSPlaneSet *set);
/** -1 wholly outside one plane, 0 crossing some plane, 1 wholly inside all. */
int MKSSphereInPlanes(const Vector4 *centre, float radius, const MKSPlaneSet *set);
int MKSSphereInsidePlanes(const Vector4 *sphere, const MKSPlaneSet *set);
/** 0 when the sphere lies wholly outside one plane, else 1. */
int MKSSphereTouchesPlanes(const Vector4 *sphere, const MKSPlaneSet *set);
/** 1 when all eight corners are inside every plane. */
int MKSBoxInPlanes(const MKSOrientedBox *box, const MKSPlaneSet *set);

/** 1 when offset lies outside the slab of half-width |axis| along axis. */
int MKSOutsideAxisSlab(const Vector4 *axis, const Vector4 *offset);
int MKSPointOutsideOrientedBox(const Vector4 *p, const MKSOrientedBox *box);
int MKSPointInOrientedBox(const Vector4 *p, const MKSOrientedBox *box);
/** 1 when all eight corners of a lie inside b. */
int MKSOrientedBoxInOrientedBox(const MKSOrientedBox *a, const MKSOrientedBox *b);
/** 1 when the centre lies in the box grown by the radius along each axis. */
int MKSSphereTouchesOrientedBox(const Vector4 *sphere, const MKSOrientedBox *box);
/** 1 when the sphere lies wholly inside the box; 0 when the radius reaches any half extent. */
int MKSSphereInOrientedBox(const Vector4 *sphere, const MKSOrientedBox *box);
/** A point on a face counts as inside. */
int MKSPointOutsideAxisBox(const Vector4 *p, const MKSAxisBox *box);
int MKSPointInAxisBox(const Vector4 *p, const MKSAxisBox *box);
/** 1 when no separating axis exists among the fifteen candidates; touching counts as overlap. */
int MKSOrientedBoxesOverlap(const MKSOrientedBox *a, const MKSOrientedBox *b);
