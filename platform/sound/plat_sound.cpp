/** @file plat_sound.cpp Effect sounds and streamed music over OpenAL Soft. */
#include "platform/sound/plat_sound.h"

#include "platform/files/files.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Plays short effect sounds and streamed music through one OpenAL context, which PlatSoundOpen
// must create before a copy can play or a stream can open. A copy is bound to a buffer, then
// borrows a source from a shared pool while it plays; stopping it, rebinding it or finding it
// finished gives the source back. Music streams stay outside the pool: each has its own source and
// a small queue of buffers that PlatMusicRefill must keep topping up from the decoder. Without an
// output device, PlatSoundPump has to be called regularly, because sounds advance only as it
// renders.
constexpr int PLAT_POOL_CAPACITY = PLAT_SOUND_MAX_SOURCES - PLAT_SOUND_MUSIC_SOURCES;

/** One copy: its buffer and, while it plays, the pool slot of its source. */
struct PlatCopy {
    uint32_t buffer;    ///< AL buffer, 0 when unbound
    int16_t slot;       ///< pool slot, -1 when it holds no source
    uint8_t positional; ///< placements are applied
    uint8_t silenced;   ///< frequency 0: kept at gain 0
    int32_t millibels;  ///< volume as last set
};

static ALCdevice *plat_device;
static ALCcontext *plat_context;
static PlatAudioDevice *plat_handed_device;
// 1 when PlatSoundOpen opened the device itself, so that PlatSoundClose closes it; a handed device
// stays with whoever opened it.
static int plat_owns_device;
static PlatCopy plat_copies[PLAT_SOUND_COPIES];
static ALuint plat_pool[PLAT_POOL_CAPACITY];
static int32_t plat_pool_owner[PLAT_POOL_CAPACITY]; // copy index, -1 free
// Slots 0 to plat_pool_made - 1 hold real AL sources. They are made on demand and kept until
// PlatSoundClose, so the count does not fall while the context is open.
static int plat_pool_made;
static int plat_pool_limit = PLAT_POOL_CAPACITY;

static LPALCRENDERSAMPLESSOFT plat_render;
static int plat_loopback_rate = PLAT_SOUND_RATE;
// With no output device at all, a loopback device that PlatSoundPump renders into nothing at the
// pace of the clock stands in, so sounds still start, run and end.
static int plat_silent_output;
// The moment up to which the silent output has been rendered.
static std::chrono::steady_clock::time_point plat_silent_time;

PlatAudioDevice *PlatSoundLoopbackOpen(int rate)
{
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback"))
        return nullptr;
    auto open = (LPALCLOOPBACKOPENDEVICESOFT)alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT");
    plat_render = (LPALCRENDERSAMPLESSOFT)alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (!open || !plat_render)
        return nullptr;
    ALCdevice *d = open(nullptr);
    if (!d)
        return nullptr;
    // The format is fixed when the context is made; PlatSoundOpen asks for it.
    plat_loopback_rate = rate;
    return (PlatAudioDevice *)d;
}

// Renders the next frames of the mix. With the stereo 16-bit format PlatSoundOpen asks for, out
// must hold 2 * frames samples, so 1024 frames need 2048.
void PlatSoundLoopbackRender(PlatAudioDevice *device, int16_t *out, int frames)
{
    if (device && plat_render)
        plat_render((ALCdevice *)device, out, frames);
}

// Call PlatSoundClose first when the sound layer uses this device, because its context lives on
// the device.
void PlatSoundLoopbackClose(PlatAudioDevice *device)
{
    if (device)
        alcCloseDevice((ALCdevice *)device);
}

// Takes effect at the next PlatSoundOpen that makes a context; a context already open keeps its
// device. Null goes back to the default output.
void PlatSoundSetDevice(PlatAudioDevice *device)
{
    plat_handed_device = device;
}

