/** @file rake_sounds.cpp The trains' sounds and steam.
 *
 * Every rake slot owns two loops of the World's bank, a steam hiss and a rolling sound, started
 * silent when a rake comes into use in the slot and turned up and down each frame by the rake's
 * speed and the listener's distance; a steam loco adds a running-steam loop at speed and a beat
 * on every quarter turn of its driving wheel at low speed, the beats fading as the running steam
 * grows. Slots share loop recordings in groups of four, six sound numbers a group: beat, two
 * spare, rolling, hiss. The beats follow the same grouping, so that every slot's beat is a sound
 * the bank holds. Sounds are set once a frame, while the rakes are drawn for the view; the
 * reflection of the rakes sets none, or every beat would play twice.
 */
#include "railway/trains/rake_sounds.h"

#include "engine/core/mk_sound.h"
#include "engine/render/mk_camera.h"
#include "engine/scene/mk_particle.h"
#include "railway/trains/rakes.h"
#include "railway/trains/trains_hooks.h"

static constexpr int32_t kSoundsPerGroup = 6; ///< sound numbers of a group of four slots
static constexpr int32_t kBeatSound = 0;      ///< + the group's first number
static constexpr int32_t kRollingSound = 4;
static constexpr int32_t kHissSound = 5;
static constexpr int32_t kRunningSteamSound = 48;
static constexpr int32_t kFullRate = 0x10000;
static constexpr int32_t kSteamRate = 0xE661;
static constexpr int32_t kLoudest = 32767;
static constexpr float kLoudDistanceSquared = 3000.0f; ///< nearer than this a sound plays at full volume
static constexpr float kNoVehicle = 1e20f;

/** One slot's sound handles. */
struct RakeSoundSlot {
    uint32_t hiss;    ///< steam hiss loop, 0 none
    uint32_t rolling; ///< rolling loop, 0 none
    uint32_t steam;   ///< running-steam loop, 0 none
};

static RakeSoundSlot sSlots[kMaxRakes];
static uint32_t sSteamSetting = 1;

static uint32_t EnginePlay(int32_t sound, int32_t bank, int32_t volume, int32_t pitch, int32_t loop)
{
    return MKPlaySound(sound, bank, volume, pitch, 0, loop, nullptr);
}
static void EngineSetVolume(uint32_t handle, int32_t volume)
{
    MKSoundSetVolume(handle, volume);
}
static void EngineSetPitch(uint32_t handle, int32_t pitch)
{
    MKSoundSetPitch(handle, pitch);
}
static void EngineStop(uint32_t handle)
{
    MKSoundStop(handle);
}
static int32_t NoBank()
{
    return 0;
}
static Vector4 CameraEye()
{
    return g_mkCamera.eye;
}

static TrainSoundCalls sCalls = {EnginePlay, EngineSetVolume, EngineSetPitch, EngineStop, NoBank, CameraEye};

TrainSoundCalls &GetTrainSoundCalls()
{
    return sCalls;
}

void ResetTrainSounds()
{
    sCalls = TrainSoundCalls{EnginePlay, EngineSetVolume, EngineSetPitch, EngineStop, NoBank, CameraEye};
    for (RakeSoundSlot &s : sSlots)
        s = RakeSoundSlot{};
    sSteamSetting = 1;
}

void SetTrainSteamSetting(uint32_t steam)
{
    sSteamSetting = steam;
}

void TrainSoundHandles(uint32_t rake, uint32_t &hiss, uint32_t &rolling, uint32_t &steam)
{
    const RakeSoundSlot s = rake < kMaxRakes ? sSlots[rake] : RakeSoundSlot{};
    hiss = s.hiss;
    rolling = s.rolling;
    steam = s.steam;
}

/** Volume and rate of a sound the slot may not hold. */
static void SetSound(uint32_t handle, int32_t volume, int32_t pitch)
{
    if (handle == 0)
        return;
    sCalls.setVolume(handle, volume);
    sCalls.setPitch(handle, pitch);
}

/** Stops a sound and forgets its handle. */
static void Forget(uint32_t &handle)
{
    if (handle != 0)
        sCalls.stop(handle);
    handle = 0;
}

/** @return the first sound number of the slot's group. */
static int32_t GroupBase(uint32_t rake)
{
    return static_cast<int32_t>(rake / 4) * kSoundsPerGroup;
}

void StartRakeSounds(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    RakeSoundSlot &s = sSlots[rake];
    // A slot that held a rake before still holds its copies: they are given back, not leaked.
    Forget(s.hiss);
    Forget(s.rolling);
    const int32_t bank = sCalls.worldBank();
    s.hiss = sCalls.play(GroupBase(rake) + kHissSound, bank, 0, kFullRate, -1);
    s.rolling = sCalls.play(GroupBase(rake) + kRollingSound, bank, 0, kFullRate, -1);
    if (s.hiss)
        sCalls.setVolume(s.hiss, 0);
    if (s.rolling)
        sCalls.setVolume(s.rolling, 0);
    if (s.steam)
        sCalls.setVolume(s.steam, 0);
}

void NearestRakePoint(Vector4 &out, uint32_t rake, const Vector4 &point, float &outDistanceSquared)
{
    out = point;
    outDistanceSquared = kNoVehicle;
    if (rake >= kMaxRakes)
        return;
    const Rake &r = gRakes.rakes[rake];
    for (uint32_t v = 0; v < r.vehicleCount && v < kMaxRakeVehicles; v++)
        for (const TrackPosition &bogie : r.vehicles[v].bogies) {
            Vector4 d = bogie.position.Subtract(point);
            float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
            if (d2 < outDistanceSquared) {
                outDistanceSquared = d2;
                out = bogie.position;
            }
        }
}

