/** @file picker.h What lies under the pointer: terrain, floor, track, open ends, scenery and rakes; ray casts at box
 * trees. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

class Pointer;
struct CollisionNode;
struct FlexTree;

constexpr float kRayNoHit = 1e20f;         ///< ray distance that means "no hit"
constexpr float kOpenEndPickRadius = 4.0f; ///< an open end is picked when the ray passes closer than this

/** Picker mask bits: the kinds of object the current World mode asks for. */
enum PickerMaskBits : uint32_t {
    PICKER_TERRAIN = 1,
    PICKER_RAKES = 2,
    PICKER_TRACK = 4,
    PICKER_SCENICS = 8,
};

/** The records of the last pick; each tested kind keeps its own nearest hit. */
class Picker {
public:
    uint32_t terrainHit;     ///< 1 when the ray met the terrain
    Vector4 terrainPoint;    ///< where it met it
    uint32_t floorHit;       ///< 1 when the ray meets the plane z = 0 ahead of the eye
    Vector4 floorPoint;      ///< where, w 0
    int32_t trackPiece;      ///< track piece under the ray, -1 none
    uint32_t scenicHit;      ///< 1 when a scenic item is under the ray
    uint32_t scenicIndex;    ///< that item
    int32_t controlPoint;    ///< control point of the flexible piece under the ray, -1 none
    int32_t openEnd;         ///< index into the layout's open-end list, -1 none
    int32_t vehicle;         ///< vehicle under the ray, -1 none
    int32_t rake;            ///< its rake, -1 none
    int32_t decoupleRake;    ///< rake of the vehicle nearest the ray in a rake that can be split, -1 none
    int32_t decoupleVehicle; ///< that vehicle, -1 none
    uint32_t mask;           ///< PickerMaskBits

    /** Clears the terrain, scenic and mask fields; the others stay as allocated (zero) until the first pick. */
    Picker();
    /** @return 1 */
    uint32_t SetPickMask(uint32_t bits);
    /** Copies the terrain point; @return the terrain hit flag */
    uint32_t GetTerrainPoint(Vector4 &out) const;
    /** @return the track piece, -1 none */
    int32_t GetTrackPiece() const;
    /** Writes the scenic index; @return the scenic hit flag */
    uint32_t GetScenic(uint32_t &outIndex) const;
    /** @return the rake under the ray, -1 none */
    int32_t GetRake() const;
};

/**
 * The pointer ray: from the camera's eye through the screen point, unprojected with the
 * engine camera's view and projection over the whole back buffer.
 * @param outOrigin receives the eye
 * @param outDirection receives the unit direction
 */
void ScreenRay(float x, float y, Vector4 &outOrigin, Vector4 &outDirection);

/** Fills the picker for one ray (origin at the eye, unit direction). */
void PickAlongRay(Picker &picker, const Vector4 &origin, const Vector4 &direction);

/**
 * Fills the picker for the ray through the pointer's position.
 * @param pointer the pointer; null casts through the screen's top-left corner
 * @return 1
 */
uint32_t PickUnderPointer(Picker &picker, const Pointer *pointer);

/**
 * The terrain seen through the middle of the view, two thirds down.
 * @param out receives the point the terrain pick reports
 * @return 1 when the ray met the terrain
 */
uint32_t ViewTerrainPoint(Vector4 &out);

/**
 * What a zoom heads for through a point of the view (back-buffer pixels): the item, ground or table top seen there;
 * where the view passes beside the table, the point of the table top nearest to where it meets the table's plane.
 * @return 0 when the view there looks level or up, and nothing is seen
 */
uint32_t PickViewTarget(float x, float y, Vector4 &out);

/**
 * Distance along the ray to the nearest leaf box of a model's box tree placed by a world matrix.
 * Only nodes inside the tree are read and a child must come after its parent, so a damaged tree
 * can neither read outside nor loop.
 * @param tree the tree, node 0 the root; null for none
 * @param nodeCount nodes in the tree
 * @param world the model's world matrix
 * @return the ray parameter in units of the direction's length, kRayNoHit for none
 */
float RayCastModel(const CollisionNode *tree, uint32_t nodeCount, const MKMatrix &world, const Vector4 &origin,
                   const Vector4 &direction);

/** The same for a flexible curve's picking tree (15 nodes). */
float RayCastModel(const FlexTree *tree, const MKMatrix &world, const Vector4 &origin, const Vector4 &direction);

/**
 * The distance at which the ray enters a box given by its centre and three half-axes (world space).
 * @return 0 when the origin is inside, kRayNoHit when the box is missed
 */
float RayHitBox(const Vector4 &centre, const Vector4 axes[3], const Vector4 &origin, const Vector4 &direction);

/**
 * Distance along the ray to an engine model's collision boxes, the model placed at a position
 * with two axes as it is drawn.
 * @param model engine model handle (1 to kWorldModelsMax)
 */
float RayCastPlacedModel(uint32_t model, const Vector4 &position, const Vector4 &axisA, const Vector4 &axisB,
                         const Vector4 &origin, const Vector4 &direction);

/**
 * The scenery's ray test: an engine model placed at a position and turned about the vertical by rotation
 * degrees, as the scenery draws it.
 * @return 1 with outDistance set on a hit, else 0
 */
uint32_t RayCastScenicModel(uint32_t model, const Vector4 &position, float rotation, const Vector4 &origin,
                            const Vector4 &direction, float &outDistance);

/** Switches every engine light on. @return 1 */
uint32_t EnableAllLights();

/** Fills the track's ray-cast and hovered-piece hooks and the World's pointer and picker entries. */
void InstallPointerAndPicker();
