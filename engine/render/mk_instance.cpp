/** @file mk_instance.cpp Model instances: placement, the world matrix and sphere, queries,
 *  attachments, dummies, the flag switches and the permanent base.
 *
 * A model's world matrix has the first axis, the second axis and their cross product as rows and
 * turns the model about its pivot: translation = position + pivot - pivot x rotation. Matrix and
 * world sphere are caches in the record; every change of position, axes or pivot clears both and
 * stamps the frame, so the renderer recomputes them on next use.
 */
#include "engine/render/mk_model.h"

#include "engine/core/mk_frame.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_skin_hooks.h"
#include "engine/render/mk_texture.h"

#include <cmath>
#include <cstring>

// Changes and reads model records through handles that count from 1, where 0 stands for no model.
// Setters write the placement and clear the cache bits in this mask; MKModelComputeMatrix and
// MKModelGetBoundingSphere rebuild the cached value on demand and set its bit again. Other
// functions search the table, walk level chains, link children to parents and build dummies for
// the environment maps. At the end of the file the table sizes are recorded as a permanent base,
// and whatever was loaded after it is freed in a fixed order. Most functions return 0 when the
// handle has no record.
static const uint32_t kCaches = MK_MODEL_MATRIX_CACHED | MK_MODEL_SPHERE_CACHED;

// Call this after the new values are written. Code that writes the placement without clearing the
// caches would leave the old matrix and sphere in use.
static void MKPlacementChanged(MKModel *m)
{
    m->frameStamp = MKFrame.frame_number;
    m->flags &= ~kCaches;
}

/* ---- Placement -------------------------------------------------------------------------------- */

static int MKSameXyz(const Vector4 &a, const Vector4 &b)
{
    // An exact comparison that leaves w out, so even the smallest change counts as movement.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Setting the same position again keeps the caches and the frame stamp, so a caller may do this
// every frame without forcing a rebuild.
int MKModelSetPosition(int h, const Vector4 *v)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (MKSameXyz(*v, m->position))
        return 1;
    m->position.Assign(*v);
    MKPlacementChanged(m);
    return 1;
}

int MKModelSetPosition3(int h, float x, float y, float z)
{
    const Vector4 v(x, y, z, 0.0f);
    return MKModelSetPosition(h, &v);
}

// Places the model so that its pivot lies on the given point: point x = 10 with pivot x = 2 stores
// position x = 8. This holds for every rotation, since the pivot is the point that turning leaves
// in place.
int MKModelSetPositionAbs(int h, const Vector4 *point)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->position = Vector4(point->x - m->pivot.x, point->y - m->pivot.y, point->z - m->pivot.z, 0.0f);
    MKPlacementChanged(m);
    return 1;
}

int MKModelMove(int h, const Vector4 *v)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f)
        return 1;
    m->position.x += v->x;
    m->position.y += v->y;
    m->position.z += v->z;
    MKPlacementChanged(m);
    return 1;
}

int MKModelMove3(int h, float x, float y, float z)
{
    const Vector4 v(x, y, z, 0.0f);
    return MKModelMove(h, &v);
}

int MKModelSetPivot(int h, const Vector4 *pivot)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->pivot.Assign(*pivot);
    // Both caches depend on the pivot. Unlike a move, this does not stamp the frame.
    m->flags &= ~kCaches;
    return 1;
}

// The axes are stored as given, without being normalised or made perpendicular. Their lengths
// therefore act as a scale in MKModelComputeMatrix.
int MKModelSetAxes(int h, const Vector4 *first, const Vector4 *second)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (MKSameXyz(*first, m->axis1) && MKSameXyz(*second, m->axis2))
        return 1;
    m->axis1.Assign(*first);
    m->axis2.Assign(*second);
    MKPlacementChanged(m);
    return 1;
}

// Turns about z by a3 first, then about the new x axis by a1, then about the new y axis by a2.
// MKAnglesFromAxes takes axes apart in the same order, so the two must stay in step.
int MKModelSetRotation3(int h, float a1, float a2, float a3)
{
    const Vector4 z(0, 0, 1, 0);
    Vector4 x1 = RotateAroundAxis(Vector4(1, 0, 0, 0), z, a3);
    Vector4 y1 = RotateAroundAxis(Vector4(0, 1, 0, 0), z, a3);
    Vector4 y2 = RotateAroundAxis(y1, x1, a1);
    Vector4 x2 = RotateAroundAxis(x1, y2, a2);
    return MKModelSetAxes(h, &x2, &y2);
}

