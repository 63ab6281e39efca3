/** @file sk_skeleton.cpp Core bones and core skeletons. */
#include "animation/sk_skeleton.h"

#include "animation/sk_alloc.h"
#include "animation/sk_error.h"
#include "animation/sk_stream.h"
#include "engine/core/mk_hash.h"

#include <cstdio>
#include <cstring>

/* ---- SkCoreBone ------------------------------------------------------------------------------ */

SkCoreBone::SkCoreBone() : parentId(-1), childIds(0), childCount(0), childCapacity(0), coreSkeleton(0)
{}

SkCoreBone::~SkCoreBone()
{
    FreeChildren();
}

bool SkCoreBone::SetName(const char *text)
{
    size_t n = strlen(text);
    // The limit counts the terminating zero: 47 characters plus the zero fill the 48 bytes of
    // name, while 48 characters are refused and the old name stays.
    if (n >= SK_BONE_NAME_SIZE) {
        SK_ERROR(SK_ERROR_ATTRIBUTE, text);
        return false;
    }
    memcpy(name, text, n + 1);
    return true;
}

// The old ids are dropped, not carried over, and they are already gone if the allocation fails.
// After success, n calls of AddChild need no further allocation.
bool SkCoreBone::ReserveChildren(int n)
{
    FreeChildren();
    int capacity = n > 4 ? n : 4;
    childIds = (int32_t *)XAlloc(sizeof(int32_t) * (size_t)capacity);
    if (!childIds) {
        SK_ERROR(SK_ERROR_MEMORY, name);
        return false;
    }
    childCapacity = capacity;
    return true;
}

void SkCoreBone::FreeChildren()
{
    if (childIds)
        XFree(childIds);
    childIds = 0;
    childCount = 0;
    childCapacity = 0;
}

bool SkCoreBone::AddChild(int id)
{
    if (childCount == childCapacity) {
        // An array reserved for 6 ids grows to 12 when the seventh arrives. The old array is
        // released only after the copy, so a failed allocation leaves the existing children
        // intact.
        int capacity = childCapacity ? childCapacity * 2 : 4;
        int32_t *grown = (int32_t *)XAlloc(sizeof(int32_t) * (size_t)capacity);
        if (!grown) {
            SK_ERROR(SK_ERROR_MEMORY, name);
            return false;
        }
        if (childCount)
            memcpy(grown, childIds, sizeof(int32_t) * (size_t)childCount);
        if (childIds)
            XFree(childIds);
        childIds = grown;
        childCapacity = capacity;
    }
    childIds[childCount++] = id;
    return true;
}

// Works depth first: a bone derives its pose from its parent's absolute pose, then recurses into
// its child list. The parent's pose must therefore be current before the call, and the recursion
// ends only on a hierarchy without cycles, which Validate checks.
void SkCoreBone::ComputeRestPose()
{
    SkCoreBone *parent = 0;
    if (coreSkeleton && parentId >= 0 && parentId < coreSkeleton->boneCount)
        parent = coreSkeleton->bones[parentId];
    if (parent && parent != this) {
        // The offset is turned by the parent's absolute rotation before the parent's position is
        // added. With an unrotated parent at (1, 0, 0), an offset of (0, 2, 0) gives (1, 2, 0).
        translationAbsolute = translation;
        translationAbsolute.Rotate(parent->rotationAbsolute);
        translationAbsolute.Add(parent->translationAbsolute);
        // The product is built in a copy because MulAssign changes its left operand, which would
        // otherwise be the parent's own rotation.
        SkRotQuat q = parent->rotationAbsolute;
        q.MulAssign(rotation);
        rotationAbsolute = q;
    } else {
        translationAbsolute = translation;
        rotationAbsolute = rotation;
    }
    if (!coreSkeleton)
        return;
    for (int i = 0; i < childCount; i++) {
        int id = childIds[i];
        if (id >= 0 && id < coreSkeleton->boneCount && coreSkeleton->bones[id] != this)
            coreSkeleton->bones[id]->ComputeRestPose();
    }
}

void SkCoreBone::Clear()
{
    parentId = -1;
    FreeChildren();
}

