/** @file mk_nodeanim.cpp Node animation: tracks of steps, each step a pose at one frame time.
 *
 * A track is a run of steps; each step names a frame time and how long (in 1/256 units of the
 * accumulated time) it lasts. Poses are only computed for steps of duration 0 or 1, the key
 * steps; longer steps hold the pose they follow. Every node samples its own keys at the step's
 * time, linked nodes multiply in their parent's output, and the result is taken through the
 * node's rest matrix and the root matrix.
 *
 * The bone list comes from a file, so the step, key and link ranges are checked when a track
 * starts and again before a pose is sampled; nothing here indexes on trust.
 */
#include "engine/render/mk_nodeanim.h"

#include <cmath>

#include "engine/core/mk_modules.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_skin_hooks.h"

static const int MK_ANIMATE_WAITING_MAX = 64;

void MKMatrixMultiplyAffine(MKMatrix *out, const MKMatrix *a, const MKMatrix *b)
{
    MKMatrix r;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            r.m[4 * i + j] = a->m[4 * i] * b->m[j] + a->m[4 * i + 1] * b->m[4 + j] + a->m[4 * i + 2] * b->m[8 + j];
        r.m[4 * i + 3] = 0.0f;
    }
    for (int j = 0; j < 3; j++)
        r.m[12 + j] = a->m[12] * b->m[j] + a->m[13] * b->m[4 + j] + a->m[14] * b->m[8 + j] + b->m[12 + j];
    r.m[15] = 1.0f;
    *out = r;
}

void MKMatrixMultiply3x3(MKMatrix *out, const MKMatrix *a, const MKMatrix *b)
{
    MKMatrixMultiplyAffine(out, a, b);
    out->m[12] = out->m[13] = out->m[14] = 0.0f;
}

static MKBoneList *MKNodeBones(int model)
{
    MKModel *m = MKModelGetRecord(model);
    return m ? m->bones : nullptr;
}

/** 1 when every step of the track and every key and link of every node lies in range. */
static int MKNodeTrackValid(const MKBoneList *b, int track)
{
    if (!b->tracks || !b->steps)
        return 0;
    const MKBoneTrack &t = b->tracks[track - 1];
    if (t.firstStep >= (uint32_t)b->stepCount)
        return 0;
    for (int k = 0; k < b->nodeCount; k++) {
        const MKBoneNode &n = b->nodes[k];
        if (n.firstKey < 0 || n.keyCount < 0 || (int64_t)n.firstKey + n.keyCount > b->keyCount)
            return 0;
        if (n.parent != -1 && (n.parent < 0 || n.parent >= k))
            return 0;
    }
    return 1;
}

/** Step count of a track, cut so that it does not pass the step list. */
static uint32_t MKNodeTrackSteps(const MKBoneList *b, int track)
{
    const MKBoneTrack &t = b->tracks[track - 1];
    if (t.firstStep >= (uint32_t)b->stepCount)
        return 0;
    const uint32_t room = (uint32_t)b->stepCount - t.firstStep;
    return t.stepCount < room ? t.stepCount : room;
}

int MKNodeAnimTrackLength(int model, int track)
{
    MKBoneList *b = MKNodeBones(model);
    if (!b || track < 1 || track > b->trackCount)
        return 0;
    int length = 0;
    const uint32_t first = b->tracks[track - 1].firstStep;
    for (uint32_t i = 0, n = MKNodeTrackSteps(b, track); i < n; i++)
        length += b->steps[first + i].duration;
    return length;
}

int MKNodeAnimSetFrame(int model, int track)
{
    MKBoneList *b = MKNodeBones(model);
    if (!b || track < 1 || track > b->trackCount || !MKNodeTrackValid(b, track))
        return 0;
    b->currentTrack = track;
    b->currentStep = 0;
    b->timeAccumulator = 0.0f;
    MKModelGetRecord(model)->flags |= MK_MODEL_NODE_ANIMATING;
    return MKNodeAnimTrackLength(model, track);
}

int MKNodeAnimGetTrack(int model)
{
    MKModel *m = MKModelGetRecord(model);
    return m && m->bones && (m->flags & MK_MODEL_NODE_ANIMATING) ? m->bones->currentTrack : 0;
}

int MKNodeAnimHas(int model)
{
    return MKNodeBones(model) ? 1 : 0;
}

int MKNodeAnimSetRate(int model, int rate)
{
    if (MKBoneList *b = MKNodeBones(model))
        b->rate = rate;
    return 1;
}

int MKNodeAnimTrackCount(int model)
{
    MKBoneList *b = MKNodeBones(model);
    return b ? b->trackCount : 0;
}

int MKNodeAnimUpdateAll()
{
    for (int h = 1; h <= MKModelCount(); h++) {
        MKModel *m = MKModelGetRecord(h);
        if (!m || !m->bones || m->bones->trackCount < 1)
            continue;
        if (!(m->flags & MK_MODEL_NODE_ANIMATING) || m->bones->currentTrack == 0)
            MKNodeAnimSetFrame(h, 1);
    }
    return 1;
}