// Opening twice is harmless: the second call returns 1 and leaves the context, copies and pool as
// they are.
int PlatSoundOpen()
{
    if (plat_context)
        return 1;
    ALCdevice *device;
    const ALCint *attributes = nullptr;
    const ALCint loopback_attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                          ALC_STEREO_SOFT,
                                          ALC_FORMAT_TYPE_SOFT,
                                          ALC_SHORT_SOFT,
                                          ALC_FREQUENCY,
                                          plat_loopback_rate,
                                          0};
    if (plat_handed_device) {
        device = (ALCdevice *)plat_handed_device;
        attributes = loopback_attributes;
        plat_owns_device = 0;
    } else {
        device = alcOpenDevice(nullptr);
        plat_silent_output = 0;
        if (!device) { // no sound hardware or server: the silent output keeps the layer working
            plat_loopback_rate = PLAT_SOUND_RATE;
            device = (ALCdevice *)PlatSoundLoopbackOpen(PLAT_SOUND_RATE);
            attributes = loopback_attributes;
            plat_silent_output = device != nullptr;
            plat_silent_time = std::chrono::steady_clock::now();
        }
        if (!device)
            return 0;
        plat_owns_device = 1;
    }
    ALCcontext *context = alcCreateContext(device, attributes);
    // A context can be created and still fail to become current, so it is destroyed here before
    // its device is closed.
    if (!context || !alcMakeContextCurrent(context)) {
        if (context)
            alcDestroyContext(context);
        if (plat_owns_device)
            alcCloseDevice(device);
        return 0;
    }
    plat_device = device;
    plat_context = context;
    // Source names belong to the context that made them, so a new context starts with an empty
    // pool.
    plat_pool_made = 0;
    // Slot must be -1 here: the zero of static storage would claim pool slot 0 for each copy.
    for (int i = 0; i < PLAT_SOUND_COPIES; i++)
        plat_copies[i] = PlatCopy{0, -1, 0, 0, 0};
    for (int i = 0; i < PLAT_POOL_CAPACITY; i++)
        plat_pool_owner[i] = -1;
    return 1;
}

void PlatSoundClose()
{
    if (!plat_context)
        return;
    // Sources let go of their buffers and are deleted while the context is still current, since AL
    // calls act on the current context. The context then goes before the device it lives on.
    for (int i = 0; i < plat_pool_made; i++) {
        alSourceStop(plat_pool[i]);
        alSourcei(plat_pool[i], AL_BUFFER, 0);
    }
    if (plat_pool_made)
        alDeleteSources(plat_pool_made, plat_pool);
    plat_pool_made = 0;
    for (int i = 0; i < PLAT_SOUND_COPIES; i++)
        plat_copies[i] = PlatCopy{0, -1, 0, 0, 0};
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(plat_context);
    if (plat_owns_device)
        alcCloseDevice(plat_device);
    plat_context = nullptr;
    plat_device = nullptr;
}

int PlatSoundIsOpen()
{
    return plat_context != nullptr;
}

int PlatSoundIsSilent()
{
    return plat_context && plat_silent_output;
}

void PlatSoundPump()
{
    if (!plat_context || !plat_silent_output)
        return;
    static int16_t scratch[1024 * 2];
    auto now = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(now - plat_silent_time).count();
    // Rounds down to whole frames. At 22050 frames a second, 10 ms is 220.5 frames, so 220 are
    // rendered.
    int frames = (int)(seconds * plat_loopback_rate);
    if (frames <= 0)
        return;
    // The clock moves on by the frames counted, not to now, so the lost fraction carries over to
    // the next call and the pace does not drift. This comes before the cap below: after a 3 second
    // stall the clock advances 3 seconds but only 1 second is rendered.
    plat_silent_time += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>((double)frames / plat_loopback_rate));
    if (frames > plat_loopback_rate) // a long stall is not caught up
        frames = plat_loopback_rate;
    while (frames > 0) {
        int n = frames < 1024 ? frames : 1024;
        plat_render(plat_device, scratch, n);
        frames -= n;
    }
}

