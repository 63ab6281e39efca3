/** @file mk_projector.cpp Projector lights.
 *
 * A projector is a cone with a texture. Each frame the model renderer offers every drawn model
 * with its world matrix; the model joins the receiver list of every projector whose cone holds its
 * bounding sphere. MKProjectorsRender then draws each receiver once more with projected-texture
 * mode on, the texture coordinates coming from camera space through the projector's matrix.
 */
#include "engine/render/mk_projector.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"

// Keeps a fixed table of projectors and turns it into extra draw passes. Projectors are named by
// 1-based numbers that go through one range-checked lookup, and the add, aim and cone calls fill
// the entries. During a frame, models that pass the cone test are stored with their matrices; the
// render call replays them under each projector's texture matrix and empties the lists, so models
// must be offered again for the next pass. A separate trio of calls saves, changes and restores
// device states for a stencil mask and must run in that order.
MKProjector g_mkProjectors[MK_PROJECTORS_MAX];
int g_mkProjectorCount;
void (*g_mkProjectorDrawn)(int projector);
static int mk_projection;

static const float kDegrees = 0.017453292f;

// Numbers run from 1, so number 3 is index 2. The count is a writable global, hence the clamp to
// the table size before it is trusted. The null past the last projector is also what ends the
// loops in MKProjectorAddReceiver and MKProjectorsRender.
static MKProjector *MKProjectorAt(int projector)
{
    int count = g_mkProjectorCount < 0                   ? 0
                : g_mkProjectorCount > MK_PROJECTORS_MAX ? MK_PROJECTORS_MAX
                                                         : g_mkProjectorCount;
    return projector >= 1 && projector <= count ? &g_mkProjectors[projector - 1] : nullptr;
}

// Keeps the derived values in step with the angle, so change halfAngle only through here. At 30
// degrees the sine is 0.5, giving inverseSin 2, cosSquared 0.75 and sinSquared 0.25. A zero sine
// stores 0 instead of dividing by it.
static void MKProjectorSetAngle(MKProjector *p, float halfAngle)
{
    float s = std::sin(halfAngle * kDegrees), c = std::cos(halfAngle * kDegrees);
    p->halfAngle = halfAngle;
    p->inverseSin = s != 0.0f ? 1.0f / s : 0.0f;
    p->cosSquared = c * c;
    p->sinSquared = s * s;
}

void MKProjectorsClear()
{
    std::memset(g_mkProjectors, 0, sizeof(g_mkProjectors));
    g_mkProjectorCount = 0;
}

void MKProjectorsSetProjection(int on)
{
    mk_projection = on != 0;
}

int MKProjectorAdd(int texture, float halfAngle, float range, float x, float y, float z, float w,
                   const Vector4 *direction)
{
    if (g_mkProjectorCount < 0 || g_mkProjectorCount >= MK_PROJECTORS_MAX)
        return 0;
    // The count goes up before the setters run, because MKProjectorSetDirection looks the number
    // up and would reject one beyond the count. After the increment the count is itself the new
    // projector's number.
    MKProjector *p = &g_mkProjectors[g_mkProjectorCount++];
    std::memset(p, 0, sizeof(*p));
    p->texture = texture;
    p->range = range;
    p->position = Vector4(x, y, z, w);
    MKProjectorSetAngle(p, halfAngle);
    MKProjectorSetDirection(g_mkProjectorCount, direction);
    return g_mkProjectorCount;
}

int MKProjectorEnable(int projector, int on)
{
    MKProjector *p = MKProjectorAt(projector);
    if (!p)
        return 0;
    // Bit 0 means off, so enabling clears it and leaves the other flag bits alone.
    p->flags = on ? p->flags & ~1u : p->flags | 1u;
    return 1;
}

// A null direction returns 0 and keeps the axis already stored.
int MKProjectorSetDirection(int projector, const Vector4 *direction)
{
    MKProjector *p = MKProjectorAt(projector);
    if (!p || !direction)
        return 0;
    // The cone test wants a unit axis; a zero direction points straight down.
    Vector4 d(direction->x, direction->y, direction->z);
    float length = d.Length();
    p->direction = length > 0.0f ? d.Scale(1.0f / length) : Vector4(0, -1, 0);
    return 1;
}

int MKProjectorSetCone(int projector, float angle, float range)
{
    MKProjector *p = MKProjectorAt(projector);
    if (!p)
        return 0;
    // The angle is scaled by 0.125 before it is stored as the half angle in degrees, so 240 gives
    // 30. MKProjectorAdd stores its half angle unscaled.
    MKProjectorSetAngle(p, angle * 0.125f);
    p->range = range;
    return 1;
}

