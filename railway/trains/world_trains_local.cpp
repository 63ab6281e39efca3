/** @file world_trains_local.cpp The program's trains as the World calls them, and the trains the World uses. */
#include "railway/trains/world_trains_local.h"

#include "railway/trains/rake_draw.h"
#include "railway/trains/rake_motion.h"
#include "railway/trains/rake_sounds.h"
#include "railway/trains/stock_kind.h"

// Passes the World's calls on to the free functions of the trains, and holds the pointer that
// decides which trains the World reaches. The leading :: matters where a member shares the free
// function's name: without it the member would call itself without end. FreeRakeStock and
// RakeInUse work on gRakes directly instead.
uint32_t WorldTrainsLocal::LoadStockCatalogue(uint32_t withModels)
{
    return ::LoadStockCatalogue(withModels);
}
void WorldTrainsLocal::ClearAllRakes()
{
    ::ClearAllRakes();
}
void WorldTrainsLocal::ReleaseTrainSounds()
{
    ::ReleaseTrainSounds();
}
void WorldTrainsLocal::StopAllTrainSounds()
{
    ::StopAllTrainSounds();
}

/** The trains' share of the settings read at start-up; the controllers' size is the screens' business. */
void WorldTrainsLocal::ApplySettings(uint32_t steam, uint32_t, float vehicleDetailDistance)
{
    SetTrainSteamSetting(steam);
    // ReadSettings passes 0 here for low quality and 50 otherwise.
    SetWheelDetailDistance(vehicleDetailDistance);
}

void WorldTrainsLocal::UpdateRakes()
{
    ::UpdateRakes();
}
void WorldTrainsLocal::DrawAllRakes()
{
    ::DrawAllRakes();
}
void WorldTrainsLocal::DrawRakesWithoutSounds()
{
    ::DrawRakesWithoutSounds();
}
void WorldTrainsLocal::MarkRakeModelsDrawn()
{
    ::MarkRakeModelsDrawn();
}
void WorldTrainsLocal::UpdateSteamEffects()
{
    ::UpdateSteamEffects();
}

DecoupleResult WorldTrainsLocal::CanDecoupleAt(uint32_t rake, uint32_t vehicle)
{
    return ::CanDecoupleAt(rake, vehicle);
}

DecoupleResult WorldTrainsLocal::DecoupleRakeAt(uint32_t rake, uint32_t vehicle)
{
    return ::DecoupleRakeAt(rake, vehicle);
}

uint32_t WorldTrainsLocal::RemoveRake(uint32_t rake)
{
    return ::RemoveRake(rake);
}

/** Frees what is left of a removed rake's vehicle copies, once: each is nulled and the count zeroed. */
void WorldTrainsLocal::FreeRakeStock(uint32_t index)
{
    if (index >= kMaxRakes)
        return;
    Rake &rake = gRakes.rakes[index];
    // The second bound keeps the loop inside the vehicle array even if the count exceeds it.
    for (uint32_t v = 0; v < rake.vehicleCount && v < kMaxRakeVehicles; v++) {
        if (rake.vehicles[v].kind)
            FreeStockKindCopy(rake.vehicles[v].kind);
        rake.vehicles[v].kind = nullptr;
    }
    // With the count at 0 a second call frees nothing; inUse is left as it was.
    rake.vehicleCount = 0;
}

AddTrainResult WorldTrainsLocal::CanAddTrainAt(uint32_t piece)
{
    return ::CanAddTrainAt(piece);
}

AddTrainResult WorldTrainsLocal::AddTrainAt(uint32_t piece)
{
    return ::AddTrainAt(piece);
}

void WorldTrainsLocal::PickTrains(const Vector4 &origin, const Vector4 &direction, ModelRayCast cast, int32_t &outRake,
                                  int32_t &outVehicle)
{
    ::PickTrains(origin, direction, cast, outRake, outVehicle);
}

uint32_t WorldTrainsLocal::VehicleBodyFrame(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3])
{
    return ::VehicleBodyFrame(rake, vehicle, outPosition, outRows);
}

bool WorldTrainsLocal::RakeInUse(uint32_t rake)
{
    // The range test must come first, as it keeps the array from being read out of bounds: a
    // missed pick's -1 arrives as 4294967295 and answers false.
    return rake < kMaxRakes && gRakes.rakes[rake].inUse;
}

namespace {
NoWorldTrains sNoTrains;
WorldTrainsLocal sLocalTrains;
// Never null, so GetWorldTrains can dereference it unchecked.
WorldTrains *sTrains = &sNoTrains;
} // namespace

WorldTrains &GetWorldTrains()
{
    return *sTrains;
}

void SetWorldTrains(WorldTrains *trains)
{
    // The pointer is borrowed: the trains replaced here are not freed.
    sTrains = trains != nullptr ? trains : &sNoTrains;
}

// Asking for these trains does not put them in use; that takes a call of SetWorldTrains.
WorldTrains &LocalWorldTrains()
{
    return sLocalTrains;
}