int MKModelSetRotation(int h, const float *angles)
{
    return MKModelSetRotation3(h, angles[0], angles[1], angles[2]);
}

// Copies position, axes and lighting state but not the pivot, so the two matrices differ if the
// pivots do. It returns 1 even when nothing is copied: for a missing record, for a model onto
// itself, or for a mode other than 1.
int MKModelCopyPlacement(int source, int target, int mode)
{
    MKModel *s = MKModelGetRecord(source), *t = MKModelGetRecord(target);
    if (!s || !t || source == target || mode != 1)
        return 1;
    t->position = s->position;
    t->axis1 = s->axis1;
    t->axis2 = s->axis2;
    memcpy(t->lastLit, s->lastLit, sizeof(t->lastLit));
    t->lightSet = s->lightSet;
    t->flags &= ~kCaches;
    return 1;
}

int MKModelCopyPlacement2(int source, int target)
{
    return MKModelCopyPlacement(source, target, 1);
}

/* ---- Queries ---------------------------------------------------------------------------------- */

int MKModelGetPosition(int h, Vector4 *out)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    out->Assign(m->position);
    return 1;
}

void MKModelGetPositionNoResult(int h, Vector4 *out)
{
    MKModelGetPosition(h, out);
}

// Either output may be null when only one axis is wanted.
int MKModelGetAxes(int h, Vector4 *first, Vector4 *second)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (first)
        first->Assign(m->axis1);
    if (second)
        second->Assign(m->axis2);
    return 1;
}

int MKModelGetPivot(int h, Vector4 *out, int world)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    out->Assign(m->pivot);
    // The pivot does not move when the model turns, so its world place is just position + pivot,
    // without the matrix.
    if (world == 1) {
        out->x += m->position.x;
        out->y += m->position.y;
        out->z += m->position.z;
    }
    return 1;
}

// Rebuilds the matrix only if its bit is clear. The returned pointer refers to the record itself,
// so its contents change with the next rebuild; pass out to get a copy.
MKMatrix *MKModelComputeMatrix(MKModel *m, MKMatrix *out)
{
    if (!(m->flags & MK_MODEL_MATRIX_CACHED)) {
        const Vector4 &a = m->axis1, &b = m->axis2;
        Vector4 c = a.Cross(b);
        float len2 = a.LengthSquared();
        // If both axes are shrunk to length s, their cross product has length s * s, and dividing
        // by s restores the common scale: axes of 0.5 give 0.25, then 0.5. Near unit length the
        // square root is skipped, and a zero axis is left out to avoid dividing by zero.
        if (len2 < 0.9f && len2 > 0.0f)
            c = c.Scale(1.0f / sqrtf(len2));
        const Vector4 rows[3] = {a, b, c};
        MKMatrix &w = m->matrix;
        for (int r = 0; r < 3; r++) {
            w.m[r * 4] = rows[r].x;
            w.m[r * 4 + 1] = rows[r].y;
            w.m[r * 4 + 2] = rows[r].z;
            w.m[r * 4 + 3] = 0.0f;
        }
        const Vector4 &p = m->pivot;
        for (int k = 0; k < 3; k++) {
            // The pivot after rotation is subtracted so that the pivot maps to position + pivot.
            // With pivot (1, 0, 0), a quarter turn about z and position 0, the turned pivot is (0,
            // 1, 0) and the translation (1, -1, 0), which brings the pivot back to (1, 0, 0).
            float turned = p.x * w.m[k] + p.y * w.m[4 + k] + p.z * w.m[8 + k];
            w.m[12 + k] = (&m->position.x)[k] + (&p.x)[k] - turned;
        }
        w.m[15] = 1.0f;
        m->flags |= MK_MODEL_MATRIX_CACHED;
    }
    if (out)
        *out = m->matrix;
    return &m->matrix;
}

MKMatrix *MKModelGetMatrix(int h, MKMatrix *out)
{
    MKModel *m = MKModelGetRecord(h);
    return m ? MKModelComputeMatrix(m, out) : nullptr;
}

