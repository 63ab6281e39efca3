/** @file picker.cpp Casting the pointer ray at the world once a frame, and at models' box trees.
 *
 * The ray starts at the eye and passes through the pointer's pixel on the near plane. Each kind
 * of object the World's mode asks for keeps its own nearest hit; the kinds do not compete and
 * the caller chooses among them.
 *
 * A model's collision shape is a tree of oriented boxes. The walk tests a node's box with the
 * slab method along each of its three half-axes and enters the children only of a box the ray
 * meets closer than the best leaf so far. The trees come from model files, so the walk trusts
 * nothing in them: a child index must lie inside the tree and after its parent (a tree in file
 * order always has that), and no walk tests more boxes than the tree holds. A damaged tree can
 * then neither read outside its nodes nor loop, and only misses.
 */
#include "railway/world/picker.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_model.h"
#include "platform/d3dx/d3dx_maths.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/flex_curve.h"
#include "railway/track/flex_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_world_hooks.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/world_trains.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui_local.h"

/** A vehicle model against the ray, through the World's collision data for its handle. */
static float CastVehicleModel(uint32_t model, const MKMatrix &world, const Vector4 &origin, const Vector4 &direction)
{
    if (model == 0 || model > kWorldModelsMax)
        return kRayNoHit;
    const ModelInfo &info = GetWorldSceneData().modelInfo[model - 1];
    if (!info.collision || info.collisionNodes == 0)
        return kRayNoHit;
    return RayCastModel(info.collision, info.collisionNodes, world, origin, direction);
}

Picker::Picker()
{
    terrainHit = 0;
    terrainPoint = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    scenicHit = 0;
    scenicIndex = 0;
    mask = 0;
}

uint32_t Picker::SetPickMask(uint32_t bits)
{
    mask = bits;
    return 1;
}

uint32_t Picker::GetTerrainPoint(Vector4 &out) const
{
    out = terrainPoint;
    return terrainHit;
}

int32_t Picker::GetTrackPiece() const
{
    return trackPiece;
}

uint32_t Picker::GetScenic(uint32_t &outIndex) const
{
    outIndex = scenicIndex;
    return scenicHit;
}

int32_t Picker::GetRake() const
{
    return rake;
}

void ScreenRay(float x, float y, Vector4 &outOrigin, Vector4 &outDirection)
{
    const D3dxViewport viewport = {0.0f, 0.0f, MKScreenWidth, MKScreenHeight, 0.0f, 1.0f};
    const D3dxVector3 screen = {x, y, 0.0f};
    D3dxVector3 near = {0.0f, 0.0f, 0.0f};
    D3dxVec3Unproject(&near, &screen, &viewport, (const D3dxMatrix *)&g_mkCamera.projection,
                      (const D3dxMatrix *)&g_mkCamera.view, nullptr);
    outOrigin = Vector4(g_mkCamera.eye.x, g_mkCamera.eye.y, g_mkCamera.eye.z, 0.0f);
    Vector4 d(near.x - outOrigin.x, near.y - outOrigin.y, near.z - outOrigin.z, 0.0f);
    const float length = std::sqrt(d.LengthSquared());
    outDirection = length > 0.0f ? d.Scale(1.0f / length) : Vector4(0.0f, 0.0f, 1.0f, 0.0f);
}

/** The open end the ray passes nearest, closer than the pick radius and ahead of the eye; -1 none. */
static int32_t NearestOpenEnd(const Vector4 &origin, const Vector4 &direction)
{
    int32_t best = -1;
    float bestSquared = kOpenEndPickRadius * kOpenEndPickRadius;
    const uint32_t count = gTrackLayout.openEndCount < kMaxOpenEnds ? gTrackLayout.openEndCount : kMaxOpenEnds;
    for (uint32_t i = 0; i < count; i++) {
        const Vector4 d = gTrackLayout.openEnds[i].position.Subtract(origin);
        const float along = MKDot3(d, direction);
        if (along <= 0.0f)
            continue; // behind the eye (or level with it): not what the pointer shows
        const float squared = d.LengthSquared() - along * along;
        if (squared < bestSquared) {
            bestSquared = squared;
            best = (int32_t)i;
        }
    }
    return best;
}

