/** @file mk_skin_hooks.h What the renderer and the scene loader ask of skinned characters.
 *
 * A model has a skinned character when its node-name table is present and the table's first word
 * is not 0. The characters themselves live in a layer built on the engine (skeletons, animations,
 * mixers), so the engine asks through one record of function pointers. Every entry starts as the
 * answer for a model without a character: nothing created or bound, no bounds of its own, the
 * world matrix kept, identity bones, no update. With no layer installed the engine draws every
 * model unskinned; a program that shows characters fills the record once at start-up
 * (MKSkinInstall of the character layer).
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct MKModel;

struct MKSkinHooks {
    /** "CSF" block: a character from a skeleton image the block holds; its record, 0 when none. */
    int (*createFromBlock)(uint8_t *skeleton, uint32_t length, const char *name);
    /** "MCA" block: an animation image added to the character whose skeleton has the name key; the
     *  animation's index in the character, 0 when refused (default: refused). */
    int (*animationFromBlock)(const uint8_t *image, uint32_t length, uint32_t coreKey, const char *name);
    /** "XBS" block: binds a loaded model to the character whose skeleton has the name key; 1 when
     *  bound (default: 0, the model stays unskinned). */
    int (*bindModel)(int model, uint32_t coreKey, const char *name);
    /** A copied model gets its own character sharing the source's; 1 when it has one. */
    int (*clone)(int source, int target);
    /** Resolves the model's node names to its character's bones (after an attach). */
    int (*fillBonePointers)(int model);
    /** The character's world sphere (4 floats); 0 with the sphere untouched when there is none. */
    int (*boundingSphere)(int model, float *sphere);
    /** Culling bounds: a sphere and a box (centre x, centre y, half size x, half size y); 0 when
     *  the model is to be culled by its own world sphere (default). */
    int (*bounds)(int model, float *sphere, float *box);
    /** Replays frames skipped while the model was hidden (default: nothing). */
    int (*catchUp)(int model);
    /** Puts the character's correction before the world matrix; 0 with it unchanged (default). */
    int (*worldMatrix)(int model, MKMatrix *matrix);
    /** The skinning matrices of the palette's bones (default: identity, the pose as modelled). */
    int (*boneMatrices)(const MKModel *model, int count, const int *bones, MKMatrix *out);
    /** A bone handle for the name, 0 when the model's character has none (default: 0). */
    int (*boneByName)(int model, const char *name);
    /** A point moved by a bone handle's current matrix (default: the point as it is). */
    int (*transformByBone)(Vector4 *out, const Vector4 *point, int bone, int mode);
    /** Forgets the bone matrix kept for transformByBone; each frame's animation step starts with it. */
    void (*resetBoneCache)();
    /** Advances the model's character by frames frames (default: nothing, 0). */
    int (*update)(int model, int frames);
    /** The character records handed out so far, freed ones included: a refused scene frees back to the
     *  count it saw when it began (default: 0). */
    int (*recordCount)();
    /** Frees a character record by its index; 1 when the index named one (default: 0). */
    int (*freeRecord)(int index);
};
extern MKSkinHooks g_mkSkinHooks;

/** Puts every entry back to its no-character default. */
void MKSkinHooksReset();