// The point's own w is ignored and taken as 1, so that the translation applies.
Vector4 *MKModelTransformPoint(Vector4 *out, MKModel *m, const Vector4 *point)
{
    const Vector4 p(point->x, point->y, point->z, 1.0f);
    MKTransformPoint4(out, MKModelComputeMatrix(m, nullptr), &p);
    return out;
}

int MKModelRecordRotationMatrix(const MKModel *m, MKMatrix *out)
{
    *out = MKIdentityMatrix;
    // The cached rows already contain the length correction of the third axis. The path below uses
    // the bare cross product, so for shortened axes the two results differ.
    if (m->flags & MK_MODEL_MATRIX_CACHED) {
        for (int i = 0; i < 12; i++)
            out->m[i] = (i % 4 == 3) ? 0.0f : m->matrix.m[i];
        return 1;
    }
    const Vector4 c = m->axis1.Cross(m->axis2);
    const Vector4 rows[3] = {m->axis1, m->axis2, c};
    for (int r = 0; r < 3; r++) {
        out->m[r * 4] = rows[r].x;
        out->m[r * 4 + 1] = rows[r].y;
        out->m[r * 4 + 2] = rows[r].z;
        out->m[r * 4 + 3] = 0.0f;
    }
    return 1;
}

int MKModelGetRotationMatrix(int h, MKMatrix *out)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    // Computing first makes sure that the cached rows are used, including the corrected third
    // axis.
    MKModelComputeMatrix(m, nullptr);
    return MKModelRecordRotationMatrix(m, out);
}

// Checks only one component of each axis. For axes of unit length that is enough, because a
// component of exactly 1 leaves nothing for the others.
int MKModelIsUnrotated(const MKModel *m)
{
    return m->axis1.x == 1.0f && m->axis2.y == 1.0f;
}

int MKModelGetBoundingSphere(int h, Vector4 *out, int world)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (world != 1) {
        out->Assign(m->sphere);
        return 1;
    }
    if (!(m->flags & MK_MODEL_SPHERE_CACHED)) {
        float skinned[4];
        // A model with nodeNames may get its centre from the skin hook; if the hook declines, the
        // rigid path is used. Either way the radius stays that of the local sphere.
        if (m->nodeNames && g_mkSkinHooks.boundingSphere(h, skinned)) {
            m->worldSphere = Vector4(skinned[0], skinned[1], skinned[2], m->sphere.w);
        } else {
            Vector4 centre = m->position.Add(m->sphere);
            Vector4 off = m->sphere.Subtract(m->pivot);
            // Rotation matters only when the sphere's centre is away from the pivot. Up to a
            // distance of 1 the turn is ignored and the unturned centre serves, which avoids
            // building a matrix.
            if (off.Length() > 1.0f && !MKModelIsUnrotated(m)) {
                Vector4 local(m->sphere.x, m->sphere.y, m->sphere.z, 1.0f);
                MKTransformPoint4(&centre, MKModelComputeMatrix(m, nullptr), &local);
            }
            m->worldSphere = Vector4(centre.x, centre.y, centre.z, m->sphere.w);
        }
        m->flags |= MK_MODEL_SPHERE_CACHED;
    }
    out->Assign(m->worldSphere);
    return 1;
}

int MKModelGetBoundingBox(int h, Vector4 *corner1, Vector4 *corner2)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    corner1->Assign(m->box1);
    corner2->Assign(m->box2);
    return 1;
}

// The result is the key itself, so 0 can mean either a missing model or a key of 0.
uint32_t MKModelGetUserWords(int h, uint32_t *key, uint32_t *flags)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    if (key)
        *key = m->userKey;
    if (flags)
        *flags = m->userFlags;
    return m->userKey;
}

// The start is an index from 0 while the result is a handle from 1, so passing the last result as
// start continues with the next model: after handle 5 the search resumes at index 5, which is
// handle 6. A key with bits outside its mask can never match.
int MKModelFindByFlags(uint32_t key, uint32_t flags, int start, uint32_t keyMask, uint32_t flagsMask)
{
    for (int i = start < 0 ? 0 : start; i < MKModelCount(); i++) {
        const MKModel *m = MKModelGetRecord(i + 1);
        if (!(m->flags & MK_MODEL_FREE) && (m->userKey & keyMask) == key && (m->userFlags & flagsMask) == flags)
            return i + 1;
    }
    return 0;
}

int MKModelFindByType(uint32_t key)
{
    // With the flags and their mask both 0, the flags test holds for every model.
    return MKModelFindByFlags(key, 0, 0, 0xFFFFFFFFu, 0);
}

