/** @file terrain_tool.cpp The terraforming cursor.
 *
 * The rings are drawn as line strips lying on the ground they follow, so every other point would sink
 * into it in depth; the projection's depth term is scaled up a little while they draw, which moves
 * them towards the viewer without changing where they appear on screen.
 */
#include "railway/scenery/terrain/terrain_tool.h"

#include "engine/core/mk_device.h"
#include "engine/core/mk_maths.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_texture.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/terrain/terrain_edit.h"

static constexpr uint32_t kRingVertexFvf = 0x142; ///< position, diffuse, one texture coordinate
static float sDirections[kToolRing1Segments][2];  ///< (sin, cos) of k x 5.625 degrees

void ToolDirection(int32_t k, float &s, float &c)
{
    s = sDirections[k][0];
    c = sDirections[k][1];
}

TerraformTool::TerraformTool()
    : ring1{}, ring2{}, ring3{}, cursorX(0.0f), cursorY(0.0f), radius(kTerraformStartRadius), heightOffset(0.0f),
      visible(1)
{
    for (int32_t k = 0; k < kToolRing1Segments; k++) {
        float a = static_cast<float>(k) * 5.625f;
        sDirections[k][0] = MKSSinDeg(a);
        sDirections[k][1] = MKSCosDeg(a);
    }
}

void TerraformTool::SetRingColours(uint32_t c1, uint32_t c2, uint32_t c3)
{
    for (ToolRingVertex &v : ring1)
        v.colour = c1;
    for (ToolRingVertex &v : ring2)
        v.colour = c2;
    for (ToolRingVertex &v : ring3)
        v.colour = c3;
}

/** Puts a ring vertex on the ground in direction (s, c) at distance r from the centre. */
static void PlaceOnGround(ToolRingVertex &v, float s, float c, float r, float cx, float cy, float lift,
                          float heightOffset)
{
    v.x = s * r + cx;
    v.y = c * r + cy;
    v.z = -(TerrainSampleHeight(v.x, v.y) + heightOffset + lift);
}

/** The closing vertex repeats the first one's position. */
static void CloseRing(ToolRingVertex *ring, int32_t segments)
{
    ring[segments].x = ring[0].x;
    ring[segments].y = ring[0].y;
    ring[segments].z = ring[0].z;
}

int32_t TerraformTool::ComputeRings(float cx, float cy, float lift)
{
    float r = radius;
    for (int32_t k = 0; k < kToolRing1Segments; k++) {
        float s = sDirections[k][0], c = sDirections[k][1];
        PlaceOnGround(ring1[k], s, c, r, cx, cy, lift, heightOffset);
        if (k % 2 == 0)
            PlaceOnGround(ring2[k / 2], s, c, r * 0.666f, cx, cy, lift, heightOffset);
        if (k % 4 == 0)
            PlaceOnGround(ring3[k / 4], s, c, r * 0.333f, cx, cy, lift, heightOffset);
    }
    CloseRing(ring1, kToolRing1Segments);
    CloseRing(ring2, kToolRing2Segments);
    CloseRing(ring3, kToolRing3Segments);
    return 1;
}

int32_t TerraformTool::DrawRing(const ToolRingVertex *vertices, uint32_t segments, uint32_t behind)
{
    MKPushRenderStates();
    MKSetTexture(0, 0);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    MKSetRenderState(GFX_RS_TEXTUREFACTOR, 0xFF000000u);
    MKSetVertexShader(kRingVertexFvf);
    MKMatrix projection = g_mkCamera.projection;
    projection.m[14] *= kToolDepthNudge; // row 4, column 3: the depth offset
    MKSetTransforms(MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT, &projection);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    if (behind != 0) {
        MKSetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATER);
        MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    }
    MKDrawPrimitiveUP(GFX_PT_LINESTRIP, segments, vertices, sizeof(ToolRingVertex));
    MKSetRenderState(GFX_RS_ZFUNC, GFX_CMP_LESSEQUAL);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    MKSetRenderState(GFX_RS_LIGHTING, 1);
    MKPopRenderStates();
    return 1;
}

int32_t TerraformTool::DrawCursor(float cx, float cy)
{
    if (visible == 0)
        return 1;
    ComputeRings(cx, cy, 0.0f);
    SetRingColours(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    DrawRing(ring1, kToolRing1Segments, 0);
    DrawRing(ring2, kToolRing2Segments, 0);
    DrawRing(ring3, kToolRing3Segments, 0);
    return 1;
}

int32_t TerraformTool::Draw()
{
    return DrawCursor(cursorX, cursorY);
}
