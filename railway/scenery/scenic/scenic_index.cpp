/** @file scenic_index.cpp The scenic spatial index: world boxes of placed items and a median-split tree.
 *
 * Every placed item keeps its world box in the entry of its own instance index. Over the
 * entries sits a binary tree built top down: each node's box covers a range of the order
 * array, the range is split at the median of the item positions along the box's longest
 * axis (a selection, not a full sort, is enough for that) and each half becomes a child.
 * A range of one item is a leaf, so a tree over n items has 2n - 1 nodes.
 *
 * Each frame the tree is tested against the six frustum planes. A box wholly inside
 * appends its whole range without looking further down, a box wholly outside drops it,
 * and only boxes that cross a plane are opened. The far plane is pulled in to 3000 units
 * so that distant items cost nothing. Each plane keeps, per axis, which face of a box
 * lies furthest inside it, so one dot product decides "outside" and one more "crossing".
 *
 * The tree is rebuilt whole after every change: with at most 4096 items a rebuild is a
 * few selections and cheaper to reason about than a tree patched in place.
 */
#include "railway/scenery/scenic/scenic_index.h"

#include <cmath>

#include "engine/core/mk_sort.h"
#include "railway/scenery/scenic/scenic_services.h"

static constexpr Vector4 kScenicUp(0.0f, 0.0f, 1.0f); ///< the vertical items turn about
static constexpr float kNoBox = 1e20f;                ///< start of a minimum or maximum search

static ScenicIndex sIndex;