void SkCoreBone::CopyFrom(const SkCoreBone &o)
{
    // The cast limits the assignment to the base part. Assigning the whole bone would share
    // childIds, and both destructors would then free the same array.
    static_cast<SkBoneDescription &>(*this) = o;
}

static bool CursorVec(SkCursor &c, SkVec3 &v)
{
    return c.F32(v.x) && c.F32(v.y) && c.F32(v.z);
}

static bool CursorQuat(SkCursor &c, SkRotQuat &q)
{
    return c.F32(q.x) && c.F32(q.y) && c.F32(q.z) && c.F32(q.w);
}

/* A name record must end with its zero inside the record. */
static bool TakeName(const uint8_t *bytes, uint32_t n, char *out)
{
    // The test for n == 0 comes first because bytes[n - 1] would otherwise index in front of the
    // record. The upper limit keeps the copy inside name.
    if (n == 0 || n > SK_BONE_NAME_RECORD_MAX || bytes[n - 1] != 0)
        return false;
    memcpy(out, bytes, n);
    return true;
}

// An image record starts with the name and carries no skeleton-space pose; the skeleton's
// ParseImage works that out once all bones are present. A failure can leave the bone half filled,
// so the caller discards it.
bool SkCoreBone::ParseImage(SkCursor &c)
{
    inPlace = 1;
    uint32_t n;
    uint8_t *bytes;
    if (!c.U32(n) || n > c.Left() || !(bytes = c.Take(n)) || !TakeName(bytes, n, name))
        return false;
    nameKey = MKSHash(name);
    int32_t count;
    if (!CursorVec(c, translation) || !CursorQuat(c, rotation) || !CursorVec(c, translationBoneSpace) ||
        !CursorQuat(c, rotationBoneSpace) || !c.I32(parentId) || !c.I32(count))
        return false;
    // Four bytes per id bound the count before anything is allocated: with 40 bytes left, a count
    // of 11 is refused. The ids are then known to be present and to have room, so the loop checks
    // neither call.
    if (count < 0 || (size_t)count > c.Left() / 4 || !ReserveChildren(count))
        return false;
    for (int i = 0; i < count; i++) {
        int32_t id;
        c.I32(id);
        AddChild(id);
    }
    return true;
}

// The field order must mirror Save. Unlike an image record, this one stores the skeleton-space
// pose and has the name last.
bool SkCoreBone::ReadFromStream(SkReadStream &s)
{
    int32_t count;
    if (!s.ReadVec(translation) || !s.ReadQuat(rotation) || !s.ReadVec(translationAbsolute) ||
        !s.ReadQuat(rotationAbsolute) || !s.ReadVec(translationBoneSpace) || !s.ReadQuat(rotationBoneSpace) ||
        !s.ReadInt(parentId) || !s.ReadInt(count))
        return false;
    int64_t left = s.Remaining();
    // A negative remainder means the stream cannot tell its length, so only the SK_MAX_BONES limit
    // then caps the allocation.
    if (count < 0 || (left >= 0 && count > left / 4) || count > SK_MAX_BONES || !ReserveChildren(count))
        return false;
    for (int i = 0; i < count; i++) {
        int32_t id;
        if (!s.ReadInt(id))
            return false;
        AddChild(id);
    }
    char record[SK_BONE_NAME_RECORD_MAX];
    uint32_t n;
    if (!s.ReadBlock(record, sizeof record, n) || !TakeName((const uint8_t *)record, n, name))
        return false;
    nameKey = MKSHash(name);
    return true;
}

bool SkCoreBone::Save(SkWriteStream &s) const
{
    if (!s.WriteVec(translation) || !s.WriteQuat(rotation) || !s.WriteVec(translationAbsolute) ||
        !s.WriteQuat(rotationAbsolute) || !s.WriteVec(translationBoneSpace) || !s.WriteQuat(rotationBoneSpace) ||
        !s.WriteInt(parentId) || !s.WriteInt(childCount))
        return false;
    for (int i = 0; i < childCount; i++)
        if (!s.WriteInt(childIds[i]))
            return false;
    return s.WriteString(name);
}

/* ---- SkCoreSkeleton -------------------------------------------------------------------------- */

SkCoreSkeleton::SkCoreSkeleton() : bones(0), boneCount(0), boneCapacity(0), rootCount(0), useCount(0)
{
    for (int32_t &id : rootIds)
        id = -1;
}