int MKModelFindByAnyBits(uint32_t keyBits, uint32_t flagsBits)
{
    // Zero bits widen the test to all bits, but a model must still have at least one set. One
    // whose key or flags are 0 is therefore not found.
    uint32_t k = keyBits ? keyBits : 0xFFFFFFFFu, f = flagsBits ? flagsBits : 0xFFFFFFFFu;
    for (int h = 1; h <= MKModelCount(); h++) {
        const MKModel *m = MKModelGetRecord(h);
        if (!(m->flags & MK_MODEL_FREE) && (m->userKey & k) && (m->userFlags & f))
            return h;
    }
    return 0;
}

static float mk_levelBias;

void MKSetLodBias(float d)
{
    // The distances it is subtracted from are squared, so the bias is squared too while keeping
    // its sign. A value of -3 becomes -9, makes models count as farther away and brings the later
    // levels in sooner.
    mk_levelBias = d < 0.0f ? -(d * d) : d * d;
}

int MKModelSelectLevel(int h, float x, float y, float z)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return h;
    // Adds the local centre without rotation, which avoids the matrix; the level choice is that
    // much less exact for turned models.
    Vector4 centre = m->position.Add(m->sphere);
    Vector4 eye(x, y, z, 0.0f);
    return MKModelLevelAt(h, centre.Subtract(eye).LengthSquared());
}

// Walks the chain while the squared distance exceeds the next level's levelDistance, which is
// therefore a squared distance too. With later levels at 100 and 400, a squared distance of 250
// selects the first of them. The chain must be sorted by rising distance, because the walk stops
// at the first level not reached.
int MKModelLevelAt(int h, float distance2)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return h;
    const float d = distance2 - mk_levelBias;
    // Each level takes over beyond its own distance. A chain is at most as long as the table; a damaged chain
    // cannot loop for ever.
    for (int steps = 0; steps < MKModelCount() && m->nextLevel; steps++) {
        MKModel *next = MKModelGetRecord(m->nextLevel);
        if (!next || d <= next->levelDistance)
            break;
        h = m->nextLevel;
        m = next;
    }
    return h;
}

/* ---- Flags and looks -------------------------------------------------------------------------- */

static int MKSwitchFlag(int h, uint32_t flag, int set, int zeroOk)
{
    // For some switches handle 0 counts as success, so a caller without a model gets no error;
    // zeroOk selects this.
    if (h == 0 && zeroOk)
        return 1;
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->flags = set ? m->flags | flag : m->flags & ~flag;
    return 1;
}

// Only the value 1 shows the model; other nonzero values hide it, unlike the switches that test
// for nonzero.
int MKModelSetVisible(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_VISIBLE, on == 1, 0);
}
// The stored flag means the opposite of the argument: on = 0 sets it.
int MKModelSetLightUpdates(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_LIGHTS_FIXED, on == 0, 1);
}
int MKModelSetFlag10000000(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_WRITES_ALPHA, on != 0, 0);
}
int MKModelSetFlag10(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_FLAG10, on != 0, 0);
}
// Inverted as well: the flag is set when on is 0.
int MKModelSetFlag80(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_FLAG80, on == 0, 0);
}
int MKModelSetNoDepthWrite(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_NO_DEPTH_WRITE, on != 0, 1);
}
int MKModelSetDeferredFirst(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_DEFERRED_FIRST, on != 0, 1);
}
int MKModelSetUnlit(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_UNLIT, on != 0, 0);
}
int MKModelSetCastsShadow(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_SHADOW_CASTER, on != 0, 1);
}
int MKModelSetHidden(int h, int on)
{
    return MKSwitchFlag(h, MK_MODEL_HIDDEN, on != 0, 1);
}

// A handle without a record counts as hidden, so callers need no separate check.
int MKModelIsHidden(int h)
{
    MKModel *m = MKModelGetRecord(h);
    return !m || (m->flags & MK_MODEL_HIDDEN) ? 1 : 0;
}

int MKModelsSetHiddenAll(int on)
{
    for (int h = 1; h <= MKModelCount(); h++)
        MKModelSetHidden(h, on);
    return 1;
}

