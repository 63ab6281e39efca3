/** @file terrain_tool.h The terraforming cursor: three rings on the ground around the brush. */
#pragma once

#include <cstdint>

constexpr int32_t kToolRing1Segments = 64;
constexpr int32_t kToolRing2Segments = 32;
constexpr int32_t kToolRing3Segments = 16;
constexpr float kToolDepthNudge = 1.07f; ///< pulls the rings towards the viewer so the ground does not hide them

/** One ring vertex: position, colour and an unused texture coordinate (24 bytes). */
struct ToolRingVertex {
    float x, y, z;   ///< position; z negative up, on the ground
    uint32_t colour; ///< ARGB
    float u, v;      ///< left 0
};

/** The brush cursor: radius, position and the ring vertices that follow the ground. */
class TerraformTool {
public:
    ToolRingVertex ring1[kToolRing1Segments + 1]; ///< at the radius, closed by a copy of vertex 0
    ToolRingVertex ring2[kToolRing2Segments + 1]; ///< at two thirds of it
    ToolRingVertex ring3[kToolRing3Segments + 1]; ///< at one third
    float cursorX;                                ///< world units
    float cursorY;                                ///< world units
    float radius;                                 ///< brush radius, 40 at first
    float heightOffset;                           ///< added to the sampled ground height
    uint32_t visible;                             ///< 0 hides the cursor

    /** Cursor at the origin, radius 40, visible; fills the direction table. */
    TerraformTool();
    /** Sets the colour of every vertex of each ring. */
    void SetRingColours(uint32_t c1, uint32_t c2, uint32_t c3);
    /** Places the rings around (cx, cy) on the ground, lifted by lift. @return 1 */
    int32_t ComputeRings(float cx, float cy, float lift);
    /** Draws one ring as a line strip; behind draws only the parts hidden by nearer geometry. @return 1 */
    int32_t DrawRing(const ToolRingVertex *vertices, uint32_t segments, uint32_t behind);
    /** White rings around (cx, cy) unless the cursor is hidden. @return 1 */
    int32_t DrawCursor(float cx, float cy);
    /** The cursor at the stored position. @return 1 */
    int32_t Draw();
};

/** @return the k-th (sin, cos) pair of the 64 directions 5.625 degrees apart. */
void ToolDirection(int32_t k, float &s, float &c);
