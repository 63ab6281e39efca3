/** @file mk_particle.cpp Particle systems: the table, the update and the draw.
 *
 * A particle keeps only its position, velocity, age and generation. Its lifetime, size and birth
 * values are drawn again whenever they are needed from a tiny generator seeded with the system's
 * seed, the slot and the generation, so the update and the draw agree without storing them and
 * a system of 2048 particles costs 32 bytes each. Slots opened together are staggered by their
 * bit-reversed index, which spreads the first births evenly over one lifetime instead of making
 * a puff every lifetime.
 *
 * Drawing writes a whole system's quads into one dynamic vertex buffer, locked with discard, and
 * draws them in one call: a software rasteriser charges for every draw and upload, not for the
 * quads. The buffers are a small ring, each large enough for the largest system, and the next is
 * taken after every system so the driver never waits for one still in flight. The quads' indices
 * never change, so one static index buffer, filled when the buffers are made, serves every draw:
 * each quad j, j, j+1, j+2, j+3, j+3, one triangle strip whose quads are joined by degenerate
 * triangles. Blend mode 0 (plain alpha) sorts the particles back to front by one 32-bit key each:
 * the depth in the upper 21 bits and the slot below, so equal depths draw the highest slot first.
 * The other modes are order-independent and draw in slot order.
 */
#include "engine/scene/mk_particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_modules.h"
#include "engine/core/mk_random.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_sprite.h"
#include "platform/gfx/gfx_device.h"

static struct {
    MKParticleSystem *systems;
    int initialised;
    GfxVertexBuffer *vertices[MK_PARTICLE_VERTEX_BUFFERS];
    GfxIndexBuffer *indices;
    int current;
    uint32_t random;
    float tint[3];
    int systemsDrawn, particlesDrawn;
    uint32_t sortHandles[MK_PARTICLE_SYSTEMS_MAX];
    float sortKeys[MK_PARTICLE_SYSTEMS_MAX];
    int firstFreeMark;
    uint32_t particleKeys[MK_PARTICLES_PER_SYSTEM_MAX];
} mk_ptl = {nullptr, 0, {}, nullptr, 0, 0, {1.0f, 1.0f, 1.0f}, 0, 0, {}, {}, 0, {}};

/** The first system (as a handle) that each model carries, by model handle, 0 for none: the steam of a thousand
 *  vehicles is asked for every frame, and a search of the whole table for each would cost more than the steam. */
static std::vector<int> mk_ptlFirstByModel;

/** The first system in use on a model, from the table itself. */
static int MKParticleSearchModel(int model, int start)
{
    for (int i = std::max(start, 0); i < MK_PARTICLE_SYSTEMS_MAX; i++)
        if (mk_ptl.systems[i].target != -1 && mk_ptl.systems[i].model == model)
            return i + 1;
    return 0;
}

/** Puts a system on a model (0 for none), keeping each model's first system. */
static void MKParticleSetModel(MKParticleSystem *s, int model)
{
    const int handle = (int)(s - mk_ptl.systems) + 1, before = s->model;
    s->model = model;
    if (before == model)
        return;
    if (before > 0 && (size_t)before < mk_ptlFirstByModel.size() && mk_ptlFirstByModel[before] == handle)
        mk_ptlFirstByModel[before] = MKParticleSearchModel(before, handle);
    if (model <= 0)
        return;
    if ((size_t)model >= mk_ptlFirstByModel.size())
        mk_ptlFirstByModel.resize((size_t)model + 1, 0);
    int &first = mk_ptlFirstByModel[model];
    if (first == 0 || handle < first)
        first = handle;
}

/* ---- The generator ---- */

uint32_t MKParticleRand()
{
    uint32_t x = mk_ptl.random * 7351u + 10437777u;
    mk_ptl.random = (x >> 5) | (x << 27);
    return mk_ptl.random;
}

uint32_t MKParticleRandRange(uint32_t n)
{
    return ((MKParticleRand() & 0xFFFFu) * n) >> 16;
}

float MKParticleRandFloat(float x)
{
    return (float)(MKParticleRand() & 0xFFFFFFu) * x * (1.0f / 16777216.0f);
}

void MKParticleRandSeed(uint32_t v)
{
    mk_ptl.random = v;
    MKParticleRand();
    MKParticleRand();
}

/** The stagger of slot i: its index within a group of 16 bit-reversed into the high bits. */
static int32_t MKParticleStagger(int i)
{
    int low = i & 15;
    int reversed = (low & 1) << 3 | (low & 2) << 1 | (low & 4) >> 1 | (low & 8) >> 3;
    return (int32_t)((i >> 4) | (reversed << 8)) & 0xFFF;
}

static int32_t MKParticleLifetime(const MKParticleSystem *s, int i)
{
    MKParticleRandSeed(s->seed + (uint32_t)i);
    return (int32_t)((uint32_t)s->lifeMin + MKParticleRandRange((uint32_t)s->lifeRange));
}

/* ---- The table ---- */

MKParticleSystem *MKParticleSystemGet(int handle)
{
    if (!mk_ptl.systems || handle < 1 || handle > MK_PARTICLE_SYSTEMS_MAX)
        return nullptr;
    return &mk_ptl.systems[handle - 1];
}

/** A record in use, or null. */
static MKParticleSystem *MKParticleLive(int handle)
{
    MKParticleSystem *s = MKParticleSystemGet(handle);
    return s && s->live >= 0 ? s : nullptr;
}

