/** @file bench_sound.cpp One frame of train sounds on the loopback device: 32 rakes with three looping sounds each,
 *  volume and pitch set twice per sound (the reflection pass asks again), and one new play. Reported as a share of the
 *  33.3 ms frame. */
#include "engine/core/mk_sound.h"
#include "platform/sound/plat_sound.h"
#include "tools/writers/sound_writer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

static void BM_TrainSoundFrame(benchmark::State &state)
{
    setenv("ALSOFT_DRIVERS", "null", 1);
    PlatAudioDevice *device = PlatSoundLoopbackOpen(PLAT_SOUND_RATE);
    PlatSoundSetDevice(device);
    if (!MKSoundInit() || !MKSound.active) {
        state.SkipWithError("no sound layer");
        return;
    }
    std::vector<uint8_t> image = SoundSynthWorldBank();
    int bank = MKSoundBankParse(image.data(), (uint32_t)image.size(), 0);
    std::vector<uint32_t> handles;
    for (int rake = 0; rake < 32; rake++) {
        int k = rake / 4;
        for (int sound : {6 * k + SOUND_WORLD_ROLLING, 6 * k + SOUND_WORLD_HISS, 6 * k + 1})
            handles.push_back(MKPlaySound(sound, bank, 20000, 0x10000, 0, -1, nullptr));
    }
    int32_t step = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 2; pass++) {
            for (uint32_t h : handles) {
                MKSoundSetVolume(h, 16000 + (step & 1023));
                MKSoundSetPitch(h, 0x8000 + (step & 0x7FFF));
            }
        }
        uint32_t beat = MKPlaySound(SOUND_WORLD_BEAT + 6 * (step & 7), bank, 32767, 0x10000, 0, 0, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        MKSoundStop(beat);
        step++;
    }
    state.counters["frame_budget_pct"] = 100.0 * seconds / (double)state.iterations() / (1.0 / 30.0);
    MKSoundShutdown();
    PlatSoundSetDevice(nullptr);
    PlatSoundLoopbackClose(device);
}
BENCHMARK(BM_TrainSoundFrame)->Unit(benchmark::kMicrosecond);