// Zero, a negative number or one above the capacity restores the full pool. Lowering the limit
// stops nothing: a copy on a slot past it plays on, but PlatPoolTake no longer hands that slot
// out.
void PlatSoundSetSourceLimit(int limit)
{
    plat_pool_limit = (limit <= 0 || limit > PLAT_POOL_CAPACITY) ? PLAT_POOL_CAPACITY : limit;
}

// Counts owned slots, so a copy that has run out still counts until PlatSoundCopyPlaying,
// PlatPoolTake or another release takes its source back.
int PlatSoundSourcesInUse()
{
    int n = 0;
    for (int i = 0; i < plat_pool_made; i++)
        n += plat_pool_owner[i] >= 0;
    return n;
}

float PlatSoundGainFromMillibels(int32_t millibels)
{
    if (millibels <= -10000)
        return 0.0f;
    // A millibel is a hundredth of a decibel and gain is 10^(dB/20), hence the 2000: 0 gives 1.0,
    // -600 about 0.5 and -2000 gives 0.1. At -10000 and below the gain is exactly 0, not merely
    // tiny.
    return std::pow(10.0f, (float)millibels / 2000.0f);
}

// Copies the samples into a new mono 16-bit buffer. Returns 0 when the layer is closed, bytes is 0
// or AL reports an error.
uint32_t PlatSoundBufferCreate(const uint8_t *samples, uint32_t bytes, int rate)
{
    if (!plat_context || !bytes)
        return 0;
    // An odd last byte is dropped.
    std::vector<int16_t> pcm(bytes / 2);
    // Samples are read as little-endian byte pairs whatever the machine's own order: 0x34, 0x12
    // becomes 0x1234, and 0x00, 0x80 becomes -32768.
    for (size_t i = 0; i < pcm.size(); i++)
        pcm[i] = (int16_t)(samples[2 * i] | (samples[2 * i + 1] << 8));
    // AL keeps an error until it is read, so an older one is cleared here or it would be blamed on
    // alGenBuffers.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return 0;
    alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), (ALsizei)(pcm.size() * 2), rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// Unbind or stop the copies that play the buffer first: AL refuses to delete a buffer that is
// still attached to a source.
void PlatSoundBufferRelease(uint32_t buffer)
{
    if (plat_context && buffer) {
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
    }
}

// The common guard of the copy functions: null when the layer is closed or the index is out of
// range, which makes those calls do nothing.
static PlatCopy *PlatCopyAt(int copy)
{
    return (plat_context && copy >= 0 && copy < PLAT_SOUND_COPIES) ? &plat_copies[copy] : nullptr;
}

/** Gives a copy's source back to the pool. */
static void PlatCopyRelease(PlatCopy *c)
{
    if (c->slot < 0)
        return;
    ALuint s = plat_pool[c->slot];
    alSourceStop(s);
    // Detaching the buffer lets it be deleted later; a stopped source would still hold on to it.
    alSourcei(s, AL_BUFFER, 0);
    plat_pool_owner[c->slot] = -1;
    c->slot = -1;
}

