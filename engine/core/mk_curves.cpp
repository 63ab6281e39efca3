/** @file mk_curves.cpp Catmull-Rom paths and cubic segments.
 *
 * A path is one engine block: a small header and its points, each point carrying in w the distance along
 * the path up to it, so that a distance can be turned into a curve parameter by a search over the points.
 * An open path is a Catmull-Rom spline through points 1 to count - 2; its first and last points only steer
 * the ends. A closed path runs through every point and back to the first.
 *
 * Bezier and Hermite segments evaluate the same cubic: the Bezier inner control points are the end points
 * moved a third of their tangents (0.333333 in single precision, not an exact third) along the curve.
 */
#include "engine/core/mk_curves.h"

#include "engine/core/mk_memory.h"

#include <cmath>

namespace {

const float kThird = 0.333333f;

int IsClosed(const MKSPath *path)
{
    return (path->flags & MKS_PATH_CLOSED) != 0;
}

/** Index idx brought into the path: wrapped on a closed path, clamped on an open one. */
int PathIndex(const MKSPath *path, int idx)
{
    int n = path->count;
    if (IsClosed(path))
        return ((idx % n) + n) % n;
    return idx < 0 ? 0 : (idx >= n ? n - 1 : idx);
}

float SegmentLength(const Vector4 &a, const Vector4 &b)
{
    return b.Subtract(a).Length();
}

void FillClosedDistances(MKSPath *path)
{
    Vector4 *p = MKSPathPoints(path);
    int n = path->count;
    float along = 0.0f;
    for (int i = 0; i < n; i++) {
        if (i > 0)
            along += SegmentLength(p[i - 1], p[i]);
        p[i].w = along;
    }
    path->length = n > 0 ? along + SegmentLength(p[n - 1], p[0]) : 0.0f;
}

void FillOpenDistances(MKSPath *path)
{
    Vector4 *p = MKSPathPoints(path);
    int n = path->count;
    path->length = 0.0f;
    if (n < 3)
        return;
    float along = 0.0f;
    p[1].w = 0.0f;
    for (int i = 2; i <= n - 2; i++) {
        along += SegmentLength(p[i - 1], p[i]);
        p[i].w = along;
    }
    path->length = along;
}

/** Point index i and fraction u of parameter t, with the open-path ends held at points 1 and count - 2. */
void SplitParameter(const MKSPath *path, float t, int *i, float *u)
{
    float n = float(path->count);
    if (std::isnan(t))
        t = 0.0f;
    if (IsClosed(path)) {
        // An infinite parameter has no place on a loop; it starts at the first point like NaN does.
        t = std::isfinite(t) ? std::fmod(t, n) : 0.0f;
        if (t < 0.0f)
            t += n;
    } else {
        t = t < 0.0f ? 0.0f : (t > n ? n : t);
    }
    *i = int(t);
    *u = t - float(*i);
    if (IsClosed(path))
        return;
    if (*i > path->count - 3) {
        *i = path->count - 3;
        *u = 1.0f;
    }
    if (*i < 1) {
        *i = 1;
        *u = 0.0f;
    }
}

Vector4 Blend(const Vector4 *p[4], const float w[4])
{
    return p[0]->Scale(w[0]).Add(p[1]->Scale(w[1])).Add(p[2]->Scale(w[2])).Add(p[3]->Scale(w[3]));
}

/** Distance value of search index j: the stored distance, or the total length at the end index. */
float SearchValue(const MKSPath *path, int j, int end)
{
    return j == end ? path->length : MKSPathPoints(path)[j].w;
}

} // namespace

Vector4 *MKSPathPoints(MKSPath *path)
{
    return reinterpret_cast<Vector4 *>(path + 1);
}
const Vector4 *MKSPathPoints(const MKSPath *path)
{
    return reinterpret_cast<const Vector4 *>(path + 1);
}

MKSPath *MKSPathCreate(int n, uint32_t flags, const Vector4 *points)
{
    if (n <= 0)
        return nullptr;
    MKSPath *path = static_cast<MKSPath *>(XAlloc(sizeof(MKSPath) + size_t(n) * sizeof(Vector4)));
    if (!path)
        return nullptr;
    path->count = n;
    path->capacity = n;
    path->flags = flags;
    if (points)
        MKSPathSetPoints(path, n, flags, points);
    return path;
}

