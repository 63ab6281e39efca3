/** @file mk_sound.cpp Effect sounds: banks, copies and handles.
 *
 * A bank image holds up to 64 short 16-bit mono sounds. Each sound becomes one buffer that eight
 * copies share, so eight instances of one sound can play at once; a play takes the first copy
 * that is not playing and returns a handle naming bank, sound and copy:
 * (bank - 1) x 65536 + sound x 8 + copy + 1, 0 meaning nothing was started. The handle stays valid
 * only as long as its bank: every setter checks that the bank still holds that sound's buffer.
 *
 * Bank numbers are handed out in load order and reused only through the bank count: freeing the
 * last bank (or one followed only by empty banks) lowers the count, a bank freed in the middle
 * keeps its number unused. Banks take numbers even while the layer is off, so the numbers a
 * scene's sound blocks get never depend on the sound setting.
 *
 * Volumes are looked up in a table of attenuations (hundredths of a decibel) indexed by the
 * volume scaled by the master volume; the master volume is folded into that index rather than
 * applied as a second gain.
 */
#include "engine/core/mk_sound.h"

#include "engine/core/mk_files.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "platform/sound/plat_sound.h"

#include <cstring>

MKSoundLayer MKSound = {1, 0, {}, 0, 32768, 0};

const int32_t MKSoundAttenuation[MK_ATTENUATION_ENTRIES] = {
    -10000, -7000, -6000, -5415, -5000, -4678, -4415, -4193, -4000, -3830, -3678, -3541, -3415, -3300, -3193,
    -3093,  -3000, -2913, -2830, -2752, -2678, -2608, -2541, -2476, -2415, -2356, -2300, -2245, -2193, -2142,
    -2093,  -2046, -2000, -1956, -1913, -1871, -1830, -1791, -1752, -1715, -1678, -1642, -1608, -1574, -1541,
    -1508,  -1476, -1445, -1415, -1385, -1356, -1328, -1300, -1272, -1245, -1219, -1193, -1167, -1142, -1117,
    -1093,  -1069, -1046, -1023, -1000, -978,  -956,  -934,  -913,  -891,  -871,  -850,  -830,  -810,  -791,
    -771,   -752,  -733,  -715,  -696,  -678,  -660,  -642,  -625,  -608,  -591,  -574,  -557,  -541,  -524,
    -508,   -492,  -476,  -461,  -445,  -430,  -415,  -400,  -385,  -371,  -356,  -342,  -328,  -313,  -300,
    -286,   -272,  -259,  -245,  -232,  -219,  -206,  -193,  -180,  -167,  -155,  -142,  -130,  -117,  -105,
    -93,    -81,   -69,   -57,   -46,   -34,   -23,   -11,   0,
};

static MKSoundListener sound_listener = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}};
static MKSoundBank sound_building; // a bank being parsed, kept only when the whole image is good

/** The copy a handle names while its bank still holds the sound; -1 otherwise. */
static int SoundHandleCopy(uint32_t handle)
{
    if (!handle)
        return -1;
    uint32_t record = handle >> 16, low = handle & 0xFFFF;
    if (record >= MK_MAX_SOUND_BANKS || low == 0 || (int)record >= MKSound.bankCount)
        return -1;
    const MKSoundBank &b = MKSound.banks[record];
    uint32_t entry = low - 1;
    if (entry >= b.soundCount * MK_SOUND_COPIES || !b.buffers[entry / MK_SOUND_COPIES])
        return -1;
    return (int)(record * MK_MAX_BANK_SOUNDS * MK_SOUND_COPIES + entry);
}

static int32_t SoundClampVolume(int32_t volume)
{
    return volume < 0 ? 0 : (volume > 32767 ? 32767 : volume);
}

static int32_t SoundAttenuation(int32_t volume)
{
    return MKSoundAttenuation[((MKSound.masterVolume * SoundClampVolume(volume)) / 32768) >> 8];
}

/** The frequency a copy plays at: 0 keeps it silent (a pitch of 0 stops a train's sound). */
static uint32_t SoundFrequency(int32_t pitch)
{
    return pitch ? (uint32_t)MKSoundPitchToFrequency(pitch) : 0;
}

