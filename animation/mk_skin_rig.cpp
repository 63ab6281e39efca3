/** @file mk_skin_rig.cpp The humanoid rig known by its bone names: the head that turns towards a
 *  target, the shoulder test, carrying in the hands, root-motion queries, bone positions in the
 *  world, the skeleton's debug drawing and dump, and animation sets loaded on the task worker.
 *
 * Bone positions reach the world the way the skin does: scaled to engine units, skeleton z
 * flipped, x flipped for a mirrored model, then `correction` and the model's matrix; the root
 * motion a query gives is in engine units too, as far as the model moves for it. The head turn is worked out in
 * skeleton space instead, with the target brought back through the inverse of that chain: the
 * flip of z (and of x when mirrored) reverses the sense of every angle, and in skeleton space the
 * measured angle and the turn given to the head agree whatever the model's placement.
 *
 * Loads queued on the task worker read their files through a file handle of their own and parse
 * without a scratch arena (the arena and the relocator belong to the main thread); the track
 * objects then come from the C heap, and the animation says it is ready through its `available`
 * word once the worker has finished.
 */
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/mk_skin.h"
#include "animation/mk_skin_internal.h"
#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_bone.h"
#include "animation/sk_mixer.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_track.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_tasks.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_model.h"
#include "platform/files/files.h"

static const char kHips[] = "BodyGenerator01:Hips";
static const char kHead[] = "BodyGenerator01:Head";
static const char kLeftShoulder[] = "BodyGenerator01:LeftShoulder";
static const char kRightShoulder[] = "BodyGenerator01:RightShoulder";
static const char *const kHandBones[2][3] = {
    {"BodyGenerator01:LeftHand", "BodyGenerator01:LeftFinger31", "BodyGenerator01:LeftFinger32"},
    {"BodyGenerator01:RightHand", "BodyGenerator01:RightFinger31", "BodyGenerator01:RightFinger32"},
};

static const float kLookRate = 0.05f;    ///< look weight gained or lost per frame
static const float kLookLimit = 0.7f;    ///< widest head turn, radians
static const float kShoulderCone = 0.5f; ///< cosine of the widest angle counted as in front

/* ---- Bone positions ---------------------------------------------------------------------- */

/** The model's matrix with the character's correction in front. */
static MKMatrix MKSkinFullMatrix(int model, const MKSkinModelRecord *r)
{
    MKMatrix world, full;
    MKModelGetMatrix(model, &world);
    MKMatrixMultiply(&full, &r->correction, &world);
    return full;
}

/** A skeleton-space point in the world. */
static Vector4 MKSkinPointToWorld(int model, const MKSkinModelRecord *r, const SkVec3 &p)
{
    const MKMatrix full = MKSkinFullMatrix(model, r);
    const Vector4 v = MKSkinToModelSpace(p, MKSkinMirrorOf(MKModelGetRecord(model)));
    Vector4 w;
    MKTransformPoint4(&w, &full, &v);
    return w;
}

static void MKSkinPut4(float *out, const Vector4 &v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

int MKSkinGetBoneWorld(int model, SkBone *bone, float *out)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    if (bone)
        MKSkinPut4(out, MKSkinPointToWorld(model, r, bone->GetTranslationAbsolute()));
    return 1;
}

int MKSkinGetBoneWorldById(int model, int id, float *out)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    SkSkeleton *s = r->skinModel.GetSkeleton();
    return MKSkinGetBoneWorld(model, s && id >= 0 && id < s->GetBoneCount() ? s->GetBone(id) : nullptr, out);
}

/** The character's runtime bone of that exact name, or null. */
static SkBone *MKSkinFindBone(MKSkinModelRecord *r, const char *name)
{
    SkSkeleton *s = r ? r->skinModel.GetSkeleton() : nullptr;
    return s ? s->FindBone(name) : nullptr;
}

int MKSkinGetNamedBoneWorld(int model, const char *name, float *out)
{
    return MKSkinGetBoneWorld(model, MKSkinFindBone(MKSkinLiveRecordOf(model), name), out);
}