int MKSPathSetPoints(MKSPath *path, int count, uint32_t flags, const Vector4 *points)
{
    int copied = count < 0 ? 0 : (count < path->capacity ? count : path->capacity);
    Vector4 *p = MKSPathPoints(path);
    for (int i = 0; i < copied; i++)
        p[i].Assign(points[i]);
    path->count = copied;
    path->flags = flags;
    if (IsClosed(path))
        FillClosedDistances(path);
    else
        FillOpenDistances(path);
    return 1;
}

int MKSPathFree(MKSPath *path)
{
    XFree(path);
    return 1;
}

int MKSPathCatmullRom(const MKSPath *path, float t, Vector4 *position, Vector4 *tangent)
{
    if (path->count <= 0)
        return 0;
    int i;
    float u;
    SplitParameter(path, t, &i, &u);
    const Vector4 *points = MKSPathPoints(path);
    const Vector4 *p[4];
    for (int k = 0; k < 4; k++)
        p[k] = &points[PathIndex(path, i - 1 + k)];
    float u2 = u * u, u3 = u2 * u;
    const float w[4] = {-0.5f * u3 + u2 - 0.5f * u, 1.5f * u3 - 2.5f * u2 + 1.0f, -1.5f * u3 + 2.0f * u2 + 0.5f * u,
                        0.5f * u3 - 0.5f * u2};
    *position = Blend(p, w);
    if (tangent) {
        const float d[4] = {-1.5f * u2 + 2.0f * u - 0.5f, 4.5f * u2 - 5.0f * u, -4.5f * u2 + 4.0f * u + 0.5f,
                            1.5f * u2 - u};
        *tangent = Blend(p, d);
    }
    return 1;
}

int MKSPathPointAtDistance(const MKSPath *path, float distance, Vector4 *position)
{
    int start = IsClosed(path) ? 0 : 1;
    int end = IsClosed(path) ? path->count : path->count - 1;
    if (!(path->length > 0.0f) || end <= start)
        return MKSPathCatmullRom(path, float(start), position, nullptr);
    float d = MKSFMod(distance, path->length);
    if (std::isnan(d))
        d = 0.0f;
    if (d < 0.0f)
        d += path->length;
    int j = start + 1;
    while (j < end && !(SearchValue(path, j, end) > d))
        j++;
    float from = SearchValue(path, j - 1, end), to = SearchValue(path, j, end);
    float u = to > from ? (d - from) / (to - from) : 0.0f;
    return MKSPathCatmullRom(path, float(j - 1) + u, position, nullptr);
}

float MKSPathZ(const Vector4 *point)
{
    return point->z;
}

void MKSBezierFromEffect(const Vector4 *effect, Vector4 *out)
{
    Vector4 start = effect[0], startTangent = effect[1], end = effect[2], endTangent = effect[3];
    out[0].Assign(start);
    out[1] = start.Add(startTangent.Scale(kThird));
    out[2] = end.Subtract(endTangent.Scale(kThird));
    out[3].Assign(end);
}

Vector4 *MKSBezierPoint(Vector4 *out, float t, const Vector4 *b)
{
    float s = 1.0f - t;
    const Vector4 *p[4] = {&b[0], &b[1], &b[2], &b[3]};
    const float w[4] = {s * s * s, 3.0f * s * s * t, 3.0f * s * t * t, t * t * t};
    *out = Blend(p, w);
    return out;
}

Vector4 *MKSHermitePoint(Vector4 *out, float t, const float *h)
{
    Vector4 p0(h[0], h[1], h[2]), t0(h[4], h[5], h[6]), p1(h[8], h[9], h[10]), t1(h[12], h[13], h[14]);
    float s = 1.0f - t;
    Vector4 inner0 = p0.Scale(3.0f).Add(t0), inner1 = p1.Subtract(t1.Scale(kThird));
    *out =
        p0.Scale(s * s * s).Add(inner0.Scale(s * s * t)).Add(inner1.Scale(3.0f * s * t * t)).Add(p1.Scale(t * t * t));
    return out;
}
