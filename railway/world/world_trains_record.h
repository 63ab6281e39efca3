/** @file world_trains_record.h What the World and its screens ask of the trains. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "engine/scene/mk_scene.h"

/**
 * The calls of the World, the HUD's screens and the shopping list into the trains that tests stand in
 * for, or that must do nothing while a test runs the World without trains, go through these
 * pointers; the rest are plain calls. Each starts at a default that gives an empty railway: no
 * stock, no rakes, picks that miss, placing refused as "nothing to place", draws that do nothing.
 * The trains fill the pointers in at start-up (InstallWorldNeighbours); tests fill them with
 * recording fakes.
 */
struct WorldTrainsRecord {
    uint32_t (*loadStockCatalogue)(uint32_t withModels); ///< counts and loads "scenes\trains\*.msf"
    MKSceneBlockFn stockRigBlock;     ///< the "DAT" block handler of rolling-stock scenes
    void (*clearAllRakes)();          ///< frees every vehicle's stock copy and empties all rakes
    void (*releaseTrainSounds)();     ///< releases the per-rake sound handles
    void (*stopAllTrainSounds)();     ///< stops every rake's sounds
    void (*applySettings)(uint32_t steam, uint32_t smallControllers, float vehicleDetailDistance);

    void (*updateRakes)();            ///< rake ends, occupancy and motion; before the input
    void (*drawAllRakes)();           ///< every vehicle with the current camera
    void (*drawRakesWithoutSounds)(); ///< the same draw for the reflection: the sounds are set once a frame
    void (*markRakeModelsDrawn)();    ///< after a rake draw
    void (*updateSteamEffects)();     ///< steam emission from the setting and the throttle
    /** @return 0 decoupled, 1 train moving the wrong way, 2 no rake slot free */
    uint32_t (*decoupleRakeAt)(uint32_t rake, uint32_t vehicle);

    uint32_t (*removeRake)(uint32_t rake);        ///< removes the rake's sounds and controller
    void (*freeRakeStock)(uint32_t rake);         ///< frees the rake's vehicle stock copies once, count 0
    void (*trainManagerEditRake)(uint32_t rake);  ///< copies the rake into the builder, sub-state 4
    /** @return 0 done, 1 rake limit, 2 nothing to place, 3 no room on the track */
    uint32_t (*addTrainAt)(uint32_t piece);
    void (*trainManagerClearBuilder)();           ///< empties the built-train slots

    void (*controlCoupleDone)();      ///< the follow-camera button's resting look
    void (*controlDecoupleDone)();    ///< the watch-camera button's resting look
    void (*controlModeButtonsReset)(); ///< camera buttons' normal look, the current one chosen
    void (*controllerRefresh)(uint32_t rake);

    /** Rake and vehicle hit nearest by the ray, or -1 and -1. */
    void (*pickTrains)(const Vector4 &origin, const Vector4 &direction, int32_t &outRake, int32_t &outVehicle);
    /** Rake and vehicle nearest the ray among rakes of more than one vehicle (the decouple position). */
    void (*pickRakeVehicleNear)(const Vector4 &origin, const Vector4 &direction, int32_t &outRake,
                                int32_t &outVehicle);
    /** Body position and frame rows of a vehicle; 0 when there is no such vehicle. */
    uint32_t (*vehicleBodyFrame)(uint32_t rake, uint32_t vehicle, Vector4 &outPosition, Vector4 outRows[3]);
};

/** @return the record; never null, every pointer set. */
WorldTrainsRecord &GetWorldTrainsRecord();

/** Puts every pointer back to its do-nothing default. */
void ResetWorldTrainsRecord();