int MKSkinGetFirstChildWorld(int model, const char *name, float *out)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    SkBone *bone = MKSkinFindBone(r, name);
    if (!bone || bone->GetCoreBone()->childCount <= 0)
        return 0;
    return MKSkinGetBoneWorldById(model, bone->GetCoreBone()->childIds[0], out);
}

int MKSkinFindEntryByName(int model, const char *name)
{
    MKModel *m = MKSkinBoundModel(model);
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    SkSkeleton *s = r ? r->skinModel.GetSkeleton() : nullptr;
    if (!m || !s)
        return -1;
    const uint32_t entries = MKSkinBindingCount(m);
    for (uint32_t i = 0; i < entries; i++) {
        uint32_t word;
        memcpy(&word, m->nodeNames + 8 + (size_t)MK_SKIN_NODE_ENTRY * i + MK_SKIN_NODE_NAME, 4);
        if (word && (int)word <= s->GetBoneCount() &&
            !strcmp(s->GetBone((int)word - 1)->GetCoreBone()->GetName(), name))
            return (int)i;
    }
    return -1;
}

/* ---- Look-at ----------------------------------------------------------------------------- */

int MKSkinSetLookEnabled(int model, int on)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    r->lookEnabled = on ? 1u : 0u;
    return 1;
}

int MKSkinSetLookTarget(int model, const float *target)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    memcpy(r->lookTarget, target, sizeof(r->lookTarget));
    return 1;
}

int MKSkinLookInTransition(int model)
{
    MKSkinModelRecord *r = MKSkinRecordOf(model);
    if (!r)
        return 0;
    return r->lookEnabled ? r->lookWeight < 1.0f : r->lookWeight > 0.0f;
}

/** The look target in skeleton space. */
static SkVec3 MKSkinTargetInSkeleton(int model, const MKSkinModelRecord *r)
{
    MKMatrix full = MKSkinFullMatrix(model, r), inverse;
    MKSMatrixInverse(&full, &inverse, MK_INVERSE_AUTO);
    const Vector4 target(r->lookTarget[0], r->lookTarget[1], r->lookTarget[2], 1.0f);
    Vector4 local;
    MKTransformPoint4(&local, &inverse, &target);
    const int mirror = MKSkinMirrorOf(MKModelGetRecord(model));
    const float k = 1.0f / MK_SKIN_ENGINE_SCALE;
    return SkVec3((mirror ? -local.x : local.x) * k, local.y * k, -local.z * k);
}

int MKSkinHeadLookAt(int model, int frames)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    if (r->lookEnabled) {
        r->lookWeight += (float)frames * kLookRate;
        if (r->lookWeight >= 1.0f)
            r->lookWeight = 1.0f;
    } else if (r->lookWeight > 0.0f) {
        r->lookWeight -= (float)frames * kLookRate;
        if (r->lookWeight <= 0.0f)
            r->lookWeight = 0.0f;
    }
    if (r->lookWeight == 0.0f)
        return 1;
    SkBone *head = MKSkinFindBone(r, kHead);
    if (!head)
        return 1;
    // The head's frame: its x axis looks forward, its z axis is up.
    const SkRotQuat q = head->GetRotationAbsolute();
    SkVec3 forward(1.0f, 0.0f, 0.0f), up(0.0f, 0.0f, 1.0f);
    forward.Rotate(q);
    up.Rotate(q);
    SkVec3 to = MKSkinTargetInSkeleton(model, r);
    to.Sub(head->GetTranslationAbsolute());
    SkVec3 side;
    SkVec3::Cross(side, forward, to);
    float angle = MKSATan2(SkVec3::Dot(side, up), SkVec3::Dot(forward, to)) * r->lookWeight;
    angle = angle > kLookLimit ? kLookLimit : angle < -kLookLimit ? -kLookLimit : angle;
    // A vector turns as t^-1 v t, so the turn by +angle about up carries -sin in its axis part.
    const float s = MKSSin(angle * 0.5f), c = MKSCos(angle * 0.5f);
    SkRotQuat turned = q;
    turned.MulAssign(SkRotQuat(-s * up.x, -s * up.y, -s * up.z, c));
    turned.FixUnit();
    head->rotationAbsolute = turned;
    head->skinMatrixValid = head->skinRotationValid = head->skinTranslationValid = 0;
    SkSkeleton *skeleton = r->skinModel.GetSkeleton();
    const SkCoreBone *core = head->GetCoreBone();
    for (int i = 0; i < core->childCount; i++) {
        const int id = core->childIds[i];
        if (id >= 0 && id < skeleton->GetBoneCount() && skeleton->GetBone(id) != head)
            skeleton->GetBone(id)->ComputePose();
    }
    return 1;
}

