/** @file mk_geometry.cpp Containment and overlap tests for the occluders and the culling code.
 *
 * Plane tests visit the planes in order and stop at the first plane that settles the answer, so the
 * cheapest rejection comes first when callers put their most selective plane first. A set never reads
 * more than its capacity of planes, whatever its count says.
 *
 * Oriented boxes overlap unless some axis separates their projections. For two boxes the candidates are
 * the three edge directions of each and the nine cross products of one edge of each; the cross products
 * catch boxes that pass each other edge to edge, which no face direction separates. A cross product of
 * parallel edges has no length and is skipped. Touching projections do not separate.
 */
#include "engine/core/mk_geometry.h"

#include <cmath>

namespace {

int PlaneCount(const MKSPlaneSet *set)
{
    if (set->count <= 0)
        return 0;
    return set->count < MKS_MAX_SET_PLANES ? set->count : MKS_MAX_SET_PLANES;
}

float NormalDot(const MKSPlane &plane, const Vector4 &v)
{
    return plane.a * v.x + plane.b * v.y + plane.c * v.z;
}

/** 1 when every plane keeps the centre at least radius inside. */
int AllPlanesAtLeast(const Vector4 *centre, float radius, const MKSPlaneSet *set)
{
    for (int i = 0, n = PlaneCount(set); i < n; i++)
        if (MKSPlaneDistance(&set->planes[i], centre) < radius)
            return 0;
    return 1;
}

/** box with each half axis lengthened by grow (negative: shortened) along its own direction; 0 when an
 *  axis would shrink to nothing or turn over. */
int GrownBox(const MKSOrientedBox *box, float grow, MKSOrientedBox *out)
{
    out->centre = box->centre;
    for (int i = 0; i < 3; i++) {
        float length = box->axis[i].Length();
        if (length + grow <= 0.0f)
            return 0;
        out->axis[i] = length > 0.0f ? box->axis[i].Scale((length + grow) / length) : box->axis[i];
    }
    return 1;
}

/** 1 when the projections of a and b on l are apart. */
int SeparatedAlong(const MKSOrientedBox *a, const MKSOrientedBox *b, const Vector4 &l)
{
    float rA = 0.0f, rB = 0.0f;
    for (int i = 0; i < 3; i++) {
        rA += std::fabs(MKDot3(a->axis[i], l));
        rB += std::fabs(MKDot3(b->axis[i], l));
    }
    float cA = MKDot3(a->centre, l), cB = MKDot3(b->centre, l);
    return cB + rB < cA - rA || cB - rB > cA + rA;
}

} // namespace

float MKSPlaneDistance(const MKSPlane *plane, const Vector4 *p)
{
    return NormalDot(*plane, *p) - plane->d;
}

int MKSPointInSphere(const Vector4 *p, const Vector4 *sphere)
{
    Vector4 offset = p->Subtract(*sphere);
    return offset.LengthSquared() < sphere->w * sphere->w;
}

int MKSPointInPlanes(const Vector4 *p, const MKSPlaneSet *set)
{
    return AllPlanesAtLeast(p, 0.0f, set);
}

int MKSSphereInPlanes(const Vector4 *centre, float radius, const MKSPlaneSet *set)
{
    int result = 1;
    for (int i = 0, n = PlaneCount(set); i < n; i++) {
        float distance = MKSPlaneDistance(&set->planes[i], centre);
        if (distance < -radius)
            return -1;
        if (distance < radius)
            result = 0;
    }
    return result;
}

int MKSSphereInsidePlanes(const Vector4 *sphere, const MKSPlaneSet *set)
{
    return AllPlanesAtLeast(sphere, sphere->w, set);
}

int MKSSphereTouchesPlanes(const Vector4 *sphere, const MKSPlaneSet *set)
{
    return AllPlanesAtLeast(sphere, -sphere->w, set);
}

int MKSBoxInPlanes(const MKSOrientedBox *box, const MKSPlaneSet *set)
{
    for (int i = 0, n = PlaneCount(set); i < n; i++) {
        const MKSPlane &plane = set->planes[i];
        float centre = MKSPlaneDistance(&plane, &box->centre);
        float p0 = NormalDot(plane, box->axis[0]), p1 = NormalDot(plane, box->axis[1]);
        float p2 = NormalDot(plane, box->axis[2]);
        for (int corner = 0; corner < 8; corner++) {
            float d = centre + ((corner & 1) ? p0 : -p0) + ((corner & 2) ? p1 : -p1) + ((corner & 4) ? p2 : -p2);
            if (d < 0.0f)
                return 0;
        }
    }
    return 1;
}

int MKSOutsideAxisSlab(const Vector4 *axis, const Vector4 *offset)
{
    return std::fabs(MKDot3(*axis, *offset)) > MKDot3(*axis, *axis);
}

int MKSPointOutsideOrientedBox(const Vector4 *p, const MKSOrientedBox *box)
{
    Vector4 offset = p->Subtract(box->centre);
    for (int i = 0; i < 3; i++)
        if (MKSOutsideAxisSlab(&box->axis[i], &offset))
            return 1;
    return 0;
}

int MKSPointInOrientedBox(const Vector4 *p, const MKSOrientedBox *box)
{
    return !MKSPointOutsideOrientedBox(p, box);
}

int MKSOrientedBoxInOrientedBox(const MKSOrientedBox *a, const MKSOrientedBox *b)
{
    for (int corner = 0; corner < 8; corner++) {
        Vector4 p = a->centre;
        for (int i = 0; i < 3; i++)
            p = (corner >> i) & 1 ? p.Add(a->axis[i]) : p.Subtract(a->axis[i]);
        if (MKSPointOutsideOrientedBox(&p, b))
            return 0;
    }
    return 1;
}

int MKSSphereTouchesOrientedBox(const Vector4 *sphere, const MKSOrientedBox *box)
{
    MKSOrientedBox grown;
    if (!GrownBox(box, sphere->w, &grown))
        return 0;
    return MKSPointInOrientedBox(sphere, &grown);
}

int MKSSphereInOrientedBox(const Vector4 *sphere, const MKSOrientedBox *box)
{
    // A radius as large as a half extent leaves no room; shortening that axis would flip it and the slab
    // test, which ignores the axis's sign, would accept the centre again.
    MKSOrientedBox shrunk;
    if (!GrownBox(box, -sphere->w, &shrunk))
        return 0;
    return MKSPointInOrientedBox(sphere, &shrunk);
}

int MKSPointOutsideAxisBox(const Vector4 *p, const MKSAxisBox *box)
{
    return std::fabs(p->x - box->centre.x) > box->half[0] || std::fabs(p->y - box->centre.y) > box->half[1] ||
           std::fabs(p->z - box->centre.z) > box->half[2];
}

int MKSPointInAxisBox(const Vector4 *p, const MKSAxisBox *box)
{
    return !MKSPointOutsideAxisBox(p, box);
}

int MKSOrientedBoxesOverlap(const MKSOrientedBox *a, const MKSOrientedBox *b)
{
    for (int i = 0; i < 3; i++) {
        if (SeparatedAlong(a, b, a->axis[i]))
            return 0;
        if (SeparatedAlong(a, b, b->axis[i]))
            return 0;
    }
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            Vector4 l = b->axis[j].Cross(a->axis[i]);
            if (l.LengthSquared() == 0.0f)
                continue;
            if (SeparatedAlong(a, b, l))
                return 0;
        }
    }
    return 1;
}
