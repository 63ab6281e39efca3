/** @file mk_occluder.cpp Occlusion by polygons and box zones.
 *
 * A polygon occluder hides what lies wholly inside the region behind it as seen from the eye:
 * one plane through the eye and each edge, plus the polygon's own plane facing away from the
 * eye. Those planes depend on the camera and on the model the polygon moves with, so each view
 * index keeps its own set and rebuilds it only when either has moved. A hole is a child
 * polygon: a model hidden by its parent is seen again when it reaches into a hole's region.
 *
 * A box zone hides the models inside it from a camera outside it, and everything outside it
 * from a camera within (unless the model reaches into the zone). The zone tests keep two masks
 * in each model record, one bit per zone, recomputed only when the model has moved.
 *
 * The table exists only once allocated; until then every entry is refused and every test
 * answers "not hidden" at once, which is the state the program runs in.
 */
#include "engine/render/mk_occluder.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_render_model.h"

// Debug drawing callback taking a point count and the points. Both places that call it test it for
// null first, so leaving it unset only turns the debug ribbons off.
int (*g_mkOccluderRibbon)(int, const Vector4 *, const Vector4 *, float, uint32_t, int, uint32_t);

// One occluder. Callers name it by a 1-based number, its array index plus one, so 0 can stand for
// none. Points and box are kept as loaded; the model's matrix is applied when they are used.
struct MKOccluder {
    uint32_t flags; ///< bit 0 on
    int32_t type;
    int32_t parent; ///< 1-based, 0 for a root
    // Model the occluder moves with, 0 for none. A child entry that names no model takes its
    // parent's.
    int32_t model;
    int32_t pointCount;
    // Zone number counted from 1, also the bit this zone owns in each model's zoneMask; 0 for the
    // other types.
    int32_t zone;
    // Camera time and model stamp at which each view's planes were built. They mean something only
    // while built is set for that view.
    float cameraStamp[MK_OCCLUDER_VIEWS];
    float modelStamp[MK_OCCLUDER_VIEWS];
    int built[MK_OCCLUDER_VIEWS];
    // For a polygon of n points, n edge planes followed by the polygon's own plane, all facing
    // into the hidden region.
    MKSPlaneSet planes[MK_OCCLUDER_VIEWS];
    Vector4 centroid;
    // Distance from the centroid that covers every polygon point, or the half diagonal of a zone's
    // box.
    float radius;
    Vector4 points[MK_OCCLUDER_POINTS_MAX];
    // Each axis is a half extent with its length included, so a corner is the centre plus or minus
    // all three axes.
    MKSOrientedBox box;
};

struct MKOccluderTable {
    int capacity, count;
    MKOccluder *records;
    // Written by MKOccludersBuildTree: one word per occluder with the offset of its hole block or
    // -1, then the root count, the root indices, and the hole blocks, each a count followed by
    // indices.
    int32_t *index; ///< 4 x capacity words
    // Set whenever the list changes. The tests rebuild the index on their next call, so adding
    // many occluders costs one rebuild.
    int rebuild;
    int zoneCounter;
    int view;
    uint32_t selectionMask;
    int selection;
    int debugRibbons;
};

// Selection starts on with an empty mask, so MKOccluderTestModel skips every root until
// MKOccludersSetSelection is called.
static MKOccluderTable mk_occ = {0, 0, nullptr, nullptr, 0, 0, 0, 0, 1, 0};

// Drops the old table and its occluders first, even when the new capacity is then refused. If only
// one of the two blocks can be had, both are given back, so records and index exist together or
// not at all.
int MKOccludersAlloc(int capacity)
{
    MKOccludersFree();
    if (capacity <= 0 || capacity > 4096)
        return 0;
    mk_occ.records = (MKOccluder *)XAlloc(sizeof(MKOccluder) * (size_t)capacity);
    mk_occ.index = (int32_t *)XAlloc(sizeof(int32_t) * 4 * (size_t)capacity);
    if (!mk_occ.records || !mk_occ.index) {
        MKOccludersFree();
        return 0;
    }
    mk_occ.capacity = capacity;
    // The index words have not been written yet; this makes the first test fill them before
    // reading.
    mk_occ.rebuild = 1;
    return 1;
}

