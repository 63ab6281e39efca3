/** @file rake_draw.h Placing and drawing the vehicles of the rakes, the catalogue preview, and picking vehicles and
 * couplings. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/trains/stock_kind.h"

struct RakeVehicle;

/** What a placed model is, so the drawing knows which get a wheel's level of detail. */
enum ModelFrameRole : uint32_t {
    FRAME_BODY = 0,  ///< a fixed body part
    FRAME_BOGIE = 1, ///< a bogie
    FRAME_WHEEL = 2, ///< a wheel
    FRAME_ROD = 3,   ///< a coupling rod, rod follower or connecting rod
};

/** Where one model goes: its pivot lands on position, its local x and y axes become axisX and axisY. */
struct ModelFrame {
    uint32_t model;   ///< model handle, never 0
    uint32_t role;    ///< ModelFrameRole
    Vector4 pivot;    ///< in the model's own space
    Vector4 axisX;    ///< the model's x axis in the world
    Vector4 axisY;    ///< the model's y axis in the world
    Vector4 position; ///< where the pivot lands
};

/** Every model of a vehicle: body nodes, bogies, wheels and motion parts. */
constexpr uint32_t kMaxVehicleFrames = kMaxBodyNodes + kMaxBogieGroups + kMaxKindWheels + kMaxCouplingRods +
                                       kMaxRodFollowers + kMaxConnectingRods;

/** A vehicle's placement: the body frame and the frame of every model in drawing order. */
struct VehicleFrames {
    Vector4 bodyPoint;                    ///< B: where the body pivot lands
    Vector4 bodyRows[3];                  ///< R: forward, side, up of the body
    Vector4 bodyPivot;                    ///< p: the body pivot, z = 0
    int32_t drivingWheel;                 ///< running wheel index that moves the rods; -1 when none
    ModelFrame frames[kMaxVehicleFrames]; ///< the models
    uint32_t count;                       ///< entries in frames
};

/** Local geometry of models, read from the engine or faked by tests. */
struct StockModelQuery {
    Vector4 (*sphereCentre)(uint32_t model);                            ///< local bounding-sphere centre, radius in w
    void (*localBox)(uint32_t model, Vector4 &outMin, Vector4 &outMax); ///< local bounding box
};

/** @return the query that reads the engine's model table. */
const StockModelQuery &EngineModelQuery();

/** One bogie group's place on the track: its point and its frame rows (forward, side, up). */
struct GroupPlace {
    Vector4 point;   ///< P_g
    Vector4 rows[3]; ///< R_g
};

/**
 * The rotation half way between two frames, blended as quaternions the short way round.
 * @param a first frame rows
 * @param b second frame rows
 * @param t 0 gives a, 1 gives b
 * @param out the blended rows
 */
void BlendFrameRows(const Vector4 a[3], const Vector4 b[3], float t, Vector4 out[3]);

/** Which of a vehicle's models PlaceVehicleModels places. */
enum VehicleModelsPlaced : uint32_t {
    PLACE_ALL = 0,             ///< body nodes, bogies, wheels and rods
    PLACE_BODY = 1,            ///< the body nodes only (picking, or a vehicle too far for the rest to show)
    PLACE_BODY_AND_BOGIES = 2, ///< all but the wheels and rods
};

/**
 * Places a vehicle's models.
 * @param kind the vehicle's kind; its geometry is read through query when the record does not hold it
 * @param places one entry per bogie group
 * @param wheelAngles radians, wheels counted through the groups; null turns none
 * @param query the models' local geometry
 * @param placed VehicleModelsPlaced
 * @param out the frames
 * @return 0 when the vehicle draws nothing (no groups, or one group in a count-shifted kind)
 */
uint32_t PlaceVehicleModels(const StockKind &kind, const GroupPlace *places, const float *wheelAngles,
                            const StockModelQuery &query, uint32_t placed, VehicleFrames &out);

/** Reads a kind's models' geometry into its record (the record's own models, loaded), through query. */
void ReadStockKindGeometry(StockKind &kind, const StockModelQuery &query);

/**
 * How near a point a vehicle's running gear can come wherever its wheels have turned, from its record's geometry
 * (ReadStockKindGeometry): no wheel's or rod's sphere centre lies nearer than gear, no bogie's nearer than bogies.
 */