static Vector4 MKSkinFlatUnit(float x, float y)
{
    const float len = std::sqrt(x * x + y * y);
    return len > 0.0f ? Vector4(x / len, y / len, 0.0f, 0.0f) : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

int MKSkinShoulderTest(int model)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r || !r->lookEnabled)
        return 1;
    float left[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0};
    MKSkinGetNamedBoneWorld(model, kLeftShoulder, left);
    MKSkinGetNamedBoneWorld(model, kRightShoulder, right);
    const Vector4 f = MKSkinFlatUnit(-(right[1] - left[1]), right[0] - left[0]);
    const Vector4 d = MKSkinFlatUnit(r->lookTarget[0] - (left[0] + right[0]) * 0.5f,
                                     r->lookTarget[1] - (left[1] + right[1]) * 0.5f);
    return f.x * d.x + f.y * d.y >= kShoulderCone;
}

/* ---- Carrying in the hands --------------------------------------------------------------- */

int MKSkinGetHandSide(int model)
{
    MKSkinModelRecord *r = model ? MKSkinRecordOf(model) : nullptr;
    return r ? r->handSide : 0;
}

int MKSkinAttachHand(int carried, int holder, int frames, int side)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(carried), *h = MKSkinLiveRecordOf(holder);
    if (!r || !h)
        return 0;
    const char *const *names = kHandBones[side == 1 ? 0 : 1];
    r->hand = MKSkinFindBone(h, names[0]);
    r->finger31 = MKSkinFindBone(h, names[1]);
    r->finger32 = MKSkinFindBone(h, names[2]);
    r->handSide = side;
    r->carryFrames = (uint32_t)frames;
    r->carryProgress = 0;
    return 1;
}

static Vector4 MKSkinBoneWorld(int model, MKSkinModelRecord *r, SkBone *bone)
{
    return MKSkinPointToWorld(model, r, bone->GetTranslationAbsolute());
}

int MKSkinCarryStep(int model, float, int)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    MKModel *m = r ? MKModelGetRecord(model) : nullptr;
    MKSkinModelRecord *h = m ? MKSkinLiveRecordOf(m->reference) : nullptr;
    if (!h)
        return 0;
    SkSkeleton *own = r->skinModel.GetSkeleton(), *theirs = h->skinModel.GetSkeleton();
    // The hand bones must still be the holder's: a holder that changed its skeleton gives nothing.
    SkBone *grip[3] = {r->hand, r->finger31, r->finger32};
    for (SkBone *b : grip)
        if (!b || b->skeleton != theirs)
            return 0;
    if (!own || own->GetBoneCount() < 2)
        return 0;
    const Vector4 p0 = MKSkinBoneWorld(model, r, own->GetBone(0));
    const Vector4 p1 = MKSkinBoneWorld(model, r, own->GetBone(1));
    Vector4 g(0, 0, 0, 0);
    for (SkBone *b : grip) {
        const Vector4 w = MKSkinBoneWorld(m->reference, h, b);
        g.x += w.x;
        g.y += w.y;
        g.z += w.z;
    }
    g.x *= 0.33333334f;
    g.y *= 0.33333334f;
    g.z *= 0.33333334f;
    const float vx = p0.x - p1.x, vy = p0.y - p1.y, vz = p0.z - p1.z;
    const float len2 = vx * vx + vy * vy + vz * vz;
    const float t = len2 > 0.0f ? (vx * (g.x - p1.x) + vy * (g.y - p1.y) + vz * (g.z - p1.z)) / len2 : 0.0f;
    // The carried line is moved onto the grip: the world shift G - C, brought into the space the
    // correction's translation row lives in (before the model's own rotation).
    const Vector4 shift(g.x - (p1.x + vx * t), g.y - (p1.y + vy * t), g.z - (p1.z + vz * t), 0.0f);
    MKMatrix world, inverse;
    MKModelGetMatrix(model, &world);
    MKSMatrixInverse(&world, &inverse, MK_INVERSE_AUTO);
    Vector4 local;
    MKTransformNormal(&local, &inverse, &shift);
    r->correction.m[12] += local.x;
    r->correction.m[13] += local.y;
    r->correction.m[14] += local.z;
    return 1;
}