void MKSoundSetOn(uint32_t on)
{
    MKSound.soundOn = on;
}

int MKSoundInit()
{
    if (!MKSound.soundOn || MKSound.active)
        return 1;
    if (!PlatSoundOpen())
        return 0;
    if (!MKStreamWorkerStart()) {
        MKDebugOutput("Unable to create Stream worker thread");
        PlatSoundClose();
        return 0;
    }
    MKSound.active = 1;
    return 1;
}

void MKSoundDeviceHook()
{
    MKSoundInit();
}

int MKSoundShutdown()
{
    if (!MKSound.active)
        return 1;
    MKSoundBanksFreeAll();
    MKSound.active = 0;
    MKStreamWorkerStop();
    MKMusicRelease();
    PlatSoundClose();
    return 1;
}

int MKSoundBankLoad(const char *name, int positional)
{
    uint32_t size = MKSFileOpen(name);
    if (!size)
        return 0;
    uint8_t *image = (uint8_t *)XAlloc(size);
    if (!image) {
        MKSFileClose();
        return 0;
    }
    uint32_t got = MKSFileRead(image, size);
    MKSFileClose();
    int bank = got == size ? MKSoundBankParse(image, size, positional) : -1;
    XFree(image);
    return bank;
}

static uint32_t SoundU16(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
}

static uint32_t SoundU32(const uint8_t *p)
{
    return SoundU16(p) | (SoundU16(p + 2) << 16);
}

/** Releases the buffers of a bank record, last sound first. */
static void SoundReleaseBuffers(MKSoundBank *b, int record)
{
    for (int s = MK_MAX_BANK_SOUNDS - 1; s >= 0; s--) {
        if (!b->buffers[s])
            continue;
        for (int c = MK_SOUND_COPIES - 1; c >= 0; c--)
            PlatSoundCopyUnbind((record * MK_MAX_BANK_SOUNDS + s) * MK_SOUND_COPIES + c);
        PlatSoundBufferRelease(b->buffers[s]);
        b->buffers[s] = 0;
    }
}

int MKSoundBankParse(uint8_t *image, uint32_t length, int positional)
{
    if (!image || length < 2) {
        MKPrintf(5, "Sound bank refused: %u bytes\n", length);
        return -1;
    }
    const int newLayout = SoundU16(image) == MK_SOUND_BANK_NEW_LAYOUT;
    if (newLayout && length < 4) {
        MKPrintf(5, "Sound bank refused: %u bytes\n", length);
        return -1;
    }
    const uint32_t count = newLayout ? SoundU16(image + 2) : SoundU16(image);
    const uint32_t entryLength = newLayout ? 20 : 12;
    const uint32_t directory = entryLength * count + (newLayout ? 4 : 2);
    if (count > MK_MAX_BANK_SOUNDS || MKSound.bankCount >= MK_MAX_SOUND_BANKS || directory > length) {
        MKPrintf(5, "Sound bank refused: %u sounds, bank %d, %u bytes\n", count, MKSound.bankCount + 1, length);
        return -1;
    }
    MKSoundBank &b = sound_building;
    memset(&b, 0, sizeof(b));
    b.soundCount = count;
    b.positional = positional;
    const uint8_t *entries = image + (newLayout ? 4 : 2);
    for (uint32_t s = 0; s < count; s++) {
        const uint8_t *e = entries + s * entryLength;
        uint32_t offset = SoundU32(e), sizeWord = SoundU32(e + 4);
        uint32_t start = (offset - directory) & 0xFFFFFF, size = sizeWord & 0xFFFFFF;
        if (offset < directory || (uint64_t)directory + start + size > length) {
            MKPrintf(5, "Sound bank refused: sound %u lies outside its %u bytes\n", s, length);
            return -1;
        }
        for (int a = 0; a < 4; a++)
            b.attributeBytes[a][s] = e[8 + a];
        if (newLayout) {
            for (int a = 4; a < 8; a++)
                b.attributeBytes[a][s] = e[8 + a];
            b.attributeWords[0][s] = (uint16_t)SoundU16(e + 16);
            b.attributeWords[1][s] = (uint16_t)SoundU16(e + 18);
            b.looped[s] = (sizeWord >> 31) & 1;
        } else {
            b.attributeBytes[5][s] = 127;
            b.attributeBytes[7][s] = (uint8_t)(sizeWord >> 24);
        }
        if (start % 4) {
            uint32_t skip = 4 - start % 4;
            start += skip;
            size = size > skip ? size - skip : 0;
        }
        b.dataOffset[s] = start;
        b.size[s] = size & ~3u;
        // Checked here, not by the buffer step, so that a bank is refused with sound off as with sound on.
        if (b.size[s] == 0) {
            MKPrintf(5, "Sound bank refused: sound %u has no whole samples\n", s);
            return -1;
        }
    }
    if (!newLayout) // unsigned samples become signed: flip the top bit of every whole word
        for (uint32_t at = directory; at + 1 < length; at += 2)
            image[at + 1] ^= 0x80;
    const int record = MKSound.bankCount;
    for (uint32_t s = 0; s < count; s++) {
        if (!MKSoundCreateBuffer(image + directory + b.dataOffset[s], (int32_t)b.size[s], PLAT_SOUND_RATE, 16, 1,
                                 MK_SOUND_COPIES, &b.buffers[s],
                                 (record * MK_MAX_BANK_SOUNDS + (int)s) * MK_SOUND_COPIES, positional)) {
            SoundReleaseBuffers(&b, record);
            return -1;
        }
    }
    MKSound.banks[record] = b;
    MKSound.bankCount = record + 1;
    return MKSound.bankCount;
}

