/** @file gfx_cascade.h The texture-stage cascade written as GLSL 1.20 fragment programs.
 *
 * The fixed-function device combines up to eight texture stages: each stage takes up to three
 * arguments (diffuse, current, texture, texture factor, specular, temporary, each optionally
 * complemented or with its alpha replicated), applies one colour and one alpha operation, clamps,
 * and writes the current or the temporary register. OpenGL has no such unit, so the device packs
 * the stage states that shape the arithmetic into a key and writes one fragment program per key;
 * the programs are compiled once and cached by key. Vertex processing stays with OpenGL's
 * compatibility pipeline (lights, material, texture-coordinate generation and texture matrices),
 * except for pre-transformed vertices, which a small vertex program places in pixel space, and for
 * lit vertices that OpenGL's lighting cannot light as the engine means: point and spot lights end
 * at their range, and a material colour may come from the vertex's specular colour (or from two
 * vertex colours at once). Those go through a lighting vertex program that reads the same OpenGL
 * light, material and texture state and adds the range and the colour sources. Instanced draws place
 * each instance by a world matrix of its own, which OpenGL's vertex stage cannot take: they always go
 * through a vertex program, the lighting one when lighting is on.
 */
#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/gfx_types.h"

/** Key of one cascade program. */
struct GfxCascadeKey {
    uint64_t stage[GFX_MAX_STAGES]; ///< packed stage states, zero after the first disabled stage
    uint32_t flags;                 ///< GFX_CASCADE_* bits and the fog mode
    uint32_t vertexShader;          ///< id of the vertex shader in place of the fixed vertex stage, 0 none
    uint32_t pixelShader;           ///< id of the pixel shader in place of the stages, 0 none

    bool operator==(const GfxCascadeKey &o) const;
};

enum : uint32_t {
    GFX_CASCADE_SPECULAR = 1,         ///< add the specular colour after the stages
    GFX_CASCADE_RHW = 2,              ///< vertices are pre-transformed
    GFX_CASCADE_LIT = 8,              ///< lit vertices go through the lighting vertex program
    GFX_CASCADE_FOG_SHIFT = 4,        ///< fog mode (GFX_FOG_*) in bits 4 and 5
    GFX_CASCADE_NORMALIZE = 64,       ///< lighting program: normals are normalised
    GFX_CASCADE_LOCALVIEWER = 128,    ///< lighting program: highlights seen from the eye, not from infinity
    GFX_CASCADE_TEXGEN_SHIFT = 8,     ///< vertex programs: coordinate generator of stage i in bits 8 + 2i
    GFX_CASCADE_LIGHTS_SHIFT = 16,    ///< lighting program: 1 + the lights on, all directional, in bits 16 to 19
    GFX_CASCADE_INSTANCED = 1u << 24, ///< vertices are placed by their instance's world matrix (a vertex program)
    GFX_CASCADE_PALETTE = 1u << 25,   ///< vertices are placed by the palette's world matrix they name (a program)
};

struct GfxCascadeKeyHash {
    size_t operator()(const GfxCascadeKey &k) const;
};

/** What a stage's texture is sampled as. */
enum : uint32_t {
    GFX_SAMPLER_2D = 0,
    GFX_SAMPLER_CUBE = 1,   ///< a cube texture, looked up along the coordinate's x, y, z
    GFX_SAMPLER_SHADOW = 2, ///< a depth texture compared against the coordinate's third component
};
/** Packs one stage's states (indexed by stage-state number); projected is 1 for projected lookups,
 *  sampler a GFX_SAMPLER_* kind. */
uint64_t GfxPackStage(const uint32_t *stageStates, int projected, uint32_t sampler = GFX_SAMPLER_2D);
/** Number of stages the key uses. */
int GfxCascadeStageCount(const GfxCascadeKey &key);
/** The fragment program of a key. */
std::string GfxCascadeFragmentSource(const GfxCascadeKey &key);
/** The vertex program for pre-transformed vertices passing stageCount coordinate sets. */
std::string GfxCascadeRhwVertexSource(int stageCount);
/** The lighting vertex program of a key that has GFX_CASCADE_LIT (placed by instance when it also has
 *  GFX_CASCADE_INSTANCED). */
std::string GfxCascadeLitVertexSource(const GfxCascadeKey &key);
/** The vertex program of an unlit instanced draw: OpenGL's own vertex stage, placed by instance (or by palette
 *  when the key has GFX_CASCADE_PALETTE). */
std::string GfxCascadeInstancedVertexSource(const GfxCascadeKey &key);
/** The attribute name of a vertex's palette index bytes, bound at GFX_INSTANCE_ATTRIBUTE, and of the palette. */
extern const char *const kGfxPaletteIndex;
extern const char *const kGfxPalette;
/** The attribute names of an instance's world matrix rows, bound at GFX_INSTANCE_ATTRIBUTE onwards. */
extern const char *const kGfxInstanceRows[4];
constexpr uint32_t GFX_INSTANCE_ATTRIBUTE = 12;