void MKSkinRigStep(int model, MKSkinModelRecord *r, int n)
{
    if (r->handSide && n > 0) {
        r->carryProgress += (uint32_t)n;
        if (r->carryProgress < r->carryFrames)
            MKSkinCarryStep(model, 1.0f, r->handSide);
        else
            r->handSide = 0;
    }
    MKSkinHeadLookAt(model, n);
}

/* ---- Hip direction and root motion ------------------------------------------------------- */

/** A translation sampled from a root track in engine units, x turned over for a mirrored model. */
static void MKSkinPutRootTranslation(int model, const SkVec3 &t, float *out)
{
    const float x = t.x * MK_SKIN_ENGINE_SCALE;
    out[0] = MKSkinMirrorOf(MKModelGetRecord(model)) ? -x : x;
    out[1] = t.y * MK_SKIN_ENGINE_SCALE;
    out[2] = t.z * MK_SKIN_ENGINE_SCALE;
}

/** An axis turned by a rotation, as three floats. */
static void MKSkinPutTurnedAxis(SkVec3 axis, const SkRotQuat &q, float *out)
{
    axis.Rotate(q);
    out[0] = axis.x;
    out[1] = axis.y;
    out[2] = axis.z;
}

int MKSkinGetHipBoneRotationAtTime(float *out, int model, int id, float time)
{
    memset(out, 0, 4 * sizeof(float));
    if (!id) {
        MKPrintf(5, "MKSkinGetHipBoneRotationAtTime called with 0 anim handle\n");
        return 0;
    }
    if (!model) {
        MKPrintf(5, "MKSkinGetHipBoneRotationAtTime called with 0 model handle\n");
        return 0;
    }
    MKModel *m = MKSkinBoundModel(model);
    if (!m) {
        MKPrintf(5, "MKSkinGetHipBoneRotationAtTime for non-skin model\n");
        return 0;
    }
    if (!MKSkinBindingIndex(m)) {
        MKPrintf(5, "MKSkinGetHipBoneRotationAtTime skin model 0\n");
        return 0;
    }
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    SkCoreAnimation *a = MKSkinGetAnimation(model, id);
    const int hip = r ? r->skinModel.GetSkeleton()->FindBoneId(kHips) : -1;
    SkCoreBaseTrack *track = a && hip >= 0 ? a->FindTrack(hip) : nullptr;
    SkVec3 t;
    SkRotQuat q;
    if (!track || !track->SampleAt(time, t, q))
        return 0;
    MKSkinPutTurnedAxis(SkVec3(0.0f, 1.0f, 0.0f), q, out);
    return 1;
}

/** The root track of the character's animation id, or null. */
static SkCoreBaseTrack *MKSkinRootTrack(int model, int id, SkCoreAnimation **animation)
{
    *animation = MKSkinGetAnimation(model, id);
    return *animation ? (*animation)->FindTrack(0) : nullptr;
}

int MKSkinRootStateAt(int model, int id, float *translation, float *rotation, float time)
{
    SkCoreAnimation *a;
    SkCoreBaseTrack *track = MKSkinRootTrack(model, id, &a);
    SkVec3 t;
    SkRotQuat q;
    if (!track || !track->SampleAt(time, t, q))
        return 0;
    MKSkinPutRootTranslation(model, t, translation);
    rotation[0] = q.w;
    rotation[1] = q.x;
    rotation[2] = q.y;
    rotation[3] = q.z;
    return 1;
}

