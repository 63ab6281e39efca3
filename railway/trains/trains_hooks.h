/** @file trains_hooks.h Hooks through which the trains reach the scene loader, sounds, controllers and screens. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct StockKind;

/**
 * The trains model runs headless: loading a kind's models goes through the engine's
 * scene loader, and placing, splitting and removing rakes start and stop sounds, open
 * and close loco controllers and refill the Train Manager's builder. Each of those is a
 * plain function pointer here with a default that does nothing (no scene is found, no
 * camera turns the new trains), so the rakes run in tests; the subsystems that own the
 * work fill the pointers in at start-up.
 */
struct TrainsHooks {
    /** Before and after the descriptor pass: mute and give back the model-making block tags. */
    void (*beginDescriptorPass)();
    void (*endDescriptorPass)();
    /**
     * Loads a stock file's strings and picture and fills the record (ReadStockDescriptor).
     * @return 1 when the file loaded
     */
    uint32_t (*loadStockDescriptor)(const char *path, StockKind &kind, uint32_t catalogueIndex);
    /**
     * Loads a stock file's models into the record; its "DAT" block reaches ReadStockRig.
     * @return 1 loaded, 0 file missing or unreadable, -1 rig refused
     */
    int32_t (*loadStockModel)(const char *path, StockKind &kind);
    /** Frees the model instances a record holds (body, rods, bogies, wheels). */
    void (*releaseStockModels)(StockKind &kind);
    /**
     * Gives a vehicle's copy model instances of its own, made from the loaded record it was copied from.
     * @return 1 made; 0 when they could not all be made (none is left made, the copy keeps the source's handles)
     */
    uint32_t (*instanceStockModels)(const StockKind &source, StockKind &copy);
    /** Gives a model's copy the collision tree of its source, so that a vehicle's own models can be picked. */
    void (*copyModelCollision)(uint32_t source, uint32_t copy);
    /** Sets the engine's visible flag of a model. */
    void (*setModelVisible)(uint32_t model, uint32_t visible);
    /** The current user camera's side axis: new trains face the same way across the view. */
    Vector4 (*cameraSideAxis)();
    void (*startRakeSounds)(uint32_t rake);       ///< a placed rake's two looping sounds, silent
    void (*silenceRakeSounds)(uint32_t rake);     ///< rolling and steam sounds to volume 0 and rate 0
    void (*stopRakeSounds)(uint32_t rake);        ///< the three per-rake sounds stopped
    void (*releaseAllRakeSounds)();               ///< every per-rake sound released
    void (*forgetSteamSound)(uint32_t rake);      ///< the running-steam sound stopped and forgotten
    void (*controllerRefresh)(uint32_t rake);     ///< the rake's loco controller opened and updated
    void (*controllerClose)(uint32_t rake);       ///< the rake's loco controller closed
    void (*controllerLabelUpdate)(uint32_t rake); ///< the controller's label shows the merged rake
    void (*refillBuilder)();                      ///< the Train Manager puts its built-train slots back in
    void (*updateRakeSounds)(uint32_t rake);  ///< the rake's sounds from its speed and the viewer, while it is drawn
    void (*trainsCoupled)(const char *words); ///< two rakes became one: the words tell the user which joined which
};

/** @return the hooks; never null, every pointer set. */
TrainsHooks &GetTrainsHooks();

/** Puts every hook back to its do-nothing default. */
void ResetTrainsHooks();

/** Points the track's rake hooks (renumbering after a deletion, remapping after undo) at the rakes. */
void InstallTrainsTrackHooks();
