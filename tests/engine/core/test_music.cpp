/** @file test_music.cpp Music: the command ring, the worker's steps (run here without its thread) and the play hook. */
#include "engine/core/mk_sound.h"

#include "platform/sound/plat_sound.h"
#include "tests/engine/core/test_files_temp.h"
#include "tools/writers/sound_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>

namespace {

// The hooks are lambdas without captures, so they count in a global, which SetUp sets back to 0.
int g_hookCalls;

/** Writes a 16-bit WAV file of a tone with libsndfile. */
void WriteWav(const std::string &path, int frames, int channels)
{
    SF_INFO info{};
    info.samplerate = PLAT_SOUND_RATE;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    // The tone has one channel; each sample is repeated for every channel to give the interleaved
    // layout of the file.
    std::vector<int16_t> tone = SoundSynthTone(440, frames, 12000);
    std::vector<int16_t> frames_out;
    for (int16_t v : tone)
        for (int c = 0; c < channels; c++)
            frames_out.push_back(v);
    // This call counts frames, not single samples, so the vector must hold frames * channels
    // values.
    sf_writef_short(f, frames_out.data(), frames);
    sf_close(f);
}

class Music : public ::testing::Test {
protected:
    PlatAudioDevice *device = nullptr;
    TempWorkingFolder folder;

    void SetUp() override
    {
        // Selects OpenAL Soft's null output, so no sound hardware is needed. It must be set before
        // the library first opens a device.
        setenv("ALSOFT_DRIVERS", "null", 1);
        device = PlatSoundLoopbackOpen(PLAT_SOUND_RATE);
        ASSERT_NE(device, nullptr);
        // The loopback device has to be in place before PlatSoundOpen, and TearDown undoes the
        // steps in reverse order.
        PlatSoundSetDevice(device);
        ASSERT_EQ(PlatSoundOpen(), 1);
        g_hookCalls = 0;
        std::filesystem::create_directories(folder.path + "/Music");
        WriteWav(folder.path + "/Music/Tune.wav", 22050, 2);
    }
    void TearDown() override
    {
        MKMusicRelease();
        PlatSoundClose();
        PlatSoundSetDevice(nullptr);
        PlatSoundLoopbackClose(device);
    }
    // Renders stereo, hence two samples per frame, and returns the loudness as a root mean square:
    // near 0 for silence. Rendering is also what moves playback forward.
    double RenderRms(int frames)
    {
        std::vector<int16_t> v((size_t)frames * 2);
        PlatSoundLoopbackRender(device, v.data(), frames);
        double sum = 0;
        for (int16_t s : v)
            sum += (double)s * s;
        return std::sqrt(sum / (double)v.size());
    }
};

TEST_F(Music, PlayTrackFiresItsHookOnceAndPlaysToTheEnd)
{
    // No dot in the name: ".wav" is added; letter case is the file layer's business.
    ASSERT_EQ(MKMusicPlayTrack("music\\tune", [] { g_hookCalls++; }), 1);
    EXPECT_EQ(MKMusicPoll(), 0) << "a play waiting in the ring is not finished music";
    // The queued play takes effect in this step: the file is opened, the music starts and the hook
    // fires.
    MKStreamWorkerStep();
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_GT(RenderRms(1024), 500.0);
    MKStreamWorkerStep();
    EXPECT_EQ(g_hookCalls, 1);
    int steps = 0;
    // The tune has 22050 frames, so about 22 renders of 1024 reach its end. The limit of 100 just
    // keeps a failure from looping forever.
    while (!MKMusicPoll() && steps++ < 100) {
        RenderRms(1024);
        MKStreamWorkerStep();
    }
    EXPECT_LT(steps, 100) << "the music never finished";
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_LT(RenderRms(1024), 1.0);
}

TEST_F(Music, MissingFileStartsNothing)
{
    // Queueing succeeds even for a missing file, because the file is looked up later, in the
    // worker's step. The failure then shows as a hook that never fired and a poll that reports
    // finished.
    ASSERT_EQ(MKMusicPlayTrack("music\\missing.wav", [] { g_hookCalls++; }), 1);
    MKStreamWorkerStep();
    MKStreamWorkerStep();
    EXPECT_EQ(g_hookCalls, 0);
    EXPECT_EQ(MKMusicPoll(), 1);
    EXPECT_EQ(MKMusicOpen("music\\missing.wav"), -1) << "failure is never slot 0";
    EXPECT_LT(RenderRms(1024), 1.0);
}

TEST_F(Music, PreloadThenPlayTheOpenedSlotAndStop)
{
    ASSERT_EQ(MKMusicPreload("music\\tune.wav"), 1);
    MKStreamWorkerStep();
    EXPECT_LT(RenderRms(1024), 1.0) << "preloaded, not started";
    // A null name plays the slot opened by the preload.
    ASSERT_EQ(MKMusicPlayTrack(nullptr, [] { g_hookCalls++; }), 1);
    MKStreamWorkerStep();
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_GT(RenderRms(1024), 500.0);
    MKMusicPause(1);
    // Pausing needs no worker step, but the first render after it may still carry sound, so its
    // result is ignored.
    RenderRms(1024);
    EXPECT_LT(RenderRms(1024), 1.0);
    MKMusicPause(0);
    EXPECT_GT(RenderRms(1024), 300.0);
    ASSERT_EQ(MKMusicSetVolume(0), 1);
    MKStreamWorkerStep();
    RenderRms(4096); // the mixer ramps the gain down
    EXPECT_LT(RenderRms(512), 1.0);
    ASSERT_EQ(MKMusicStop(), 1);
    MKStreamWorkerStep();
    EXPECT_EQ(MKMusicPoll(), 1);
    // Puts full volume back so that the test does not end with the music muted.
    ASSERT_EQ(MKMusicSetVolume(32767), 1);
    MKStreamWorkerStep();
}

TEST_F(Music, RingHoldsFifteenCommands)
{
    // The ring accepts one command fewer than MK_MUSIC_RING. No worker step runs in between, so
    // nothing is drained and the next command must be refused.
    for (int i = 0; i < MK_MUSIC_RING - 1; i++)
        ASSERT_EQ(MKMusicStop(), 1) << i;
    EXPECT_EQ(MKMusicStop(), 0);
    EXPECT_EQ(MKMusicPlayTrack("music\\tune", nullptr), 0);
    EXPECT_EQ(MKMusicPoll(), 1) << "a refused play leaves nothing pending";
    MKStreamWorkerStep();
    EXPECT_EQ(MKMusicStop(), 1);
    // The name has MK_MUSIC_NAME letters, and its terminating zero makes it one longer than that.
    std::string longName(MK_MUSIC_NAME, 'a');
    EXPECT_EQ(MKMusicPlayTrack(longName.c_str(), nullptr), 0) << "a name longer than the record is refused";
}

} // namespace