int MKProjectorReachesPoint(int projector, const float *sphere)
{
    const MKProjector *p = MKProjectorAt(projector);
    if (!p || !sphere || (p->flags & 1))
        return 0;
    return MKSphereInCone(Vector4(sphere[0], sphere[1], sphere[2]), sphere[3], p->position, p->direction, p->halfAngle,
                          p->range);
}

// The matrix is ignored: the test uses the bounding sphere the model table reports, and fails if
// the model has no record or no sphere.
int MKProjectorReaches(int projector, int model, const MKMatrix *)
{
    if (!mk_projection || !MKModelGetRecord(model))
        return 0;
    Vector4 s;
    if (!MKModelGetBoundingSphere(model, &s, 1))
        return 0;
    const float sphere[4] = {s.x, s.y, s.z, s.w};
    return MKProjectorReachesPoint(projector, sphere);
}

void MKProjectorsResetReceivers()
{
    for (MKProjector &p : g_mkProjectors)
        p.receiverCount = 0;
}

int MKProjectorAddReceiver(int model, const MKMatrix *matrix)
{
    if (!mk_projection || g_mkProjectorCount <= 0 || !matrix)
        return 0;
    int added = 0;
    for (int i = 1; MKProjectorAt(i); i++) {
        MKProjector *p = MKProjectorAt(i);
        // A full list or a missed cone skips only this projector; the later ones are still tried.
        if (p->receiverCount >= MK_PROJECTOR_RECEIVERS_MAX || !MKProjectorReaches(i, model, matrix))
            continue;
        p->receivers[p->receiverCount].model = model;
        // The matrix is copied because drawing happens later, in MKProjectorsRender, when the
        // caller's matrix may have changed.
        p->receivers[p->receiverCount].matrix = *matrix;
        p->receiverCount++;
        added++;
    }
    return added;
}

int MKProjectorTextureMatrix(int projector, MKMatrix *out)
{
    const MKProjector *p = MKProjectorAt(projector);
    if (!p || !out)
        return 0;
    Vector4 eye(p->position.x, p->position.y, p->position.z);
    Vector4 target = eye.Add(p->direction);
    // Looking nearly straight up or down, y cannot serve as the up axis.
    Vector4 up = std::fabs(p->direction.y) > 0.7f ? Vector4(0, 0, 1) : Vector4(0, 1, 0);
    MKMatrix view, projection = {}, toTexture = MKIdentityMatrix;
    MKBuildLookAt(&view, &eye, &target, &up);
    float half = p->halfAngle * kDegrees; // half the cone angle: the edge of the cone is the edge of the texture
    // cos(90 degrees - half) is sin(half), so the scale is the cotangent of the half angle. At 30
    // degrees it is 0.866 / 0.5 = 1.732; a point on the cone's edge has x/z = 0.577, which lands
    // on 1. A sine that is not positive gives scale 0.
    float edge = std::cos(1.5707964f - half);
    float scale = edge > 0.0f ? std::cos(half) / edge : 0.0f;
    const float farDistance = 400.0f, nearDistance = 1.0f;
    projection.m[0] = projection.m[5] = scale;
    // Depth maps to 0..1 after the divide by w, which m[11] fills with z: z = 1 gives 0, and z =
    // 400 gives 400 / 400 = 1.
    projection.m[10] = farDistance / (farDistance - nearDistance);
    projection.m[11] = 1.0f;
    projection.m[14] = -nearDistance * projection.m[10];
    // Moves -1..1 to 0..1 and flips y, since texture rows run downwards: y = 1 becomes 0 and y =
    // -1 becomes 1.
    toTexture.m[0] = 0.5f, toTexture.m[5] = -0.5f, toTexture.m[12] = 0.5f, toTexture.m[13] = 0.5f;
    MKMatrix inverseView, a, b;
    MKCameraGetInverseView(&inverseView);
    // Order matters: camera space goes back to world, then into the projector's view, its
    // projection and last the texture square. The result depends on the current camera, so it has
    // to be rebuilt when the camera moves.
    MKMatrixMultiply(&a, &inverseView, &view);
    MKMatrixMultiply(&b, &a, &projection);
    MKMatrixMultiply(out, &b, &toTexture);
    return 1;
}