int MKParticleSystemLive(int handle)
{
    return MKParticleLive(handle) ? 1 : 0;
}

static void MKParticleMarkFree(MKParticleSystem *s)
{
    XFree(s->particles);
    s->particles = nullptr;
    s->flags = 0;
    s->target = -1;
    s->live = -1;
    MKParticleSetModel(s, 0);
}

void MKParticlesInit()
{
    if (mk_ptl.systems)
        MKParticlesShutdown();
    mk_ptl.systems = (MKParticleSystem *)XAlloc(sizeof(MKParticleSystem) * MK_PARTICLE_SYSTEMS_MAX);
    if (!mk_ptl.systems)
        return;
    std::memset(mk_ptl.systems, 0, sizeof(MKParticleSystem) * MK_PARTICLE_SYSTEMS_MAX);
    mk_ptlFirstByModel.clear();
    for (int i = 0; i < MK_PARTICLE_SYSTEMS_MAX; i++)
        MKParticleMarkFree(&mk_ptl.systems[i]);
    mk_ptl.tint[0] = mk_ptl.tint[1] = mk_ptl.tint[2] = 1.0f;
    mk_ptl.firstFreeMark = 0;
    MKParticleBuffersCreate();
    mk_ptl.initialised = 1;
}

void MKParticlesShutdown()
{
    if (mk_ptl.systems) {
        for (int i = 0; i < MK_PARTICLE_SYSTEMS_MAX; i++)
            XFree(mk_ptl.systems[i].particles);
        XFree(mk_ptl.systems);
    }
    mk_ptl.systems = nullptr;
    mk_ptlFirstByModel.clear();
    mk_ptl.initialised = 0;
    MKParticleBuffersRelease();
}

/** The strip of every quad the largest system may draw: j, j, j+1, j+2, j+3, j+3 for each quad's first vertex j. */
static void MKParticleFillIndices(GfxIndexBuffer *buffer)
{
    uint8_t *bytes = nullptr;
    if (buffer->Lock(0, 0, &bytes, 0) != GFX_OK)
        return;
    uint16_t *index = (uint16_t *)(void *)bytes;
    for (int q = 0; q < MK_PARTICLE_QUADS_MAX; q++) {
        const uint16_t j = (uint16_t)(4 * q);
        const uint16_t strip[6] = {j, j, (uint16_t)(j + 1), (uint16_t)(j + 2), (uint16_t)(j + 3), (uint16_t)(j + 3)};
        std::memcpy(index + 6 * q, strip, sizeof strip);
    }
    buffer->Unlock();
}

void MKParticleBuffersCreate()
{
    MKParticleBuffersRelease();
    if (!g_pD3DDevice)
        return;
    const uint32_t usage = GFX_USAGE_DYNAMIC | GFX_USAGE_WRITEONLY;
    for (int i = 0; i < MK_PARTICLE_VERTEX_BUFFERS; i++)
        g_pD3DDevice->CreateVertexBuffer(4 * MK_PARTICLE_QUADS_MAX * MK_PARTICLE_VERTEX_SIZE, usage, 0,
                                         GFX_POOL_DEFAULT, &mk_ptl.vertices[i]);
    if (g_pD3DDevice->CreateIndexBuffer(6 * MK_PARTICLE_QUADS_MAX * 2, GFX_USAGE_WRITEONLY, GFX_FMT_INDEX16,
                                        GFX_POOL_DEFAULT, &mk_ptl.indices) == GFX_OK)
        MKParticleFillIndices(mk_ptl.indices);
}

void MKParticleBuffersRelease()
{
    for (int i = 0; i < MK_PARTICLE_VERTEX_BUFFERS; i++) {
        if (mk_ptl.vertices[i])
            mk_ptl.vertices[i]->Release();
        mk_ptl.vertices[i] = nullptr;
    }
    if (mk_ptl.indices)
        mk_ptl.indices->Release();
    mk_ptl.indices = nullptr;
}

GfxVertexBuffer *MKParticleVertexBuffer(int slot)
{
    return slot >= 0 && slot < MK_PARTICLE_VERTEX_BUFFERS ? mk_ptl.vertices[slot] : nullptr;
}

GfxIndexBuffer *MKParticleIndexBuffer()
{
    return mk_ptl.indices;
}

int MKParticleCurrentBuffer()
{
    return mk_ptl.current;
}

/** Drawing needs every buffer: a refused creation, or the time around a reset, draws nothing. */
static int MKParticleBuffersReady()
{
    for (int i = 0; i < MK_PARTICLE_VERTEX_BUFFERS; i++)
        if (!mk_ptl.vertices[i])
            return 0;
    return mk_ptl.indices != nullptr;
}

static Vector4 MKVec3(const Vector4 &v)
{
    return Vector4(v.x, v.y, v.z, 0.0f);
}
static void MKParticleFill(MKParticleSystem *s, const MKParticleTemplate *t);

/** A free record and room for its particles, zeroed; -1 (with a log line when the table is full) when there is none. */
static int MKParticleTakeRecord(int count, MKParticle **particles)
{
    int index = 0;
    while (index < MK_PARTICLE_SYSTEMS_MAX && mk_ptl.systems[index].live >= 0)
        index++;
    if (index == MK_PARTICLE_SYSTEMS_MAX) {
        MKPrintf(3, "Too many particle systems\n");
        return -1;
    }
    *particles = (MKParticle *)XAlloc(sizeof(MKParticle) * (size_t)count);
    if (!*particles)
        return -1;
    std::memset(*particles, 0, sizeof(MKParticle) * (size_t)count);
    return index;
}