// Capacity 0 makes MKOccluderAdd refuse, and count 0 makes the tests return before they touch the
// null arrays. View, selection and ribbon settings are kept.
void MKOccludersFree()
{
    XFree(mk_occ.records);
    XFree(mk_occ.index);
    mk_occ.records = nullptr;
    mk_occ.index = nullptr;
    mk_occ.capacity = mk_occ.count = mk_occ.zoneCounter = 0;
}

int MKOccludersClear()
{
    mk_occ.count = 0;
    mk_occ.zoneCounter = 0;
    mk_occ.rebuild = 1;
    return 1;
}

// Keeps the first count occluders. A parent always has a lower number than its child, so no
// survivor can lose its parent.
int MKOccludersTruncate(int count)
{
    if (count < 0 || count > mk_occ.count)
        return 0;
    mk_occ.count = count;
    // The counter falls back to the highest zone still present, so that zones added later reuse
    // the freed mask bits. If zones 1 to 3 existed and only 1 survives, the next one added is 2.
    mk_occ.zoneCounter = 0;
    for (int i = 0; i < count; i++)
        if (mk_occ.records[i].type == MK_OCCLUDER_ZONE && mk_occ.records[i].zone > mk_occ.zoneCounter)
            mk_occ.zoneCounter = mk_occ.records[i].zone;
    mk_occ.rebuild = 1;
    return 1;
}

int MKOccludersSetView(int index)
{
    if (index < 0 || index >= MK_OCCLUDER_VIEWS)
        return 0;
    mk_occ.view = index;
    return 1;
}

int MKOccludersGetView()
{
    return mk_occ.view;
}
int MKOccluderCount()
{
    return mk_occ.count;
}

// The mask is matched against the occluder number modulo 32, so numbers 1 and 33 share a bit. Only
// the roots met in MKOccluderTestModel are filtered; the sphere test ignores the selection.
void MKOccludersSetSelection(int on, uint32_t mask)
{
    mk_occ.selection = on;
    mk_occ.selectionMask = mask;
}

void MKOccludersSetDebugRibbons(int on)
{
    mk_occ.debugRibbons = on;
}

static MKOccluder *MKOccGet(int number)
{
    return number >= 1 && number <= mk_occ.count ? &mk_occ.records[number - 1] : nullptr;
}

// Reads three floats at a byte offset and applies the load scale. The load offset is added after
// scaling and only when move is set: positions need it, while axes are directions and must not be
// shifted.
static Vector4 MKOccPoint(const uint8_t *e, size_t at, int move)
{
    const float s = MKGetModelLoadScale() * 100.0f;
    const Vector4 &o = *MKGetModelLoadOffset();
    Vector4 p(MKGetF32(e, at) * s, MKGetF32(e, at + 4) * s, MKGetF32(e, at + 8) * s);
    if (move)
        p = Vector4(p.x + o.x, p.y + o.y, p.z + o.z);
    return p;
}