int MKProjectorsRender()
{
    for (int i = 1; MKProjectorAt(i); i++) {
        MKProjector *p = MKProjectorAt(i);
        if (p->receiverCount > 0) {
            MKMatrix texture;
            MKProjectorTextureMatrix(i, &texture);
            MKSetProjectorMode(p->texture, &texture);
            for (int r = 0; r < p->receiverCount; r++) {
                MKSetTransforms(&p->receivers[r].matrix, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
                MKRenderModelReflected(p->receivers[r].model);
            }
            if (g_mkProjectorDrawn)
                g_mkProjectorDrawn(i);
            // Projector mode ends only after the callback, which therefore runs with it still on.
            // Without this call, later draws would keep the projected texture.
            MKSetProjectorMode(0, nullptr);
        }
        p->receiverCount = 0;
    }
    return 1;
}

/* ---- Projected-mask receive states ---- */

static const uint32_t kMaskStates[] = {GFX_RS_ALPHABLENDENABLE, GFX_RS_BLENDOP,  GFX_RS_ALPHATESTENABLE,
                                       GFX_RS_ALPHAFUNC,        GFX_RS_ALPHAREF, GFX_RS_STENCILENABLE,
                                       GFX_RS_COLORWRITEENABLE};
enum { MK_MASK_STATES = sizeof(kMaskStates) / sizeof(kMaskStates[0]) };

// One slot only: a second save overwrites the first. states[i] belongs to kMaskStates[i], so both
// loops must walk the same table.
static struct {
    int saved;
    uint32_t pixelShader;
    uint32_t states[MK_MASK_STATES];
    uint32_t coordinateIndex, transformFlags;
    GfxMatrix transform;
} mk_mask;

// Call it before MKProjectedMaskSetUp, or it would record the mask's own states as the ones to put
// back.
int MKProjectedMaskSave()
{
    if (!g_pD3DDevice)
        return 0;
    g_pD3DDevice->GetPixelShader(&mk_mask.pixelShader);
    for (int i = 0; i < MK_MASK_STATES; i++)
        g_pD3DDevice->GetRenderState(kMaskStates[i], &mk_mask.states[i]);
    g_pD3DDevice->GetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, &mk_mask.coordinateIndex);
    g_pD3DDevice->GetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, &mk_mask.transformFlags);
    g_pD3DDevice->GetTransform(GFX_TS_TEXTURE0, &mk_mask.transform);
    mk_mask.saved = 1;
    return 1;
}

int MKProjectedMaskSetUp(int texture, const MKMatrix *projection)
{
    if (!g_pD3DDevice || !projection)
        return 0;
    g_pD3DDevice->SetPixelShader(0);
    g_pD3DDevice->SetRenderState(GFX_RS_COLORWRITEENABLE, 0);
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHABLENDENABLE, 0);
    // Only texels with alpha exactly 0 pass the test; rejected pixels never reach the stencil
    // increment.
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHATESTENABLE, 1);
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHAFUNC, GFX_CMP_EQUAL);
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHAREF, 0);
    g_pD3DDevice->SetRenderState(GFX_RS_STENCILENABLE, 1);
    g_pD3DDevice->SetRenderState(GFX_RS_STENCILPASS, GFX_STENCILOP_INCR);
    MKSetTexture(0, texture);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_SELECTARG1);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    // Coordinates are generated from the camera-space position, so the matrix passed in must start
    // from camera space, as the one from MKProjectorTextureMatrix does. The projected flag divides
    // by the fourth coordinate.
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, GFX_TCI_CAMERASPACEPOSITION);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, GFX_TTFF_COUNT4 | GFX_TTFF_PROJECTED);
    GfxMatrix m;
    std::memcpy(m.m, projection->m, sizeof(m.m));
    g_pD3DDevice->SetTransform(GFX_TS_TEXTURE0, &m);
    return 1;
}

int MKProjectedMaskRestore()
{
    if (!g_pD3DDevice || !mk_mask.saved)
        return 0;
    g_pD3DDevice->SetPixelShader(mk_mask.pixelShader);
    for (int i = 0; i < MK_MASK_STATES; i++)
        g_pD3DDevice->SetRenderState(kMaskStates[i], mk_mask.states[i]);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXCOORDINDEX, mk_mask.coordinateIndex);
    g_pD3DDevice->SetTextureStageState(0, GFX_TSS_TEXTURETRANSFORMFLAGS, mk_mask.transformFlags);
    g_pD3DDevice->SetTransform(GFX_TS_TEXTURE0, &mk_mask.transform);
    // Clearing the mark makes a second restore return 0 until the next save.
    mk_mask.saved = 0;
    return 1;
}
