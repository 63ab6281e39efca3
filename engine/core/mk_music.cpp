/** @file mk_music.cpp Music: two slots, a command ring and the stream worker.
 *
 * The main thread never touches a music stream itself (pausing aside): it queues commands into
 * a 16-entry ring that the stream worker empties every 10 ms. The ring has one writer and one
 * reader; an entry is filled before the write index moves past it, and the worker moves the read
 * index only after the command has run, so neither side needs a lock.
 *
 * Three flags coordinate the two threads. The busy flag is held while an operation works on the
 * streams (the worker skips a whole command step while it is held, and a poll that finds it held
 * answers "still playing"). The executing flag is set while a command runs and the pending flag
 * while a play command waits or runs; a poll answers "still playing" and releases nothing while
 * either is set, so a track about to start is never taken for one that has finished.
 *
 * The play hook fires once, on the worker, in the first cycle that finds the started music
 * running.
 */
#include "engine/core/mk_sound.h"

#include "engine/core/mk_log.h"
#include "platform/files/files.h"
#include "platform/sound/plat_sound.h"
#include "platform/system/plat_system.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

/** A music slot: free, opened (a file is ready), or playing. */
struct MKMusicSlot {
    PlatMusicStream *stream;       ///< the slot's stream, or null
    std::atomic<uint8_t> playing;  ///< started
    std::atomic<uint8_t> opened;   ///< ready and not started yet
    std::atomic<uint8_t> notified; ///< the play hook has fired for it
};

/** A queued command: type 1 open, 2 stop, 3 volume, 4 play. */
struct MKMusicCommand {
    uint32_t type;
    uint8_t data[MK_MUSIC_DATA];
};

typedef void (*MKMusicHook)();
constexpr int MK_MUSIC_HOOK_BYTES = (int)sizeof(MKMusicHook);
static_assert(MK_MUSIC_DATA >= MK_MUSIC_HOOK_BYTES + MK_MUSIC_NAME, "a play record must fit a command");

static MKMusicSlot music_slots[MK_MUSIC_SLOTS];
static MKMusicCommand music_ring[MK_MUSIC_RING];
static std::atomic<int> music_write{0}, music_read{0};
static std::atomic<int> music_busy{0}, music_executing{0}, music_pending{0}, music_stop{0};
static std::atomic<MKMusicHook> music_hook{nullptr};
static std::atomic<int32_t> music_volume{32767};
/** The stream worker's thread, ended and joined at the end of the process if it still runs then (as the task
 *  worker's is): a std::thread destroyed while it runs ends the process in std::terminate. */
struct MKMusicWorkerThread {
    std::thread thread;
    ~MKMusicWorkerThread();
};
static MKMusicWorkerThread music_worker;

static void MusicLock()
{
    while (music_busy.exchange(1))
        std::this_thread::yield();
}

static void MusicUnlock()
{
    music_busy.store(0);
}

static void MusicCloseSlot(MKMusicSlot &slot)
{
    PlatMusicClose(slot.stream);
    slot.stream = nullptr;
}

/** Volume 0..32767 as millibels on a logarithmic curve: 0 gives -10000, 32767 gives 0. */
static void MusicApplyVolumeLocked(int32_t volume)
{
    volume = volume < 0 ? 0 : (volume > 32767 ? 32767 : volume);
    int32_t millibels = (int32_t)(10000.0 * std::log10(0.1 + 0.9 * volume / 32767.0));
    for (MKMusicSlot &slot : music_slots)
        if (slot.stream)
            PlatMusicSetVolume(slot.stream, millibels);
    music_volume.store(volume);
}

int MKMusicQueueCommand(uint32_t length, uint32_t type, const void *data)
{
    int write = music_write.load(), next = (write + 1) % MK_MUSIC_RING;
    if (next == music_read.load())
        return 0;
    MKMusicCommand &c = music_ring[write];
    c.type = type;
    memset(c.data, 0, sizeof(c.data));
    if (data)
        memcpy(c.data, data, length < (uint32_t)MK_MUSIC_DATA ? length : (uint32_t)MK_MUSIC_DATA);
    music_write.store(next);
    return 1;
}

