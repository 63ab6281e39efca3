/** @file world_trains.h What the World asks of the trains: one interface, its do-nothing base and the one in use. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/trains/rake_draw.h"
#include "railway/trains/rakes.h"

/**
 * The trains as the World, its picker and its cameras call them. The program's trains are WorldTrainsLocal
 * (world_trains_local.h); tests derive from NoWorldTrains and replace what they watch.
 */
class WorldTrains {
public:
    virtual ~WorldTrains() = default;

    /** Counts and loads "scenes\trains\*.msf"; the count. */
    virtual uint32_t LoadStockCatalogue(uint32_t withModels) = 0;
    virtual void ClearAllRakes() = 0;      ///< frees every vehicle's stock copy and empties all rakes
    virtual void ReleaseTrainSounds() = 0; ///< releases the per-rake sound handles
    virtual void StopAllTrainSounds() = 0; ///< stops every rake's sounds
    virtual void ApplySettings(uint32_t steam, uint32_t smallControllers, float vehicleDetailDistance) = 0;

    virtual void UpdateRakes() = 0;            ///< rake ends, occupancy and motion; before the input
    virtual void DrawAllRakes() = 0;           ///< every vehicle with the current camera
    virtual void DrawRakesWithoutSounds() = 0; ///< the same draw for the reflection: the sounds are set once a frame
    virtual void MarkRakeModelsDrawn() = 0;    ///< after a rake draw
    virtual void UpdateSteamEffects() = 0;     ///< steam emission from the setting and the throttle
    /** What DecoupleRakeAt would answer now; nothing is split. */
    virtual DecoupleResult CanDecoupleAt(uint32_t rake, uint32_t vehicle) = 0;
    virtual DecoupleResult DecoupleRakeAt(uint32_t rake, uint32_t vehicle) = 0;

    virtual uint32_t RemoveRake(uint32_t rake) = 0; ///< removes the rake's sounds and controller
    virtual void FreeRakeStock(uint32_t rake) = 0;  ///< frees the rake's vehicle stock copies once, count 0
    /** What AddTrainAt would answer now; nothing is placed. */
    virtual AddTrainResult CanAddTrainAt(uint32_t piece) = 0;
    virtual AddTrainResult AddTrainAt(uint32_t piece) = 0;

    /** Rake and vehicle hit nearest by the ray, or -1 and -1; CAST tests a vehicle model against the ray. */
    virtual void PickTrains(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, int32_t &outRake,
                            int32_t &outVehicle) = 0;
    /** Body position and frame rows of a vehicle; 0 when there is no such vehicle. */
    virtual uint32_t VehicleBodyFrame(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3]) = 0;
    /** Whether the slot holds a train now: a pick made before the rakes moved may name one coupled away since. */
    virtual bool RakeInUse(uint32_t rake) = 0;
};

/** An empty railway: no stock, no rakes, picks that miss, placing refused as "nothing to place", draws that do
 *  nothing. The World uses it until the program sets its own trains; tests derive from it. */
class NoWorldTrains : public WorldTrains {
public:
    uint32_t LoadStockCatalogue(uint32_t) override { return 0; }
    void ClearAllRakes() override {}
    void ReleaseTrainSounds() override {}
    void StopAllTrainSounds() override {}
    void ApplySettings(uint32_t, uint32_t, float) override {}
    void UpdateRakes() override {}
    void DrawAllRakes() override {}
    void DrawRakesWithoutSounds() override {}
    void MarkRakeModelsDrawn() override {}
    void UpdateSteamEffects() override {}
    DecoupleResult CanDecoupleAt(uint32_t, uint32_t) override { return DECOUPLE_NO_SLOT; }
    DecoupleResult DecoupleRakeAt(uint32_t, uint32_t) override { return DECOUPLE_NO_SLOT; }
    uint32_t RemoveRake(uint32_t) override { return 0; }
    void FreeRakeStock(uint32_t) override {}
    AddTrainResult CanAddTrainAt(uint32_t) override { return ADD_TRAIN_EMPTY; }
    AddTrainResult AddTrainAt(uint32_t) override { return ADD_TRAIN_EMPTY; }
    void PickTrains(const Vector4 &, const Vector4 &, ModelRayCast, int32_t &outRake, int32_t &outVehicle) override
    {
        outRake = -1;
        outVehicle = -1;
    }
    uint32_t VehicleBodyFrame(uint32_t, uint32_t, Vector4 &, Vector4[3]) override { return 0; }
    bool RakeInUse(uint32_t) override { return false; }
};

/** @return the trains the World calls; a NoWorldTrains until SetWorldTrains names others. */
WorldTrains &GetWorldTrains();

/** The World calls TRAINS from now on; null puts the empty railway back. TRAINS outlives its use. */
void SetWorldTrains(WorldTrains *trains);

/** @return the program's trains. */
WorldTrains &LocalWorldTrains();