int MKModelSetSkinnedBounds(int h, int on)
{
    MKModel *m = MKModelGetRecord(h);
    // Only models with nodeNames accept this flag; for the others 0 is returned and nothing
    // changes.
    if (!m || !m->nodeNames)
        return 0;
    m->flags &= ~MK_MODEL_SKINNED_BOUNDS;
    if (on)
        m->flags |= MK_MODEL_SKINNED_BOUNDS;
    return 1;
}

int MKModelSetPartColour(int h, int part, int red, int green, int blue)
{
    MKModel *m = MKModelGetRecord(h);
    // Colours the model and the levels chained after it. The step limit ends the walk if the chain
    // runs in a circle. Part -1 means all parts, and each channel keeps only its low 8 bits, so
    // 300 becomes 44.
    for (int steps = 0; m && steps <= MKModelCount(); steps++) {
        for (int i = 0; i < m->partCount && m->parts; i++) {
            if (part != -1 && part != i)
                continue;
            MKPartSetColour(&m->parts[i],
                            (uint32_t)(red & 255) << 16 | (uint32_t)(green & 255) << 8 | (uint32_t)(blue & 255));
        }
        m = m->nextLevel ? MKModelGetRecord(m->nextLevel) : nullptr;
    }
    return 1;
}

// If one sphere lies inside the other, the larger is returned unchanged. Otherwise the centre is
// the midpoint and the radius is half the distance plus the larger radius. That encloses both but
// is not the tightest fit: radii 1 and 3 at distance 4 give 5, where 4 would do.
Vector4 MKSphereMerge(const Vector4 &a, const Vector4 &b)
{
    float d = a.Subtract(b).Length();
    if (a.w + d < b.w)
        return b;
    if (b.w + d < a.w)
        return a;
    Vector4 mid = a.Add(b).Scale(0.5f);
    return Vector4(mid.x, mid.y, mid.z, d / 2 + (a.w > b.w ? a.w : b.w));
}

int MKModelAttach(int child, int parent)
{
    MKModel *c = MKModelGetRecord(child), *p = MKModelGetRecord(parent);
    if (!child || !parent || !c || !p || p->attachedCount >= MK_MODEL_ATTACH_MAX)
        return 0;
    // The two local spheres are merged as they stand, so child and parent are taken to share one
    // space. The parent's sphere keeps this size after MKModelUnlink.
    p->sphere = MKSphereMerge(c->sphere, p->sphere);
    p->attached[p->attachedCount++] = child;
    c->link = parent;
    c->flags |= MK_MODEL_LINKED;
    // Only the first four bytes are shared, and MKModelUnlink clears the same four. The copy comes
    // before the hook so that the hook finds the parent's value in place.
    if (c->nodeNames && p->nodeNames)
        memcpy(c->nodeNames, p->nodeNames, 4);
    g_mkSkinHooks.fillBonePointers(child);
    return 1;
}

// Removes the child from the parent's list by closing the gap in place, which keeps the order of
// the rest. Returns 0 if the model was not linked.
int MKModelUnlink(int h)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m || !(m->flags & MK_MODEL_LINKED) || !m->link)
        return 0;
    MKModel *parent = MKModelGetRecord(m->link);
    if (parent) {
        int kept = 0;
        for (int i = 0; i < parent->attachedCount; i++)
            if (parent->attached[i] != h)
                parent->attached[kept++] = parent->attached[i];
        parent->attachedCount = kept;
    }
    m->link = 0;
    m->flags &= ~MK_MODEL_LINKED;
    if (m->nodeNames)
        memset(m->nodeNames, 0, 4);
    return 1;
}

int MKModelDetachAll(int h)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    int list[MK_MODEL_ATTACH_MAX], n = m->attachedCount;
    // Works from a copy because MKModelUnlink shifts the parent's list with each removal; walking
    // the live list would skip every second child.
    memcpy(list, m->attached, sizeof(int) * (size_t)n);
    for (int i = 0; i < n; i++)
        MKModelUnlink(list[i]);
    return 1;
}