int MKParticleSystemCreate(MKParticleTemplate *t)
{
    if (!mk_ptl.initialised || !t)
        return 0;
    if (t->count <= 0 || t->columnsLog2 > MK_PARTICLE_FRAME_LOG2_MAX || t->rowsLog2 > MK_PARTICLE_FRAME_LOG2_MAX) {
        MKPrintf(3, "Particle system refused: count %d, frame grid 2^%u x 2^%u\n", (int)t->count,
                 (unsigned)t->columnsLog2, (unsigned)t->rowsLog2);
        return 0;
    }
    const int views = g_mkViews.count < 1 ? 1 : g_mkViews.count;
    if (t->count > MK_PARTICLES_PER_SYSTEM_MAX / views)
        t->count = MK_PARTICLES_PER_SYSTEM_MAX / views;
    MKParticle *particles = nullptr;
    const int index = MKParticleTakeRecord(t->count, &particles);
    if (index < 0)
        return 0;
    MKParticleSystem *s = &mk_ptl.systems[index];
    std::memset(s, 0, sizeof *s);
    s->live = 0;
    s->maximum = s->target = t->count;
    s->countStep = t->countStep ? t->countStep : 1;
    if (s->countStep < 1)
        s->countStep = 1;
    s->seed = MKSRand(1000);
    s->particles = particles;
    MKParticleFill(s, t);
    s->position = MKVec3(t->position);
    s->next = index + 1;
    return index + 1;
}

/** A record of its own with a system's settings and no particles yet; 0 when none is free. */
static int MKParticleSystemCloneOne(const MKParticleSystem *source)
{
    MKParticle *particles = nullptr;
    const int index = MKParticleTakeRecord(source->maximum > 0 ? source->maximum : 1, &particles);
    if (index < 0)
        return 0;
    MKParticleSystem *s = &mk_ptl.systems[index];
    const int model = s->model; // the free record's, which the whole copy would overwrite unseen
    *s = *source;
    s->model = model;
    s->live = 0;
    s->seed = MKSRand(1000);
    s->particles = particles;
    s->displacement = Vector4(0, 0, 0, 0);
    s->next = index + 1;
    MKParticleSetModel(s, 0);
    return index + 1;
}

int MKParticleSystemCopy(int handle, int model)
{
    int first = 0, previous = 0;
    // A chain ends at a system that names itself, or one not in use; the guard stops a ring.
    for (int h = handle, guard = 0; guard < MK_PARTICLE_SYSTEMS_MAX; guard++) {
        const MKParticleSystem *s = MKParticleLive(h);
        if (!s)
            break;
        const int copy = MKParticleSystemCloneOne(s);
        if (!copy) {
            MKParticleSystemFreeChain(first);
            return 0;
        }
        if (previous)
            MKParticleSystemLink(previous, copy);
        else
            first = copy;
        previous = copy;
        if (s->next == h)
            break;
        h = s->next;
    }
    if (first && model)
        MKParticleSetModel(&mk_ptl.systems[first - 1], model);
    return first;
}

void MKParticleSystemFreeChain(int handle)
{
    for (int h = handle, guard = 0; guard < MK_PARTICLE_SYSTEMS_MAX; guard++) {
        MKParticleSystem *s = MKParticleLive(h);
        if (!s)
            return;
        const int next = s->next;
        MKParticleMarkFree(s);
        if (next == h)
            return;
        h = next;
    }
}

void MKParticleSystemApplyTemplate(int handle, const MKParticleTemplate *t)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (!s || !t)
        return;
    const int views = g_mkViews.count < 1 ? 1 : g_mkViews.count;
    s->target = std::max(0, std::min(t->count, s->maximum / views));
    MKParticleFill(s, t);
    s->acceleration = s->acceleration.Scale(t->scale);
    const Vector4 old = s->position;
    s->position = MKVec3(t->position);
    s->displacement = s->position.Subtract(old);
}

/** Everything a template gives a system but its counts, seed, particles and position. */
static void MKParticleFill(MKParticleSystem *s, const MKParticleTemplate *t)
{
    s->texture = t->texture;
    s->blendMode = t->blendMode;
    s->flags = t->flags;
    s->lifeMin = t->lifeMin;
    s->lifeRange = (int32_t)((uint32_t)t->lifeMax - (uint32_t)t->lifeMin);
    const float k = t->scale;
    auto pair = [k](float lo, float hi, float *min, float *range) {
        *min = lo * k;
        *range = hi * k - lo * k;
    };
    pair(t->sizeMin, t->sizeMax, &s->sizeMin, &s->sizeRange);
    pair(t->speedMin, t->speedMax, &s->speedMin, &s->speedRange);
    pair(t->spreadYMin, t->spreadYMax, &s->spreadYMin, &s->spreadYRange);
    pair(t->spreadZMin, t->spreadZMax, &s->spreadZMin, &s->spreadZRange);
    pair(t->offsetYMin, t->offsetYMax, &s->offsetYMin, &s->offsetYRange);
    pair(t->offsetZMin, t->offsetZMax, &s->offsetZMin, &s->offsetZRange);
    s->sizeFactorBirth = t->sizeFactorBirth;
    s->sizeFactorChange = t->sizeFactorDeath - t->sizeFactorBirth;
    for (int c = 0; c < 4; c++) {
        // Red, green, blue, alpha from the ARGB words.
        const int shift = c == 3 ? 24 : 16 - 8 * c;
        s->colourStart[c] = (int32_t)(t->startColour >> shift & 0xFF);
        s->colourChange[c] = (int32_t)(t->endColour >> shift & 0xFF) - s->colourStart[c];
    }
    s->axisX = MKVec3(t->axisX);
    s->axisY = MKVec3(t->axisY);
    s->axisZ = MKVec3(t->axisZ);
    s->acceleration = MKVec3(t->acceleration);
    s->columnsLog2 = std::min(t->columnsLog2, MK_PARTICLE_FRAME_LOG2_MAX);
    s->rowsLog2 = std::min(t->rowsLog2, MK_PARTICLE_FRAME_LOG2_MAX);
    s->bone = t->bone;
    s->animSpeed = t->animSpeed;
    s->animMode = t->animMode;
    s->sortBias = t->sortDistance * std::fabs(t->sortDistance);
    s->depthBias = t->depthBias;
    s->alpha = 1.0f;
    s->damping = t->damping;
    s->extraVertical = t->extraVertical;
}

