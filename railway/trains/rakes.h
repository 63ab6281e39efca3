/** @file rakes.h Rakes: the trains on the layout, their vehicles, and the operations that build and change them. */
#pragma once

#include <cstdint>

#include "railway/track/track_route.h"
#include "railway/trains/stock_kind.h"

constexpr uint32_t kMaxRakeVehicles = 32; ///< vehicles of one rake
constexpr uint32_t kVehiclePositions = 6; ///< bogie positions kept per vehicle (groups 0 to 3 and two more)
constexpr float kMaxThrottle = 3.0f;      ///< fastest throttle: 1.5 units a frame

/** One vehicle slot of a rake. */
struct RakeVehicle {
    StockKind *kind;                         ///< the vehicle's own copy of its kind; the rake owns it
    uint32_t reversed;                       ///< 1 when its own front faces the rake's rear
    TrackPosition bogies[kVehiclePositions]; ///< one per bogie group, facing the vehicle's own forward
    float wheelAngles[kMaxKindWheels];       ///< radians in [0, 2 pi), wheels counted through the groups
    uint32_t wheelEvents[kMaxKindWheels];    ///< last turn: 0 none, 2 a quarter turn passed, 1 a half, three-quarter or
                                             ///< full turn
};

/** One train: up to 32 vehicles, slot 0 at the front. */
struct Rake {
    RakeVehicle vehicles[kMaxRakeVehicles]; ///< the vehicles
    uint32_t vehicleCount;                  ///< 0 to 32
    uint32_t inUse;                         ///< 1 while the rake stands on the track
    float throttle;                         ///< 0 to 3
    uint32_t direction;                     ///< the controller's direction switch
    uint32_t hasLoco;                       ///< 1 when a vehicle that can lead was found
    StockKind *locoKind;                    ///< that vehicle's kind copy
    uint32_t locoSlot;                      ///< that vehicle's slot
    float length;                           ///< sum of the vehicle lengths
    uint32_t drivingWheel;                  ///< the loco's wheel whose turns drive the steam beats
    float pushSpeed;                        ///< distance moved in the last motion step, never negative
};

/** The front and rear of a rake, both facing the rake's forward direction (towards slot 0). */
struct RakeEnds {
    TrackPosition front;         ///< front end
    TrackPosition rear;          ///< rear end
    TrackPosition frontReversed; ///< the front end facing the other way: other rakes list both as stops
    TrackPosition rearReversed;  ///< the rear end facing the other way
};

/** Results of AddTrainAt. */
enum AddTrainResult : uint32_t {
    ADD_TRAIN_PLACED = 0,    ///< on the track
    ADD_TRAIN_NO_SLOT = 1,   ///< all 32 rakes in use
    ADD_TRAIN_EMPTY = 2,     ///< the rake being built has no vehicles
    ADD_TRAIN_NO_ROOM = 3,   ///< an open end, points, an occupied crossing or another rake in the way
    ADD_TRAIN_OFF_TRACK = 4, ///< no laid piece there (the pointer missed the track)
};

/** @return why a placing was refused, in the words the screens show; null for ADD_TRAIN_PLACED */
const char *AddTrainRefusal(AddTrainResult result);

/** Results of DecoupleRakeAt. */
enum DecoupleResult : uint32_t {
    DECOUPLE_DONE = 0,            ///< split
    DECOUPLE_WRONG_DIRECTION = 1, ///< the loco would be left behind the standing part
    DECOUPLE_NO_SLOT = 2,         ///< no free rake slot for the new rake
    DECOUPLE_NO_COUPLING = 3,     ///< there is no coupling behind that vehicle
};

/** @return why a split was refused, in the words the screens show; null for DECOUPLE_DONE */
const char *DecoupleRefusal(DecoupleResult result);

/** The rake table and what goes with it. */
struct RakeTable {
    Rake rakes[kMaxRakes];              ///< the rakes
    RakeEnds ends[kMaxRakes];           ///< their ends
    Rake scratch;                       ///< assembles vehicle lists while rakes are merged or edited
    int32_t building;                   ///< slot of the rake being built, -1 when all are in use
    uint32_t controllerOpen[kMaxRakes]; ///< 1 while the rake's loco controller is open
};

extern RakeTable gRakes; ///< the rakes

/** @return the rake being built, or null when all 32 are in use. */
Rake *RakeBeingBuilt();

/**
 * Direction sign: positive when the rake runs front first.
 * @param rake the rake
 * @return +1 or -1
 */
int32_t RakeDirectionSign(const Rake &rake);

/**
 * Sets a throttle, kept finite and within [0, 3].
 * @param rake the rake
 * @param throttle the wanted value
 */
void SetRakeThrottle(Rake &rake, float throttle);

/**
 * Appends a vehicle to the rake being built; when there is none or it is full the copy is freed.
 * @param kind the vehicle's own kind copy; the rake takes it over
 * @param reversed 1 when the vehicle stands reversed
 */
void EditRakeAddVehicle(StockKind *kind, uint32_t reversed);

/** Frees the vehicles of the rake being built. @return the rake being built, or null. */
Rake *EditRakeClear();

/**
 * Removes and frees one vehicle of the rake being built; later ones move down.
 * @param index the vehicle slot; nothing when it is not below the count
 */
