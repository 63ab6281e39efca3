/** @file mk_sprite.h Screen sprites in the 640 x 480 virtual screen, and flares on models. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/** Sprite flags. */
enum : uint32_t { MK_SPRITE_ADDITIVE = 0x1, MK_SPRITE_DOUBLE = 0x2 };

/** Texture stage 0 as texture x diffuse (colourOp MODULATE or MODULATE2X, alpha MODULATE),
 *  clamped, no mip filter, stage 1 off; with coordinates, set 0 without a texture transform. */
void MKModulateStageStates(uint32_t colourOp, int coordinates);

int MKDrawSprite(float x, float y, float width, float height, float z, int texture, uint32_t colour, float u1, float v1,
                 float u2, float v2, uint32_t flags);
int MKDrawSpriteSimple(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                       uint32_t flags);
int MKDrawSpriteClippedUV(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                          float clipLeft, float clipTop, float clipRight, float clipBottom, float u1, float v1,
                          float u2, float v2, uint32_t flags);
int MKDrawSpriteClipped(float x, float y, float width, float height, float z, int texture, uint32_t colour,
                        float clipLeft, float clipTop, float clipRight, float clipBottom, uint32_t flags);
int MKDrawRect(float x, float y, float width, float height, float z, uint32_t colour);
int MKDrawSpriteRotated(float x, float y, float width, float height, float z, int texture, float angle, uint32_t colour,
                        uint32_t flags);

constexpr int MK_FAN_SEGMENTS_MAX = 128;
/** A screen disc sector: the centre and segments + 1 rim points from startAngle in steps (degrees,
 *  0 up, clockwise), with the sprite states. At most MK_FAN_SEGMENTS_MAX segments. */
int MKDrawFan(float x, float y, float z, float radius, float startAngle, float angleStep, int segments, int texture,
              uint32_t colour, uint32_t flags);
/** A screen line of the given width; z is the depth the sprite states draw at. */
int MKDrawLine2D(float x0, float y0, float x1, float y1, float width, float z, int texture, uint32_t colour,
                 uint32_t flags);

constexpr int MK_FLARES_MAX = 1024;

struct MKFlare {
    uint32_t texture;
    Vector4 position; ///< model space, from the bounding sphere's centre
    Vector4 direction;
    float size;
    uint32_t colour;
    uint32_t flags; ///< bit 0 directional, bit 1 additive, bit 2 colour doubled
    uint32_t user;
    float depthBias;
    uint32_t bone; ///< 1-based output matrix of the model's bone list, 0 none
    int32_t next;  ///< next flare of the same model (1-based), 0 none
};

int MKFlareAdd(int model, int texture, const Vector4 *position, const Vector4 *direction, float size, uint32_t colour,
               uint32_t flags, uint32_t user, float depthBias);
const MKFlare *MKFlareGet(int flare);
/** The first flare of a model (1-based), 0 none. */
int MKFlareFirst(int model);
int MKFlareCount();
void MKFlareSetCount(int count);
void MKSetFlareAlpha(uint8_t alpha);
/** Sets the bone (1-based output matrix, 0 none) of every flare of a model. */
void MKFlaresSetBone(int model, uint32_t bone);
/** Fills the sprite, loading-bar, flare-count and FLR-block hooks. */
void MKSpriteInstall();
