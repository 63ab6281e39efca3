/** @file mk_sound.h The engine's audio: banks of effect sounds played through numbered copies,
 *  and two music slots driven by a command ring that the stream worker empties. */
#pragma once

#include <cstdint>

constexpr int MK_MAX_SOUND_BANKS = 16;
constexpr int MK_MAX_BANK_SOUNDS = 64;
constexpr int MK_SOUND_COPIES = 8;
constexpr int MK_ATTENUATION_ENTRIES = 129;
constexpr int MK_MUSIC_SLOTS = 2;
constexpr int MK_MUSIC_RING = 16;
constexpr int MK_MUSIC_NAME = 512;         ///< a play record's name, terminator included
constexpr int MK_MUSIC_PRELOAD_NAME = 516; ///< a preload's name, terminator included
/** A command's data: room for a play record, a pointer-sized hook and then the name. */
constexpr int MK_MUSIC_DATA = (int)sizeof(void *) + MK_MUSIC_NAME;
constexpr uint16_t MK_SOUND_BANK_NEW_LAYOUT = 0x1100;

/** One bank: up to 64 sounds, each one buffer shared by eight copies. */
struct MKSoundBank {
    uint32_t soundCount;                            ///< 0 = free or freed
    int positional;                                 ///< made with the 3-D flag
    uint32_t buffers[MK_MAX_BANK_SOUNDS];           ///< the sound's buffer, 0 when none was made
    uint32_t dataOffset[MK_MAX_BANK_SOUNDS];        ///< start of the samples after the directory
    uint32_t size[MK_MAX_BANK_SOUNDS];              ///< sample bytes, a multiple of 4
    uint8_t looped[MK_MAX_BANK_SOUNDS];             ///< always plays looping
    uint8_t attributeBytes[8][MK_MAX_BANK_SOUNDS];  ///< attribute bytes 1 to 8, kept but unused
    uint16_t attributeWords[2][MK_MAX_BANK_SOUNDS]; ///< attribute words 1 and 2, kept but unused
};

/** The layer's state. */
struct MKSoundLayer {
    uint32_t soundOn;                      ///< the sound-on setting, read by MKSoundInit
    int active;                            ///< started
    MKSoundBank banks[MK_MAX_SOUND_BANKS]; ///< bank n is record n - 1
    int bankCount;                         ///< records in use from the start
    int32_t masterVolume;                  ///< 0..32768
    uint32_t option;                       ///< stored, unused
};
extern MKSoundLayer MKSound;
extern const int32_t MKSoundAttenuation[MK_ATTENUATION_ENTRIES];

/** A 3-D placement for MKPlaySound: x, y, z, an unused word, minimum and maximum distance. */
struct MKSoundPosition {
    float x, y, z;
    uint32_t unused;
    float minDistance, maxDistance;
};

/** Starts the layer; 1 when started or switched off by the setting, 0 on failure. */
int MKSoundInit();
/** The device hook of graphics start-up. */
void MKSoundDeviceHook();
/** Frees every bank, closes the output, stops the worker and releases the music; returns 1. */
int MKSoundShutdown();
/** Sets the sound-on setting (0 keeps the layer from starting). */
void MKSoundSetOn(uint32_t on);

/** Loads a bank file; returns its number, 0 when missing or empty, -1 when refused. */
int MKSoundBankLoad(const char *name, int positional);
/** Builds the next bank from an image of length bytes (old-layout samples are converted in
 *  place); returns its number, or -1 with nothing kept when the image is refused. */
int MKSoundBankParse(uint8_t *image, uint32_t length, int positional);
/** Makes one sound's buffer and binds its copies; 1, or 0 on failure (1 with nothing made while
 *  the layer is inactive). */
int MKSoundCreateBuffer(const uint8_t *samples, int32_t bytes, int rate, int bits, int channels, int copies,
                        uint32_t *buffer, int firstCopy, int positional);
int MKSoundBankFree(int bank);
int MKSoundBanksFreeAll();

uint32_t MKPlaySound(int32_t sound, int32_t bank, int32_t volume, int32_t pitch, int32_t reserved, int32_t loop,
                     const MKSoundPosition *position);
int MKSoundSetVolume(uint32_t handle, int32_t volume);
int MKSoundSetPitch(uint32_t handle, int32_t pitch);
int MKSoundStop(uint32_t handle);
int MKSoundSetMasterVolume(int32_t volume);
int MKSoundIsFree(uint32_t handle);
/** The buffer behind a handle, 0 for none. */
uint32_t MKSoundGetBuffer(uint32_t handle);
uint32_t MKSoundMakeHandle(int bankRecord, int sound, int copy);
int32_t MKSoundPitchToFrequency(int32_t pitch);
int32_t MKSoundVolumeToAttenuation(int32_t volume);
int MKSoundStopAll();
int MKSoundDumpStatus();
uint32_t MKSoundSetOption(uint32_t word);

/** The listener: one for the layer. */
struct MKSoundListener {
    float position[3], front[3], top[3];
};
/** Hands out the listener; returns 0 (null out when the layer is inactive). */
int MKSoundGetListener(MKSoundListener **out);
/** Applies the listener's placement. */
int MKSoundListenerCommit(const MKSoundListener *listener);

/** Music: queueing (main thread). */
int MKMusicPreload(const char *name);
int MKMusicPlayTrack(const char *name, void (*hook)());
int MKMusicStop();
int MKMusicSetVolume(int32_t volume);
int MKMusicQueueCommand(uint32_t length, uint32_t type, const void *data);
int MKMusicPause(int pause);
/** Music: the worker's operations. */
int MKMusicOpen(const char *name);
int MKMusicStart(int slot, void (*hook)());
int MKMusicRunTrack(const uint8_t *record);
int MKMusicStopAll();
int MKMusicApplyVolume(int32_t volume);
int MKMusicPoll();
int MKMusicCheckHook();
int MKMusicProcessCommands();
/** One cycle of the stream worker: commands, refills, the play hook. */
void MKStreamWorkerStep();
/** Starts the worker thread (1) or reports it could not (0); stops and joins it. */
int MKStreamWorkerStart();
void MKStreamWorkerStop();
/** Stops and releases both music slots and empties the ring. */
void MKMusicRelease();