// Returns the new handle, or 0 when the table has no room. The record is filled completely before
// the environment-map hook and the scene pass learn of it, so neither can meet a half-built model.
int MKModelCreateDummy(float radius, int a, int b, int c)
{
    int h = MKModelAlloc();
    if (!h)
        return 0;
    MKModel *m = MKModelGetRecord(h);
    *m = MKModel{};
    m->flags = MK_MODEL_DUMMY;
    m->sphere = Vector4(0, 0, 0, radius);
    m->box1 = Vector4(-radius, -radius, -radius, 0);
    m->box2 = Vector4(radius, radius, radius, 0);
    m->axis1 = Vector4(1, 0, 0, 0);
    m->axis2 = Vector4(0, 1, 0, 0);
    m->alpha = 1.0f;
    m->partWord = c;
    // Packs b into the upper and a into the lower 16 bits: a = 5 and b = 2 give 0x00020005. The
    // environment maps take the colour class from the upper half, unless partWord holds a texture.
    m->triangleStat = (int32_t)(((uint32_t)b & 0xFFFF) << 16 | ((uint32_t)a & 0xFFFF));
    g_mkRenderHooks.envMapAddModel(h);
    MKModelAddToScenePass(h);
    return h;
}

/* ---- Unused setters --------------------------------------------------------------------------- */

int MKModelSetReference(int h, int reference)
{
    MKModel *m = MKModelGetRecord(h);
    if (!h || !reference || !m)
        return 0;
    m->reference = reference;
    m->flags |= MK_MODEL_REFERENCE;
    return 1;
}

int MKModelClearReference(int h)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->reference = 0;
    m->flags &= ~MK_MODEL_REFERENCE;
    return 1;
}

int MKModelGetReference(int h)
{
    // The flag decides, not the stored value, so a model that never had a reference gives 0.
    MKModel *m = MKModelGetRecord(h);
    return m && (m->flags & MK_MODEL_REFERENCE) ? m->reference : 0;
}

int MKModelSetMirrored(int h, int value)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->mirrored = value;
    return 1;
}

/** Copies four floats into a vector field of the model. */
static int MKSetModelVector(int h, Vector4 MKModel::*field, const Vector4 *v)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    (m->*field).Assign(*v);
    return 1;
}

int MKModelSetBoneOffset(int h, float x, float y, float z)
{
    const Vector4 v(x, y, z, 0.0f);
    return MKSetModelVector(h, &MKModel::boneOffset, &v);
}

int MKModelSetBoneOffsetV(int h, const Vector4 *v)
{
    return MKSetModelVector(h, &MKModel::boneOffset, v);
}

int MKModelGetBoneOffset(Vector4 *out, int h)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    out->Assign(m->boneOffset);
    return 1;
}

int MKModelSetBoneScale(int h, float x, float y, float z)
{
    const Vector4 v(x, y, z, 0.0f);
    return MKSetModelVector(h, &MKModel::boneScale, &v);
}

int MKModelSetBoneScaleV(int h, const Vector4 *v)
{
    return MKSetModelVector(h, &MKModel::boneScale, v);
}

static MKModelPart *MKPartOf(int h, int part)
{
    MKModel *m = MKModelGetRecord(h);
    // A part number outside the model's range gives null, which the callers turn into a result of
    // 0.
    if (!m || !m->parts || part < 0 || part >= m->partCount)
        return nullptr;
    return &m->parts[part];
}

int MKModelSetPartOffset(int h, int part, float u, float v)
{
    MKModelPart *p = MKPartOf(h, part);
    if (!p)
        return 0;
    p->transform1[2] = u;
    p->transform1[3] = v;
    return 1;
}

int MKModelSetPartAnimation(int h, int part, int axis, int type, float period, float scale, float offset)
{
    MKModelPart *p = MKPartOf(h, part);
    if (!p)
        return 0;
    // The new record is made before the slot is touched, so a failed allocation leaves the old
    // animation running. Its reciprocal period is stored as 0 when the period is 0, which avoids a
    // division by zero.
    MKAnimatedValue *value = static_cast<MKAnimatedValue *>(XAlloc(sizeof(MKAnimatedValue)));
    if (!value)
        return 0;
    *value = {type, period, period != 0.0f ? 1.0f / period : 0.0f, scale, offset};
    MKAnimatedValue *&slot = axis ? p->vAnim : p->uAnim;
    // Records in a table shared with other models belong to that table; only replace the pointer
    // after freeing a record this model's own copy made.
    MKModel *m = MKModelGetRecord(h);
    MKModelPart *sharedPart = m->shared && m->shared->parts ? &m->shared->parts[part] : nullptr;
    MKAnimatedValue *old = slot;
    // When the model has its own copy of the parts, a pointer equal to the one in the shared part
    // is only borrowed and must not be freed, or the other models would be left with a dangling
    // pointer. If it differs, an earlier call made it for this model, and it is freed.
    if (old &&
        (!(m->flags & MK_MODEL_OWN_PARTS) || !sharedPart || old != (axis ? sharedPart->vAnim : sharedPart->uAnim)))
        XFree(old);
    slot = value;
    return 1;
}