/** @return 3000 / d2 at most 1: how loud a sound is at a squared distance. */
static float Loudness(float distanceSquared)
{
    float f = kLoudDistanceSquared / distanceSquared;
    return f < 1.0f ? f : 1.0f;
}

void UpdateRakeSounds(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    RakeSoundSlot &s = sSlots[rake];
    const Rake &r = gRakes.rakes[rake];
    if (!r.inUse || !r.hasLoco || r.locoSlot >= r.vehicleCount || r.locoKind == nullptr) {
        SetSound(s.hiss, 0, 0);
        SetSound(s.rolling, 0, 0);
        if (s.steam)
            sCalls.setVolume(s.steam, 0);
        return;
    }
    const Vector4 c = sCalls.listener();
    Vector4 nearest;
    float dN2;
    NearestRakePoint(nearest, rake, c, dN2);
    const RakeVehicle &loco = r.vehicles[r.locoSlot];
    Vector4 toLoco = loco.bogies[0].position.Subtract(c);
    const float dL2 = toLoco.x * toLoco.x + toLoco.y * toLoco.y + toLoco.z * toLoco.z;
    const float s05 = r.pushSpeed * 0.5f;
    const int32_t L = static_cast<int32_t>(kLoudest * Loudness(dL2));

    const float push = r.pushSpeed < 1.0f ? r.pushSpeed : 1.0f;
    SetSound(s.rolling, static_cast<int32_t>(kLoudest * Loudness(dN2) * push), kFullRate);
    if (r.locoKind->type != STOCK_STEAM) {
        if (s.hiss)
            sCalls.setVolume(s.hiss, 0);
        return;
    }
    const int32_t hiss = (L / 3) * 2;
    SetSound(s.hiss, hiss, kFullRate);

    float b = 0.0f;
    if (s05 > 0.4f) {
        b = (s05 - 0.4f) * 3.333f;
        if (b > 1.0f)
            b = 1.0f;
        if (s.steam == 0)
            s.steam = sCalls.play(kRunningSteamSound, sCalls.worldBank(), static_cast<int32_t>(L * b), kSteamRate, -1);
        SetSound(s.steam, static_cast<int32_t>(L * b), kFullRate);
    }
    if (s05 < 0.7f) {
        if (s05 < 0.4f)
            Forget(s.steam);
        const uint32_t wheel = r.drivingWheel < kMaxKindWheels ? r.drivingWheel : 0;
        const uint32_t event = loco.wheelEvents[wheel];
        if (event != 0) {
            const float full = event == 1 ? static_cast<float>(hiss) : static_cast<float>(L);
            sCalls.play(GroupBase(rake) + kBeatSound, sCalls.worldBank(), static_cast<int32_t>(full * (1.0f - b)),
                        kSteamRate, 1);
        }
    }
}

float SteamEmissionRate(uint32_t steam, float throttle)
{
    if (steam == 0)
        return 0.0f;
    if (steam != 1)
        return 1.0f;
    return throttle > 0.0f ? throttle * 0.33333334f : 0.01f;
}

void UpdateSteamEffects()
{
    for (uint32_t i = 0; i < kMaxRakes; i++) {
        const Rake &r = gRakes.rakes[i];
        if (!r.inUse)
            continue;
        const float rate = SteamEmissionRate(sSteamSetting, r.throttle);
        for (uint32_t v = 0; v < r.vehicleCount && v < kMaxRakeVehicles; v++) {
            const StockKind *kind = r.vehicles[v].kind;
            if (kind == nullptr)
                continue;
            for (uint32_t n = 0; n < kind->bodyNodeCount && n < kMaxBodyNodes; n++) {
                int system = MKParticleSystemFindByModel(static_cast<int>(kind->bodyNodes[n]), 0);
                if (system != 0)
                    MKParticleSystemSetRate(system, rate, 0);
            }
        }
    }
}

void StopAllTrainSounds()
{
    for (RakeSoundSlot &s : sSlots) {
        SetSound(s.hiss, 0, 0);
        SetSound(s.rolling, 0, 0);
        SetSound(s.steam, 0, 0);
    }
}

void ReleaseTrainSounds()
{
    for (RakeSoundSlot &s : sSlots)
        Forget(s.steam);
}

void ReleaseAllTrainSounds()
{
    for (RakeSoundSlot &s : sSlots) {
        Forget(s.hiss);
        Forget(s.rolling);
        Forget(s.steam);
    }
}

static void SilenceRakeSounds(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    SetSound(sSlots[rake].hiss, 0, 0);
    SetSound(sSlots[rake].rolling, 0, 0);
    SetSound(sSlots[rake].steam, 0, 0);
}

/** Stops a slot's sounds and forgets them: a stopped copy may be handed to another slot's play. */
static void StopRakeSounds(uint32_t rake)
{
    if (rake >= kMaxRakes)
        return;
    Forget(sSlots[rake].hiss);
    Forget(sSlots[rake].rolling);
    Forget(sSlots[rake].steam);
}

static void ForgetSteamSound(uint32_t rake)
{
    if (rake < kMaxRakes)
        Forget(sSlots[rake].steam);
}

void InstallTrainSoundHooks()
{
    TrainsHooks &hooks = GetTrainsHooks();
    hooks.startRakeSounds = StartRakeSounds;
    hooks.silenceRakeSounds = SilenceRakeSounds;
    hooks.stopRakeSounds = StopRakeSounds;
    hooks.releaseAllRakeSounds = ReleaseAllTrainSounds;
    hooks.forgetSteamSound = ForgetSteamSound;
    hooks.updateRakeSounds = UpdateRakeSounds;
}
