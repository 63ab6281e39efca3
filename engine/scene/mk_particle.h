/** @file mk_particle.h Particle systems: steam, smoke and sparks as clouds of camera-facing quads,
 *  made from the templates of PTL scene blocks or filled in memory. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct MKScene;
struct MKSceneBlockHeader;

constexpr int MK_PARTICLE_SYSTEMS_MAX = 256;
constexpr int MK_PARTICLE_VERTEX_BUFFERS = 4;                      ///< the ring a system's quads are written to
constexpr int MK_PARTICLE_VERTEX_SIZE = 24;                        ///< x, y, z, colour, u, v
constexpr int MK_PARTICLES_PER_SYSTEM_MAX = 2048;                  ///< shared out among the views
constexpr int MK_PARTICLE_QUADS_MAX = MK_PARTICLES_PER_SYSTEM_MAX; ///< quads one draw (one system) holds
constexpr int32_t MK_PARTICLE_DEAD = 0x7FFFFFF0;                   ///< age of a finished one-shot particle
constexpr uint32_t MK_PARTICLE_FVF = 0x142;                        ///< position, diffuse, one texture pair
constexpr uint16_t MK_PARTICLE_FRAME_LOG2_MAX = 15;

/** System flags. */
enum : uint32_t {
    MK_PARTICLE_DRIVEN = 0x1,  ///< head of a chain that MKParticlesUpdateAll moves
    MK_PARTICLE_CARRIED = 0x2, ///< particles move with the emitter
    MK_PARTICLE_HIDDEN = 0x4,
    MK_PARTICLE_ONE_SHOT = 0x8,
    MK_PARTICLE_STREAKS = 0x10, ///< quads stretched along the velocity
    MK_PARTICLE_DOUBLE = 0x20,  ///< colour x 2
    MK_PARTICLE_DAMPED = 0x40,
};
/** Attach flags. */
enum : uint32_t { MK_PARTICLE_FOLLOW_POSITION = 0x1, MK_PARTICLE_FOLLOW_ROTATION = 0x2 };
/** Animation mode: the low 16 bits choose loop, ping-pong or hold; the bit starts all at frame 0. */
enum : uint32_t {
    MK_PARTICLE_ANIM_LOOP = 0,
    MK_PARTICLE_ANIM_PINGPONG = 1,
    MK_PARTICLE_ANIM_HOLD = 2,
    MK_PARTICLE_ANIM_FROM_ZERO = 0x10000
};

/** PTL block layout. */
constexpr uint32_t MK_PTL_MAGIC_V1 = 0xFAEA0001u;
constexpr uint32_t MK_PTL_MAGIC_V2 = 0xFAEA0002u;
constexpr uint32_t MK_PTL_HEADER_SIZE = 336; ///< version 1 entries start here
constexpr uint32_t MK_PTL_ENTRY_SIZE_V1 = 428;
constexpr uint32_t MK_PTL_ENTRY_READ_MAX = 460; ///< longer entries are read this far
constexpr uint32_t MK_PTL_PATH_SIZE = 256;

/** One template: an entry of a PTL block after its texture path, or filled by engine code. */
struct MKParticleTemplate {
    int32_t count; ///< maximum particles; lowered in place to what one view may have
    uint32_t texture;
    uint32_t blendMode; ///< 0 to 4
    uint32_t flags;
    int32_t lifeMin, lifeMax; ///< in updates
    float sizeMin, sizeMax;
    float speedMin, speedMax;
    float spreadYMin, spreadYMax, spreadZMin, spreadZMax;
    float offsetYMin, offsetYMax, offsetZMin, offsetZMax;
    float sizeFactorBirth, sizeFactorDeath;
    uint32_t startColour, endColour; ///< ARGB
    float scale;
    Vector4 position, axisX, axisY, axisZ, acceleration;
    uint16_t columnsLog2, bone, rowsLog2;
    int16_t countStep; ///< 0 counts as 1
    int32_t animSpeed; ///< frames x 256 per update of age
    uint32_t animMode;
    float sortDistance, depthBias, damping, extraVertical;
};

/** One particle: everything else is recomputed from the system's seed, its slot and generation. */
struct MKParticle {
    float position[3];
    int32_t age; ///< below -1 waiting, -1 born now, then alive; MK_PARTICLE_DEAD finished
    float velocity[3];
    uint32_t generation;
};