void NearestVehicleGear(const StockKind &kind, const GroupPlace *places, const Vector4 &point, float &gear,
                        float &bogies);

/**
 * Frames of a catalogue kind for the preview: every model at the origin, turned about the vertical.
 * @return the number of frames written to out (at most kMaxVehicleFrames)
 */
uint32_t PlacePreviewModels(const StockKind &kind, float angleDegrees, const StockModelQuery &query, ModelFrame *out);

/**
 * The coupling point behind a vehicle, 3 units above the track.
 * @return 0 when the vehicle has no kind
 */
uint32_t VehicleCouplingPoint(const RakeVehicle &vehicle, Vector4 &out);

/** The nearest coupling found by PickRakeVehicleNear. */
struct CouplingPick {
    int32_t rake;    ///< rake index, -1 when none
    int32_t vehicle; ///< the coupling is behind this vehicle, -1 when none
    Vector4 point;   ///< the coupling point
};

/**
 * Nearest coupling between two vehicles within 4 units of the ray, in front of its origin.
 * @return 1 when one was found
 */
uint32_t PickRakeVehicleNear(const Vector4 &origin, const Vector4 &direction, CouplingPick &out);

/** Places one vehicle and gives its models to the frame's batches (rake_batch.h), which draw them; its body
 *  nodes are left marked as drawn (not visible). */
void DrawRakeVehicle(RakeVehicle &vehicle);

/** Sets each rake's sounds and draws every vehicle of every rake in use. */
void DrawAllRakes();

/** Draws every vehicle of every rake in use and sets no sound: the reflection's draw of the rakes. The vehicles
 *  are placed in slices on the engine's slice helpers and the drawing thread, and batched in order after. */
void DrawRakesWithoutSounds();

/** How many slice helpers DrawRakesWithoutSounds places vehicles on besides the drawing thread (0: none). */
void SetRakePlacementHelpers(uint32_t helpers);

/** The vehicles from first to end (past the last) of slice slice of slices: in order, and together all of them
 *  once, each slice within one of the others' length. */
void RakeVehicleSlice(uint32_t vehicles, uint32_t slices, uint32_t slice, uint32_t &first, uint32_t &end);

/** The same draw model by model, every wheel at every distance: the picture the batches must give. */
void DrawRakesOneByOne();

/** Makes every body node of every rake in use visible again after a frame's draw. */
void MarkRakeModelsDrawn();

/** Renders a catalogue kind at the origin under the preview camera; the camera is put back afterwards. */
void DrawStockPreview(uint32_t index, float angleDegrees);

/**
 * Distance along the ray to a model placed by a world matrix; the World answers from its collision data.
 * @return the hit distance, or a value of 1e20 or more for none
 */
using ModelRayCast = float (*)(uint32_t model, const MKMatrix &world, const Vector4 &origin, const Vector4 &direction);

/** The nearest pick so far, as PickTrains keeps it. */
struct TrainPick {
    int32_t rake;    ///< -1 when none
    int32_t vehicle; ///< -1 when none
    float distance;  ///< best hit distance, 1e20 when none
};

/**
 * Tests one vehicle's first body node against the ray.
 * @return 1 when it was hit nearer than the best so far (pick then updated)
 */
uint32_t PickRakeVehicle(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, RakeVehicle &vehicle,
                         int32_t rake, int32_t index, TrainPick &pick);

/** Nearest vehicle of any rake in use hit by the ray. */
void PickTrains(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, int32_t &outRake,
                int32_t &outVehicle);

/**
 * Wheel level-of-detail distance: 50 units, or 0 when the quality setting is low. Every loaded kind's and
 * vehicle's wheels take it as the switch to their further level.
 */
void SetWheelDetailDistance(float distance);

/** Gives a kind's wheels the wheel detail distance as the switch to their further level (its models loaded). */
void ApplyWheelDetailDistance(const StockKind &kind);

/**
 * Where a vehicle's body stands, placed as the drawing places it.
 * @param rake the rake slot
 * @param vehicle the vehicle slot
 * @param outPosition where the body pivot lands
 * @param outRows the body's forward, side and up
 * @return 0 when there is no such vehicle or it draws nothing
 */
uint32_t VehicleBodyFrame(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3]);