// Returns the new 1-based number, or 0 when refused. All checks come before the first write, so a
// refused entry leaves the table as it was.
int MKOccluderAdd(const uint8_t *e, uint32_t size)
{
    if (mk_occ.count >= mk_occ.capacity)
        return 0;
    if (!e || size < MK_OCCLUDER_ENTRY_SIZE) {
        MKPrintf(3, "Occluder refused: %u bytes\n", (unsigned)size);
        return 0;
    }
    const uint32_t flags = MKGetU32(e, 0x304);
    // When several type bits are set the lowest wins: flags 6 give a zone, flags 12 give type 2.
    const int type = (flags & 2) ? MK_OCCLUDER_ZONE : (flags & 4) ? 2 : (flags & 8) ? 3 : MK_OCCLUDER_POLYGON;
    const uint32_t n = MKGetU32(e, 0x000);
    const int32_t parent = MKGetI32(e, 0x330);
    int32_t model = MKGetI32(e, 0x334);
    if (type != MK_OCCLUDER_ZONE && (n < 3 || n > MK_OCCLUDER_POINTS_MAX)) {
        MKPrintf(3, "Occluder refused: %u points\n", (unsigned)n);
        return 0;
    }
    // Each zone needs its own bit in the model masks, which is why zones have a limit apart from
    // the table's capacity.
    if (type == MK_OCCLUDER_ZONE && mk_occ.zoneCounter >= MK_OCCLUDER_ZONES_MAX) {
        MKPrintf(3, "Occluder refused: more than %d zones\n", MK_OCCLUDER_ZONES_MAX);
        return 0;
    }
    // Only an occluder already in the table can be a parent. This rules out cycles and self
    // reference, and MKOccludersTruncate relies on it.
    if (parent < 0 || parent > mk_occ.count || (model && !MKModelIsValid(model))) {
        MKPrintf(3, "Occluder refused: parent %d or model %d unknown\n", (int)parent, (int)model);
        return 0;
    }
    MKOccluder *o = &mk_occ.records[mk_occ.count];
    // Clears the built marks, so every view computes its planes on first use, and starts the
    // radius at 0 for the search for the farthest point.
    memset(o, 0, sizeof *o);
    o->type = type;
    o->parent = parent;
    // A hole without a model of its own has to move with the polygon it is cut into.
    if (!model && parent)
        model = mk_occ.records[parent - 1].model;
    o->model = model;
    if (type == MK_OCCLUDER_ZONE) {
        o->box.centre = MKOccPoint(e, 0x004, 1);
        for (int k = 0; k < 3; k++)
            o->box.axis[k] = MKOccPoint(e, 0x014 + 16 * (size_t)k, 0);
        o->zone = ++mk_occ.zoneCounter;
        o->centroid = o->box.centre;
        // Half diagonal of the box: perpendicular axes of length 3, 4 and 12 give a radius of 13.
        o->radius = std::sqrt(o->box.axis[0].LengthSquared() + o->box.axis[1].LengthSquared() +
                              o->box.axis[2].LengthSquared());
    } else {
        o->pointCount = (int32_t)n;
        Vector4 sum(0, 0, 0);
        for (uint32_t i = 0; i < n; i++) {
            o->points[i] = MKOccPoint(e, 0x004 + 16 * (size_t)i, 1);
            sum = sum.Add(o->points[i]);
        }
        o->centroid = sum.Scale(1.0f / (float)n);
        for (uint32_t i = 0; i < n; i++) {
            float d = o->points[i].Subtract(o->centroid).Length();
            if (d > o->radius)
                o->radius = d;
        }
    }
    o->flags = 1;
    mk_occ.count++;
    mk_occ.rebuild = 1;
    return mk_occ.count;
}

int MKOccluderGetType(int number)
{
    MKOccluder *o = MKOccGet(number);
    return o ? o->type : 0;
}

int MKOccluderGetParent(int number)
{
    MKOccluder *o = MKOccGet(number);
    return o ? o->parent : 0;
}

// Takes a 0-based index, unlike the neighbouring functions, which take a 1-based number.
uint32_t MKOccluderGetModelKey(int index)
{
    MKOccluder *o = MKOccGet(index + 1);
    MKModel *m = o ? MKModelGetRecord(o->model) : nullptr;
    return m ? m->nameKey : 0;
}

/** 1 when the occluder moves with a model that is not fully opaque. */
static int MKOccSeeThrough(const MKOccluder *o)
{
    MKModel *m = o->model ? MKModelGetRecord(o->model) : nullptr;
    return m && m->alpha < 1.0f;
}

int MKOccluderIsActive(int number)
{
    MKOccluder *o = MKOccGet(number);
    if (!o || MKOccSeeThrough(o))
        return 0;
    return (int)(o->flags & 1);
}

// Takes a point from the model's space to the world; without a model the point is already in world
// space.
static Vector4 MKOccMoved(const MKOccluder *o, const Vector4 &p)
{
    if (!o->model)
        return p;
    MKMatrix world;
    MKModelGetMatrix(o->model, &world);
    Vector4 out;
    MKTransformCoord(&out, &world, &p);
    return Vector4(out.x, out.y, out.z);
}