struct MKParticleSystem {
    int32_t live; ///< slots in use; -1 free record
    int32_t maximum;
    int32_t target;    ///< -1 free record
    int32_t countStep; ///< 1 to 65535
    uint32_t seed;
    uint32_t texture;
    uint32_t blendMode;
    uint32_t flags;
    int32_t lifeMin, lifeRange;
    float sizeMin, sizeRange;
    float speedMin, speedRange, spreadYMin, spreadYRange, spreadZMin, spreadZRange;
    float offsetYMin, offsetYRange, offsetZMin, offsetZRange;
    float sizeFactorBirth, sizeFactorChange;
    int32_t colourStart[4]; ///< red, green, blue, alpha
    int32_t colourChange[4];
    Vector4 position, axisX, axisY, axisZ, acceleration;
    Vector4 displacement; ///< emitter movement of the last update
    MKParticle *particles;
    int32_t next; ///< next system of the chain; its own handle ends it
    uint32_t id;
    int32_t model; ///< attached model, 0 none
    uint32_t attachFlags;
    Vector4 attachOffset, attachAxisX, attachAxisY, attachAxisZ;
    int32_t planeCount;
    const float *planes; ///< eight floats each: normal, -, offset, bounce, -, - (not owned)
    uint16_t columnsLog2, bone, rowsLog2;
    int32_t animSpeed;
    uint32_t animMode;
    float sortBias, depthBias;
    float alpha;
    float damping, extraVertical;
};

/** Module set-up, frame and device steps. */
void MKParticlesInit();
void MKParticlesShutdown();
void MKParticleBuffersCreate();
void MKParticleBuffersRelease();
/** Points the device, deferred-list and shut-down hooks at this module. */
void MKParticlesInstall();

int MKParticleSystemCreate(MKParticleTemplate *t);
int MKParticleSystemFree(int handle);
/**
 * Copies a system and the systems chained after it, with their settings and no particles yet; the copy's head
 * is attached to model (0 leaves it unattached) with the source's attachment.
 * @return the copy's head, 0 when the source is not in use or no record is free (nothing is left made)
 */
int MKParticleSystemCopy(int handle, int model);
/** Frees a system and every system chained after it. */
void MKParticleSystemFreeChain(int handle);
void MKParticleSystemAttach(int handle, int model, uint32_t attachFlags, const float *offset, const float *axisX,
                            const float *axisY, const float *axisZ);
void MKParticleSystemLink(int handle, int next);
void MKParticleSystemSetId(int handle, uint32_t id);
void MKParticleSystemUpdate(int handle, const Vector4 *position, const Vector4 *axisX, const Vector4 *axisY,
                            const Vector4 *axisZ, const Vector4 *positionOverride);
void MKParticlesUpdateAll();
void MKParticleSystemRender(int handle);
void MKParticlesRenderAll();
void MKParticleSystemSetRate(int handle, float factor, int step);
int MKParticleSystemFindByModel(int model, int start);

/** Kept for callers this program does not have. */
void MKParticleSystemSetPlanes(int handle, int count, const float *planes);
int MKParticleSystemSetAlpha(int handle, float value);
void MKParticleSystemApplyTemplate(int handle, const MKParticleTemplate *t);
void MKParticleSystemSetSpawnOffsets(int handle, float yMin, float yRange, float zMin, float zRange);
void MKParticleSystemSetEmitter(int handle, const float *position, const float *axisX, const float *axisY,
                                const float *axisZ, const float *acceleration);
void MKParticleSystemSetFlags(int handle, uint32_t flags);
uint32_t MKParticleSystemGetFlags(int handle);
int MKParticleSystemGetCount(int handle);
void MKParticleSystemSetTarget(int handle, int n, int step);
void MKParticleSystemStepCount(int handle);
int MKParticleSystemGetAttach(int handle, uint32_t *flags, float *offset, float *axisX, float *axisY, float *axisZ);
void MKParticleSystemSetHidden(int handle, int on);
int MKParticleSystemFindById(uint32_t id, int start);
int MKParticlesSetTint(float red, float green, float blue);
void MKParticleSystemDraw(int handle);
MKParticleSystem *MKParticlesMarkFirstFree();
void MKParticlesFreeFromMark();
void MKParticlesFreeAll();

/** The particle generator. */
uint32_t MKParticleRand();
uint32_t MKParticleRandRange(uint32_t n);
float MKParticleRandFloat(float x);
void MKParticleRandSeed(uint32_t v);

/** The record of a handle, null for 0, out of range or before MKParticlesInit (tests and effects). */
MKParticleSystem *MKParticleSystemGet(int handle);
/** 1 when the handle names a system in use. */
int MKParticleSystemLive(int handle);
/** Systems and particles drawn since the last MKParticlesRenderAll began (the statistics line). */
void MKParticlesGetCounters(int *systems, int *particles);
/** A vertex buffer of the ring (tests read what a draw wrote), the one the next system takes, and the static
 *  index buffer every draw shares. */
class GfxVertexBuffer;
class GfxIndexBuffer;
GfxVertexBuffer *MKParticleVertexBuffer(int slot);
int MKParticleCurrentBuffer();
GfxIndexBuffer *MKParticleIndexBuffer();
/** Decodes a template from its bytes (at least MK_PTL_ENTRY_READ_MAX - MK_PTL_PATH_SIZE of them). */
void MKParticleTemplateRead(const uint8_t *bytes, MKParticleTemplate *t);