SkCoreSkeleton::~SkCoreSkeleton()
{
    Clear();
}

bool SkCoreSkeleton::Reserve(int n)
{
    if (n < 0 || n > SK_MAX_BONES) {
        SK_ERROR(SK_ERROR_FORMAT, "bone count");
        return false;
    }
    if (n + 1 <= boneCapacity)
        return true;
    SkCoreBone **grown = (SkCoreBone **)XAlloc(sizeof(SkCoreBone *) * (size_t)(n + 1));
    if (!grown) {
        SK_ERROR(SK_ERROR_MEMORY, "bones");
        return false;
    }
    if (boneCount)
        memcpy(grown, bones, sizeof(SkCoreBone *) * (size_t)boneCount);
    if (bones)
        XFree(bones);
    bones = grown;
    boneCapacity = n + 1;
    return true;
}

void SkCoreSkeleton::FreeBoneArray()
{
    if (bones)
        XFree(bones);
    bones = 0;
    boneCapacity = 0;
}

// Reads parentId once, so the bone must have its final parent before this runs. The skeleton's
// ComputeRestPose starts from the recorded roots.
void SkCoreSkeleton::RecordRoot(int index)
{
    if (bones[index]->parentId == -1 && rootCount < SK_MAX_ROOTS)
        rootIds[rootCount++] = index;
}

// On success the skeleton owns the bone and Clear releases it with SkDelete; on -1 it stays with
// the caller. Set parentId beforehand, and call SetSkeleton separately, since the owner is not set
// here.
int SkCoreSkeleton::AddBone(SkCoreBone *bone)
{
    if (boneCount >= SK_MAX_BONES) {
        SK_ERROR(SK_ERROR_MEMORY, "skeleton full");
        return -1;
    }
    if (boneCount + 1 > boneCapacity) {
        // The first bone requests 4 and Reserve allocates 5 entries; the sixth bone finds them
        // full, requests 10 and gets 11.
        int grown = boneCount < 4 ? 4 : boneCount * 2;
        if (!Reserve(grown < SK_MAX_BONES ? grown : SK_MAX_BONES))
            return -1;
    }
    bones[boneCount] = bone;
    RecordRoot(boneCount);
    return boneCount++;
}

SkCoreBone *SkCoreSkeleton::GetBone(int id) const
{
    if (id < 0 || id >= boneCount) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "bone id");
        return 0;
    }
    return bones[id];
}

SkCoreBone *SkCoreSkeleton::GetBoneNone(int id) const
{
    SK_ERROR(SK_ERROR_INVALID_HANDLE, "bone id");
    return 0;
}

int SkCoreSkeleton::FindBoneId(const char *text) const
{
    return -1;
}

void SkCoreSkeleton::ComputeRestPose()
{
    for (int i = 0; i < rootCount; i++)
        bones[rootIds[i]]->ComputeRestPose();
}

void SkCoreSkeleton::Clear()
{
    for (int i = 0; i < boneCount; i++) {
        bones[i]->Clear();
        SkDelete(bones[i]);
    }
    boneCount = 0;
    rootCount = 0;
    FreeBoneArray();
}

/* The hierarchy is the union of two relations: parent ids and child lists. Posing walks the child
 * lists and merging follows both, so neither alone may close a cycle, and nor may the two together
 * (a bone listing its own parent as a child): the walk below treats both as edges from parent to
 * child and refuses a skeleton whose walk meets a bone still on its path. */
