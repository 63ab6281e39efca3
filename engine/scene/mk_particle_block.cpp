/** @file mk_particle_block.cpp The PTL scene block: particle-system templates of one model.
 *
 * A block holds a header (attachment to a model of the scene) and entries of a texture path and a
 * template. The systems made from one block form a chain driven from the first, which carries
 * the attachment. The whole block is checked before anything is made, so a bad block leaves no
 * half-built chain behind.
 */
#include <cstring>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_particle.h"
#include "engine/scene/mk_scene.h"

static Vector4 MKGetVector4(const uint8_t *p, size_t at)
{
    return Vector4(MKGetF32(p, at), MKGetF32(p, at + 4), MKGetF32(p, at + 8), MKGetF32(p, at + 12));
}

void MKParticleTemplateRead(const uint8_t *t, MKParticleTemplate *out)
{
    MKParticleTemplate &o = *out;
    o.count = MKGetI32(t, 0);
    o.texture = MKGetU32(t, 4);
    o.blendMode = MKGetU32(t, 8);
    o.flags = MKGetU32(t, 12);
    o.lifeMin = MKGetI32(t, 16);
    o.lifeMax = MKGetI32(t, 20);
    float *floats[14] = {&o.sizeMin,    &o.sizeMax,    &o.speedMin,        &o.speedMax,       &o.spreadYMin,
                         &o.spreadYMax, &o.spreadZMin, &o.spreadZMax,      &o.offsetYMin,     &o.offsetYMax,
                         &o.offsetZMin, &o.offsetZMax, &o.sizeFactorBirth, &o.sizeFactorDeath};
    for (int k = 0; k < 14; k++)
        *floats[k] = MKGetF32(t, 24 + 4 * (size_t)k);
    o.startColour = MKGetU32(t, 80);
    o.endColour = MKGetU32(t, 84);
    o.scale = MKGetF32(t, 88);
    o.position = MKGetVector4(t, 92);
    o.axisX = MKGetVector4(t, 108);
    o.axisY = MKGetVector4(t, 124);
    o.axisZ = MKGetVector4(t, 140);
    o.acceleration = MKGetVector4(t, 156);
    o.columnsLog2 = MKGetU16(t, 172);
    o.bone = MKGetU16(t, 174);
    o.rowsLog2 = MKGetU16(t, 176);
    o.countStep = MKGetI16(t, 178);
    o.animSpeed = MKGetI32(t, 180);
    o.animMode = MKGetU32(t, 184);
    o.sortDistance = MKGetF32(t, 188);
    o.depthBias = MKGetF32(t, 192);
    o.damping = MKGetF32(t, 196);
    o.extraVertical = MKGetF32(t, 200);
}

/** The texture name of a path: after its last backslash, before its last dot. */
static void MKParticleTextureName(const char *path, char *name, size_t size)
{
    const char *base = std::strrchr(path, '\\');
    base = base ? base + 1 : path;
    const size_t n = strnlen(base, size - 1);
    std::memcpy(name, base, n);
    name[n] = 0;
    if (char *dot = std::strrchr(name, '.'))
        *dot = 0;
}

/** Checks the entry table of a block: where entries start, how far apart and how much of each is
 *  read; 0 (logged) when an entry or its path would run outside the data. */