int MKOccluderIsVisible(int number)
{
    MKOccluder *o = MKOccGet(number);
    if (!o)
        return 0;
    const Vector4 c = MKOccMoved(o, o->centroid);
    return MKSphereInFrustum(&c, o->radius);
}

// Builds the model's box in world space. Local x limits -2 and 4 give a middle of 1 and a half
// extent of 3; the matrix rows times the half extents become the axes, so any scale in the matrix
// carries over.
int MKOccluderModelBox(int handle, MKSOrientedBox *box)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m || !box)
        return 0;
    MKMatrix world;
    MKModelGetMatrix(handle, &world);
    const Vector4 mid((m->box1.x + m->box2.x) * 0.5f, (m->box1.y + m->box2.y) * 0.5f, (m->box1.z + m->box2.z) * 0.5f);
    Vector4 c;
    MKTransformCoord(&c, &world, &mid);
    box->centre = Vector4(c.x, c.y, c.z);
    const float half[3] = {std::fabs(m->box2.x - m->box1.x) * 0.5f, std::fabs(m->box2.y - m->box1.y) * 0.5f,
                           std::fabs(m->box2.z - m->box1.z) * 0.5f};
    for (int k = 0; k < 3; k++)
        box->axis[k] = Vector4(world.m[4 * k] * half[k], world.m[4 * k + 1] * half[k], world.m[4 * k + 2] * half[k]);
    return 1;
}

// Plane through three points, turned so that inside lies on its positive side; the winding of the
// points therefore does not matter. With normal (0,0,1), d 5 and inside at z 3 the value is -2, so
// all signs flip and it becomes 2. Points on one line leave a plane of zeros.
static MKSPlane MKOccPlane(const Vector4 &a, const Vector4 &b, const Vector4 &c, const Vector4 &inside)
{
    Vector4 n = b.Subtract(a).Cross(c.Subtract(a));
    const float len = n.Length();
    if (len > 0.0f)
        n = n.Scale(1.0f / len);
    MKSPlane p;
    p.point = a;
    p.a = n.x;
    p.b = n.y;
    p.c = n.z;
    p.d = n.x * a.x + n.y * a.y + n.z * a.z;
    if (p.a * inside.x + p.b * inside.y + p.c * inside.z - p.d < 0.0f) {
        p.a = -p.a;
        p.b = -p.b;
        p.c = -p.c;
        p.d = -p.d;
    }
    return p;
}

// Brings the planes of the current view up to date. It also returns 1 when the occluder is out of
// the frustum and has been switched off, so callers must look at flag bit 0 after the call and not
// at the result.
int MKOccluderBuildPlanes(int number, int mode)
{
    MKOccluder *o = MKOccGet(number);
    if (!o || mode != 0 || o->type == MK_OCCLUDER_ZONE)
        return 0;
    const int v = mk_occ.view;
    const float modelStamp = o->model ? MKModelGetStamp(o->model) : 0.0f;
    if (o->built[v] && o->cameraStamp[v] == g_mkCamera.time && o->modelStamp[v] == modelStamp)
        return 1;
    // The stamps are left alone here, so the next call tests the frustum again.
    if (!MKOccluderIsVisible(number)) {
        o->flags &= ~1u;
        return 1;
    }
    o->flags |= 1;
    Vector4 moved[MK_OCCLUDER_POINTS_MAX];
    Vector4 centre(0, 0, 0);
    for (int i = 0; i < o->pointCount; i++) {
        moved[i] = MKOccMoved(o, o->points[i]);
        centre = centre.Add(moved[i]);
    }
    centre = centre.Scale(1.0f / (float)o->pointCount);
    const Vector4 eye(g_mkCamera.eye.x, g_mkCamera.eye.y, g_mkCamera.eye.z);
    // A point just behind the polygon's centre, seen from the eye, lies inside every plane.
    const Vector4 behind = centre.Add(centre.Subtract(eye).Scale(0.01f));
    MKSPlaneSet &set = o->planes[v];
    set.count = 0;
    // The modulo closes the outline: with four points, edge 3 joins point 3 to point 0.
    for (int i = 0; i < o->pointCount; i++)
        set.planes[set.count++] = MKOccPlane(eye, moved[i], moved[(i + 1) % o->pointCount], behind);
    // Without the polygon's own plane, things between the eye and the polygon would count as
    // hidden. Three points fix it, so the polygon is taken to be flat.
    set.planes[set.count++] = MKOccPlane(moved[0], moved[1], moved[2], behind);
    o->cameraStamp[v] = g_mkCamera.time;
    o->modelStamp[v] = modelStamp;
    o->built[v] = 1;
    if (mk_occ.debugRibbons && g_mkOccluderRibbon) {
        const Vector4 normal(0, 0, -1);
        g_mkOccluderRibbon(o->pointCount, moved, &normal, 10.0f, 0xFF8080FFu, 0, 0);
    }
    return 1;
}