int MKParticleSystemFree(int handle)
{
    if (MKParticleSystem *s = MKParticleSystemGet(handle))
        MKParticleMarkFree(s);
    return 0;
}

static void MKCopy4(Vector4 *to, const float *from)
{
    if (from)
        *to = Vector4(from[0], from[1], from[2], from[3]);
}

void MKParticleSystemAttach(int handle, int model, uint32_t attachFlags, const float *offset, const float *axisX,
                            const float *axisY, const float *axisZ)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (!s)
        return;
    MKParticleSetModel(s, model);
    s->attachFlags = attachFlags;
    MKCopy4(&s->attachOffset, offset);
    MKCopy4(&s->attachAxisX, axisX);
    MKCopy4(&s->attachAxisY, axisY);
    MKCopy4(&s->attachAxisZ, axisZ);
    s->flags |= MK_PARTICLE_DRIVEN;
}

void MKParticleSystemLink(int handle, int next)
{
    if (MKParticleSystem *s = MKParticleLive(handle))
        s->next = next;
}

void MKParticleSystemSetId(int handle, uint32_t id)
{
    if (MKParticleSystem *s = MKParticleLive(handle))
        s->id = id;
}

void MKParticleSystemSetRate(int handle, float factor, int step)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (!s)
        return;
    const float wanted = (float)s->maximum * factor;
    // Compared as floats first: a huge factor must not overflow the conversion.
    s->target = !(wanted > 0.0f) ? 0 : wanted >= (float)s->maximum ? s->maximum : (int32_t)wanted;
    if (step)
        s->countStep = std::clamp(step, 1, 65535);
}

int MKParticleSystemFindByModel(int model, int start)
{
    if (!mk_ptl.systems || start >= MK_PARTICLE_SYSTEMS_MAX)
        return 0;
    if (start <= 0)
        return model > 0 && (size_t)model < mk_ptlFirstByModel.size() ? mk_ptlFirstByModel[model] : 0;
    return MKParticleSearchModel(model, start);
}

void MKParticlesGetCounters(int *systems, int *particles)
{
    if (systems)
        *systems = mk_ptl.systemsDrawn;
    if (particles)
        *particles = mk_ptl.particlesDrawn;
}

int MKParticlesSetTint(float red, float green, float blue)
{
    mk_ptl.tint[0] = red;
    mk_ptl.tint[1] = green;
    mk_ptl.tint[2] = blue;
    return 1;
}

MKParticleSystem *MKParticlesMarkFirstFree()
{
    int i = 0;
    while (mk_ptl.systems && i < MK_PARTICLE_SYSTEMS_MAX && mk_ptl.systems[i].live >= 0)
        i++;
    mk_ptl.firstFreeMark = mk_ptl.systems ? i : MK_PARTICLE_SYSTEMS_MAX;
    return i < MK_PARTICLE_SYSTEMS_MAX && mk_ptl.systems ? &mk_ptl.systems[i] : nullptr;
}

void MKParticlesFreeFromMark()
{
    for (int i = mk_ptl.firstFreeMark; mk_ptl.systems && i < MK_PARTICLE_SYSTEMS_MAX; i++)
        MKParticleMarkFree(&mk_ptl.systems[i]);
}

void MKParticlesFreeAll()
{
    for (int i = 0; mk_ptl.systems && i < MK_PARTICLE_SYSTEMS_MAX; i++) {
        MKParticleSystem *s = &mk_ptl.systems[i];
        const uint32_t flags = s->flags;
        MKParticleMarkFree(s);
        s->flags = flags;
    }
    mk_ptl.firstFreeMark = 0;
}

/* ---- Update ---- */

/** Moves the live count one step toward the target and opens the slots it rises over. */
static void MKParticleStep(MKParticleSystem *s)
{
    const int32_t old = s->live < 0 ? 0 : s->live;
    if (s->live < s->target)
        s->live = (int32_t)std::min<int64_t>((int64_t)s->live + s->countStep, s->target);
    else if (s->live > s->target)
        s->live = (int32_t)std::max<int64_t>((int64_t)s->live - s->countStep, s->target);
    const int64_t span = (s->flags & MK_PARTICLE_ONE_SHOT) ? 4 : (int64_t)s->lifeMin + s->lifeRange;
    for (int32_t i = old; i < s->live; i++) {
        MKParticle &p = s->particles[i];
        p.generation = 0;
        const int64_t wait = (int64_t)MKParticleStagger(i) * span / 4096;
        p.age = (int32_t)std::clamp<int64_t>(-2 - wait, INT32_MIN, INT32_MAX);
    }
}