int MKSkinRootMotionBetween(int model, int id, float *translation, float *direction, float time0, float time1,
                            int reverse)
{
    SkCoreAnimation *a;
    SkCoreBaseTrack *track = MKSkinRootTrack(model, id, &a);
    if (!track)
        return 0;
    if (time1 > a->GetDuration())
        time1 = a->GetDuration();
    SkVec3 t0, t1;
    SkRotQuat q0, q1;
    if (!track->SampleAt(time0, t0, q0) || !track->SampleAt(time1, t1, q1))
        return 0;
    SkVec3 t;
    SkRotQuat q;
    if (reverse) {
        SkVec3::Difference(t, t0, t1);
        q1.Conjugate();
        SkRotQuat::Product(q, q0, q1);
    } else {
        SkVec3::Difference(t, t1, t0);
        q0.Conjugate();
        SkRotQuat::Product(q, q1, q0);
    }
    MKSkinPutRootTranslation(model, t, translation);
    MKSkinPutTurnedAxis(SkVec3(1.0f, 0.0f, 0.0f), q, direction);
    return 1;
}

int MKSkinRootMotionPerCycle(int model, int id, float *translation, float *direction)
{
    SkCoreAnimation *a = MKSkinGetAnimation(model, id);
    return a ? MKSkinRootMotionBetween(model, id, translation, direction, 0.0f, a->GetDuration(), 0) : 0;
}

int MKSkinRestRootDelta(int modelA, int modelB, float *out)
{
    MKSkinModelRecord *a = MKSkinRecordOf(modelA), *b = MKSkinRecordOf(modelB);
    if (!a || !b)
        return 0;
    out[0] = (a->restRoot.x - b->restRoot.x) * MK_SKIN_ENGINE_SCALE;
    out[1] = (a->restRoot.y - b->restRoot.y) * MK_SKIN_ENGINE_SCALE;
    out[2] = (a->restRoot.z - b->restRoot.z) * MK_SKIN_ENGINE_SCALE;
    return 1;
}

int MKSkinAdvanceWithRootMotion(int model, float targetTime)
{
    MKSkinModelRecord *r = MKSkinLiveRecordOf(model);
    if (!r)
        return 0;
    MKModel *m = MKModelGetRecord(model);
    SkVec3 t0 = MKSkinRootTranslation(r);
    r->skinModel.Update(targetTime - r->skinModel.GetMixer()->time, false);
    SkVec3 t1 = MKSkinRootTranslation(r);
    if (m->flags & MK_MODEL_REFERENCE)
        return 1;
    const float sign = MKSkinMirrorOf(m) ? -1.0f : 1.0f;
    MKSkinMoveAlongAxes(model, sign * (t1.x - t0.x), t1.y - t0.y);
    return 1;
}

/* ---- Debug drawing and dump -------------------------------------------------------------- */

/** The character's runtime skeleton when it has one. */
static SkSkeleton *MKSkinSkeletonOf(int index)
{
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    return r && r->created && !(r->state & MK_SKIN_FREED) ? r->skinModel.GetSkeleton() : nullptr;
}

int MKSkinDrawSkeleton(int index)
{
    SkSkeleton *s = MKSkinSkeletonOf(index);
    if (!s)
        return 0;
    const int hidden = MKSkinGetRecord(index)->hiddenParent;
    for (int b = 0; b < s->GetBoneCount(); b++) {
        const int parent = s->GetBone(b)->GetCoreBone()->GetParentId();
        if (parent == -1 || parent == hidden || parent < 0 || parent >= s->GetBoneCount())
            continue;
        const SkVec3 &p = s->GetBone(b)->GetTranslationAbsolute();
        const SkVec3 &q = s->GetBone(parent)->GetTranslationAbsolute();
        MKDrawDebugLine(p.x, p.y, -p.z, q.x, q.y, -q.z, 0xFFFF0000u);
    }
    return 1;
}

int MKSkinDumpSkeleton(int index, const char *fileName)
{
    SkSkeleton *s = MKSkinSkeletonOf(index);
    MKSkinModelRecord *r = MKSkinGetRecord(index);
    SkCoreSkeleton *core = r && !(r->state & MK_SKIN_FREED) ? r->coreModel.GetSkeleton() : nullptr;
    if (!core)
        return EOF;
    FILE *f = FilesOpen(fileName, "w");
    if (!f)
        return EOF;
    for (int b = 0; b < core->GetBoneCount(); b++) {
        // The posed skeleton when there is one, else the rest pose.
        const SkVec3 &t = s ? s->GetBone(b)->GetTranslationAbsolute() : core->GetBone(b)->GetTranslationAbsolute();
        fprintf(f, "%d %d %e %e %e\n", b, core->GetBone(b)->GetParentId(), (double)t.x, (double)t.y, (double)t.z);
    }
    return fclose(f);
}

