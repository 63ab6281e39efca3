/** @file mk_particle_setters.cpp The smaller particle-system setters and queries. The railway
 *  program changes systems only through their rate; these serve engine code that tunes a system
 *  by hand. Every one checks its handle. */
#include <algorithm>

#include "engine/core/mk_device.h"
#include "engine/scene/mk_particle.h"

/** A record in use, or null. */
static MKParticleSystem *MKParticleInUse(int handle)
{
    MKParticleSystem *s = MKParticleSystemGet(handle);
    // A negative live count marks a record that is not in use; zero is a system in use that has no
    // particles at the moment, so it passes.
    return s && s->live >= 0 ? s : nullptr;
}

// Keeps the caller's pointer and copies no floats, so the array must outlive its use by the
// system. Null planes or a negative count store a count of 0.
void MKParticleSystemSetPlanes(int handle, int count, const float *planes)
{
    if (MKParticleSystem *s = MKParticleInUse(handle)) {
        s->planeCount = planes ? std::max(count, 0) : 0;
        s->planes = planes;
    }
}

// Returns 1 even when the handle is refused, so the result does not tell whether the alpha was
// set.
int MKParticleSystemSetAlpha(int handle, float value)
{
    if (MKParticleSystem *s = MKParticleInUse(handle))
        s->alpha = value;
    return 1;
}

// The second value of each pair is stored as a range, unlike the template's offsetYMax and
// offsetZMax, which are maxima.
void MKParticleSystemSetSpawnOffsets(int handle, float yMin, float yRange, float zMin, float zRange)
{
    if (MKParticleSystem *s = MKParticleInUse(handle)) {
        s->offsetYMin = yMin;
        s->offsetYRange = yRange;
        s->offsetZMin = zMin;
        s->offsetZRange = zRange;
    }
}

static void MKSet4(Vector4 *to, const float *from)
{
    if (from)
        *to = Vector4(from[0], from[1], from[2], from[3]);
}

// A null vector leaves that part of the emitter as it was; the others must each point to four
// floats.
void MKParticleSystemSetEmitter(int handle, const float *position, const float *axisX, const float *axisY,
                                const float *axisZ, const float *acceleration)
{
    MKParticleSystem *s = MKParticleInUse(handle);
    if (!s)
        return;
    MKSet4(&s->position, position);
    MKSet4(&s->axisX, axisX);
    MKSet4(&s->axisY, axisY);
    MKSet4(&s->axisZ, axisZ);
    MKSet4(&s->acceleration, acceleration);
}

// Replaces the whole word, MK_PARTICLE_HIDDEN included, so a caller changing one bit should start
// from MKParticleSystemGetFlags.
void MKParticleSystemSetFlags(int handle, uint32_t flags)
{
    if (MKParticleSystem *s = MKParticleInUse(handle))
        s->flags = flags;
}

uint32_t MKParticleSystemGetFlags(int handle)
{
    const MKParticleSystem *s = MKParticleInUse(handle);
    return s ? s->flags : 0;
}

int MKParticleSystemGetCount(int handle)
{
    const MKParticleSystem *s = MKParticleInUse(handle);
    return s ? s->live : 0;
}

void MKParticleSystemSetTarget(int handle, int n, int step)
{
    MKParticleSystem *s = MKParticleInUse(handle);
    if (!s)
        return;
    const int views = g_mkViews.count < 1 ? 1 : g_mkViews.count;
    // The target is limited to one view's share of the maximum: 1000 particles over 3 views allow
    // at most 333. Counting at least one view avoids a division by zero.
    s->target = std::clamp(n, 0, s->maximum / views);
    // A step of 0 keeps the old one, while a negative step becomes 1.
    if (step)
        s->countStep = std::clamp(step, 1, 65535);
}

// Each output may be null. A refused handle returns 0 and writes none of them.
int MKParticleSystemGetAttach(int handle, uint32_t *flags, float *offset, float *axisX, float *axisY, float *axisZ)
{
    const MKParticleSystem *s = MKParticleInUse(handle);
    if (!s)
        return 0;
    if (flags)
        *flags = s->attachFlags;
    const Vector4 *from[4] = {&s->attachOffset, &s->attachAxisX, &s->attachAxisY, &s->attachAxisZ};
    float *to[4] = {offset, axisX, axisY, axisZ};
    for (int k = 0; k < 4; k++)
        if (to[k]) {
            to[k][0] = from[k]->x;
            to[k][1] = from[k]->y;
            to[k][2] = from[k]->z;
            to[k][3] = from[k]->w;
        }
    return s->model;
}

void MKParticleSystemSetHidden(int handle, int on)
{
    if (MKParticleSystem *s = MKParticleInUse(handle))
        s->flags = on ? s->flags | MK_PARTICLE_HIDDEN : s->flags & ~MK_PARTICLE_HIDDEN;
}

// start counts from 0 but the result is a handle, counted from 1, so a found handle passed back as
// start resumes just after it: handle 5 resumes at handle 6.
int MKParticleSystemFindById(uint32_t id, int start)
{
    for (int i = std::max(start, 0); i < MK_PARTICLE_SYSTEMS_MAX; i++) {
        const MKParticleSystem *s = MKParticleSystemGet(i + 1);
        if (!s || s->live < 0)
            return 0;
        if (s->id == id)
            return i + 1;
    }
    return 0;
}