bool SkCoreSkeleton::Validate() const
{
    int n = boneCount;
    for (int i = 0; i < n; i++) {
        const SkCoreBone *b = bones[i];
        if (b->parentId < -1 || b->parentId >= n || memchr(b->name, 0, sizeof b->name) == 0) {
            SK_ERROR(SK_ERROR_FORMAT, "bone hierarchy");
            return false;
        }
        for (int k = 0; k < b->childCount; k++)
            if (b->childIds[k] < 0 || b->childIds[k] >= n) {
                SK_ERROR(SK_ERROR_FORMAT, "bone hierarchy");
                return false;
            }
    }
    /* Bones by parent: start[p] .. start[p + 1] in byParent. */
    int32_t *start = (int32_t *)XAlloc(sizeof(int32_t) * (size_t)(n + 2));
    int32_t *byParent = (int32_t *)XAlloc(sizeof(int32_t) * (size_t)(n + 1));
    uint8_t *state = (uint8_t *)XAlloc((size_t)n + 1);
    // A bone enters the path only from state 0, so the path holds at most n bones and n + 1 pairs
    // are enough.
    int32_t *stack = (int32_t *)XAlloc(sizeof(int32_t) * 2 * (size_t)(n + 1));
    bool ok = start && byParent && state && stack;
    if (ok) {
        // This counting sort needs XAlloc's blocks to start as zeros. Children of p are counted at
        // start[p + 2], so after the running sum start[p + 1] is p's first slot, and filling
        // advances it to p's end. For parents -1, 0, 0, 1 the sums are 0, 0, 2, 3, 3, 3 and the
        // final table is 0, 2, 3, 3, 3, 3: bone 0 owns slots 0 and 1, bone 1 owns slot 2.
        for (int i = 0; i < n; i++)
            if (bones[i]->parentId >= 0)
                start[bones[i]->parentId + 2]++;
        for (int p = 0; p < n; p++)
            start[p + 2] += start[p + 1];
        for (int i = 0; i < n; i++)
            if (bones[i]->parentId >= 0)
                byParent[start[bones[i]->parentId + 1]++] = i;
    }
    /* State 0 unvisited, 1 on the path, 2 done; the stack holds (bone, next edge). */
    for (int root = 0; ok && root < n; root++) {
        if (state[root])
            continue;
        int depth = 0;
        stack[0] = root;
        stack[1] = 0;
        state[root] = 1;
        while (ok && depth >= 0) {
            int v = stack[2 * depth];
            const SkCoreBone *b = bones[v];
            // Fetching the edge number also advances it, so the walk resumes at the next edge when
            // it returns to this bone. Numbers below listed select from the child list, the rest
            // from the bones whose parentId is v.
            int e = stack[2 * depth + 1]++;
            int listed = b->childCount, owned = start[v + 1] - start[v];
            if (e >= listed + owned) {
                state[v] = 2;
                depth--;
                continue;
            }
            int child = e < listed ? b->childIds[e] : byParent[start[v] + e - listed];
            // State 1 means an ancestor or the bone itself, hence a cycle. State 2 is passed over,
            // because a child that is both listed and names its parent is met twice.
            if (state[child] == 1) {
                ok = false;
            } else if (state[child] == 0) {
                state[child] = 1;
                depth++;
                stack[2 * depth] = child;
                stack[2 * depth + 1] = 0;
            }
        }
    }
    // Noted before the blocks are freed, so the error code can tell a failed allocation from a bad
    // hierarchy.
    bool allocated = start && byParent && state && stack;
    XFree(start);
    XFree(byParent);
    XFree(state);
    XFree(stack);
    if (!ok)
        SK_ERROR(allocated ? SK_ERROR_FORMAT : SK_ERROR_MEMORY, "bone hierarchy");
    return ok;
}

const uint8_t *SkCoreSkeleton::ParseImage(uint8_t *image, size_t length)
{
    SkCursor c = {image, image + length};
    int32_t count;
    if (boneCount || !c.Take(SK_SKELETON_IMAGE_HEADER) || !c.I32(count) || count < 1 || !Reserve(count)) {
        SK_ERROR(SK_ERROR_FORMAT, "skeleton image");
        return 0;
    }
    for (int i = 0; i < count; i++) {
        SkCoreBone *bone = SkNew<SkCoreBone>();
        if (!bone) {
            Clear();
            SK_ERROR(SK_ERROR_MEMORY, "skeleton image");
            return 0;
        }
        bone->SetSkeleton(this);
        // The bone joins the array before it is parsed so that Clear also deletes it when its
        // record is bad. RecordRoot waits until parentId has been read.
        bones[boneCount++] = bone;
        if (!bone->ParseImage(c)) {
            Clear();
            SK_ERROR(SK_ERROR_FORMAT, "skeleton image");
            return 0;
        }
        RecordRoot(i);
    }
    if (!Validate()) {
        Clear();
        return 0;
    }
    // Must follow Validate, because posing recurses through the child lists and would not return
    // from a cycle.
    ComputeRestPose();
    return c.p;
}