int MKModelGetBoxSize(int h, Vector4 *out)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    *out = m->box2.Subtract(m->box1);
    return 1;
}

int MKModelFlipSphereY(int h)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    m->sphere.y = -m->sphere.y;
    m->worldSphere.y = -m->worldSphere.y;
    m->flags |= MK_MODEL_SPHERE_CACHED;
    return 1;
}

// Tests the local sphere moved by the offset. The model's own position and rotation play no part,
// so the offset must be the full world place to try.
int MKModelSphereVisibleAt(int h, const Vector4 *offset)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    return g_mkRenderHooks.sphereInFrustum(m->sphere.x + offset->x, m->sphere.y + offset->y, m->sphere.z + offset->z,
                                           m->sphere.w);
}

int MKModelCountParts(int h)
{
    return MKModelGetPartCount(h);
}

// For a strip the stored count is two more than its triangles, so a strip part with 10 counts 8;
// other parts count as stored. A missing model gives 0.
int MKModelCountTriangles(int h)
{
    MKModel *m = MKModelGetRecord(h);
    int n = 0;
    for (int i = 0; m && m->parts && i < m->partCount; i++)
        n += m->parts[i].primitiveCount - ((m->parts[i].flags & MK_PART_STRIP) ? 2 : 0);
    return n;
}

int MKModelCountStripTriangles(int h)
{
    MKModel *m = MKModelGetRecord(h);
    int n = 0;
    for (int i = 0; m && m->parts && i < m->partCount; i++)
        n += m->parts[i].primitiveCount - 2;
    return n;
}

// For a dummy this is not a count but the packed word written by MKModelCreateDummy.
int MKModelGetTriangleStatistic(int h)
{
    MKModel *m = MKModelGetRecord(h);
    return m ? m->triangleStat : 0;
}

int MKModelGetVolume(int h, MKModelVolume *out)
{
    MKModel *m = MKModelGetRecord(h);
    if (!m)
        return 0;
    *out = MKModelVolume{};
    out->handle = h;
    out->userKey = m->userKey;
    MKModelGetBoundingSphere(h, &out->sphere, 1);
    out->box1 = m->box1;
    out->box2 = m->box2;
    for (int i = 0; i < 8; i++) {
        // The bits of i choose the side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 thus
        // takes x and z from box2 and y from box1.
        Vector4 corner((i & 1) ? m->box2.x : m->box1.x, (i & 2) ? m->box2.y : m->box1.y,
                       (i & 4) ? m->box2.z : m->box1.z, 0.0f);
        MKModelTransformPoint(&out->corners[i], m, &corner);
    }
    MKMatrix r;
    // The corner loop has already built the cached matrix, so this copies the same rotation that
    // the corners used.
    MKModelRecordRotationMatrix(m, &r);
    Vector4 centre = m->box1.Add(m->box2).Scale(0.5f), half = m->box2.Subtract(m->box1).Scale(0.5f);
    // The centre and half axes are only rotated, not moved, whereas the corners include the
    // translation.
    MKTransformNormal(&out->centre, &r, &centre);
    const Vector4 axes[3] = {Vector4(half.x, 0, 0, 0), Vector4(0, half.y, 0, 0), Vector4(0, 0, half.z, 0)};
    for (int i = 0; i < 3; i++)
        MKTransformNormal(&out->halfAxes[i], &r, &axes[i]);
    return 1;
}

// Recovers the three angles in degrees. The second axis gives a1 from its rise and a3 from its
// heading; x1 is the x axis after those turns, and a2 is the angle from it to the first axis. A
// second axis of (-1, 0, 0) gives a1 = 0 and a3 = 90.
void MKAnglesFromAxes(const Vector4 *first, const Vector4 *second, float *out)
{
    const float toDegrees = 57.29578f;
    const Vector4 &b = *second;
    float a1 = atan2f(b.z, sqrtf(b.x * b.x + b.y * b.y));
    float a3 = atan2f(-b.x, b.y);
    Vector4 x1(cosf(a3), sinf(a3), 0.0f, 0.0f);
    float a2 = atan2f(MKDot3(*first, b.Cross(x1)), MKDot3(*first, x1));
    out[0] = a1 * toDegrees;
    out[1] = a2 * toDegrees;
    out[2] = a3 * toDegrees;
}

