/** @file world_trains_local.h The program's trains as the World calls them. */
#pragma once

#include "railway/trains/world_trains.h"

/** Each call reaches the rakes, their drawing and their sounds; the bench derives from it to time the draws. */
class WorldTrainsLocal : public WorldTrains {
public:
    uint32_t LoadStockCatalogue(uint32_t withModels) override;
    void ClearAllRakes() override;
    void ReleaseTrainSounds() override;
    void StopAllTrainSounds() override;
    void ApplySettings(uint32_t steam, uint32_t smallControllers, float vehicleDetailDistance) override;
    void UpdateRakes() override;
    void DrawAllRakes() override;
    void DrawRakesWithoutSounds() override;
    void MarkRakeModelsDrawn() override;
    void UpdateSteamEffects() override;
    DecoupleResult CanDecoupleAt(uint32_t rake, uint32_t vehicle) override;
    DecoupleResult DecoupleRakeAt(uint32_t rake, uint32_t vehicle) override;
    uint32_t RemoveRake(uint32_t rake) override;
    void FreeRakeStock(uint32_t rake) override;
    AddTrainResult CanAddTrainAt(uint32_t piece) override;
    AddTrainResult AddTrainAt(uint32_t piece) override;
    void PickTrains(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, int32_t &outRake,
                    int32_t &outVehicle) override;
    uint32_t VehicleBodyFrame(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3]) override;
    bool RakeInUse(uint32_t rake) override;
};