bool SkCoreSkeleton::ReadFromStream(SkReadStream &s)
{
    if (boneCount) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "skeleton not empty");
        return false;
    }
    int32_t count;
    if (!s.ReadInt(count)) {
        SK_ERROR(SK_ERROR_READ_FILE, "bone count");
        return false;
    }
    printf("allocating bones %d\n", count);
    /* A saved bone takes at least 109 bytes. */
    int64_t left = s.Remaining();
    // The 109 bytes are three vectors and three quaternions of 16 each (96), parent id and child
    // count (8), and a name length plus at least the zero (5). With 300 bytes left, a count of 3
    // is refused, as 300 / 109 gives 2.
    if (count < 0 || (left >= 0 && count > left / 109) || !Reserve(count)) {
        SK_ERROR(SK_ERROR_READ_FILE, "bone count");
        return false;
    }
    for (int i = 0; i < count; i++) {
        SkCoreBone *bone = SkNew<SkCoreBone>();
        if (!bone) {
            Clear();
            SK_ERROR(SK_ERROR_MEMORY, "bone");
            return false;
        }
        bone->SetSkeleton(this);
        bones[boneCount++] = bone;
        if (!bone->ReadFromStream(s)) {
            Clear();
            SK_ERROR(SK_ERROR_READ_FILE, "bone");
            return false;
        }
        RecordRoot(i);
    }
    if (!Validate()) {
        Clear();
        return false;
    }
    // The records already hold the skeleton-space poses, so they are not worked out again here.
    return true;
}

bool SkCoreSkeleton::Save(SkWriteStream &s) const
{
    if (!s.IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return false;
    }
    if (!s.WriteInt(boneCount))
        return false;
    for (int i = 0; i < boneCount; i++)
        if (!bones[i]->Save(s))
            return false;
    return true;
}

// The matched bone, a here and b in other, is the joint: b is not copied, a keeps its own
// description, and b's children are attached to a.
int SkCoreSkeleton::Merge(const SkCoreSkeleton &other)
{
    int a = -1, b = -1;
    for (int j = 0; j < other.boneCount && a < 0; j++)
        for (int i = 0; i < boneCount; i++)
            if (strcmp(other.bones[j]->name, bones[i]->name) == 0) {
                a = i;
                b = j;
                break;
            }
    if (a < 0)
        return 0;
    /* New ids: b becomes a, the others follow this skeleton's bones in other's order. */
    int before = boneCount;
    int32_t *map = (int32_t *)XAlloc(sizeof(int32_t) * (size_t)other.boneCount);
    // Bone b is not copied, hence the - 1. Reserving the final size now means AddBone need not
    // grow the array during the copy.
    if (!map || before + other.boneCount - 1 > SK_MAX_BONES || !Reserve(before + other.boneCount - 1)) {
        if (map)
            XFree(map);
        SK_ERROR(SK_ERROR_MEMORY, "merge");
        return 0;
    }
    // With 5 bones here, 3 in other, a = 2 and b = 0, map becomes 2, 5, 6. The copy loop must run
    // in the same order, since AddBone hands out ids by position.
    for (int j = 0, next = before; j < other.boneCount; j++)
        map[j] = j == b ? a : next++;
    for (int j = 0; j < other.boneCount; j++) {
        if (j == b)
            continue;
        const SkCoreBone *from = other.bones[j];
        SkCoreBone *bone = SkNew<SkCoreBone>();
        if (!bone)
            break;
        bone->CopyFrom(*from);
        bone->SetSkeleton(this);
        bone->parentId = from->parentId >= 0 && from->parentId < other.boneCount ? map[from->parentId] : -1;
        for (int k = 0; k < from->childCount; k++) {
            int c = from->childIds[k];
            bone->AddChild(c >= 0 && c < other.boneCount ? map[c] : c);
        }
        AddBone(bone);
        // Bone b's child list is not copied, so its children are found by their parent id and
        // added to a's list under their new ids.
        if (from->parentId == b)
            bones[a]->AddChild(map[j]);
    }
    XFree(map);
    // The copied skeleton-space poses still refer to other's hierarchy and have to be recomputed
    // under the new parents.
    ComputeRestPose();
    return 1;
}