// Lays out the index. For occluder 1 a root, 2 a hole in 1, and 3 a root, the words are 6, -1, -1,
// then 2, 0, 2 for the roots, then 1, 1 for the hole block at offset 6. Stored indices are
// 0-based. A hole's own holes get a block too, but the tests go only one level down from the
// roots.
int MKOccludersBuildTree()
{
    const int n = mk_occ.count;
    if (!mk_occ.index)
        return 0;
    int32_t *w = mk_occ.index;
    // The layout takes at most 3n words: n offsets, the root count, one entry per occluder, and
    // fewer than n block counts.
    const int limit = 4 * mk_occ.capacity;
    int at = n;
    int roots = 0;
    for (int i = 0; i < n; i++)
        if (!mk_occ.records[i].parent)
            roots++;
    w[at++] = roots;
    for (int i = 0; i < n; i++)
        if (!mk_occ.records[i].parent)
            w[at++] = i;
    for (int i = 0; i < n; i++)
        w[i] = -1;
    // Hole blocks follow in the order their parents are first met.
    for (int i = 0; i < n; i++) {
        const int parent = mk_occ.records[i].parent;
        // An offset already set means an earlier sibling wrote the block that holds all of this
        // parent's holes.
        if (!parent || w[parent - 1] != -1)
            continue;
        int holes = 0;
        for (int j = 0; j < n; j++)
            if (mk_occ.records[j].parent == parent)
                holes++;
        if (at + 1 + holes > limit)
            break;
        w[parent - 1] = at;
        w[at++] = holes;
        for (int j = 0; j < n; j++)
            if (mk_occ.records[j].parent == parent)
                w[at++] = j;
    }
    mk_occ.rebuild = 0;
    return 1;
}

// Recomputes both masks from nothing: word 0 marks zones that hold the model's box entirely, word
// 1 zones that it overlaps. Zones that are off or see-through leave their bits clear.
int MKOccluderUpdateModelZones(int handle)
{
    MKModel *m = MKModelGetRecord(handle);
    if (!m)
        return 0;
    m->zoneMask[0] = m->zoneMask[1] = 0;
    MKSOrientedBox box;
    MKOccluderModelBox(handle, &box);
    for (int i = 0; i < mk_occ.count; i++) {
        const MKOccluder *o = &mk_occ.records[i];
        if (o->type != MK_OCCLUDER_ZONE || !(o->flags & 1) || MKOccSeeThrough(o))
            continue;
        const uint64_t bit = 1ull << o->zone; // word zone >> 5, bit zone & 31
        if (MKSOrientedBoxInOrientedBox(&box, &o->box))
            m->zoneMask[0] |= bit;
        if (MKSOrientedBoxesOverlap(&box, &o->box))
            m->zoneMask[1] |= bit;
    }
    m->occlusionStamp = MKFrame.frame_number;
    return 1;
}

// Reads one bit of the masks, refreshing them first if they are out of date.
static int MKOccZoneMask(int handle, int number, int which)
{
    MKOccluder *o = MKOccGet(number);
    MKModel *m = MKModelGetRecord(handle);
    if (!o || !m || o->type != MK_OCCLUDER_ZONE || !(o->flags & 1) || MKOccSeeThrough(o))
        return 0;
    // Equality counts as out of date because the model can change again later in the frame in
    // which the masks were made. Masks from frame 10 are kept for a frameStamp of 9 and redone for
    // 10.
    if (m->frameStamp >= m->occlusionStamp)
        MKOccluderUpdateModelZones(handle);
    return (m->zoneMask[which] >> o->zone) & 1 ? 1 : 0;
}