void PickAlongRay(Picker &picker, const Vector4 &origin, const Vector4 &direction)
{
    if (direction.z == 0.0f) {
        picker.floorHit = 0;
    } else {
        const float t = -origin.z / direction.z;
        picker.floorHit = t > 0.0f ? 1u : 0u;
        if (picker.floorHit)
            picker.floorPoint = origin.Add(direction.Scale(t));
    }

    WorldScenery &scenery = GetWorldScenery();
    picker.terrainHit = 0;
    if (picker.mask & PICKER_TERRAIN)
        picker.terrainHit = scenery.TerrainRayPick(origin, direction, picker.terrainPoint) ? 1u : 0u;

    picker.trackPiece = -1;
    picker.openEnd = -1;
    if (picker.mask & PICKER_TRACK) {
        picker.trackPiece = PickTrackPiece(origin, direction);
        // The piece being laid stands one past the laid ones, and its control points are picked as theirs.
        if (picker.trackPiece >= 0 && (uint32_t)picker.trackPiece <= gTrackLayout.pieceCount) {
            TrackPiece &piece = gTrackLayout.pieces[picker.trackPiece];
            if (piece.flexible) {
                picker.controlPoint = piece.curve.PickControlPoint(origin, direction, FlexGrabReach(piece.curve));
                piece.curve.SetSelectedPoint(picker.controlPoint);
            }
        }
        picker.openEnd = NearestOpenEnd(origin, direction);
    }

    picker.scenicHit = 0;
    if (picker.mask & PICKER_SCENICS)
        picker.scenicHit = PickScenicInstance(origin, direction, picker.scenicIndex) ? 1u : 0u;

    picker.vehicle = picker.rake = -1;
    picker.decoupleRake = picker.decoupleVehicle = -1;
    if (picker.mask & PICKER_RAKES) {
        GetWorldTrains().PickTrains(origin, direction, CastVehicleModel, picker.rake, picker.vehicle);
        CouplingPick coupling;
        PickRakeVehicleNear(origin, direction, coupling);
        picker.decoupleRake = coupling.rake;
        picker.decoupleVehicle = coupling.vehicle;
    }
}

uint32_t PickUnderPointer(Picker &picker, const Pointer *pointer)
{
    Vector4 origin, direction;
    ScreenRay(pointer ? (float)pointer->x : 0.0f, pointer ? (float)pointer->y : 0.0f, origin, direction);
    PickAlongRay(picker, origin, direction);
    return 1;
}

uint32_t ViewTerrainPoint(Vector4 &out)
{
    Vector4 origin, direction;
    ScreenRay(MKScreenWidth * 0.5f, MKScreenHeight * 0.6666667f, origin, direction);
    Vector4 hit(0.0f, 0.0f, 0.0f, 0.0f);
    const int32_t got = GetWorldScenery().TerrainRayPick(origin, direction, hit);
    out = hit;
    return got ? 1u : 0u;
}

/** How far in from the table's edge a zoom that passed beside the table heads. */
static constexpr float kTargetInset = 20.0f;

uint32_t PickViewTarget(float x, float y, Vector4 &out)
{
    Vector4 origin, direction;
    ScreenRay(x, y, origin, direction);
    // An item standing there is what the view shows, not the ground behind it: the zoom heads for the item and
    // stops short of it.
    const float item = ScenicRayDistance(origin, direction);
    const bool ground = GetWorldScenery().TerrainRayPick(origin, direction, out);
    if (item < kScenicRayMissed && (!ground || item * item < out.Subtract(origin).LengthSquared())) {
        out = origin.Add(direction.Scale(item));
        out.w = 0.0f;
        return 1;
    }
    if (ground)
        return 1;
    // Beside the table a zoom towards the table's plane would bring the eye down to the table's height in mid-air,
    // looking at the floor and the legs: it heads for the table instead.
    if (!(direction.z > 0.0f) || !(origin.z < 0.0f))
        return 0;
    out = origin.Add(direction.Scale(-origin.z / direction.z));
    out.w = 0.0f;
    MoveOntoTableTop(out.x, out.y, kTargetInset);
    return 1;
}

// ---- box trees ------------------------------------------------------------------------------------