void EditRakeRemoveVehicle(uint32_t index);

/**
 * Takes a placed rake off the track and makes the rake being built out of its vehicles.
 * @param index the rake slot
 */
void EditRakeFromRake(uint32_t index);

/** Finds the loco and the driving wheel of a rake. */
void FindRakeLoco(Rake &rake);

/** Recomputes a rake's length from its vehicles. */
void ComputeRakeLength(Rake &rake);

/**
 * What AddTrainAt would answer now, without placing anything: the screens light a piece, or say why not, before
 * the click. Only the rake being built's own positions change (it is not on the track, so they show nowhere).
 * @param piece a laid piece; any other index is off the track
 * @return ADD_TRAIN_PLACED when a placing there would succeed, else the refusal
 */
AddTrainResult CanAddTrainAt(uint32_t piece);

/**
 * Puts the rake being built on the track at a piece; it refuses exactly where CanAddTrainAt does.
 * @param piece a laid piece; any other index is off the track
 */
AddTrainResult AddTrainAt(uint32_t piece);

/**
 * @param start where a new rake would begin
 * @return 1 when it would stand on a rake in use
 */
uint32_t RakeOverlapsOthers(const TrackPosition &start);

/**
 * Takes a rake off the track and frees its vehicles.
 * @param index the rake slot
 * @return 1
 */
uint32_t RemoveRake(uint32_t index);

/** Frees every vehicle and empties all rakes; slot 0 becomes the rake being built. */
void ClearAllRakes();

/**
 * What DecoupleRakeAt would answer now, without splitting anything.
 * @param index the rake slot
 * @param vehicle the split is behind this vehicle
 * @return DECOUPLE_DONE when the rake may be split there now, else the refusal
 */
DecoupleResult CanDecoupleAt(uint32_t index, uint32_t vehicle);

/**
 * @param index the rake slot
 * @param vehicle the split is behind this vehicle
 * @return 1 when the rake may be split there now
 */
uint32_t CanCoupleAt(uint32_t index, uint32_t vehicle);

/**
 * Splits a rake behind a vehicle; the vehicles after it become a new rake. It refuses exactly where CanDecoupleAt
 * does.
 * @param index the rake slot
 * @param vehicle the last vehicle kept
 */
DecoupleResult DecoupleRakeAt(uint32_t index, uint32_t vehicle);

/**
 * A piece was deleted: stored piece indices above it move down by one.
 * @param piece the deleted piece's index
 */
void RenumberRakeTrackIndices(uint32_t piece);

/**
 * The piece table was replaced: rakes on pieces that are gone are removed, the rest renumbered.
 * @param newIndexOfOld where the piece at each old index now stands, -1 when gone
 * @param oldCount entries in newIndexOfOld
 */
void RemapRakeTrackIndices(const int32_t *newIndexOfOld, uint32_t oldCount);

/** @return the rakes in use. */
uint32_t CountUsedRakes();

/**
 * Counts for the screens.
 * @param outInUse rakes in use
 * @param outWithLoco rakes in use with a loco
 * @param outCapacity always 32
 * @param outVehicles vehicles in all rakes in use
 */
void CountRakes(uint32_t &outInUse, uint32_t &outWithLoco, uint32_t &outCapacity, uint32_t &outVehicles);

/**
 * The rake's line in the train lists.
 * @param index the rake slot
 * @param text receives the line
 * @param size bytes of text
 */
void FormatRakeListEntry(uint32_t index, char *text, uint32_t size);

/**
 * What the user calls a rake: its loco's kind ("the diesel", "the steam train"), or "the unpowered rake".
 * @return a constant text
 */
const char *RakeCallName(const Rake &rake);

/**
 * The words that tell that one rake ran into another and they became one train: "Trains coupled: the diesel
 * joined the steam train". Two rakes of the same name are told apart by their numbers in the train lists.
 * @param mover the rake slot that ran into the other
 * @param standing the rake slot it joined
 */
void FormatCouplingWords(uint32_t mover, uint32_t standing, char *text, uint32_t size);

/** Copies a vehicle slot field by field. @return destination */
RakeVehicle &CopyRakeVehicle(RakeVehicle &destination, const RakeVehicle &source);

/** Copies all 32 vehicle slots and every rake field. @return destination */
Rake &CopyRake(Rake &destination, const Rake &source);

/**
 * Lays the vehicles out behind a front position, slot 0 first.
 * @param rake the rake whose vehicles get positions
 * @param cursor the front end, moved to the rear end
 * @return 1 when every move travelled its whole distance
 */
uint32_t LayOutVehiclesBehind(Rake &rake, TrackPosition &cursor);

/**
 * Lays the vehicles out ahead of a rear position, the last slot first.
 * @param rake the rake whose vehicles get positions
 * @param cursor the rear end, moved to the front end
 * @return 1 when every move travelled its whole distance
 */
uint32_t LayOutVehiclesAhead(Rake &rake, TrackPosition &cursor);

/**
 * Lists the ends of every rake in use but one as stops (each end in both directions).
 * @param except the rake to leave out, or kMaxRakes for none
 */
void ListRakeEndsAsStops(uint32_t except);

/** Empties the stop list, the occupancy bit and the blocking mask. */
void ClearRakeMotionState();