int MKMusicPreload(const char *name)
{
    size_t length = name ? strlen(name) : 0;
    if (length >= (size_t)MK_MUSIC_PRELOAD_NAME) {
        MKPrintf(5, "Music name too long: %zu characters\n", length);
        return 0;
    }
    return MKMusicQueueCommand((uint32_t)length + 1, 1, name ? name : "");
}

int MKMusicPlayTrack(const char *name, void (*hook)())
{
    size_t length = name ? strlen(name) : 0;
    if (length >= (size_t)MK_MUSIC_NAME) {
        MKPrintf(5, "Music name too long: %zu characters\n", length);
        return 0;
    }
    uint8_t record[MK_MUSIC_HOOK_BYTES + MK_MUSIC_NAME] = {};
    memcpy(record, &hook, MK_MUSIC_HOOK_BYTES);
    if (name)
        memcpy(record + MK_MUSIC_HOOK_BYTES, name, length);
    music_pending.store(1);
    if (!MKMusicQueueCommand(sizeof(record), 4, record)) {
        music_pending.store(0);
        return 0;
    }
    return 1;
}

int MKMusicStop()
{
    return MKMusicQueueCommand(0, 2, nullptr);
}

int MKMusicSetVolume(int32_t volume)
{
    if (volume == music_volume.load())
        return 1;
    return MKMusicQueueCommand(sizeof(volume), 3, &volume);
}

int MKMusicPause(int pause)
{
    MusicLock();
    for (MKMusicSlot &slot : music_slots)
        if (slot.stream && slot.playing)
            PlatMusicPause(slot.stream, pause);
    MusicUnlock();
    return 1;
}

int MKMusicOpen(const char *name)
{
    MusicLock();
    int index = -1;
    for (int i = 0; i < MK_MUSIC_SLOTS && index < 0; i++)
        if (!music_slots[i].playing && !music_slots[i].opened)
            index = i;
    if (index < 0) {
        MusicUnlock();
        return -1;
    }
    MKMusicSlot &slot = music_slots[index];
    if (slot.stream) {
        music_pending.store(0);
        MusicCloseSlot(slot);
    }
    std::string file = name;
    if (!strchr(name, '.'))
        file += ".wav";
    std::string path;
    if (FilesResolve(file.c_str(), 0, path))
        slot.stream = PlatMusicOpen(path.c_str());
    if (!slot.stream) {
        MKPrintf(5, "Cannot open music \"%s\"\n", file.c_str());
        slot.playing = 0;
        MusicUnlock();
        return -1;
    }
    slot.opened = 1;
    music_pending.store(0);
    MusicUnlock();
    return index;
}

/** Starts an opened slot with the hook; the busy flag is held. */
static int MusicRunSlot(MKMusicSlot &slot, MKMusicHook hook)
{
    MusicApplyVolumeLocked(music_volume.load());
    music_hook.store(hook);
    PlatMusicPlay(slot.stream);
    slot.opened = 0;
    slot.notified = 0;
    slot.playing = 1;
    return 1;
}

int MKMusicStart(int slot, void (*hook)())
{
    if (slot < 0 || slot >= MK_MUSIC_SLOTS)
        return 1;
    MusicLock();
    MKMusicSlot &s = music_slots[slot];
    int result = s.stream ? MusicRunSlot(s, hook) : 0;
    MusicUnlock();
    return result;
}

int MKMusicRunTrack(const uint8_t *record)
{
    MKMusicHook hook;
    memcpy(&hook, record, MK_MUSIC_HOOK_BYTES);
    char name[MK_MUSIC_NAME];
    memcpy(name, record + MK_MUSIC_HOOK_BYTES, MK_MUSIC_NAME);
    name[MK_MUSIC_NAME - 1] = 0;
    int pending = music_pending.load();
    music_executing.store(0);
    music_pending.store(0);
    MKMusicPoll();
    music_executing.store(1);
    music_pending.store(pending);
    if (name[0]) {
        int slot = MKMusicOpen(name);
        return slot < 0 ? 0 : MKMusicStart(slot, hook);
    }
    MusicLock();
    int result = 0;
    for (MKMusicSlot &s : music_slots) {
        if (!s.opened || s.playing)
            continue;
        if (!s.stream)
            s.opened = 0;
        else
            result = MusicRunSlot(s, hook);
        break;
    }
    MusicUnlock();
    return result;
}