int MKSoundCreateBuffer(const uint8_t *samples, int32_t bytes, int rate, int bits, int channels, int copies,
                        uint32_t *buffer, int firstCopy, int positional)
{
    if (!MKSound.active)
        return 1;
    if (bytes < 1 || bits != 16 || channels != 1)
        return 0;
    uint32_t made = PlatSoundBufferCreate(samples, (uint32_t)bytes, rate);
    if (!made) {
        MKPrintf(5, "CreateSoundBuffer error: %d\n", -1);
        return 0;
    }
    *buffer = made;
    for (int c = 0; c < copies; c++)
        PlatSoundCopyBind(firstCopy + c, made, positional);
    return 1;
}

int MKSoundBankFree(int bank)
{
    if (bank < 1 || bank > MKSound.bankCount)
        return 1;
    if (bank == MKSound.bankCount) {
        MKSound.bankCount--;
    } else {
        int later = 0;
        for (int n = bank + 1; n <= MKSound.bankCount; n++)
            later |= MKSound.banks[n - 1].soundCount != 0;
        if (!later)
            MKSound.bankCount = bank - 1;
    }
    MKSoundBank &b = MKSound.banks[bank - 1];
    SoundReleaseBuffers(&b, bank - 1);
    b.soundCount = 0;
    return 1;
}

int MKSoundBanksFreeAll()
{
    for (int bank = MKSound.bankCount; bank >= 1; bank--)
        MKSoundBankFree(bank);
    return 1;
}

uint32_t MKPlaySound(int32_t sound, int32_t bank, int32_t volume, int32_t pitch, int32_t reserved, int32_t loop,
                     const MKSoundPosition *position)
{
    if (!MKSound.active || bank < 1 || bank > MKSound.bankCount)
        return 0;
    const MKSoundBank &b = MKSound.banks[bank - 1];
    if (sound < 0 || (uint32_t)sound >= b.soundCount || !b.buffers[sound])
        return 0;
    uint32_t handle = 0;
    for (int c = 0; c < MK_SOUND_COPIES && !handle; c++) {
        uint32_t h = MKSoundMakeHandle(bank - 1, sound, c);
        if (MKSoundIsFree(h))
            handle = h;
    }
    if (!handle)
        return 0;
    PlatSoundPosition placed;
    if (position)
        placed = {position->x, position->y, position->z, position->minDistance, position->maxDistance};
    int looping = b.looped[sound] || loop == -1;
    if (!PlatSoundCopyPlay(SoundHandleCopy(handle), SoundAttenuation(volume), SoundFrequency(pitch), looping,
                           position ? &placed : nullptr))
        return 0;
    return handle;
}