void MKParticleSystemStepCount(int handle)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (s && s->particles)
        MKParticleStep(s);
}

/** Births slot i: a direction across the emitter axes, a place on the emitter, and a new generation. */
static void MKParticleBirth(MKParticleSystem *s, int i)
{
    MKParticle &p = s->particles[i];
    MKParticleRandSeed(p.generation * 73u + s->seed + (uint32_t)i + 11u);
    const float speed = s->speedMin + MKParticleRandFloat(s->speedRange);
    const float a = s->spreadYMin + MKParticleRandFloat(s->spreadYRange);
    const float b = s->spreadZMin + MKParticleRandFloat(s->spreadZRange);
    const float c = s->offsetYMin + MKParticleRandFloat(s->offsetYRange);
    const float d = s->offsetZMin + MKParticleRandFloat(s->offsetZRange);
    const Vector4 v = s->axisX.Add(s->axisY.Scale(a)).Add(s->axisZ.Scale(b)).Scale(speed);
    const Vector4 at = s->position.Add(s->displacement.Scale((float)MKParticleStagger(i) / 4096.0f))
                           .Add(s->axisY.Scale(c))
                           .Add(s->axisZ.Scale(d));
    p.velocity[0] = v.x;
    p.velocity[1] = v.y;
    p.velocity[2] = v.z;
    p.position[0] = at.x;
    p.position[1] = at.y;
    p.position[2] = at.z;
    p.generation++;
    p.age = 0;
}

void MKParticleSystemUpdate(int handle, const Vector4 *position, const Vector4 *axisX, const Vector4 *axisY,
                            const Vector4 *axisZ, const Vector4 *positionOverride)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (!s || !s->particles)
        return;
    MKParticleStep(s);
    if (s->live <= 0)
        return;
    const Vector4 before = s->position;
    if (position)
        s->position = MKVec3(*position);
    if (axisX)
        s->axisX = MKVec3(*axisX);
    if (axisY)
        s->axisY = MKVec3(*axisY);
    if (axisZ)
        s->axisZ = MKVec3(*axisZ);
    if (positionOverride)
        s->position = MKVec3(*positionOverride);
    s->displacement = s->position.Subtract(before);
    const int oneShot = (s->flags & MK_PARTICLE_ONE_SHOT) != 0;
    int dead = 0;
    for (int i = 0; i < s->live; i++) {
        MKParticle &p = s->particles[i];
        float v[3] = {p.velocity[0] + s->acceleration.x, p.velocity[1] + s->acceleration.y,
                      p.velocity[2] + s->acceleration.z};
        float q[3] = {p.position[0] + v[0], p.position[1] + v[1], p.position[2] + v[2]};
        v[2] += s->extraVertical;
        if (s->flags & MK_PARTICLE_DAMPED)
            for (float &c : v)
                c *= s->damping;
        if (s->flags & MK_PARTICLE_CARRIED) {
            q[0] += s->displacement.x;
            q[1] += s->displacement.y;
            q[2] += s->displacement.z;
        }
        for (int k = 0; s->planes && k < s->planeCount; k++) {
            const float *pl = s->planes + 8 * k;
            if (pl[0] * q[0] + pl[1] * q[1] + pl[2] * q[2] - pl[4] < 0.0f) {
                const float along = (1.0f + pl[5]) * (v[0] * pl[0] + v[1] * pl[1] + v[2] * pl[2]);
                for (int c = 0; c < 3; c++) {
                    v[c] -= along * pl[c];
                    q[c] = p.position[c] + v[c];
                }
            }
        }
        std::memcpy(p.position, q, sizeof q);
        std::memcpy(p.velocity, v, sizeof v);
        p.age = (int32_t)((uint32_t)p.age + 1u);
        const int32_t life = MKParticleLifetime(s, i);
        if (p.age > life) {
            if (oneShot) {
                p.age = MK_PARTICLE_DEAD;
                dead++;
            } else {
                MKParticleBirth(s, i);
            }
        } else if (p.age == -1) {
            MKParticleBirth(s, i);
        }
    }
    if (oneShot && dead == s->live) {
        s->live = 0;
        s->target = 0;
    }
}

/** The emitter of an attached system: the attach offset carried by the model (and a bone of it). */
static void MKParticleEmitter(const MKParticleSystem *s, Vector4 *q, Vector4 axes[3])
{
    MKMatrix r;
    MKModelGetRotationMatrix(s->model, &r);
    *q = s->attachOffset;
    q->w = 0.0f;
    if (s->attachFlags & MK_PARTICLE_FOLLOW_POSITION) {
        const MKModel *m = MKModelGetRecord(s->model);
        if (m && m->bones && m->bones->outputs && s->bone && s->bone <= m->bones->nodeCount) {
            Vector4 c;
            MKModelGetBoundingSphere(s->model, &c, 0);
            Vector4 at = q->Add(c).Transformed(m->bones->outputs[s->bone - 1]);
            *q = at.Subtract(c);
        }
        Vector4 centre;
        MKModelGetBoundingSphere(s->model, &centre, 1);
        *q = q->Transformed(r).Add(centre);
    }
    const Vector4 *from[3] = {&s->attachAxisX, &s->attachAxisY, &s->attachAxisZ};
    for (int k = 0; k < 3; k++) {
        axes[k] = *from[k];
        if (s->attachFlags & MK_PARTICLE_FOLLOW_ROTATION)
            axes[k] = axes[k].Transformed(r);
    }
}