// Paused counts as busy, so a paused source is not taken for a finished one. The initial
// AL_STOPPED stands if the query writes nothing.
static int PlatSourceBusy(ALuint source)
{
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

/** A free pool slot: an unowned one, a new source while the limit allows, or the source of a
 *  copy that has finished. -1 when every source is playing. */
static int PlatPoolTake()
{
    for (int i = 0; i < plat_pool_made && i < plat_pool_limit; i++)
        if (plat_pool_owner[i] < 0)
            return i;
    if (plat_pool_made < plat_pool_limit) {
        alGetError();
        ALuint s = 0;
        alGenSources(1, &s);
        if (alGetError() == AL_NO_ERROR) {
            plat_pool[plat_pool_made] = s;
            plat_pool_owner[plat_pool_made] = -1;
            return plat_pool_made++;
        }
    }
    // The first loop found no unowned slot in this range, so each owner here is a valid copy
    // index. Releasing through the owner also sets its slot to -1; otherwise two copies would
    // drive one source.
    for (int i = 0; i < plat_pool_made && i < plat_pool_limit; i++) {
        if (!PlatSourceBusy(plat_pool[i])) {
            PlatCopyRelease(&plat_copies[plat_pool_owner[i]]);
            return i;
        }
    }
    return -1;
}

void PlatSoundCopyBind(int copy, uint32_t buffer, int positional)
{
    PlatCopy *c = PlatCopyAt(copy);
    if (!c)
        return;
    // Must come before the overwrite, which would lose the slot number and leave the source owned
    // for good.
    PlatCopyRelease(c);
    *c = PlatCopy{buffer, -1, (uint8_t)(positional ? 1 : 0), 0, 0};
}

void PlatSoundCopyUnbind(int copy)
{
    PlatSoundCopyBind(copy, 0, 0);
}

// Both volume and frequency changes end here, so a new volume set while the frequency is 0 is
// remembered but not heard until a nonzero frequency arrives.
static void PlatCopyApplyGain(PlatCopy *c)
{
    if (c->slot >= 0)
        alSourcef(plat_pool[c->slot], AL_GAIN, c->silenced ? 0.0f : PlatSoundGainFromMillibels(c->millibels));
}

static void PlatCopyApplyFrequency(PlatCopy *c, uint32_t frequency)
{
    c->silenced = frequency == 0;
    // Pitch scales the buffer's own rate, so frequency is the true playback rate for buffers made
    // at PLAT_SOUND_RATE; half of that rate gives pitch 0.5, an octave down. Zero leaves the pitch
    // alone and mutes instead, so the sound still runs to its end.
    if (c->slot >= 0 && frequency)
        alSourcef(plat_pool[c->slot], AL_PITCH, (float)frequency / (float)PLAT_SOUND_RATE);
    PlatCopyApplyGain(c);
}

int PlatSoundCopyPlay(int copy, int32_t millibels, uint32_t frequency, int loop, const PlatSoundPosition *position)
{
    PlatCopy *c = PlatCopyAt(copy);
    if (!c || !c->buffer)
        return 0;
    // Releasing first restarts a copy that is already playing and lets it reuse its own slot when
    // the pool is full. If no source can be had, the copy stays stopped and 0 is returned.
    PlatCopyRelease(c);
    int slot = PlatPoolTake();
    if (slot < 0)
        return 0;
    ALuint s = plat_pool[slot];
    plat_pool_owner[slot] = copy;
    c->slot = (int16_t)slot;
    c->millibels = millibels;
    alSourcei(s, AL_BUFFER, (ALint)c->buffer);
    alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    // A pooled source keeps its last user's settings, and a frequency of 0 would not replace the
    // pitch.
    alSourcef(s, AL_PITCH, 1.0f);
    if (position && c->positional) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        // AL's axes are right-handed, so z changes sign: 5 becomes -5. PlatSoundSetListener flips
        // z too, and the two must agree or front and back swap.
        alSource3f(s, AL_POSITION, position->x, position->y, -position->z);
        alSourcef(s, AL_REFERENCE_DISTANCE, position->minDistance);
        alSourcef(s, AL_MAX_DISTANCE, position->maxDistance);
    } else {
        // Unplaced sounds sit on the listener. Position and distances are written as well, to
        // clear what a placed sound may have left on this source.
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(s, AL_MAX_DISTANCE, 3.402823e38f);
    }
    // Sets pitch and gain before the start, so the first samples are not heard at the previous
    // user's volume.
    PlatCopyApplyFrequency(c, frequency);
    alSourcePlay(s);
    return 1;
}

void PlatSoundCopySetVolume(int copy, int32_t millibels)
{
    PlatCopy *c = PlatCopyAt(copy);
    if (!c)
        return;
    c->millibels = millibels;
    PlatCopyApplyGain(c);
}