/* ---- Software lights (nothing adds one) ------------------------------------------------------- */

constexpr int MK_SOFT_LIGHTS_MAX = 8;
struct MKSoftLight {
    int type;
    Vector4 position, direction, colour;
    float range, inner, outer;
};
static struct {
    MKSoftLight lights[MK_SOFT_LIGHTS_MAX];
    int count;
    float ambient[3];
} mk_softLights;

// Resets only the count; the ambient colour stays.
void MKSoftLightsClear()
{
    mk_softLights.count = 0;
}

void MKSoftLightsSetAmbient(float r, float g, float b)
{
    mk_softLights.ambient[0] = r;
    mk_softLights.ambient[1] = g;
    mk_softLights.ambient[2] = b;
}

/* ---- Permanent base and hooks ----------------------------------------------------------------- */

static void (*mk_scenePassHook)();
static void (*mk_scenePassHook2)();

void MKSetScenePassHook(void (*fn)())
{
    mk_scenePassHook = fn;
}
void MKSetScenePassHook2(void (*fn)())
{
    mk_scenePassHook2 = fn;
}
void (*MKGetScenePassHook())()
{
    return mk_scenePassHook;
}

MKPermanentBase MKTableCounts()
{
    // The values are matched to the fields by position, so their order must follow the declaration
    // of MKPermanentBase.
    return {MKModelCount(),
            MKTextureCount(),
            MKPaletteCount(),
            g_mkRenderHooks.sceneCount(),
            g_mkRenderHooks.shadowProxyCount(),
            g_mkRenderHooks.fontCount(),
            g_mkRenderHooks.flareCount()};
}

// Call it once the lasting content is loaded. Everything added to the tables afterwards is what
// MKFreeToPermanentBase removes.
int MKSetPermanentBase()
{
    g_mkPermanentBase = MKTableCounts();
    return 1;
}

// With a base of zeros, the next MKFreeToPermanentBase empties the tables completely.
int MKClearPermanentBase()
{
    g_mkPermanentBase = MKPermanentBase{};
    return 1;
}

// Shrinks the tables to the given counts, but leaves scenes alone; MKFreeToPermanentBase frees
// those beforehand.
int MKFreeToCounts(const MKPermanentBase &counts)
{
    // Handles start at 1, so with 10 permanent models the first one to free is 11.
    for (int h = counts.models + 1; h <= MKModelCount(); h++) {
        MKModel *m = MKModelGetRecord(h);
        if (m->flags & MK_MODEL_FREE)
            continue;
        // A dummy has to leave the reflective list while its record still exists, or the list
        // would keep a handle that a later model could take over.
        if (m->flags & MK_MODEL_DUMMY)
            g_mkRenderHooks.envMapRemoveModel(h);
        MKModelReleaseBuffers(h);
    }
    // The table is cut only after the loop, because releasing the buffers needs the records.
    MKModelTableTruncate(counts.models);
    MKTexturesTruncate(counts.textures, counts.palettes);
    g_mkRenderHooks.setFontCount(counts.fonts);
    g_mkRenderHooks.setFlareCount(counts.flares);
    // Goes from the last proxy down, so the ones still to be freed keep their numbers.
    for (int i = g_mkRenderHooks.shadowProxyCount(); i > counts.shadowProxies; i--)
        g_mkRenderHooks.shadowProxyFree(i);
    g_mkRenderHooks.setShadowProxyCount(counts.shadowProxies);
    return 1;
}

int MKFreeToPermanentBase()
{
    const MKPermanentBase &base = g_mkPermanentBase;
    // Scenes are freed first, from the end. The guard ends the loop after 65536 rounds in case the
    // hook does not lower the count.
    for (int guard = 0; g_mkRenderHooks.sceneCount() > base.scenes && guard < 65536; guard++)
        g_mkRenderHooks.sceneFreeLast();
    MKFreeToCounts(base);
    g_mkRenderHooks.envMapReset();
    return 1;
}

int MKDeviceLostStub()
{
    return 1;
}
int MKDeviceRestoredStub()
{
    return 1;
}