float RayHitBox(const Vector4 &centre, const Vector4 axes[3], const Vector4 &origin, const Vector4 &direction)
{
    float nearT = 0.0f, farT = kRayNoHit;
    for (int i = 0; i < 3; i++) {
        const Vector4 &a = axes[i];
        if (a.LengthSquared() == 0.0f)
            continue;
        const float r = std::fabs(MKDot3(axes[0], a)) + std::fabs(MKDot3(axes[1], a)) + std::fabs(MKDot3(axes[2], a));
        const float c = MKDot3(centre, a), o = MKDot3(origin, a), s = MKDot3(direction, a);
        if (o > c + r) {
            if (s >= 0.0f)
                return kRayNoHit;
            nearT = std::fmax(nearT, (c + r - o) / s);
            farT = std::fmin(farT, (c - r - o) / s);
        } else if (o < c - r) {
            if (s <= 0.0f)
                return kRayNoHit;
            nearT = std::fmax(nearT, (c - r - o) / s);
            farT = std::fmin(farT, (c + r - o) / s);
        } else if (s != 0.0f) {
            farT = std::fmin(farT, ((s > 0.0f ? c + r : c - r) - o) / s);
        }
    }
    return nearT < farT ? nearT : kRayNoHit;
}

namespace {

/** The box of one node in world space. */
template <typename Node>
void NodeBox(const Node &node, const MKMatrix &world, const MKMatrix &turn, Vector4 &centre, Vector4 axes[3])
{
    const Vector4 c(node.centre[0], node.centre[1], node.centre[2], 1.0f);
    MKTransformPoint4(&centre, &world, &c);
    const float *half[3] = {node.axisA, node.axisB, node.axisC};
    for (int i = 0; i < 3; i++) {
        const Vector4 a(half[i][0], half[i][1], half[i][2], 0.0f);
        MKTransformPoint4(&axes[i], &turn, &a);
        axes[i].w = 0.0f;
    }
}

constexpr uint32_t kRayWalkStack = 256; ///< pending second children of one walk

/**
 * Depth-first walk: a node is entered when its box is met closer than the best leaf; a leaf met
 * closer becomes the best. Second children wait on a stack while the first child's branch is walked.
 */
template <typename Node>
float RayWalkBoxTree(const Node *nodes, uint32_t count, const MKMatrix &world, const Vector4 &origin,
                     const Vector4 &direction)
{
    if (!nodes || count == 0)
        return kRayNoHit;
    MKMatrix turn = world;
    turn.m[12] = turn.m[13] = turn.m[14] = 0.0f;
    float best = kRayNoHit;
    uint32_t stack[kRayWalkStack];
    uint32_t depth = 0;
    uint32_t tests = 0;
    uint32_t index = 0;
    for (;;) {
        bool descended = false;
        if (tests < count) {
            tests++;
            const Node &node = nodes[index];
            Vector4 centre, axes[3];
            NodeBox(node, world, turn, centre, axes);
            const float t = RayHitBox(centre, axes, origin, direction);
            if (t < best) {
                if (node.firstChild == 0) {
                    best = t;
                } else {
                    const uint32_t second = node.secondChild;
                    if (second > index && second < count && depth < kRayWalkStack)
                        stack[depth++] = second;
                    if (node.firstChild > index && node.firstChild < count) {
                        index = node.firstChild;
                        descended = true;
                    }
                }
            }
        }
        if (descended)
            continue;
        if (depth == 0 || tests >= count)
            break;
        index = stack[--depth];
    }
    return best;
}

} // namespace

float RayCastModel(const CollisionNode *tree, uint32_t nodeCount, const MKMatrix &world, const Vector4 &origin,
                   const Vector4 &direction)
{
    return RayWalkBoxTree(tree, nodeCount, world, origin, direction);
}

float RayCastModel(const FlexTree *tree, const MKMatrix &world, const Vector4 &origin, const Vector4 &direction)
{
    return tree ? RayWalkBoxTree(tree->nodes, kFlexTreeNodes, world, origin, direction) : kRayNoHit;
}

float RayCastPlacedModel(uint32_t model, const Vector4 &position, const Vector4 &axisA, const Vector4 &axisB,
                         const Vector4 &origin, const Vector4 &direction)
{
    if (model == 0 || model > kWorldModelsMax)
        return kRayNoHit;
    const ModelInfo &info = GetWorldSceneData().modelInfo[model - 1];
    if (!info.collision || info.collisionNodes == 0)
        return kRayNoHit;
    // Placed through the model itself, so the pivot and axes count exactly as in the draw.
    if (!MKModelSetPosition((int)model, &position) || !MKModelSetAxes((int)model, &axisA, &axisB))
        return kRayNoHit;
    MKMatrix world;
    if (!MKModelGetMatrix((int)model, &world))
        return kRayNoHit;
    return RayCastModel(info.collision, info.collisionNodes, world, origin, direction);
}