void PlatSoundCopySetFrequency(int copy, uint32_t frequency)
{
    PlatCopy *c = PlatCopyAt(copy);
    if (c)
        PlatCopyApplyFrequency(c, frequency);
}

void PlatSoundCopyStop(int copy)
{
    PlatCopy *c = PlatCopyAt(copy);
    if (c)
        PlatCopyRelease(c);
}

// Asking also tidies up: a copy found finished gives its source back here. A looping copy does not
// finish by itself, so it reports 1 until stopped or rebound.
int PlatSoundCopyPlaying(int copy, int *looping)
{
    if (looping)
        *looping = 0;
    PlatCopy *c = PlatCopyAt(copy);
    if (!c || c->slot < 0)
        return 0;
    ALuint s = plat_pool[c->slot];
    if (!PlatSourceBusy(s)) {
        PlatCopyRelease(c);
        return 0;
    }
    if (looping) {
        ALint l = 0;
        alGetSourcei(s, AL_LOOPING, &l);
        *looping = l ? 1 : 0;
    }
    return 1;
}

// The volume outlives the playing and is reset by a bind. An invalid copy gives 0, the same as
// full volume.
int32_t PlatSoundCopyVolume(int copy)
{
    PlatCopy *c = PlatCopyAt(copy);
    return c ? c->millibels : 0;
}

void PlatSoundSetListener(const float position[3], const float front[3], const float top[3])
{
    if (!plat_context)
        return;
    alListener3f(AL_POSITION, position[0], position[1], -position[2]);
    // AL takes the front vector followed by the up vector, in one array of six.
    const float orientation[6] = {front[0], front[1], -front[2], top[0], top[1], -top[2]};
    alListenerfv(AL_ORIENTATION, orientation);
}

constexpr int PLAT_MUSIC_BUFFERS = 4;
constexpr int PLAT_MUSIC_FRAMES = 8192;

struct PlatMusicStream {
    SNDFILE *file;                      ///< the decoder
    int channels;                       ///< channels kept: 1 or 2
    int fileChannels;                   ///< channels in the file
    int rate;                           ///< sample rate of the file
    ALuint source;                      ///< the stream's own source
    ALuint buffers[PLAT_MUSIC_BUFFERS]; ///< the queue
    int ended;                          ///< the decoder has given its last sample
    std::atomic<int> started;           ///< PlatMusicPlay has run (read by a watching thread)
    std::atomic<int> paused;            ///< paused by the owner
    std::vector<int16_t> scratch;       ///< decoded frames before channels are dropped
};

/** Decodes the next block into buffer; returns 0 when the file has nothing more. */
static int PlatMusicFill(PlatMusicStream *m, ALuint buffer)
{
    if (m->ended)
        return 0;
    sf_count_t frames = sf_readf_short(m->file, m->scratch.data(), PLAT_MUSIC_FRAMES);
    if (frames <= 0) {
        m->ended = 1;
        return 0;
    }
    // Keeps the first one or two channels of each frame and drops the rest without mixing them in.
    // In a six-channel file, frame 1 channel 1 is read from index 7 and written to index 3.
    std::vector<int16_t> out((size_t)frames * m->channels);
    for (sf_count_t f = 0; f < frames; f++)
        for (int c = 0; c < m->channels; c++)
            out[(size_t)f * m->channels + c] = m->scratch[(size_t)f * m->fileChannels + c];
    alBufferData(buffer, m->channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, out.data(),
                 (ALsizei)(out.size() * 2), m->rate);
    // A short block means the end of the file, so ended is set along with the last data and no
    // empty read is needed to find it.
    if (frames < PLAT_MUSIC_FRAMES)
        m->ended = 1;
    return 1;
}