void MKNodeAnimSample(int model, int node, int32_t t, float *position, MKQuat *rotation)
{
    position[0] = position[1] = position[2] = 0.0f;
    *rotation = MKQuat{1.0f, 0.0f, 0.0f, 0.0f};
    MKBoneList *b = MKNodeBones(model);
    if (!b || node < 0 || node >= b->nodeCount)
        return;
    const MKBoneNode &n = b->nodes[node];
    if (n.keyCount <= 0 || n.firstKey < 0 || (int64_t)n.firstKey + n.keyCount > b->keyCount)
        return;
    const MKBoneKey *keys = b->keys + n.firstKey;
    const MKBoneKey *a, *k;
    if (n.keyCount == 1 || t <= (int32_t)keys[0].time) {
        // One key, or a time before the first key: that key as it stands.
        a = k = &keys[0];
    } else {
        int lo = 1, hi = n.keyCount; // first of keys 1..n-1 whose time is at least t
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if ((int32_t)keys[mid].time >= t)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (lo >= n.keyCount) {
            a = k = &keys[n.keyCount - 1];
        } else {
            k = &keys[lo];
            a = &keys[lo - 1];
        }
    }
    float u = 0.0f;
    if (k->time != a->time)
        u = std::fabs((float)(t - (int32_t)a->time) / (float)((int32_t)k->time - (int32_t)a->time));
    for (int i = 0; i < 3; i++)
        position[i] = a->position[i] + (k->position[i] - a->position[i]) * u;
    const MKQuat qa{a->rotation[0], a->rotation[1], a->rotation[2], a->rotation[3]};
    const MKQuat qb{k->rotation[0], k->rotation[1], k->rotation[2], k->rotation[3]};
    if (a == k)
        *rotation = qa;
    else
        MKSQuatSlerp(rotation, qa, qb, u);
}

static void MKNodePose(MKModel *m, int model, int32_t time)
{
    MKBoneList *b = m->bones;
    for (int k = 0; k < b->nodeCount; k++) {
        float p[3];
        MKQuat q;
        MKNodeAnimSample(model, k, time, p, &q);
        MKMatrix &out = b->outputs[k];
        MKSQuatToMatrix(&out, -q.w, q.x, q.y, q.z);
        out.m[12] = p[0];
        out.m[13] = p[1];
        out.m[14] = p[2];
        const int parent = b->nodes[k].parent;
        if ((m->flags & MK_MODEL_NODE_PARENTS) && parent >= 0 && parent < k)
            MKMatrixMultiplyAffine(&out, &out, &b->outputs[parent]);
    }
    for (int k = 0; k < b->nodeCount; k++) {
        MKMatrix &out = b->outputs[k];
        MKMatrixMultiplyAffine(&out, &b->nodes[k].matrix, &out);
        MKMatrixMultiplyAffine(&out, &out, &b->root);
    }
}

int MKNodeAnimUpdate(int model, int timeStep)
{
    MKModel *m = MKModelGetRecord(model);
    if (!m || !m->bones)
        return 1;
    MKBoneList *b = m->bones;
    if (b->currentTrack < 1 || b->currentTrack > b->trackCount || !MKNodeTrackValid(b, b->currentTrack))
        return 1;
    const uint32_t first = b->tracks[b->currentTrack - 1].firstStep;
    const uint32_t count = MKNodeTrackSteps(b, b->currentTrack);
    if (count == 0 || b->currentStep < 0 || (uint32_t)b->currentStep >= count)
        return 1;
    const MKBoneStep *s = &b->steps[first + (uint32_t)b->currentStep];
    int64_t d = s->duration;
    if (d <= 1)
        MKNodePose(m, model, (int32_t)s->time);
    int64_t acc = (int64_t)b->timeAccumulator + (int64_t)b->rate * timeStep;
    while (acc >= d * 256 || d == 0) {
        acc -= d * 256;
        if ((uint32_t)b->currentStep + 1 >= count) {
            m->flags &= ~(uint32_t)MK_MODEL_NODE_ANIMATING;
            break;
        }
        b->currentStep++;
        d = b->steps[first + (uint32_t)b->currentStep].duration;
    }
    b->timeAccumulator = (float)acc;
    return 1;
}

int MKAnimateAll(int timeStep)
{
    g_mkSkinHooks.resetBoneCache();
    int waiting[MK_ANIMATE_WAITING_MAX];
    int waitingCount = 0;
    for (int h = 1; h <= MKModelCount(); h++) {
        MKModel *m = MKModelGetRecord(h);
        if (!m || (m->flags & (MK_MODEL_LINKED | MK_MODEL_FREE)))
            continue;
        if (m->bones) {
            MKNodeAnimUpdate(h, timeStep);
        } else if (m->nodeNames && timeStep != 0) {
            if ((m->flags & MK_MODEL_REFERENCE) && m->reference > h && waitingCount < MK_ANIMATE_WAITING_MAX)
                waiting[waitingCount++] = h;
            else
                g_mkSkinHooks.update(h, timeStep);
        }
    }
    for (int i = 0; i < waitingCount; i++)
        g_mkSkinHooks.update(waiting[i], timeStep);
    return 1;
}

static void MKAnimateAllHook(int timeStep)
{
    MKAnimateAll(timeStep);
}

void MKNodeAnimInstall()
{
    g_mkModuleHooks.animateAll = MKAnimateAllHook;
}
