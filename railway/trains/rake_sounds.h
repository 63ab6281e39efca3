/** @file rake_sounds.h The trains' sounds (rolling, steam hiss, running steam, beats) and the steam particle rates. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

/**
 * The sound layer as the trains use it. Each entry starts at the engine's own function; tests
 * put recorders in their place to see what was played and set.
 */
struct TrainSoundCalls {
    uint32_t (*play)(int32_t sound, int32_t bank, int32_t volume, int32_t pitch, int32_t loop); ///< handle, 0 none
    void (*setVolume)(uint32_t handle, int32_t volume);                                         ///< 0 to 32767
    void (*setPitch)(uint32_t handle, int32_t pitch); ///< 0x10000 = the recorded rate
    void (*stop)(uint32_t handle);
    int32_t (*worldBank)(); ///< the World's bank, "sounds\world.mhw"; 0 none
    Vector4 (*listener)();  ///< the current user camera's position
};

/** @return the calls; never null, every pointer set. */
TrainSoundCalls &GetTrainSoundCalls();

/** Puts every call back to the engine's and forgets every handle. */
void ResetTrainSounds();

/** Steam setting "dwSteam": 0 no steam, 1 steam by throttle, anything else full steam. */
void SetTrainSteamSetting(uint32_t steam);

/** @return the handles of a rake slot's hiss, rolling and running-steam sounds (0 none). */
void TrainSoundHandles(uint32_t rake, uint32_t &hiss, uint32_t &rolling, uint32_t &steam);

/** Starts a rake slot's hiss and rolling loops, silent; sounds the slot still held are stopped first. */
void StartRakeSounds(uint32_t rake);
/** Sets the rake's sounds for this frame from its speed and the listener. */
void UpdateRakeSounds(uint32_t rake);
/**
 * The bogie position of any vehicle of the rake nearest to a point.
 * @param out the position, or the point itself when the rake has no vehicle
 * @param outDistanceSquared its squared distance, 1e20 when the rake has no vehicle
 */
void NearestRakePoint(Vector4 &out, uint32_t rake, const Vector4 &point, float &outDistanceSquared);
/** @return the steam particles' emission rate for a steam setting and a rake's throttle. */
float SteamEmissionRate(uint32_t steam, float throttle);
/** Sets the emission rate of the steam particle systems of every rake in use. */
void UpdateSteamEffects();
/** Every slot's hiss and rolling sounds, and its running steam when it has one: volume 0 and rate 0. */
void StopAllTrainSounds();
/** Stops and forgets every running-steam sound. */
void ReleaseTrainSounds();
/** Stops and forgets every slot's hiss, rolling and running-steam sounds. */
void ReleaseAllTrainSounds();

/** Points the trains' sound hooks at this module. */
void InstallTrainSoundHooks();
