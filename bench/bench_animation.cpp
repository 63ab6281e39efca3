/** @file bench_animation.cpp Cost of one character update: two cycles and an action blended into
 *  30 bones, then the skin matrices; and sampling a packed-rotation track moving forward. */
#include "tests/animation/sk_model_fixture.h"

#include <benchmark/benchmark.h>

namespace {

std::vector<SkWriterTrack> TracksFor(int bones, uint32_t type, float length)
{
    std::vector<SkWriterTrack> tracks;
    for (int b = 0; b < bones; b++) {
        std::vector<SkWriterKey> keys;
        // The bound is inclusive: 31 keys make 30 equal intervals, with the last key exactly at
        // length. A length of 0.6 puts them 0.02 seconds apart.
        for (int k = 0; k <= 30; k++)
            keys.push_back(SkKey(length * k / 30.0f, 1, 0.1f * k, 0, 0.05f * k));
        tracks.push_back(SkTrackOf(type, (uint32_t)b, keys));
    }
    return tracks;
}

void BM_CharacterUpdate(benchmark::State &state)
{
    SkModelFixture f(SkChain(30));
    int walk = f.Add(1.0f, TracksFor(30, SK_TRACK_COMPRESSED, 1.0f));
    int run = f.Add(0.6f, TracksFor(30, SK_TRACK_PACKED_ROTATION, 0.6f));
    int wave = f.Add(2.0f, TracksFor(30, SK_TRACK_PLAIN, 2.0f));
    SkMixer &m = f.Start();
    m.PlayCycle(walk, 0.7f, 0.0f);
    m.PlayCycle(run, 0.3f, 0.0f);
    m.PlayAction(wave, 0.2f, 0.2f);
    float step = 0.0f;
    for (auto _ : state) {
        m.time = step;
        // Time advances 0.016 a pass and returns to 0 after the first value above 0.8, so the
        // poses keep changing.
        step = step > 0.8f ? 0.0f : step + 0.016f;
        m.PoseSkeleton(false);
        // Handing each matrix to DoNotOptimize keeps the compiler from dropping the work as
        // unused.
        for (int b = 0; b < 30; b++)
            benchmark::DoNotOptimize(f.Bone(b).GetSkinMatrix());
    }
}
BENCHMARK(BM_CharacterUpdate);

void BM_PackedRotationSampling(benchmark::State &state)
{
    SkModelFixture f(SkChain(1));
    int id = f.Add(1.0f, TracksFor(1, SK_TRACK_PACKED_ROTATION, 1.0f));
    SkCoreBaseTrack *track = f.animations[id]->tracksHead;
    float time = 0.0f;
    SkVec3 t;
    SkRotQuat r;
    for (auto _ : state) {
        // Keys stand 1/30 second apart, so about two samples in a row fall between the same pair,
        // the case the search hint serves. The jump back to 0 makes the hint miss and forces a
        // bisection.
        time = time > 1.0f ? 0.0f : time + 0.016f;
        track->SampleAt(time, t, r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PackedRotationSampling);

} // namespace