int MKOccluderModelInZone(int handle, int number)
{
    return MKOccZoneMask(handle, number, 0);
}
int MKOccluderModelTouchesZone(int handle, int number)
{
    return MKOccZoneMask(handle, number, 1);
}

int MKOccluderEyeInZone(int number)
{
    MKOccluder *o = MKOccGet(number);
    if (!o || o->type != MK_OCCLUDER_ZONE)
        return 0;
    const Vector4 eye(g_mkCamera.eye.x, g_mkCamera.eye.y, g_mkCamera.eye.z);
    return MKSPointInOrientedBox(&eye, &o->box);
}

/** 1 when a hole of occluder i (0-based) lets the sphere be seen. */
static int MKOccSeenThroughHole(int i, const Vector4 *sphere)
{
    const int block = mk_occ.index[i];
    if (block < 0)
        return 0;
    for (int k = 0; k < mk_occ.index[block]; k++) {
        const int hole = mk_occ.index[block + 1 + k];
        MKOccluderBuildPlanes(hole + 1, 0);
        const MKOccluder *h = &mk_occ.records[hole];
        // Building the planes may just have switched the hole off, so the flag is read only
        // afterwards.
        if ((h->flags & 1) && MKSSphereTouchesPlanes(sphere, &h->planes[mk_occ.view]))
            return 1;
    }
    return 0;
}

// Returns 1 when some root hides the model and none of that root's holes shows it. A model whose
// box or sphere can't be had counts as visible.
int MKOccluderTestModel(int handle, int)
{
    // This also covers the table that was never allocated, whose index is null.
    if (mk_occ.count == 0)
        return 0;
    if (mk_occ.rebuild)
        MKOccludersBuildTree();
    MKSOrientedBox box;
    Vector4 sphere;
    if (!MKOccluderModelBox(handle, &box) || !MKModelGetBoundingSphere(handle, &sphere, 1))
        return 0;
    const Vector4 centre(sphere.x, sphere.y, sphere.z);
    const int n = mk_occ.count;
    int hidden = 0;
    for (int r = 0; r < mk_occ.index[n]; r++) {
        const int i = mk_occ.index[n + 1 + r];
        if (mk_occ.selection && !(mk_occ.selectionMask & (1u << ((i + 1) & 31))))
            continue;
        MKOccluder *o = &mk_occ.records[i];
        if (o->type == MK_OCCLUDER_ZONE) {
            if (MKOccSeeThrough(o) || !(o->flags & 1))
                continue;
            // With the eye inside, touching the zone is enough to be seen; with the eye outside,
            // only a model wholly inside is hidden.
            hidden = MKOccluderEyeInZone(i + 1) ? !MKOccluderModelTouchesZone(handle, i + 1)
                                                : MKOccluderModelInZone(handle, i + 1);
        } else {
            MKOccluderBuildPlanes(i + 1, 0);
            if (MKOccSeeThrough(o) || !(o->flags & 1))
                continue;
            const MKSPlaneSet *set = &o->planes[mk_occ.view];
            // The sphere is tried first: 1 settles the model as hidden, and 0 leaves the decision
            // to the closer-fitting box.
            const int inside = MKSSphereInPlanes(&centre, sphere.w, set);
            hidden = inside == 1 || (inside == 0 && MKSBoxInPlanes(&box, set));
        }
        if (hidden) {
            // A hole cancels only this root's verdict; the loop goes on, since another occluder
            // may still hide the model.
            if (MKOccSeenThroughHole(i, &sphere))
                hidden = 0;
            else
                return 1;
        }
    }
    return hidden;
}