int MKMusicStopAll()
{
    MusicLock();
    for (MKMusicSlot &slot : music_slots) {
        slot.notified = 0;
        slot.playing = 0;
        if (slot.stream)
            MusicCloseSlot(slot);
    }
    MusicUnlock();
    return 1;
}

int MKMusicApplyVolume(int32_t volume)
{
    MusicLock();
    MusicApplyVolumeLocked(volume);
    MusicUnlock();
    return 1;
}

int MKMusicPoll()
{
    if (music_busy.exchange(1))
        return 0;
    if (music_executing.load() || music_pending.load()) {
        MusicUnlock();
        return 0;
    }
    int result = 1;
    for (MKMusicSlot &slot : music_slots) {
        if (!slot.stream) {
            slot.playing = 0;
        } else if (!PlatMusicFinished(slot.stream)) {
            result = 0;
        } else if (!music_executing.load()) {
            MusicCloseSlot(slot);
            slot.playing = 0;
        }
    }
    MusicUnlock();
    return result;
}

int MKMusicCheckHook()
{
    if (!music_hook.load())
        return 1;
    for (MKMusicSlot &slot : music_slots) {
        if (slot.playing && slot.stream && !PlatMusicFinished(slot.stream)) {
            MKMusicHook hook = music_hook.exchange(nullptr);
            if (!slot.notified && hook) {
                hook();
                slot.notified = 1;
            } else if (hook) {
                music_hook.store(hook);
            }
        } else {
            slot.notified = 0;
        }
    }
    return 1;
}

int MKMusicProcessCommands()
{
    if (music_busy.load() || music_read.load() == music_write.load())
        return 1;
    while (music_read.load() != music_write.load()) {
        MKMusicCommand &c = music_ring[music_read.load()];
        if (c.type >= 1 && c.type <= 4) {
            music_executing.store(1);
            switch (c.type) {
                case 1:
                    c.data[MK_MUSIC_DATA - 1] = 0;
                    MKMusicOpen((const char *)c.data);
                    music_pending.store(0);
                    break;
                case 2:
                    MKMusicStopAll();
                    break;
                case 3: {
                    int32_t volume;
                    memcpy(&volume, c.data, sizeof(volume));
                    MKMusicApplyVolume(volume);
                    break;
                }
                case 4:
                    MKMusicRunTrack(c.data);
                    music_pending.store(0);
                    break;
            }
            music_executing.store(0);
        }
        music_read.store((music_read.load() + 1) % MK_MUSIC_RING);
    }
    return 1;
}

/** Keeps the playing streams' queues full; skipped while an operation holds the streams. */
static void MusicRefill()
{
    if (music_busy.exchange(1))
        return;
    for (MKMusicSlot &slot : music_slots)
        if (slot.stream && slot.playing)
            PlatMusicRefill(slot.stream);
    MusicUnlock();
}

void MKStreamWorkerStep()
{
    MKMusicProcessCommands();
    MusicRefill();
    MKMusicCheckHook();
    PlatSoundPump();
}

int MKStreamWorkerStart()
{
    if (music_worker.thread.joinable())
        return 1;
    music_stop.store(0);
    try {
        music_worker.thread = std::thread([] {
            PlatCrashStackForThread();
            while (!music_stop.load()) {
                MKStreamWorkerStep();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    } catch (...) {
        return 0;
    }
    return 1;
}

void MKStreamWorkerStop()
{
    music_stop.store(1);
    if (music_worker.thread.joinable())
        music_worker.thread.join();
}

MKMusicWorkerThread::~MKMusicWorkerThread()
{
    MKStreamWorkerStop();
}

void MKMusicRelease()
{
    MKMusicStopAll();
    for (MKMusicSlot &slot : music_slots)
        slot.opened = 0;
    music_read.store(music_write.load());
    music_hook.store(nullptr);
    music_executing.store(0);
    music_pending.store(0);
}
