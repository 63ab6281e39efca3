/** @file reflection.h The world mirrored in the plane z = 0, drawn into a texture before the views. */
#pragma once

#include <cstdint>

class GfxTexture;

constexpr uint32_t kReflectionSize = 256; ///< width and height of the reflection texture

/** Creates the reflection texture and its depth surface; without them the pass is skipped. */
void CreateReflectionTargets();
/** Releases both (device loss, shut-down). */
void ReleaseReflectionTargets();
/** @return the reflection texture, null when it could not be made */
GfxTexture *GetReflectionTexture();

/** The reflection pass: the mirrored world, clipped to what lies above z = 0, into the texture. */
void RenderReflection();
/** Draws into the reflection texture with its depth surface, then restores the render target. */
void RenderReflectionTexture();
/** Draws the world from the mirrored camera with the camera's projection. */
void RenderReflectedScene();