void MKParticlesUpdateAll()
{
    if (!mk_ptl.initialised)
        return;
    uint8_t done[MK_PARTICLE_SYSTEMS_MAX] = {};
    for (int i = 0; i < MK_PARTICLE_SYSTEMS_MAX; i++) {
        if (!(mk_ptl.systems[i].flags & MK_PARTICLE_DRIVEN) || done[i])
            continue;
        Vector4 q, axes[3];
        int have = 0;
        for (int h = i + 1; h >= 1 && h <= MK_PARTICLE_SYSTEMS_MAX && !done[h - 1];) {
            MKParticleSystem *s = &mk_ptl.systems[h - 1];
            if (s->model) {
                MKParticleEmitter(s, &q, axes);
                have = 1;
            }
            if (have)
                MKParticleSystemUpdate(h, &q, &axes[0], &axes[1], &axes[2], nullptr);
            else
                MKParticleSystemUpdate(h, nullptr, nullptr, nullptr, nullptr, nullptr);
            done[h - 1] = 1;
            h = s->next;
        }
    }
}

/* ---- Draw ---- */

struct MKParticleVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

/** The blend states of one mode: destination factor, operation; 0 leaves them as they are. */
static void MKParticleBlendStates(uint32_t mode)
{
    static const uint32_t kBlend[5][2] = {{GFX_BLEND_INVSRCALPHA, GFX_BLENDOP_ADD},
                                          {GFX_BLEND_ONE, GFX_BLENDOP_ADD},
                                          {GFX_BLEND_ONE, GFX_BLENDOP_REVSUBTRACT},
                                          {GFX_BLEND_ONE, GFX_BLENDOP_MIN},
                                          {GFX_BLEND_ONE, GFX_BLENDOP_MAX}};
    if (mode > 4)
        return;
    g_pD3DDevice->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    g_pD3DDevice->SetRenderState(GFX_RS_DESTBLEND, kBlend[mode][0]);
    g_pD3DDevice->SetRenderState(GFX_RS_BLENDOP, kBlend[mode][1]);
}

/** Draws the quads written into the current buffer with the system's states, and moves on round the ring. */
static void MKParticleDraw(const MKParticleSystem *s, uint32_t quads)
{
    GfxDevice *d = g_pD3DDevice;
    d->SetRenderState(GFX_RS_LIGHTING, 0);
    d->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKParticleBlendStates(s->blendMode);
    MKSetVertexShader(MK_PARTICLE_FVF);
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    if (s->blendMode != 0)
        d->SetRenderState(GFX_RS_ZWRITEENABLE, 0);
    // Outside vertex-shader mode the coordinates come from set 0 without a transform.
    MKModulateStageStates((s->flags & MK_PARTICLE_DOUBLE) ? GFX_TOP_MODULATE2X : GFX_TOP_MODULATE, !g_mkShaderMode);
    MKSetTexture(0, (int)s->texture);
    MKSetStreamSource(mk_ptl.vertices[mk_ptl.current], MK_PARTICLE_VERTEX_SIZE);
    d->SetIndices(mk_ptl.indices, 0);
    MKDrawIndexedPrimitive(GFX_PT_TRIANGLESTRIP, 0, 4 * quads, 0, 6 * quads - 2);
    mk_ptl.current = (mk_ptl.current + 1) % MK_PARTICLE_VERTEX_BUFFERS;
}

static float MKParticleDepth(const float *p)
{
    const Vector4 &e = g_mkCamera.eye, &f = g_mkCamera.forward;
    return (p[0] - e.x) * f.x + (p[1] - e.y) * f.y + (p[2] - e.z) * f.z;
}

static int MKParticleAlive(const MKParticle &p)
{
    return p.age >= 0 && p.age < MK_PARTICLE_DEAD;
}

/** Slots in drawing order for a sorted system: farthest first, slots out of view left out. */
static int MKParticleSort(const MKParticleSystem *s)
{
    const float radius = s->sizeMin + (s->sizeRange > 0.0f ? s->sizeRange : 0.0f);
    float depth[MK_PARTICLES_PER_SYSTEM_MAX];
    int kept = 0;
    float dmin = 0, dmax = 0;
    for (int i = 0; i < s->live; i++) {
        const MKParticle &p = s->particles[i];
        if (!MKParticleAlive(p))
            continue;
        const float d = MKParticleDepth(p.position);
        const Vector4 at(p.position[0], p.position[1], p.position[2], 0.0f);
        if (!(d > 0.0f) || !std::isfinite(d) || !MKSphereInFrustum(&at, radius))
            continue;
        if (!kept || d < dmin)
            dmin = d;
        if (!kept || d > dmax)
            dmax = d;
        depth[kept] = d;
        mk_ptl.particleKeys[kept++] = (uint32_t)i;
    }
    const double range = (double)dmax - (double)dmin;
    for (int k = 0; k < kept; k++) {
        uint32_t part = 0;
        if (range > 0.0) {
            const double scaled = ((double)depth[k] - dmin) * 4.0e9 / range;
            part = (uint32_t)std::min(scaled, 4294967295.0) & 0xFFFFF800u;
        }
        mk_ptl.particleKeys[k] |= part;
    }
    std::sort(mk_ptl.particleKeys, mk_ptl.particleKeys + kept, std::greater<uint32_t>());
    return kept;
}