/* ---- Worker loads ------------------------------------------------------------------------ */

#define MK_SKIN_REQUESTS 8

/** One load queued on the task worker. */
struct MKSkinRequest {
    SkCoreAnimation *target;       ///< the animation loaded into
    int32_t index;                 ///< its place in a set, -1 for a reload
    char fileName[128];            ///< the file
    std::atomic<uint32_t> pending; ///< set until the worker has run the request
};

static MKSkinRequest mk_skinRequests[MK_SKIN_REQUESTS];

/** Reads the whole file through a handle of its own and parses it without arena; 1 on success. */
static int MKSkinLoadOffThread(SkCoreAnimation *a, const char *fileName)
{
    FILE *f = FilesOpen(fileName, "rb");
    if (!f)
        return 0;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    uint8_t *buffer = size > 0 && size < 0x7FFFFFFF ? static_cast<uint8_t *>(XAlloc((size_t)size)) : nullptr;
    const int read = buffer && fseek(f, 0, SEEK_SET) == 0 && fread(buffer, 1, (size_t)size, f) == (size_t)size;
    fclose(f);
    if (!read) {
        XFree(buffer);
        return 0;
    }
    if (!a->ParseImage(buffer, (size_t)size, 0)) {
        a->ReleaseTracks();
        return 0;
    }
    return 1;
}

static void MKSkinNameAndMark(SkCoreAnimation *a, const char *fileName)
{
    const size_t len = strlen(fileName);
    a->SetName(len > 35 ? fileName + len - 35 : fileName);
    a->MarkHipTrack();
}

static void MKSkinRunSetRequest(void *argument)
{
    MKSkinRequest *q = static_cast<MKSkinRequest *>(argument);
    if (MKSkinLoadOffThread(q->target, q->fileName))
        MKSkinNameAndMark(q->target, q->fileName);
    q->pending.store(0);
}

static void MKSkinRunReload(void *argument)
{
    MKSkinRequest *q = static_cast<MKSkinRequest *>(argument);
    SkCoreAnimation *a = q->target;
    a->ReleaseTracks();
    if (MKSkinLoadOffThread(a, q->fileName))
        MKSkinNameAndMark(a, q->fileName);
    a->useCount = 0;
    a->available = 1;
    q->pending.store(0);
}

/** Fills a free request slot (the preferred one when free) and queues it; 0 when none is free
 *  or the worker's queue is full. */
static int MKSkinQueue(SkCoreAnimation *target, int index, const char *fileName, int preferLast, MKTaskFn fn)
{
    MKSkinRequest *slot = nullptr;
    if (preferLast && !mk_skinRequests[MK_SKIN_REQUESTS - 1].pending.load())
        slot = &mk_skinRequests[MK_SKIN_REQUESTS - 1];
    for (int i = 0; !slot && i < MK_SKIN_REQUESTS; i++)
        if (!mk_skinRequests[i].pending.load())
            slot = &mk_skinRequests[i];
    if (!slot || !target || strlen(fileName) >= sizeof(slot->fileName))
        return 0;
    slot->target = target;
    slot->index = index;
    snprintf(slot->fileName, sizeof(slot->fileName), "%s", fileName);
    slot->pending.store(1);
    if (!MKTaskAdd(fn, slot)) {
        slot->pending.store(0);
        return 0;
    }
    return 1;
}

int MKSkinRequestsPending()
{
    int n = 0;
    for (MKSkinRequest &q : mk_skinRequests)
        n += q.pending.load() != 0;
    return n;
}

int MKSkinRequestReload(SkCoreAnimation *animation, const char *fileName)
{
    if (!animation)
        return 0;
    animation->available = 0;
    if (!MKSkinQueue(animation, -1, fileName, 1, MKSkinRunReload)) {
        animation->available = 1;
        return 0;
    }
    return 1;
}