static int MKParticleBlockLayout(const MKSceneBlockHeader *h, const uint8_t *data, int32_t count, uint32_t *first,
                                 uint32_t *step, uint32_t *read)
{
    const uint32_t size = h->dataSize;
    if (MKGetU32(data, 0) == MK_PTL_MAGIC_V1) {
        *first = MK_PTL_HEADER_SIZE;
        *step = *read = MK_PTL_ENTRY_SIZE_V1;
    } else {
        if (size < MK_PTL_HEADER_SIZE + 4) {
            MKPrintf(3, "Particle block %s refused: %u bytes\n", h->name, (unsigned)size);
            return 0;
        }
        *first = MKGetU32(data, 12);
        *step = MKGetU32(data, MK_PTL_HEADER_SIZE);
        *read = *step < MK_PTL_ENTRY_READ_MAX ? *step : MK_PTL_ENTRY_READ_MAX;
    }
    // An entry must hold its path and its count.
    if (*read < MK_PTL_PATH_SIZE + 4 || (uint64_t)*first + (uint64_t)(count - 1) * *step + *read > size) {
        MKPrintf(3, "Particle block %s refused: %d entries of %u bytes from %u run past its %u bytes\n", h->name,
                 (int)count, (unsigned)*step, (unsigned)*first, (unsigned)size);
        return 0;
    }
    for (int32_t i = 0; i < count; i++)
        if (!std::memchr(data + *first + (size_t)i * *step, 0, MK_PTL_PATH_SIZE)) {
            MKPrintf(3, "Particle block %s refused: the path of entry %d has no end\n", h->name, (int)i);
            return 0;
        }
    return 1;
}

uint32_t MKSceneBlockParticles(const MKSceneBlockHeader *h, uint8_t *data, MKScene *scene)
{
    if (h->dataSize < MK_PTL_HEADER_SIZE) {
        MKPrintf(3, "Particle block %s refused: %u bytes\n", h->name, (unsigned)h->dataSize);
        return 1;
    }
    const uint32_t magic = MKGetU32(data, 0);
    if (magic != MK_PTL_MAGIC_V1 && magic != MK_PTL_MAGIC_V2) {
        MKPrintf(3, "Invalid or old particle system found - rejecting\n");
        return 1;
    }
    const int32_t count = MKGetI32(data, 4);
    if (count <= 0)
        return 1;
    uint32_t first, step, read;
    if (!MKParticleBlockLayout(h, data, count, &first, &step, &read))
        return 1;
    const float load = MKGetModelLoadScale();
    int firstHandle = 0, previous = 0;
    for (int32_t i = 0; i < count; i++) {
        uint8_t entry[MK_PTL_ENTRY_READ_MAX] = {};
        std::memcpy(entry, data + first + (size_t)i * step, read);
        char name[MK_PTL_PATH_SIZE];
        MKParticleTextureName((const char *)entry, name, sizeof name);
        MKParticleTemplate t;
        MKParticleTemplateRead(entry + MK_PTL_PATH_SIZE, &t);
        t.texture = (uint32_t)MKTextureLoad(name, 0);
        // The fourth components are never read, so the scaling leaves them out.
        t.acceleration = t.acceleration.Scale(t.scale);
        if (load != 1.0f) {
            float *scaled[8] = {&t.sizeMin,    &t.sizeMax,    &t.speedMin,   &t.speedMax,
                                &t.offsetYMin, &t.offsetYMax, &t.offsetZMin, &t.offsetZMax};
            for (float *f : scaled)
                *f *= load;
            t.acceleration = t.acceleration.Scale(load);
            t.position = t.position.Scale(load);
        }
        const int handle = MKParticleSystemCreate(&t);
        if (handle) {
            if (i > 0)
                MKParticleSystemLink(previous, handle);
            MKParticleSystemSetId(handle, h->id);
        }
        if (i == 0)
            firstHandle = handle;
        previous = handle;
    }
    // A model index outside the scene is ignored: the systems stay where their templates put them.
    const int model = h->word ? MKSceneModelByIndex(scene, h->word) : 0;
    if (model) {
        const float offset[4] = {MKGetF32(data, 272) * load, MKGetF32(data, 276) * load, MKGetF32(data, 280) * load,
                                 0.0f};
        float axes[3][4];
        for (int k = 0; k < 3; k++)
            for (int c = 0; c < 4; c++)
                axes[k][c] = MKGetF32(data, 288 + 16 * (size_t)k + 4 * (size_t)c);
        MKParticleSystemAttach(firstHandle, model, MKGetU32(data, 8), offset, axes[0], axes[1], axes[2]);
    }
    if (scene->particleCount == 0)
        scene->firstParticles = (uint32_t)firstHandle;
    scene->particleCount += count;
    return 1;
}