/** The frame of a particle's animation for its age; base is its place in the drawing order. */
static int64_t MKParticleFrame(const MKParticleSystem *s, int64_t base, int32_t age)
{
    const int64_t frames = (int64_t)1 << (s->columnsLog2 + s->rowsLog2);
    // Age times speed in 64 bits: a long life at a fast rate must not wrap.
    const int64_t a = base + (((int64_t)age * s->animSpeed) >> 8);
    switch (s->animMode & 0xFFFF) {
        case MK_PARTICLE_ANIM_LOOP:
            return a & (frames - 1);
        case MK_PARTICLE_ANIM_PINGPONG: {
            if (frames == 1)
                return 0;
            const int64_t period = 2 * (frames - 1), r = a % period;
            return r <= frames - 1 ? r : period - r;
        }
        case MK_PARTICLE_ANIM_HOLD:
            return std::min(a, frames - 1);
        default:
            return base;
    }
}

/** x times 256, truncated, within +-2^16 (NaN gives 0). */
static int32_t MKFixed256(float x)
{
    const double v = (double)x * 256.0;
    return v >= 0.0 ? (int32_t)std::min(v, 65536.0) : v < 0.0 ? (int32_t)std::max(v, -65536.0) : 0;
}

static uint32_t MKParticleColour(const MKParticleSystem *s, float t)
{
    // A lifetime shorter than the age (or negative) gives t outside 0 to 1: the factors are kept
    // within what the integer arithmetic can hold.
    const int32_t t256 = MKFixed256(t);
    const int32_t tint[3] = {MKFixed256(mk_ptl.tint[0]), MKFixed256(mk_ptl.tint[1]), MKFixed256(mk_ptl.tint[2])};
    const int32_t alpha256 = MKFixed256(s->alpha);
    int32_t c[4];
    for (int k = 0; k < 4; k++) {
        c[k] = s->colourStart[k] + (int32_t)(((int64_t)s->colourChange[k] * t256) >> 8);
        c[k] = (int32_t)(((int64_t)c[k] * (k == 3 ? alpha256 : tint[k])) >> 8);
        c[k] = std::clamp(c[k], 0, 255);
    }
    return (uint32_t)c[3] << 24 | (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | (uint32_t)c[2];
}

/** Whether a system can be drawn now: live particles, shown, and buffers to write them to. */
static MKParticleSystem *MKParticleDrawable(int handle)
{
    MKParticleSystem *s = MKParticleLive(handle);
    if (!mk_ptl.initialised || !s || s->live <= 0 || !s->particles || (s->flags & MK_PARTICLE_HIDDEN) ||
        !g_pD3DDevice || !MKParticleBuffersReady())
        return nullptr;
    return s;
}

/** Whether two systems draw with the same states: drawn one after the other, they can share one draw. */
static int MKParticleSameDraw(const MKParticleSystem *a, const MKParticleSystem *b)
{
    return a->texture == b->texture && a->blendMode == b->blendMode && a->depthBias == b->depthBias &&
           ((a->flags ^ b->flags) & MK_PARTICLE_DOUBLE) == 0;
}

/** The most quads a system can write: its live slots, within what one draw holds. */
static int MKParticleRoom(const MKParticleSystem *s)
{
    return std::min(s->live, MK_PARTICLE_QUADS_MAX);
}

/** Writes a system's quads in its drawing order, at most room of them. @return the quads written */
static uint32_t MKParticleWriteQuads(MKParticleSystem *s, MKParticleVertex *vertices, int room)
{
    const int sorted = s->blendMode == 0;
    const int places = std::min(sorted ? MKParticleSort(s) : s->live, room);
    if (places <= 0)
        return 0;
    mk_ptl.systemsDrawn++;
    uint32_t quads = 0;
    const int columns = 1 << s->columnsLog2, rows = 1 << s->rowsLog2;
    const Vector4 &eye = g_mkCamera.eye;
    for (int k = 0; k < places; k++) {
        const int i = sorted ? (int)(mk_ptl.particleKeys[k] & 0x7FF) : k;
        const MKParticle &p = s->particles[i];
        if (!MKParticleAlive(p))
            continue;
        const int32_t life = MKParticleLifetime(s, i);
        const float size0 = s->sizeMin + MKParticleRandFloat(s->sizeRange);
        const float t = life ? (float)p.age / (float)life : 0.0f;
        const float size = size0 * (s->sizeFactorBirth + t * s->sizeFactorChange);
        const Vector4 at(p.position[0], p.position[1], p.position[2], 0.0f);
        if (!sorted && (!(MKParticleDepth(p.position) > 0.0f) || !MKSphereInFrustum(&at, size)))
            continue;
        Vector4 r, u;
        if (s->flags & MK_PARTICLE_STREAKS) {
            const Vector4 v(p.velocity[0], p.velocity[1], p.velocity[2], 0.0f);
            const Vector4 across = v.Cross(eye.Subtract(at));
            // With no velocity, or one pointing at the eye, a streak has no direction to show.
            if (!(v.LengthSquared() > 0.0f) || !(across.LengthSquared() > 0.0f))
                continue;
            r = v.Normalised().Scale(size);
            u = across.Normalised().Scale(0.1f * size);
        } else {
            r = g_mkCamera.right.Scale(size);
            u = g_mkCamera.up.Scale(size);
        }
        const uint32_t colour = MKParticleColour(s, t);
        const int64_t frame = MKParticleFrame(s, (s->animMode & MK_PARTICLE_ANIM_FROM_ZERO) ? 0 : k, p.age);
        const float left = (float)(frame & (columns - 1)) / (float)columns, right = left + 1.0f / (float)columns;
        const float top = (float)(frame >> s->columnsLog2) / (float)rows, bottom = top + 1.0f / (float)rows;
        mk_ptl.particlesDrawn++;
        const Vector4 corners[4] = {at.Subtract(r).Subtract(u), at.Subtract(r).Add(u), at.Add(r).Subtract(u),
                                    at.Add(r).Add(u)};
        const float uv[4][2] = {{left, bottom}, {left, top}, {right, bottom}, {right, top}};
        for (int c = 0; c < 4; c++)
            vertices[4 * quads + c] = {corners[c].x, corners[c].y, corners[c].z, colour, uv[c][0], uv[c][1]};
        quads++;
    }
    return quads;
}

/**
 * Draws systems that share their states (MKParticleSameDraw) in one draw, each system's quads after the one
 * before's: the picture of drawing them one by one in that order. Their rooms together fit one draw.
 */
static void MKParticleRenderRun(MKParticleSystem *const *systems, int count)
{
    int room = 0;
    for (int i = 0; i < count; i++)
        room += MKParticleRoom(systems[i]);
    // Only the bytes the systems can write are locked, and so handed to the device.
    uint8_t *bytes = nullptr;
    GfxVertexBuffer *buffer = mk_ptl.vertices[mk_ptl.current];
    if (room <= 0 || buffer->Lock(0, (uint32_t)room * 4 * MK_PARTICLE_VERTEX_SIZE, &bytes, GFX_LOCK_DISCARD) != GFX_OK)
        return;
    const MKParticleSystem *first = systems[0];
    MKMatrix &projection = g_mkCamera.projection;
    const float saved33 = projection.m[10], saved43 = projection.m[14], b = first->depthBias;
    projection.m[10] = (1.0f - b) * saved33 + b;
    projection.m[14] = (1.0f - b) * saved43;
    MKInvalidateTransformCache(0, 0, 1);
    MKParticleVertex *vertices = (MKParticleVertex *)(void *)bytes;
    uint32_t quads = 0;
    for (int i = 0; i < count; i++)
        quads += MKParticleWriteQuads(systems[i], vertices + 4 * quads, MKParticleRoom(systems[i]));
    buffer->Unlock();
    // Drawn before the projection goes back, so that the bias holds for it.
    if (quads)
        MKParticleDraw(first, quads);
    projection.m[10] = saved33;
    projection.m[14] = saved43;
    MKInvalidateTransformCache(0, 0, 1);
    GfxDevice *d = g_pD3DDevice;
    d->SetRenderState(GFX_RS_LIGHTING, 1);
    d->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
    d->SetRenderState(GFX_RS_BLENDOP, GFX_BLENDOP_ADD);
    d->SetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    d->SetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
}

void MKParticleSystemRender(int handle)
{
    MKParticleSystem *s = MKParticleDrawable(handle);
    if (s)
        MKParticleRenderRun(&s, 1);
}

void MKParticleSystemDraw(int handle)
{
    MKParticleSystemRender(handle);
}

void MKParticlesRenderAll()
{
    mk_ptl.systemsDrawn = mk_ptl.particlesDrawn = 0;
    if (!mk_ptl.initialised)
        return;
    int count = 0;
    for (int i = 0; i < MK_PARTICLE_SYSTEMS_MAX; i++) {
        const MKParticleSystem &s = mk_ptl.systems[i];
        if (s.live <= 0)
            continue;
        if (s.model) {
            const MKModel *m = MKModelGetRecord(s.model);
            if (m && (m->flags & MK_MODEL_VISIBLE))
                continue;
        }
        mk_ptl.sortHandles[count] = (uint32_t)(i + 1);
        mk_ptl.sortKeys[count++] = s.position.Subtract(g_mkCamera.eye).LengthSquared() + s.sortBias;
    }
    int order[MK_PARTICLE_SYSTEMS_MAX];
    for (int i = 0; i < count; i++)
        order[i] = i;
    std::sort(order, order + count, [](int a, int b) { return mk_ptl.sortKeys[a] > mk_ptl.sortKeys[b]; });
    // Far to near, so that nearer see-through systems blend over farther ones; neighbours in that order that draw
    // alike share a draw (a locomotive's steam is many systems of one kind), which gives the same picture in a few
    // draws instead of one a system.
    MKParticleSystem *run[MK_PARTICLE_SYSTEMS_MAX];
    int runCount = 0, runRoom = 0;
    for (int i = 0; i < count; i++) {
        MKParticleSystem *s = MKParticleDrawable((int)mk_ptl.sortHandles[order[i]]);
        if (!s)
            continue;
        if (runCount > 0 && (!MKParticleSameDraw(run[0], s) || runRoom + MKParticleRoom(s) > MK_PARTICLE_QUADS_MAX)) {
            MKParticleRenderRun(run, runCount);
            runCount = runRoom = 0;
        }
        run[runCount++] = s;
        runRoom += MKParticleRoom(s);
    }
    if (runCount > 0)
        MKParticleRenderRun(run, runCount);
}

void MKParticlesInstall()
{
    g_mkDeviceHooks.particleBuffersCreate = MKParticleBuffersCreate;
    g_mkDeviceHooks.particleBuffersRelease = MKParticleBuffersRelease;
    g_mkRenderHooks.particleSystemRender = MKParticleSystemRender;
    g_mkModuleHooks.particlesShutdown = MKParticlesShutdown;
}