int MKSkinReloadNow(SkCoreAnimation *animation, const char *fileName)
{
    if (!animation)
        return 0;
    animation->available = 0;
    animation->ReleaseTracks();
    SkLoader loader;
    MKSkinRelocatorBegin();
    const bool loaded = loader.LoadAnimationFile(*animation, fileName);
    MKSkinRelocatorEnd();
    if (loaded)
        MKSkinNameAndMark(animation, fileName);
    animation->useCount = 0;
    animation->available = 1;
    return loaded ? 1 : 0;
}

/* ---- Animation sets ---------------------------------------------------------------------- */

MKSkinAnimSet::MKSkinAnimSet(int n) : count(0), loaded(0), animations(nullptr), keepHip(nullptr)
{
    if (n <= 0)
        return;
    MKSkinRelocatorBegin();
    animations = static_cast<SkCoreAnimation **>(XAlloc(sizeof(SkCoreAnimation *) * (size_t)n));
    keepHip = static_cast<uint8_t *>(XAlloc((size_t)n));
    MKSkinRelocatorEnd();
    if (!animations || !keepHip) {
        Destroy();
        return;
    }
    count = n;
    for (int i = 0; i < n; i++)
        animations[i] = new SkCoreAnimation();
}

MKSkinAnimSet::~MKSkinAnimSet()
{
    Destroy();
}

void MKSkinAnimSet::Destroy()
{
    for (int i = 0; animations && i < count; i++) {
        animations[i]->ReleaseTracks();
        delete animations[i];
    }
    XFree(animations);
    XFree(keepHip);
    animations = nullptr;
    keepHip = nullptr;
    count = loaded = 0;
}

int MKSkinAnimSet::IsIdle() const
{
    for (int i = 0; i < count; i++)
        if (animations[i]->useCount)
            return 0;
    return 1;
}

/** Loads a file into animation index with the relocator active; 1 on success. */
int MKSkinAnimSet::LoadInto(int index, const char *fileName, int keep)
{
    SkCoreAnimation *a = animations[index];
    a->ReleaseTracks();
    SkLoader loader;
    MKSkinRelocatorBegin();
    const bool ok = loader.LoadAnimationFile(*a, fileName);
    MKSkinRelocatorEnd();
    if (!ok)
        return 0;
    if (!keep)
        a->MarkHipTrack();
    keepHip[index] = (uint8_t)keep;
    return 1;
}

int MKSkinAnimSet::LoadNext(const char *fileName)
{
    if (loaded >= count || !LoadInto(loaded, fileName, 0))
        return 0;
    return ++loaded;
}

int MKSkinAnimSet::LoadNextKeepHip(const char *fileName)
{
    if (loaded >= count || !LoadInto(loaded, fileName, 1))
        return 0;
    return ++loaded;
}

int MKSkinAnimSet::LoadAt(const char *fileName, int index)
{
    if (loaded >= count || index < 0 || index >= count)
        return 0;
    return LoadInto(index, fileName, 0);
}

int MKSkinAnimSet::RequestLoad(const char *fileName, int index)
{
    if (index < 0 || index >= count)
        return 0;
    keepHip[index] = 0;
    return MKSkinQueue(animations[index], index, fileName, 0, MKSkinRunSetRequest);
}

int MKSkinAnimSet::AddTo(int index, int model)
{
    if (!model || model > MKModelCount() || index < 0 || index >= loaded)
        return -1;
    const int n = MKSkinGetModelIndex(model);
    if (!n || !MKSkinLiveRecordOf(model))
        return -1;
    return MKSkinAddAnimationPtr(animations[index], n);
}

int MKSkinAnimSet::SwapInto(int index, int model, int id)
{
    if (index < 0 || index >= loaded)
        return 0;
    return MKSkinSwapModeCachedDirect(model, id, animations[index], 0, keepHip[index]);
}

int MKSkinAnimSet::Play(int model, int index)
{
    if (index < 1 || index > loaded || !MKSkinPutAnimationAt(animations[index - 1], model, 0))
        return 0;
    return MKSkinSwitchAnimation(model, 1, 0.0f, 20, 0, 0);
}
