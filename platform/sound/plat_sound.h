/** @file plat_sound.h Effect sounds and streamed music over OpenAL Soft.
 *
 * A sound is one AL buffer (16-bit mono samples); the engine plays it through numbered copies.
 * A copy is only a record: it takes a source from a shared pool when it starts playing and gives
 * it back when it is stopped, or when a finished copy's source is wanted by another. The pool is
 * far smaller than the number of copies, so a copy never keeps a source it no longer plays, and
 * a copy that has lost its source can never reach the source another copy now holds.
 *
 * Volumes come in millibels (gain 10^(mB/2000), -10000 or less being silence) and speeds as a
 * frequency in hertz against the recorded 22050 Hz. OpenAL refuses a pitch of 0, so a copy at
 * frequency 0 is kept silent until a real frequency arrives.
 *
 * Positions arrive in the engine's left-handed space (z into the screen); OpenAL's is
 * right-handed, so z changes sign on the way in.
 *
 * Music files are decoded with libsndfile and streamed through a small queue of AL buffers that
 * the owner refills from its worker.
 */
#pragma once

#include <cstdint>

/** Copies the engine may address: 16 banks x 64 sounds x 8 copies. */
constexpr int PLAT_SOUND_COPIES = 16 * 64 * 8;
/** Sources the layer takes at most (OpenAL Soft's default limit), the music's included. */
constexpr int PLAT_SOUND_MAX_SOURCES = 256;
/** Sources kept back for the two music streams. */
constexpr int PLAT_SOUND_MUSIC_SOURCES = 2;
/** The rate every effect sound is recorded at. */
constexpr int PLAT_SOUND_RATE = 22050;

/** An output device: the default one, or an OpenAL Soft loopback device that renders into memory. */
struct PlatAudioDevice;

/** Opens a loopback device producing 16-bit stereo at rate; null when the extension is missing. */
PlatAudioDevice *PlatSoundLoopbackOpen(int rate);
/** Renders frames of the mix (two 16-bit samples a frame) into out. */
void PlatSoundLoopbackRender(PlatAudioDevice *device, int16_t *out, int frames);
/** Closes a loopback device (after PlatSoundClose). */
void PlatSoundLoopbackClose(PlatAudioDevice *device);
/** The device the next PlatSoundOpen uses; null means the default output. */
void PlatSoundSetDevice(PlatAudioDevice *device);

/** Opens the device and a context on it; returns 1, 0 when no output can be opened. */
int PlatSoundOpen();
/** Stops everything, deletes the sources and the context, and closes the default device. */
void PlatSoundClose();
/** 1 while open. */
int PlatSoundIsOpen();
/** 1 when no output device could be opened and the silent stand-in runs instead. */
int PlatSoundIsSilent();
/** Lets the silent stand-in catch up with the clock (the owner's worker calls it every few
 *  milliseconds); does nothing on a real or handed-in device. */
void PlatSoundPump();
/** Caps the effect-source pool below its capacity (tests); 0 restores the capacity. */
void PlatSoundSetSourceLimit(int limit);
/** Effect sources currently held by playing copies. */
int PlatSoundSourcesInUse();

/** Gain of a volume in millibels. */
float PlatSoundGainFromMillibels(int32_t millibels);

/** Makes a buffer of 16-bit little-endian mono samples; returns its name, 0 on failure. */
uint32_t PlatSoundBufferCreate(const uint8_t *samples, uint32_t bytes, int rate);
/** Deletes a buffer (every copy bound to it must be unbound first). */
void PlatSoundBufferRelease(uint32_t buffer);

/** A 3-D placement: position and the distances where attenuation starts and stops. */
struct PlatSoundPosition {
    float x, y, z;     ///< engine space
    float minDistance; ///< full volume up to here
    float maxDistance; ///< no further attenuation beyond here
};

/** Binds a copy to a buffer (stopping what it played); positional copies accept placements. */
void PlatSoundCopyBind(int copy, uint32_t buffer, int positional);
/** Stops a copy and forgets its buffer. */
void PlatSoundCopyUnbind(int copy);
/** Starts a copy from its beginning; returns 1, 0 when it has no buffer or no source is free. */
int PlatSoundCopyPlay(int copy, int32_t millibels, uint32_t frequency, int loop, const PlatSoundPosition *position);
void PlatSoundCopySetVolume(int copy, int32_t millibels);
/** Sets the playback frequency in hertz; 0 keeps the copy silent until a non-zero one. */
void PlatSoundCopySetFrequency(int copy, uint32_t frequency);
/** Stops a copy and returns its source to the pool. */
void PlatSoundCopyStop(int copy);
/** 1 while the copy plays (looping set to 1 for a looping one); a finished copy gives its source back. */
int PlatSoundCopyPlaying(int copy, int *looping);
/** The copy's volume in millibels, as last set. */
int32_t PlatSoundCopyVolume(int copy);

/** Places the listener: position and the front and top directions, in engine space. */
void PlatSoundSetListener(const float position[3], const float front[3], const float top[3]);

/** A music file streaming through its own source. */
struct PlatMusicStream;
/** Opens and decodes the head of a file at a host path; null when it cannot be read or no source is free. */
PlatMusicStream *PlatMusicOpen(const char *path);
/** Starts (or resumes) playing; returns 1. */
int PlatMusicPlay(PlatMusicStream *stream);
/** Pauses (flag 1) or resumes (flag 0). */
void PlatMusicPause(PlatMusicStream *stream, int pause);
void PlatMusicSetVolume(PlatMusicStream *stream, int32_t millibels);
/** Refills the queue with decoded samples; call every few milliseconds while it plays. */
void PlatMusicRefill(PlatMusicStream *stream);
/** 1 once the whole file has been played. */
int PlatMusicFinished(PlatMusicStream *stream);
/** Stops and frees the stream. */
void PlatMusicClose(PlatMusicStream *stream);
