/** @file scenic_plan.cpp The placed items in the Track screen's plan view: each as its footprint.
 *
 * Seen from straight above, an item's model shows only its roof, and a narrow corrugated roof such as the barn's
 * reads as a piece of track among the plan's grey ribbons. The plan view is a plan, so it draws each item as the
 * ground it stands on, flat in a colour no track takes: buildings and other solids in brown with a dark edge,
 * trees, hedges and fences (the cut-out kinds) in dark green. The footprint is the model's box turned and placed
 * as the model is, so that track laid round it clears the item in the 3-D view too. It lies half a unit over the
 * item's ground, under the ribbons, which lie a unit over the table.
 */
#include "railway/scenery/scenic/scenic_plan.h"

#include "engine/core/mk_device.h"
#include "engine/render/mk_draw.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_services.h"

namespace {

constexpr uint32_t kFootprintFvf = 0x142; ///< position, diffuse colour, one texture coordinate set
constexpr float kFootprintLift = 0.5f;    ///< units over the item's ground
constexpr uint32_t kSolidFill = 0xFF9C7A58u, kSolidEdge = 0xFF4A3826u;
constexpr uint32_t kCutOutFill = 0xFF2C4E2Eu, kCutOutEdge = 0xFF1A301Cu;

struct FootprintVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void DrawFootprint(const ScenicInstance &item)
{
    Vector4 corners[4];
    ScenicFootprint(item, corners);
    const float z = item.position.z - kFootprintLift;
    const uint32_t fill = item.alphaTested ? kCutOutFill : kSolidFill;
    const uint32_t edge = item.alphaTested ? kCutOutEdge : kSolidEdge;
    // Corners go round the box, so 0, 1, 3, 2 is a strip of its two triangles.
    static const uint32_t kStrip[4] = {0, 1, 3, 2};
    FootprintVertex strip[4], outline[5];
    for (uint32_t k = 0; k < 4; k++) {
        const Vector4 &c = corners[kStrip[k]];
        strip[k] = FootprintVertex{c.x, c.y, z, fill, 0.0f, 0.0f};
    }
    for (uint32_t k = 0; k < 5; k++) {
        const Vector4 &c = corners[k % 4];
        outline[k] = FootprintVertex{c.x, c.y, z, edge, 0.0f, 0.0f};
    }
    MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, strip, sizeof(FootprintVertex));
    MKDrawPrimitiveUP(GFX_PT_LINESTRIP, 4, outline, sizeof(FootprintVertex));
}

} // namespace

void ScenicFootprint(const ScenicInstance &item, Vector4 corners[4])
{
    const ScenicServices &services = GetScenicServices();
    Vector4 least, greatest;
    services.modelBox(item.model, least, greatest);
    const Vector4 pivot = services.modelPivot(item.model);
    const Vector4 up(0.0f, 0.0f, 1.0f);
    const Vector4 xAxis = RotateAroundAxis(Vector4(1.0f, 0.0f, 0.0f), up, item.rotation);
    const Vector4 yAxis = RotateAroundAxis(Vector4(0.0f, 1.0f, 0.0f), up, item.rotation);
    // Round the box: low x low y, high x low y, high x high y, low x high y; the pivot lands on the position.
    const float xs[4] = {least.x, greatest.x, greatest.x, least.x}, ys[4] = {least.y, least.y, greatest.y, greatest.y};
    for (uint32_t k = 0; k < 4; k++) {
        const Vector4 arm(xs[k] - pivot.x, ys[k] - pivot.y, 0.0f);
        corners[k] = xAxis.Scale(arm.x).Add(yAxis.Scale(arm.y)).Add(item.position);
        corners[k].z = item.position.z;
        corners[k].w = 0.0f;
    }
}

void DrawScenicFootprints()
{
    const ScenicState &state = GetScenicState();
    if (state.instanceCount == 0)
        return;
    MKPushRenderStates();
    // The corners are world points, whatever model the draws before left placed.
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kFootprintFvf);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    for (uint32_t i = 0; i < state.instanceCount && i < kMaxScenicInstances; i++)
        DrawFootprint(state.instances[i]);
    MKPopRenderStates();
}
