/** @file fuzz_soundbank.cpp Fuzz target for the sound-bank parser, with the sound layer running on a loopback device so
 *  that buffers are really made. Whatever the image holds, a bank is either refused with nothing kept or built with
 *  every sound inside the image; freeing it gives the number back. */
#include "engine/core/mk_sound.h"
#include "platform/sound/plat_sound.h"

#include <cstdlib>
#include <cstring>
#include <vector>

static PlatAudioDevice *fuzz_device;

/** The worker thread must be joined before the process ends. */
static void StopLayer()
{
    MKSoundShutdown();
    PlatSoundSetDevice(nullptr);
    PlatSoundLoopbackClose(fuzz_device);
}

static void StartLayer()
{
    static bool started;
    if (started)
        return;
    started = true;
    setenv("ALSOFT_DRIVERS", "null", 1);
    fuzz_device = PlatSoundLoopbackOpen(PLAT_SOUND_RATE);
    PlatSoundSetDevice(fuzz_device);
    if (!MKSoundInit() || !MKSound.active)
        abort();
    atexit(StopLayer);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StartLayer();
    if (size > (1u << 22))
        return 0;
    // The parser converts old-layout samples in place: it gets a copy.
    std::vector<uint8_t> image(data, data + size);
    int bank = MKSoundBankParse(image.data(), (uint32_t)image.size(), size & 1);
    if (bank == -1) {
        if (MKSound.bankCount != 0)
            abort();
        return 0;
    }
    if (bank != 1 || MKSound.bankCount != 1)
        abort();
    const MKSoundBank &b = MKSound.banks[0];
    const uint32_t newLayout = size >= 2 && data[0] == 0x00 && data[1] == 0x11;
    const uint64_t directory = newLayout ? 4 + 20ull * b.soundCount : 2 + 12ull * b.soundCount;
    for (uint32_t s = 0; s < b.soundCount; s++) {
        if (b.size[s] % 4 || b.dataOffset[s] % 4 || directory + b.dataOffset[s] + b.size[s] > size || !b.buffers[s])
            abort();
    }
    if (b.soundCount) {
        uint32_t h = MKPlaySound(0, 1, 32767, 0x10000, 0, 0, nullptr);
        MKSoundSetPitch(h, 0x8000);
    }
    MKSoundBankFree(1);
    if (MKSound.bankCount != 0)
        abort();
    return 0;
}