int MKSoundSetVolume(uint32_t handle, int32_t volume)
{
    int copy = MKSound.active ? SoundHandleCopy(handle) : -1;
    if (copy >= 0)
        PlatSoundCopySetVolume(copy, SoundAttenuation(volume));
    return 1;
}

int MKSoundSetPitch(uint32_t handle, int32_t pitch)
{
    int copy = MKSound.active ? SoundHandleCopy(handle) : -1;
    if (copy >= 0)
        PlatSoundCopySetFrequency(copy, SoundFrequency(pitch));
    return 1;
}

int MKSoundStop(uint32_t handle)
{
    int copy = MKSound.active ? SoundHandleCopy(handle) : -1;
    if (copy >= 0)
        PlatSoundCopyStop(copy);
    return 1;
}

int MKSoundSetMasterVolume(int32_t volume)
{
    MKSound.masterVolume = SoundClampVolume(volume) * 32768 / 32767;
    return 1;
}

int MKSoundIsFree(uint32_t handle)
{
    int copy = MKSound.active ? SoundHandleCopy(handle) : -1;
    return copy < 0 ? 1 : !PlatSoundCopyPlaying(copy, nullptr);
}

uint32_t MKSoundGetBuffer(uint32_t handle)
{
    int copy = SoundHandleCopy(handle);
    if (copy < 0)
        return 0;
    return MKSound.banks[handle >> 16].buffers[((handle & 0xFFFF) - 1) / MK_SOUND_COPIES];
}

uint32_t MKSoundMakeHandle(int bankRecord, int sound, int copy)
{
    return (uint32_t)bankRecord * 65536u + (uint32_t)sound * MK_SOUND_COPIES + (uint32_t)copy + 1;
}

int32_t MKSoundPitchToFrequency(int32_t pitch)
{
    int64_t f = ((int64_t)(pitch / 4) * 11025) >> 13;
    return (int32_t)(f < 100 ? 100 : (f > 200000 ? 200000 : f));
}

int32_t MKSoundVolumeToAttenuation(int32_t volume)
{
    return MKSoundAttenuation[SoundClampVolume(volume) >> 8];
}

int MKSoundStopAll()
{
    if (!MKSound.active)
        return 1;
    for (int r = 0; r < MKSound.bankCount; r++)
        for (uint32_t e = 0; e < MKSound.banks[r].soundCount * MK_SOUND_COPIES; e++)
            PlatSoundCopyStop(r * MK_MAX_BANK_SOUNDS * MK_SOUND_COPIES + (int)e);
    return 1;
}

int MKSoundDumpStatus()
{
    MKPrintf(5, "Checking sound status...\n");
    if (!MKSound.active)
        return 1;
    for (int r = 0; r < MKSound.bankCount; r++) {
        const MKSoundBank &b = MKSound.banks[r];
        for (uint32_t e = 0; e < b.soundCount * MK_SOUND_COPIES; e++) {
            int copy = r * MK_MAX_BANK_SOUNDS * MK_SOUND_COPIES + (int)e, looping = 0;
            if (!PlatSoundCopyPlaying(copy, &looping))
                continue;
            int32_t volume = PlatSoundCopyVolume(copy);
            int index = 0;
            while (index < MK_ATTENUATION_ENTRIES - 1 && MKSoundAttenuation[index] < volume)
                index++;
            MKPrintf(5, "Bank %d Sound %d (%p): Playing (%s) Vol: %x [%d]\n", r, (int)e,
                     (void *)(uintptr_t)b.buffers[e / MK_SOUND_COPIES], looping ? "Looped" : "", index, volume);
        }
    }
    return 1;
}

uint32_t MKSoundSetOption(uint32_t word)
{
    MKSound.option = word;
    return word;
}

int MKSoundGetListener(MKSoundListener **out)
{
    *out = MKSound.active ? &sound_listener : nullptr;
    return 0;
}

int MKSoundListenerCommit(const MKSoundListener *listener)
{
    if (MKSound.active && listener)
        PlatSoundSetListener(listener->position, listener->front, listener->top);
    return 1;
}