uint32_t RayCastScenicModel(uint32_t model, const Vector4 &position, float rotation, const Vector4 &origin,
                            const Vector4 &direction, float &outDistance)
{
    const float radians = rotation * 0.017453292f;
    const Vector4 axisA(std::cos(radians), std::sin(radians), 0), axisB(-std::sin(radians), std::cos(radians), 0);
    const float distance = RayCastPlacedModel(model, position, axisA, axisB, origin, direction);
    if (!(distance < kRayNoHit))
        return 0;
    outDistance = distance;
    return 1;
}

uint32_t EnableAllLights()
{
    MKLightsApplyMask(0xFFFFFFFFu);
    return 1;
}

// ---- the track's hooks and the World's entries ----------------------------------------------------

static float TrackRayCastTree(const FlexTree *tree, const Vector4 &origin, const Vector4 &direction)
{
    return RayCastModel(tree, MKIdentityMatrix, origin, direction);
}

static int32_t HoveredPiece()
{
    return gApp.picker ? gApp.picker->trackPiece : -1;
}

Picker *WorldUiLocal::CreatePicker()
{
    return XNew<Picker>();
}

void WorldUiLocal::ReleasePicker(Picker *picker)
{
    XFree(picker);
}

void WorldUiLocal::PickUnderPointer(Picker *picker, uint32_t mask)
{
    if (!picker)
        return;
    picker->SetPickMask(mask);
    ::PickUnderPointer(*picker, gApp.pointer);
}

void WorldUiLocal::ReadInput(Pointer *pointer, Picker *picker, WorldInput &out)
{
    if (pointer) {
        out.x = pointer->x;
        out.y = pointer->y;
        out.moveX = pointer->GetMoveX();
        out.moveY = pointer->GetMoveY();
        for (uint32_t button : {UI_BUTTON_LEFT, UI_BUTTON_RIGHT}) {
            out.held[button] = pointer->IsButtonDown(button) != 0;
            out.pressed[button] = pointer->WasButtonPressed(button) != 0;
        }
        out.doubleClick = pointer->doubleClick != 0;
        out.wheel = pointer->GetWheelDelta();
    }
    if (picker) {
        out.onGround = picker->GetTerrainPoint(out.ground) != 0;
        out.piece = picker->trackPiece;
        out.openEnd = picker->openEnd;
        out.scenic = picker->scenicHit ? (int32_t)picker->scenicIndex : -1;
        // A vehicle and a coupling are each there only with both of their indices.
        const bool onVehicle = picker->rake >= 0 && picker->vehicle >= 0;
        out.rake = onVehicle ? picker->rake : -1;
        out.vehicle = onVehicle ? picker->vehicle : -1;
        const bool onCoupling = picker->decoupleRake >= 0 && picker->decoupleVehicle >= 0;
        out.decoupleRake = onCoupling ? picker->decoupleRake : -1;
        out.decoupleVehicle = onCoupling ? picker->decoupleVehicle : -1;
    }
}

Pointer *WorldUiLocal::CreatePointer()
{
    return XNew<Pointer>();
}

void WorldUiLocal::ReleasePointer(Pointer *pointer)
{
    if (!pointer)
        return;
    pointer->ReleaseDevice();
    XFree(pointer);
}

void WorldUiLocal::PointerUpdate(Pointer *pointer)
{
    if (pointer)
        pointer->Update();
}

void WorldUiLocal::PointerDraw(Pointer *pointer)
{
    if (pointer)
        pointer->Draw();
}

void WorldUiLocal::PointerSetVisible(Pointer *pointer, bool visible)
{
    if (pointer)
        pointer->SetVisible(visible);
}

void WorldUiLocal::PointerOnLeftWindow(Pointer *pointer)
{
    if (pointer)
        pointer->OnLeftWindow();
}

void WorldUiLocal::PointerSetOutside(Pointer *pointer, bool outside)
{
    if (pointer)
        pointer->SetOutside(outside);
}

bool WorldUiLocal::ViewTerrainPoint(Vector4 &out)
{
    return ::ViewTerrainPoint(out) != 0;
}

void InstallPointerAndPicker()
{
    TrackWorldHooks &track = GetTrackWorldHooks();
    track.rayCastTree = TrackRayCastTree;
    track.rayCastModel = RayCastPlacedModel;
    track.hoveredPiece = HoveredPiece;
}