/** Per-axis minimum (entries are finite, so plain comparisons do; the library's fmin is a call). */
static inline Vector4 Least(const Vector4 &a, const Vector4 &b)
{
    return Vector4(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}

/** Per-axis maximum. */
static inline Vector4 Greatest(const Vector4 &a, const Vector4 &b)
{
    return Vector4(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

const ScenicIndex &GetScenicIndex()
{
    return sIndex;
}

/** Makes node 0 an empty leaf with a zero box; the tree has that one node. */
static void ResetRoot()
{
    ScenicIndexNode &root = sIndex.nodes[0];
    root.boxMin = Vector4(0, 0, 0);
    root.boxMax = Vector4(0, 0, 0);
    root.first = root.end = 0;
    root.children[0] = root.children[1] = 0;
    sIndex.nodeCount = 1;
}

void ScenicIndexClear()
{
    sIndex.entryCount = 0;
    ResetRoot();
}

uint32_t ScenicIndexAdd(uint32_t model, uint32_t id, const Vector4 &position, int32_t rotation)
{
    if (sIndex.entryCount >= kMaxScenicEntries || id != sIndex.entryCount)
        return 0;
    sIndex.order[sIndex.entryCount] = id;
    ScenicIndexSetEntry(model, id, position, rotation);
    sIndex.entryCount++;
    return 1;
}

void ScenicIndexSetEntry(uint32_t model, uint32_t id, const Vector4 &position, int32_t rotation)
{
    if (id >= kMaxScenicEntries)
        return;
    ScenicIndexEntry &entry = sIndex.entries[id];
    entry.position = position;
    entry.model = model;
    const ScenicServices &services = GetScenicServices();
    Vector4 local[2];
    services.modelBox(model, local[0], local[1]);
    Vector4 pivot = services.modelPivot(model);
    float angle = static_cast<float>(rotation);
    Vector4 xAxis = RotateAroundAxis(Vector4(1, 0, 0), kScenicUp, angle);
    Vector4 yAxis = RotateAroundAxis(Vector4(0, 1, 0), kScenicUp, angle);
    // The model turns about its pivot and the pivot lands on the position.
    Vector4 least(kNoBox, kNoBox, kNoBox), greatest(-kNoBox, -kNoBox, -kNoBox);
    for (uint32_t c = 0; c < 8; c++) {
        Vector4 corner(local[c & 1].x, local[(c >> 1) & 1].y, local[(c >> 2) & 1].z);
        Vector4 arm = corner.Subtract(pivot);
        Vector4 world = xAxis.Scale(arm.x).Add(yAxis.Scale(arm.y)).Add(kScenicUp.Scale(arm.z)).Add(position);
        least = Least(least, world);
        greatest = Greatest(greatest, world);
    }
    entry.boxMin = least;
    entry.boxMax = greatest;
}

void ScenicIndexRemove(uint32_t id)
{
    if (id >= sIndex.entryCount)
        return;
    for (uint32_t k = id; k + 1 < sIndex.entryCount; k++)
        sIndex.entries[k] = sIndex.entries[k + 1];
    sIndex.entryCount--;
    for (uint32_t k = 0; k < sIndex.entryCount; k++)
        sIndex.order[k] = k;
}

static uint32_t sSortAxis; ///< the axis ScenicOrderCompare compares on

/** @return the position of an entry along the sort axis. */
static float AxisPosition(uint32_t id)
{
    const Vector4 &p = sIndex.entries[id].position;
    return sSortAxis == 0 ? p.x : sSortAxis == 1 ? p.y : p.z;
}

/** Orders two order-array slots by their entries' positions on the sort axis. */
static int ScenicOrderCompare(const void *a, const void *b)
{
    float pa = AxisPosition(*static_cast<const uint32_t *>(a));
    float pb = AxisPosition(*static_cast<const uint32_t *>(b));
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

/** Builds the node over order slots [first, end) and its subtree. @return the node's index */
static uint32_t ScenicIndexBuildNode(uint32_t first, uint32_t end)
{
    Vector4 least(kNoBox, kNoBox, kNoBox), greatest(-kNoBox, -kNoBox, -kNoBox);
    for (uint32_t k = first; k < end; k++) {
        const ScenicIndexEntry &entry = sIndex.entries[sIndex.order[k]];
        least = Least(least, entry.boxMin);
        greatest = Greatest(greatest, entry.boxMax);
    }
    uint32_t index = sIndex.nodeCount++;
    ScenicIndexNode &node = sIndex.nodes[index];
    node.boxMin = least;
    node.boxMax = greatest;
    node.first = first;
    node.end = end;
    node.children[0] = node.children[1] = 0;
    uint32_t n = end - first;
    if (n == 1)
        return index;
    float dx = greatest.x - least.x, dy = greatest.y - least.y, dz = greatest.z - least.z;
    sSortAxis = dx > dy && dx > dz ? 0 : dy > dx && dy > dz ? 1 : 2;
    MKSQSort(&sIndex.order[first], static_cast<int>(n / 2), static_cast<int>(n), sizeof(uint32_t), ScenicOrderCompare);
    uint32_t low = ScenicIndexBuildNode(first, first + n / 2);
    uint32_t high = ScenicIndexBuildNode(first + n / 2, end);
    sIndex.nodes[index].children[0] = low;
    sIndex.nodes[index].children[1] = high;
    return index;
}

void ScenicIndexRebuild()
{
    sIndex.nodeCount = 0;
    if (sIndex.entryCount > 0)
        ScenicIndexBuildNode(0, sIndex.entryCount);
    else
        ResetRoot();
}

void BuildViewFrustumPlanes(const Vector4 &eye, const Vector4 points[6], const Vector4 normals[6])
{
    for (uint32_t k = 0; k < 6; k++) {
        Vector4 n = normals[k], p = points[k];
        if (k == 2)
            p = p.Add(n.Scale(MKDot3(n, eye.Subtract(p)) - kScenicFarDistance));
        ScenicPlane &plane = sIndex.planes[k];
        plane.normal = n.Negated();
        plane.distance = MKDot3(n, p);
        plane.useMax[0] = plane.normal.x <= 0.0f;
        plane.useMax[1] = plane.normal.y <= 0.0f;
        plane.useMax[2] = plane.normal.z <= 0.0f;
    }
}

uint32_t BoxInViewFrustum(const Vector4 &boxMin, const Vector4 &boxMax)
{
    uint32_t crossing = 0;
    for (const ScenicPlane &plane : sIndex.planes) {
        Vector4 in(plane.useMax[0] ? boxMax.x : boxMin.x, plane.useMax[1] ? boxMax.y : boxMin.y,
                   plane.useMax[2] ? boxMax.z : boxMin.z);
        if (MKDot3(plane.normal, in) + plane.distance > 0.0f)
            return SCENIC_OUTSIDE;
        Vector4 out(plane.useMax[0] ? boxMin.x : boxMax.x, plane.useMax[1] ? boxMin.y : boxMax.y,
                    plane.useMax[2] ? boxMin.z : boxMax.z);
        if (MKDot3(plane.normal, out) + plane.distance > 0.0f)
            crossing = 1;
    }
    return crossing ? SCENIC_CROSSING : SCENIC_INSIDE;
}

/** Appends a node's range of the order array to the visible list. */
static void AppendRange(const ScenicIndexNode &node)
{
    for (uint32_t k = node.first; k < node.end && sIndex.visibleCount < kMaxScenicEntries; k++)
        sIndex.visible[sIndex.visibleCount++] = sIndex.order[k];
}

/** Culls the subtree of node k into the visible list. */
static void CullNode(uint32_t k)
{
    for (;;) {
        const ScenicIndexNode &node = sIndex.nodes[k];
        uint32_t result = BoxInViewFrustum(node.boxMin, node.boxMax);
        if (result == SCENIC_OUTSIDE)
            return;
        if (result == SCENIC_INSIDE || node.children[0] == 0) {
            AppendRange(node);
            return;
        }
        CullNode(node.children[0]);
        k = node.children[1];
    }
}

void CullScenics()
{
    sIndex.visibleCount = 0;
    if (sIndex.entryCount > 0 && sIndex.nodeCount > 0)
        CullNode(0);
}

void CullAndDrawScenics()
{
    const ScenicServices &services = GetScenicServices();
    Vector4 eye, points[6], normals[6];
    sIndex.visibleCount = 0;
    if (!services.cameraFrustum(eye, points, normals))
        return;
    BuildViewFrustumPlanes(eye, points, normals);
    CullScenics();
    services.modelVisibilityTest(0);
    services.drawScenicList(sIndex.visible, sIndex.visibleCount);
    services.modelVisibilityTest(1);
}

int32_t ScenicWholeDegrees(float rotation)
{
    float reduced = std::fmod(rotation, 360.0f);
    if (!std::isfinite(reduced))
        return 0;
    return static_cast<int32_t>(reduced);
}