PlatMusicStream *PlatMusicOpen(const char *path)
{
    if (!plat_context)
        return nullptr;
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    // Only a regular file is opened: the decoder's own open would wait on a FIFO of that name.
    SNDFILE *file = FilesPathIsRegular(path) ? sf_open(path, SFM_READ, &info) : nullptr;
    if (!file)
        return nullptr;
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(file);
        return nullptr;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) {
        sf_close(file);
        return nullptr;
    }
    PlatMusicStream *m = new PlatMusicStream;
    m->file = file;
    m->fileChannels = info.channels;
    m->channels = info.channels >= 2 ? 2 : 1;
    m->rate = info.samplerate;
    m->source = source;
    m->ended = 0;
    m->started = 0;
    m->paused = 0;
    m->scratch.resize((size_t)PLAT_MUSIC_FRAMES * info.channels);
    alGenBuffers(PLAT_MUSIC_BUFFERS, m->buffers);
    // Relative to the listener and with no rolloff, so moving the listener does not change the
    // music.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcei(source, AL_ROLLOFF_FACTOR, 0);
    int queued = 0;
    // Fills the queue ahead so that play can start at once. A file of 10000 frames gives blocks of
    // 8192 and 1808, and the third fill returns 0, leaving two buffers queued.
    for (int i = 0; i < PLAT_MUSIC_BUFFERS && PlatMusicFill(m, m->buffers[i]); i++)
        queued++;
    if (queued)
        alSourceQueueBuffers(source, queued, m->buffers);
    return m;
}

int PlatMusicPlay(PlatMusicStream *stream)
{
    stream->started = 1;
    stream->paused = 0;
    alSourcePlay(stream->source);
    return 1;
}

// Unpausing a stream that was never played does not start it; that is left to PlatMusicPlay.
void PlatMusicPause(PlatMusicStream *stream, int pause)
{
    stream->paused = pause ? 1 : 0;
    if (pause)
        alSourcePause(stream->source);
    else if (stream->started)
        alSourcePlay(stream->source);
}

void PlatMusicSetVolume(PlatMusicStream *stream, int32_t millibels)
{
    alSourcef(stream->source, AL_GAIN, PlatSoundGainFromMillibels(millibels));
}

void PlatMusicRefill(PlatMusicStream *stream)
{
    // A paused stream must stop here: its state is not AL_PLAYING, so the restart at the end would
    // set it going again.
    if (!stream->started || stream->paused)
        return;
    ALint processed = 0;
    alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    // Played buffers are taken off, refilled and queued at the back. Once the file has ended they
    // stay off the queue, which drains, and PlatMusicClose still deletes them through the buffers
    // array.
    while (processed-- > 0) {
        ALuint b = 0;
        alSourceUnqueueBuffers(stream->source, 1, &b);
        if (PlatMusicFill(stream, b))
            alSourceQueueBuffers(stream->source, 1, &b);
    }
    // A queue that ran dry before the refill came restarts where it stopped.
    ALint queued = 0, state = AL_STOPPED;
    alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
    if (queued > 0 && state != AL_PLAYING)
        alSourcePlay(stream->source);
}

// A stopped source alone is not enough, as it may just have run dry. The decoder must have ended
// too, with no unplayed buffer queued; this holds whether the played buffers are still queued (2
// of 2) or already taken off (0 of 0).
int PlatMusicFinished(PlatMusicStream *stream)
{
    if (!stream->started || !stream->ended)
        return 0;
    ALint state = AL_STOPPED, queued = 0, processed = 0;
    alGetSourcei(stream->source, AL_SOURCE_STATE, &state);
    alGetSourcei(stream->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(stream->source, AL_BUFFERS_PROCESSED, &processed);
    return state == AL_STOPPED && processed >= queued;
}

// The source is emptied and deleted before its buffers, which AL would not delete while queued.
// Call it while the stream's context is still current; null is ignored.
void PlatMusicClose(PlatMusicStream *stream)
{
    if (!stream)
        return;
    alSourceStop(stream->source);
    alSourcei(stream->source, AL_BUFFER, 0);
    alDeleteSources(1, &stream->source);
    alDeleteBuffers(PLAT_MUSIC_BUFFERS, stream->buffers);
    sf_close(stream->file);
    delete stream;
}