// The same walk for a bare sphere. It has no model record to hold zone masks, so zones are tested
// directly.
int MKOccluderTestSphere(const Vector4 *sphere)
{
    if (mk_occ.count == 0 || !sphere)
        return 0;
    if (mk_occ.rebuild)
        MKOccludersBuildTree();
    const int n = mk_occ.count;
    int hidden = 0;
    for (int r = 0; r < mk_occ.index[n]; r++) {
        const int i = mk_occ.index[n + 1 + r];
        MKOccluder *o = &mk_occ.records[i];
        if (o->type == MK_OCCLUDER_ZONE) {
            if (MKOccSeeThrough(o) || !(o->flags & 1))
                continue;
            if (MKOccluderEyeInZone(i + 1)) {
                hidden = !MKSSphereTouchesOrientedBox(sphere, &o->box);
            } else {
                // Shortening each half axis by the sphere's radius turns "sphere wholly inside the
                // box" into a point test on its centre. A half axis of 10 and a radius of 3 leave
                // 7; an axis no longer than the radius shrinks to zero.
                MKSOrientedBox shrunk = o->box;
                for (Vector4 &axis : shrunk.axis) {
                    const float len = axis.Length();
                    axis = len > sphere->w ? axis.Scale((len - sphere->w) / len) : Vector4(0, 0, 0);
                }
                const Vector4 c(sphere->x, sphere->y, sphere->z);
                hidden = MKSPointOutsideOrientedBox(&c, &shrunk) == 0;
            }
        } else {
            MKOccluderBuildPlanes(i + 1, 0);
            if (MKOccSeeThrough(o) || !(o->flags & 1))
                continue;
            hidden = MKSSphereInsidePlanes(sphere, &o->planes[mk_occ.view]);
        }
        if (hidden) {
            if (MKOccSeenThroughHole(i, sphere))
                hidden = 0;
            else
                return 1;
        }
    }
    return hidden;
}

// Tests one occluder on its own; its holes and the selection play no part.
int MKOccluderHidesModelBox(int model, int number)
{
    MKOccluder *o = MKOccGet(number);
    if (!o)
        return 0;
    MKOccluderBuildPlanes(number, 0);
    MKSOrientedBox box;
    if (!MKOccluderModelBox(model, &box))
        return 0;
    return MKSBoxInPlanes(&box, &o->planes[mk_occ.view]);
}

// Returns 1 whether or not anything was drawn.
int MKOccluderDrawDebug(int number)
{
    MKOccluder *o = MKOccGet(number);
    if (!o || !MKOccluderIsActive(number) || !g_mkOccluderRibbon)
        return 1;
    if (o->type == MK_OCCLUDER_ZONE) {
        // Twelve points through the corners: the bottom loop, up one edge, the top loop.
        static const int kCorners[12][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                            {-1, -1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1},
                                            {-1, 1, 1},   {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}};
        Vector4 path[12];
        for (int i = 0; i < 12; i++) {
            Vector4 p = o->box.centre;
            // The sign triple picks the corner: (1, -1, -1) gives centre plus axis 0 minus axes 1
            // and 2.
            for (int k = 0; k < 3; k++)
                p = p.Add(o->box.axis[k].Scale((float)kCorners[i][k]));
            path[i] = MKOccMoved(o, p);
        }
        const Vector4 normal(0, 0, -1);
        g_mkOccluderRibbon(12, path, &normal, 10.0f, 0xFF80FF80u, 0, 0);
    } else {
        Vector4 moved[MK_OCCLUDER_POINTS_MAX];
        for (int i = 0; i < o->pointCount; i++)
            moved[i] = MKOccMoved(o, o->points[i]);
        Vector4 normal = moved[1].Subtract(moved[0]).Cross(moved[2].Subtract(moved[0]));
        // Three points on one line give a zero normal, which has no direction to normalise.
        if (normal.LengthSquared() > 0.0f)
            normal = normal.Normalised();
        g_mkOccluderRibbon(o->pointCount, moved, &normal, 50.0f, 0xFFFF8080u, 0, 0);
    }
    return 1;
}

static int MKOccluderTestHook(int model, int flag)
{
    return MKOccluderTestModel(model, flag);
}

// Only connects the model test to the renderer's hook. It allocates no table, so the test answers
// 0 until MKOccludersAlloc and MKOccluderAdd have been called.
void MKOccluderInstall()
{
    g_mkRenderHooks.occluderTestModel = MKOccluderTestHook;
}
