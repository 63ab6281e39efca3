/** @file mk_savemedia.cpp Save slots, their files and the state machine that works them.
 *
 * A save lives in a slot folder below "<base>Saves\": a single request names one ("game001.dat" is the
 * file game.dat in the folder game001), a list request names a prefix and the slots are the folders
 * prefix000 to prefix998. Every operation is a run of states, each a timed step of a tenth of a second
 * of game time that shows its text, so the player can read what happens; the list and question screens
 * run every frame until the pad answers. The caller starts an operation and polls two words: the status
 * (1 running, 2 done, 3 failed or cancelled, back to 0 after the closing pause) and the result, which
 * keeps the outcome.
 *
 * A save never writes over the old file in place: it writes a temporary file in the slot folder and
 * renames it over the old one when every byte is down, so a shorter save leaves no stale tail and a
 * failed one leaves the old save as it was.
 *
 * A scan visits every slot number, keeps the first 32 saves it finds for the list and still finds the
 * first free number past them.
 */
#include "engine/core/mk_savemedia.h"

#include "engine/core/mk_frame.h"
#include "engine/core/mk_input.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_maths.h"
#include "engine/core/mk_sound.h"
#include "engine/core/mk_tick.h"
#include "platform/files/files.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

static const float MK_SAVE_MEDIA_STEP = 0.1f;        ///< seconds a timed state shows
static const uint32_t MK_TEXT_MESSAGE_FLAGS = 0x207; ///< font, align, fit, depth
static const uint32_t MK_TEXT_LIST_FLAGS = 0x227;    ///< font, align, fit, colour, depth
static const uint32_t MK_SAVE_MEDIA_WHITE = 0x00FFFFFF;
static const int MK_SAVE_MEDIA_WRAP = 256; ///< line buffer of the message wrap

/** Pad buttons the screens read. */
enum { MK_PAD_CONFIRM = 0, MK_PAD_BACK = 2, MK_PAD_UP = 14, MK_PAD_DOWN = 15 };
/** Sounds of the bank the screens play. */
enum { MK_SOUND_MOVE = 1, MK_SOUND_CONFIRM = 2, MK_SOUND_EDGE = 3, MK_SOUND_BACK = 5 };
/** Words of status and result. */
enum { MK_SAVE_RUNNING = 1, MK_SAVE_DONE = 2, MK_SAVE_FAILED = 3 };

// One static instance holds the whole module's state, so one operation runs at a time and a new
// request simply replaces the one in progress. The request functions fill in names, buffers and
// header, and the update works from those fields over many later frames.
struct MKSaveMediaState {
    int initialised;
    int state;
    float timer; ///< -1 while the current step has not started
    int font, texture, bank;
    uint32_t colour;
    float width, height;
    int language;
    int pad, padSeen;
    char base[MK_SAVE_MEDIA_BASE_SIZE];
    char name[33];
    char file[MK_SAVE_MEDIA_NAME_SIZE];
    char folder[MK_SAVE_MEDIA_NAME_SIZE];
    char prefix[MK_SAVE_MEDIA_NAME_SIZE];
    // Borrowed from the caller and not copied. The buffer must stay valid until the operation has
    // ended, because it is read or filled several updates after the request returned.
    uint8_t *data;
    // bufferSize keeps the size given with the request. dataSize starts equal to it, but a load
    // replaces it first with the file's length and then with that length less the header.
    uint32_t dataSize, bufferSize;
    uint32_t requested;
    int count;
    MKSaveMediaEntry entries[MK_SAVE_MEDIA_ENTRIES];
    // Row of the list, not an index into entries in every case: in the save list row 0 is the new
    // save, so row 3 there stands for entries[2].
    int cursor;
    // Both words are set together while an operation runs and ends. The closing state clears
    // status alone, so result can still be read after status has gone back to 0.
    uint32_t status, result;
    // firstFree is -1 when the last scan found every slot number in use. chosen is the slot picked
    // in a list, or -1 once the delete list has been shown.
    int firstFree, chosen;
    MKSaveMediaHeader header; ///< the header to write next
    // The single open file, shared by the public file functions, the scan and the load. A load
    // opens it in one state and reads it in the next, so it stays open between two updates.
    FILE *file_open;
    int yes; ///< the question's answer, kept between questions
    int ready, selection;
};
static MKSaveMediaState sm;

// ---- services -------------------------------------------------------------------------------------

static void MKSaveMediaPadDefault(int pad, uint8_t *pressed)
{
    // The pad is polled before its pressed buttons are copied, so the screens see this frame's
    // input.
    MKPadUpdate(pad, pad);
    memcpy(pressed, MKPadStates[pad & (MK_LOGICAL_PADS - 1)].pressed, MK_PAD_BUTTONS);
}

static void MKSaveMediaSoundDefault(int sound, int bank)
{
    MKPlaySound(sound, bank, 32767, 0x10000, 0, 0, nullptr);
}

static void MKSaveMediaTimeDefault(int *day, int *month, int *year, int *hour, int *minute)
{
    time_t now = time(nullptr);
    struct tm local = {};
    // The C library counts months from 0 and years from 1900, hence the additions below: tm_mon 4
    // and tm_year 103 come out as month 5 of 2003.
    localtime_r(&now, &local);
    *day = local.tm_mday;
    *month = local.tm_mon + 1;
    *year = local.tm_year + 1900;
    *hour = local.tm_hour;
    *minute = local.tm_min;
}

static void MKSaveMediaNoSprite(int, float, float, float, float, uint32_t)
{}
static void MKSaveMediaNoText(int, const char *, float, float, float, uint32_t, uint32_t, int)
{}
// With a width of 0 the message counts as fitting on any screen at least 64 wide, so it goes out
// as one unwrapped line until a real measuring service is installed.
static float MKSaveMediaNoWidth(int, const char *)
{
    return 0;
}
static float MKSaveMediaNoHeight(int)
{
    return 0;
}

static const MKSaveMediaServices mk_save_media_defaults = {
    MKSaveMediaPadDefault, MKSaveMediaSoundDefault, MKSaveMediaTimeDefault, MKSaveMediaNoSprite,
    MKSaveMediaNoText,     MKSaveMediaNoWidth,      MKSaveMediaNoHeight,
};
// Set-up and shutdown of the save system leave this table alone, so services installed by the
// program survive a new initialise. The drawing defaults show nothing.
MKSaveMediaServices g_mkSaveMediaServices = mk_save_media_defaults;

void MKSaveMediaServicesReset()
{
    g_mkSaveMediaServices = mk_save_media_defaults;
}

// ---- the file format ------------------------------------------------------------------------------

int MKSaveMediaParse(const uint8_t *bytes, size_t length, MKSaveMediaHeader *header, size_t *data_offset,
                     size_t *data_size)
{
    // Callers here pass just the header bytes, so for them data_size comes out as 0 and is
    // ignored. The header is left untouched when the input is too short.
    if (!bytes || length < MK_SAVE_MEDIA_HEADER_SIZE) {
        MKPrintf(3, "Save file of %zu bytes is shorter than its header\n", length);
        return 0;
    }
    // The description is a fixed field that need not end in a zero, because a text that fills it
    // leaves no room for one. Anything printing it must limit the length, as the list rows do with
    // %.32s.
    memcpy(header->description, bytes, MK_SAVE_MEDIA_DESCRIPTION);
    header->day = bytes[32];
    header->month = bytes[33];
    // The year is stored low byte first whatever the machine's own order. 2003 is 0x07D3, stored
    // as D3 07, and reads back as 0xD3 | 0x0700.
    header->year = (uint16_t)(bytes[34] | (bytes[35] << 8));
    header->hour = bytes[36];
    header->minute = bytes[37];
    *data_offset = MK_SAVE_MEDIA_HEADER_SIZE;
    *data_size = length - MK_SAVE_MEDIA_HEADER_SIZE;
    return 1;
}

// Exact counterpart of MKSaveMediaParse. The byte positions in the two must change together, and
// changing them makes saves already on disk unreadable.
void MKSaveMediaHeaderStore(const MKSaveMediaHeader *header, uint8_t out[MK_SAVE_MEDIA_HEADER_SIZE])
{
    memcpy(out, header->description, MK_SAVE_MEDIA_DESCRIPTION);
    out[32] = header->day;
    out[33] = header->month;
    out[34] = (uint8_t)header->year;
    out[35] = (uint8_t)(header->year >> 8);
    out[36] = header->hour;
    out[37] = header->minute;
}

// ---- file operations ------------------------------------------------------------------------------

static std::string MKSaveMediaPath(const char *base, const char *folder, const char *file)
{
    return std::string(base) + "Saves\\" + folder + "\\" + file;
}

// Strips spaces at both ends in place. For "  ab " start is 2 and end drops from 5 to 4, so two
// characters move to the front. A text of spaces alone makes both meet at the end and leaves an
// empty string. The move overlaps itself, which is why it is memmove.
static void MKSaveMediaTrim(char *text)
{
    size_t start = 0, end = strlen(text);
    while (text[start] == ' ')
        start++;
    while (end > start && text[end - 1] == ' ')
        end--;
    memmove(text, text + start, end - start);
    text[end - start] = 0;
}

/** Makes the base folder, its Saves folder and the slot folder (trimmed in place). */
static void MKSaveMediaMakeFolders(char *folder, const char *base)
{
    if (base[0])
        FilesCreateFolder(base);
    // Parents are made before children. Results are not looked at here: if a folder could not be
    // made, opening the file inside it fails and reports that.
    FilesCreateFolder((std::string(base) + "Saves\\").c_str());
    MKSaveMediaTrim(folder);
    FilesCreateFolder((std::string(base) + "Saves\\" + folder + "\\").c_str());
}

// Opens for reading and writing, and creates the file when it is missing. Callers that must not
// leave an empty file behind have to test for existence first, as the scan and the load do. On
// success the handle goes to sm.file_open, and on failure nothing is left open.
static int MKSaveMediaOpenAt(const std::string &path, uint32_t *length)
{
    // There is one handle for the module, so a file still open from an earlier call or an
    // abandoned load is closed before it would be overwritten and lost.
    MKSSaveMediaCloseFile();
    FILE *f = FilesOpen(path.c_str(), "rb+");
    if (!f)
        f = FilesOpen(path.c_str(), "wb+");
    if (!f)
        return 0;
    // The length is found by seeking to the end, so the position has to be put back to the start
    // before the file is handed on.
    long size = (fseek(f, 0, SEEK_END) == 0) ? ftell(f) : -1;
    if (size < 0 || size > (long)UINT32_MAX || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    sm.file_open = f;
    if (length)
        *length = (uint32_t)size;
    return 1;
}

int MKSSaveMediaOpenFile(char *folder, const char *file, uint32_t *length, const char *base)
{
    // This must come before the path is built, because it trims the folder name in place and the
    // path has to name the folder that was really made. The caller's folder therefore has to be a
    // writable buffer.
    MKSaveMediaMakeFolders(folder, base);
    return MKSaveMediaOpenAt(MKSaveMediaPath(base, folder, file), length);
}

// Reads all n bytes or reports failure: fread is asked for one item of n bytes, so a short read
// counts as 0 items. A length of 0 and a missing open file both return 0.
int MKSSaveMediaReadBytes(void *buffer, uint32_t n)
{
    return sm.file_open && n && fread(buffer, n, 1, sm.file_open) == 1;
}

int MKSSaveMediaWriteBytes(const void *buffer, uint32_t n)
{
    return sm.file_open && n && fwrite(buffer, n, 1, sm.file_open) == 1;
}

// Beyond moving about, the C library requires a positioning call such as this one between a read
// and a following write on the same stream, and between a write and a following read that has not
// met a flush.
int MKSSaveMediaSeek(uint32_t offset)
{
    return sm.file_open && fseek(sm.file_open, (long)offset, SEEK_SET) == 0;
}

// Harmless when nothing is open, which lets the other functions call it without testing first. It
// returns 1 in either case and does not report a failed close.
int MKSSaveMediaCloseFile()
{
    if (sm.file_open)
        fclose(sm.file_open);
    sm.file_open = nullptr;
    return 1;
}

int MKSSaveMediaReset()
{
    MKSSaveMediaCloseFile();
    sm.selection = -1;
    sm.ready = 1;
    return 1;
}

// Tests by opening for reading, which does not create the file. This is the check to make before
// MKSaveMediaOpenAt.
static int MKSaveMediaFileExists(const std::string &path)
{
    FILE *f = FilesOpen(path.c_str(), "rb");
    if (!f)
        return 0;
    fclose(f);
    return 1;
}

int MKSSaveMediaExists(const char *folder, const char *file, const char *base)
{
    return MKSaveMediaFileExists(MKSaveMediaPath(base, folder, file));
}

int MKSSaveMediaRemoveFile(const char *folder, const char *file, const char *base)
{
    return FilesRemoveFile(MKSaveMediaPath(base, folder, file).c_str());
}

int MKSSaveMediaDelete(const char *folder, const char *file, const char *base, int with_folder)
{
    int good = MKSSaveMediaRemoveFile(folder, file, base);
    // The file goes first and the folder after it. The folder call stands left of the && so that
    // it runs even when the file could not be removed, while the result is good only if both
    // worked.
    if (with_folder)
        good = FilesRemoveFolder((std::string(base) + "Saves\\" + folder).c_str()) && good;
    return good;
}

static const char MK_SAVE_MEDIA_DEBUG_BASE[] = "c:\\qxp2003saves\\";

int MKSSaveMediaDebugExists(const char *folder, const char *file)
{
    return MKSaveMediaFileExists(std::string(MK_SAVE_MEDIA_DEBUG_BASE) + folder + "\\" + file);
}

int MKSSaveMediaDebugDelete(const char *folder, const char *file)
{
    return FilesRemoveFile((std::string(MK_SAVE_MEDIA_DEBUG_BASE) + folder + "\\" + file).c_str());
}

int MKSSaveMediaDebugOpenFile(char *folder, const char *file, uint32_t *length)
{
    FilesCreateFolder(MK_SAVE_MEDIA_DEBUG_BASE);
    FilesCreateFolder((std::string(MK_SAVE_MEDIA_DEBUG_BASE) + folder + "\\").c_str());
    return MKSaveMediaOpenAt(std::string(MK_SAVE_MEDIA_DEBUG_BASE) + folder + "\\" + file, length);
}

int MKSSaveMediaRootFileExists(const char *name)
{
    return MKSaveMediaFileExists(std::string("c:\\") + name);
}

int MKSSaveMediaRootOpenFile(const char *name)
{
    return MKSaveMediaOpenAt(std::string("c:\\") + name, nullptr);
}

// Rotates the running value left by 7 bits and mixes in the next byte with xor. The bytes 1, 2
// give 1, then 1 rotated to 128, then 128 ^ 2 = 130. Because of the rotation the order of the
// bytes matters, and an empty range gives 0.
uint32_t MKSSaveMediaChecksum(const uint8_t *bytes, uint32_t n)
{
    uint32_t h = 0;
    for (uint32_t i = 0; i < n; i++)
        h = ((h >> 25) | (h << 7)) ^ bytes[i];
    return h;
}

int MKSSaveMediaIsReady()
{
    return sm.ready;
}

int MKSSaveMediaSetSlot(int word)
{
    sm.selection = word;
    return 1;
}

// ---- texts ----------------------------------------------------------------------------------------

static const char *const mk_save_media_texts[MK_SAVE_MEDIA_LAST_STATE + 1] = {
    "Invalid State",
    "Checking",
    "Loading",
    "Load Successful",
    "No save files found",
    "Load Failed",
    "Checking",
    "Autoloading",
    "Autoload Successful",
    "No save files found",
    "Autoload Failed",
    "Checking",
    "Choose profile to load",
    "Loading",
    "No save files found",
    "Load Failed",
    "Saving",
    "Save Successful",
    "Save Failed",
    "Autosaving",
    "Autosaving Successful",
    "Autosaving Failed",
    "Checking",
    "Select Save",
    "Save Failed",
    "Are you sure you wish to overwrite this save file?",
    "Checking",
    "Are you sure you wish to delete this save file?",
    "Deleting",
    "No file to delete",
    "Delete Failed",
    "Delete Successful",
    "Checking",
    "Autodeleting",
    "No file to delete",
    "Autodelete Failed",
    "Autodelete Successful",
    "Checking",
    "Select file to delete",
    "No file to delete",
    "Delete Failed",
    "",
};

static const char MK_INVALID_LANGUAGE[] = "Invalid Language";

// The table is indexed by state number, so a state added or moved needs its text at the same
// place. State 0, when nothing runs, also answers with the invalid text.
const char *MKSSaveMediaStateText()
{
    if (sm.language != 0)
        return MK_INVALID_LANGUAGE;
    if (sm.state <= 0 || sm.state > MK_SAVE_MEDIA_LAST_STATE)
        return "Invalid State";
    return mk_save_media_texts[sm.state];
}

static const char *MKSaveMediaWord(const char *text)
{
    return sm.language == 0 ? text : MK_INVALID_LANGUAGE;
}

const char *MKSSaveMediaCorruptText()
{
    return MKSaveMediaWord("CORRUPT");
}
const char *MKSSaveMediaNewText()
{
    return MKSaveMediaWord("NEW");
}
const char *MKSSaveMediaYesText()
{
    return MKSaveMediaWord("Yes");
}
const char *MKSSaveMediaNoText()
{
    return MKSaveMediaWord("No");
}
const char *MKSSaveMediaSpareText()
{
    return MK_INVALID_LANGUAGE;
}

// ---- set-up, requests and queries -----------------------------------------------------------------

int MKSSaveMediaSystemInitialise(int font, int background_texture, uint32_t background_colour, int sound_bank,
                                 const char *name, const char *base_folder, float screen_width, float screen_height,
                                 int language)
{
    // Closed before the state is wiped, since the wipe would otherwise drop the handle of a file
    // still open.
    MKSSaveMediaCloseFile();
    // The last answer to a question survives a new initialise, so the next question opens on it.
    // Shutdown clears it, which puts the choice back on No.
    int yes = sm.yes;
    sm = MKSaveMediaState{};
    sm.yes = yes;
    sm.font = font;
    sm.texture = background_texture;
    sm.colour = background_colour;
    sm.bank = sound_bank;
    sm.width = screen_width;
    sm.height = screen_height;
    sm.timer = -1.0f;
    sm.padSeen = 1;
    // Both refusals below leave initialised at 0, so the update then does nothing. The display
    // settings above have been stored by that point, but the base folder has not.
    if (language >= 1) {
        char line[96];
        snprintf(line, sizeof(line), "MKSSaveMediaSystemInitialise given invalid lanuage = %d\n", language);
        MKDebugOutput(line);
        return 0;
    }
    const char *base = base_folder ? base_folder : "";
    if (strlen(base) >= sizeof(sm.base)) {
        MKDebugOutput("MKSSaveMediaSystemInitialise given a base folder that is too long\n");
        return 0;
    }
    sm.language = language;
    snprintf(sm.name, sizeof(sm.name), "%.32s", name ? name : "");
    snprintf(sm.base, sizeof(sm.base), "%s", base);
    sm.initialised = 1;
    return 1;
}

void MKSSaveMediaShutdown()
{
    MKSSaveMediaCloseFile();
    sm = MKSaveMediaState{};
}

int MKSSaveMediaSetPad(int pad)
{
    // Initialise resets the pad to 0, so a different pad has to be set after it, not before.
    sm.pad = pad;
    return 1;
}

/** A name that stays inside its slot: not empty, short enough, no folder separators or drive. */
static int MKSaveMediaNameUsable(const char *name)
{
    // The limit leaves room for what is added to a list prefix later. With a name of at most size
    // - 5 characters, the three slot digits or the four of ".dat" still fit together with the
    // closing zero.
    if (!name || !name[0] || strlen(name) >= MK_SAVE_MEDIA_NAME_SIZE - 4 || strpbrk(name, "\\/:") ||
        strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        MKDebugOutput("MKSSaveMedia given an unusable save name\n");
        return 0;
    }
    return 1;
}

/** The folder and file of a single request: "<stem><3 digits>.dat" gives the folder "<stem><digits>" and
 *  the file "<stem>.dat"; any other name is both. */
static int MKSaveMediaSingleName(const char *name)
{
    if (!MKSaveMediaNameUsable(name))
        return 0;
    size_t length = strlen(name);
    // Lengths are counted from the end. "game001.dat" has 11 characters: the folder takes the
    // first 11 - 4 = 7, "game001", and the file takes the first 11 - 7 = 4, "game", with ".dat"
    // put back on.
    if (length >= 7 && strcmp(name + length - 4, ".dat") == 0) {
        snprintf(sm.folder, sizeof(sm.folder), "%.*s", (int)(length - 4), name);
        snprintf(sm.file, sizeof(sm.file), "%.*s.dat", (int)(length - 7), name);
    } else {
        snprintf(sm.folder, sizeof(sm.folder), "%s", name);
        snprintf(sm.file, sizeof(sm.file), "%s", name);
    }
    return 1;
}

static int MKSaveMediaListName(const char *prefix, int entries, const char *request)
{
    if (entries > MK_SAVE_MEDIA_ENTRIES) {
        char line[128];
        snprintf(line, sizeof(line), "Too many entries requested for %s (%d/%d)\n", request, entries,
                 MK_SAVE_MEDIA_ENTRIES);
        MKDebugOutput(line);
        return 0;
    }
    if (!MKSaveMediaNameUsable(prefix))
        return 0;
    snprintf(sm.prefix, sizeof(sm.prefix), "%s", prefix);
    // All slots of one prefix share the same file name and differ by folder: prefix "game" looks
    // for game.dat in game000, game001 and so on. The folder itself is filled in later, when the
    // player picks a row.
    snprintf(sm.file, sizeof(sm.file), "%s.dat", prefix);
    sm.requested = entries > 0 ? (uint32_t)entries : 0;
    sm.cursor = 0;
    return 1;
}

// Requests end here after their fields are set. The timer of -1 makes the next update begin a
// fresh step, and nothing touches the disk before then. A request refused earlier for its name
// leaves the state and both words as they were.
static void MKSaveMediaStart(int state)
{
    sm.state = state;
    sm.timer = -1.0f;
    sm.status = sm.result = MK_SAVE_RUNNING;
}

static void MKSaveMediaHeaderFor(const char *description)
{
    MKSaveMediaHeader h = {};
    // Copies no closing zero and cuts a longer text at the field size. The rest of the field stays
    // zero from the initialisation above, so no stray memory reaches the file.
    if (description)
        memcpy(h.description, description, strnlen(description, MK_SAVE_MEDIA_DESCRIPTION));
    int day, month, year, hour, minute;
    // The clock is read when the save is requested, so time the player then spends in the list or
    // on the question does not show in the saved date.
    g_mkSaveMediaServices.localTime(&day, &month, &year, &hour, &minute);
    h.day = (uint8_t)day;
    h.month = (uint8_t)month;
    h.year = (uint16_t)year;
    h.hour = (uint8_t)hour;
    h.minute = (uint8_t)minute;
    sm.header = h;
}

int MKSSaveMediaLoad(const char *name, void *buffer, uint32_t buffer_size, int automatic)
{
    if (!MKSaveMediaSingleName(name))
        return 0;
    sm.data = (uint8_t *)buffer;
    sm.dataSize = sm.bufferSize = buffer_size;
    sm.cursor = 0;
    // The automatic and ordinary runs do the same work in separate states, so that each can show
    // its own texts: 6 to 10 here against 1 to 5.
    MKSaveMediaStart(automatic ? 6 : 1);
    return 1;
}

int MKSSaveMediaSave(const char *name, const void *data, uint32_t size, uint32_t, const char *description, uint32_t,
                     uint32_t, int automatic)
{
    if (!MKSaveMediaSingleName(name))
        return 0;
    // The const is cast away because loads and saves share one pointer. The save states only read
    // through it.
    sm.data = (uint8_t *)data;
    sm.dataSize = sm.bufferSize = size;
    MKSaveMediaHeaderFor(description);
    MKSaveMediaStart(automatic ? 19 : 16);
    return 1;
}

int MKSSaveMediaErase(const char *name, int automatic)
{
    if (!MKSaveMediaSingleName(name))
        return 0;
    MKSaveMediaStart(automatic ? 32 : 26);
    return 1;
}

int MKSSaveMediaListLoad(const char *prefix, int entries, void *buffer, uint32_t buffer_size)
{
    if (!MKSaveMediaListName(prefix, entries, "MKSSaveMediaListLoad"))
        return 0;
    sm.data = (uint8_t *)buffer;
    sm.dataSize = sm.bufferSize = buffer_size;
    MKSaveMediaStart(11);
    return 1;
}

int MKSSaveMediaListSave(const char *prefix, int entries, const void *data, uint32_t size, uint32_t,
                         const char *description)
{
    if (!MKSaveMediaListName(prefix, entries, "MKSSaveMediaListSave"))
        return 0;
    sm.data = (uint8_t *)data;
    sm.dataSize = sm.bufferSize = size;
    MKSaveMediaHeaderFor(description);
    MKSaveMediaStart(22);
    return 1;
}

int MKSSaveMediaListDelete(const char *prefix, int entries)
{
    if (!MKSaveMediaListName(prefix, entries, "MKSSaveMediaListDelete"))
        return 0;
    MKSaveMediaStart(37);
    return 1;
}

uint32_t MKSSaveMediaGetStatus()
{
    return sm.status;
}
uint32_t MKSSaveMediaGetResult()
{
    return sm.result;
}
uint32_t MKSSaveMediaGetDataSize()
{
    return sm.dataSize;
}
int MKSSaveMediaHeaderSize()
{
    return (int)MK_SAVE_MEDIA_HEADER_SIZE;
}
int MKSSaveMediaGetState()
{
    return sm.state;
}
int MKSSaveMediaGetCursor()
{
    return sm.cursor;
}
int MKSSaveMediaEntryCount()
{
    return sm.count;
}
const MKSaveMediaEntry *MKSSaveMediaEntries()
{
    return sm.entries;
}

int MKSSaveMediaGetFileNumber()
{
    switch (sm.state) {
        case 11:
        case 12:
            return sm.cursor >= 0 && sm.cursor < sm.count ? (int)sm.entries[sm.cursor].slot : -1;
        case 22:
        case 23:
            // Row 0 of the save list is the new save, which would go to the first free number.
            // With the cursor on row 3 the answer is the slot of entries[2].
            if (sm.cursor == 0)
                return sm.firstFree;
            return sm.cursor - 1 < sm.count ? (int)sm.entries[sm.cursor - 1].slot : -1;
        default:
            return sm.chosen;
    }
}

// ---- the steps ------------------------------------------------------------------------------------

static float MKSaveMediaNow()
{
    // Game ticks count hundredths of a second, so 510 ticks are 5.1 seconds.
    return (float)MKGameTick() / 100.0f;
}

// Sets the outcome but goes to the closing state rather than straight to 0. That gives the caller
// one more timed step in which to see status 2 or 3 before it is cleared.
static void MKSaveMediaClose(int success)
{
    sm.status = sm.result = success ? MK_SAVE_DONE : MK_SAVE_FAILED;
    sm.state = MK_SAVE_MEDIA_LAST_STATE;
}

static void MKSaveMediaSlotFolder(int slot)
{
    // Prefixes are kept short enough for their three digits (MKSaveMediaNameUsable).
    snprintf(sm.folder, sizeof(sm.folder), "%.*s%03u", MK_SAVE_MEDIA_NAME_SIZE - 5, sm.prefix,
             (unsigned)slot % MK_SAVE_MEDIA_SLOTS);
}

/** Visits every slot: keeps the first saves found (header read) and the first free number. */
static int MKSaveMediaScan()
{
    sm.count = 0;
    sm.firstFree = -1;
    for (int n = 0; n < MK_SAVE_MEDIA_SLOTS; n++) {
        char folder[MK_SAVE_MEDIA_NAME_SIZE + 4];
        snprintf(folder, sizeof(folder), "%s%03d", sm.prefix, n);
        // A slot counts as free when its file is missing, even if its folder is still there.
        // Deleting a save removes just the file, so this is what makes its number available again.
        // The test stands before the full-list test below so that a free number is still noted
        // once the list is full.
        if (!MKSSaveMediaExists(folder, sm.file, sm.base)) {
            if (sm.firstFree < 0)
                sm.firstFree = n;
            continue;
        }
        if (sm.count >= MK_SAVE_MEDIA_ENTRIES)
            continue; // the list is full; the scan goes on for the first free number
        uint8_t bytes[MK_SAVE_MEDIA_HEADER_SIZE];
        if (!MKSSaveMediaOpenFile(folder, sm.file, nullptr, sm.base))
            return 0;
        size_t offset, size;
        MKSaveMediaEntry &entry = sm.entries[sm.count];
        // One save whose header cannot be read fails the whole scan. The entry is filled in place,
        // but count goes up only after a complete read, so a half-filled entry is not counted.
        if (!MKSSaveMediaReadBytes(bytes, sizeof(bytes)) ||
            !MKSaveMediaParse(bytes, sizeof(bytes), &entry.header, &offset, &size)) {
            MKSSaveMediaCloseFile();
            return 0;
        }
        MKSSaveMediaCloseFile();
        entry.slot = (uint32_t)n;
        sm.count++;
    }
    return 1;
}

/** Writes the header and data; the file layer writes them beside the save and renames them over it when whole. */
static int MKSaveMediaWriteSave()
{
    // A handle still open on the old save from an abandoned load is released before the new file
    // is written and renamed.
    MKSSaveMediaCloseFile();
    MKSaveMediaMakeFolders(sm.folder, sm.base);
    std::string path = MKSaveMediaPath(sm.base, sm.folder, sm.file);
    FILE *f = FilesOpen(path.c_str(), "wb");
    if (!f)
        return 0;
    uint8_t header[MK_SAVE_MEDIA_HEADER_SIZE];
    MKSaveMediaHeaderStore(&sm.header, header);
    // Missing data or a size of 0 counts as a failed save. The discard below then drops the
    // temporary file, and an existing save stays as it was.
    int good = fwrite(header, sizeof(header), 1, f) == 1 && sm.data && sm.dataSize &&
               fwrite(sm.data, sm.dataSize, 1, f) == 1;
    if (!good) {
        FilesDiscard(f);
        return 0;
    }
    return FilesCommit(f) == 0;
}

static void MKSaveMediaCheckLoad(int automatic)
{
    uint32_t length = 0;
    sm.dataSize = 0;
    // Needed because the open below would create a missing file, turning "no save found" into an
    // empty save.
    if (!MKSSaveMediaExists(sm.folder, sm.file, sm.base)) {
        sm.state = automatic ? 9 : 4;
        return;
    }
    if (MKSSaveMediaOpenFile(sm.folder, sm.file, &length, sm.base)) {
        sm.dataSize = length;
        // The file may be as long as the buffer plus the header. The sum is made in 64 bits
        // because a buffer size near the 32-bit limit would wrap round and refuse a file that
        // fits. On success the file is left open on purpose for MKSaveMediaReadLoad.
        if ((uint64_t)length <= (uint64_t)sm.bufferSize + MK_SAVE_MEDIA_HEADER_SIZE) {
            sm.state = automatic ? 7 : 2;
            return;
        }
        MKSSaveMediaCloseFile();
        char line[128];
        snprintf(line, sizeof(line), "MKSSaveMediaSystemUpdate Load open file is larger than buffer provided (%u/%u)\n",
                 length, sm.bufferSize);
        MKDebugOutput(line);
    }
    sm.state = automatic ? 10 : 5;
}

static void MKSaveMediaReadLoad(int automatic)
{
    // dataSize still holds the whole file length from the check. A file shorter than its header
    // skips the subtraction and fails at the header read. A file with nothing after its header
    // reaches a data size of 0, which MKSSaveMediaReadBytes refuses, so it also ends as a failed
    // load.
    if (sm.dataSize >= MK_SAVE_MEDIA_HEADER_SIZE)
        sm.dataSize -= MK_SAVE_MEDIA_HEADER_SIZE;
    uint8_t bytes[MK_SAVE_MEDIA_HEADER_SIZE];
    size_t offset, size;
    int good = MKSSaveMediaReadBytes(bytes, sizeof(bytes)) &&
               MKSaveMediaParse(bytes, sizeof(bytes), &sm.header, &offset, &size) &&
               MKSSaveMediaReadBytes(sm.data, sm.dataSize);
    MKSSaveMediaCloseFile();
    sm.state = good ? (automatic ? 8 : 3) : (automatic ? 10 : 5);
}

/** The work of a timed state, done once its step has passed. */
static void MKSaveMediaStep()
{
    switch (sm.state) {
        case 1:
            MKSaveMediaCheckLoad(0);
            break;
        case 6:
            MKSaveMediaCheckLoad(1);
            break;
        case 2:
            MKSaveMediaReadLoad(0);
            break;
        case 7:
            MKSaveMediaReadLoad(1);
            break;
        // The result states do no work of their own. They exist so that their text stands for one
        // step before the operation closes.
        case 3:
        case 8:
        case 17:
        case 20:
        case 31:
        case 36:
            MKSaveMediaClose(1);
            break;
        case 4:
        case 9:
        case 14:
        case 29:
        case 34:
        case 39:
        case 5:
        case 10:
        case 15:
        case 18:
        case 21:
        case 24:
        case 30:
        case 35:
        case 40:
            MKSaveMediaClose(0);
            break;
        case 11:
            sm.state = !MKSaveMediaScan() ? 15 : sm.count ? 12 : 14;
            break;
        case 16:
            sm.state = MKSaveMediaWriteSave() ? 17 : 18;
            break;
        case 19:
            sm.state = MKSaveMediaWriteSave() ? 20 : 21;
            break;
        case 22:
            // Unlike the load and delete lists, an empty scan still opens the save list, because
            // the new save row is there even without any entries.
            sm.state = MKSaveMediaScan() ? 23 : 24;
            break;
        case 26:
            sm.state = MKSSaveMediaExists(sm.folder, sm.file, sm.base) ? 27 : 29;
            break;
        case 32:
            sm.state = MKSSaveMediaExists(sm.folder, sm.file, sm.base) ? 33 : 34;
            break;
        case 28:
            sm.state = MKSSaveMediaRemoveFile(sm.folder, sm.file, sm.base) ? 31 : 30;
            break;
        case 33:
            sm.state = MKSSaveMediaRemoveFile(sm.folder, sm.file, sm.base) ? 36 : 35;
            break;
        case 37:
            sm.state = !MKSaveMediaScan() ? 40 : sm.count ? 38 : 39;
            break;
        // End of the closing pause: status returns to 0 and the machine goes idle, while result is
        // left for the caller.
        case MK_SAVE_MEDIA_LAST_STATE:
            sm.status = 0;
            sm.state = 0;
            break;
        default:
            break;
    }
}

// States that begin a run, whether entered by a request or from a list or question. The update
// sets both words to running again when it arms one of them.
static int MKSaveMediaStartsOperation(int state)
{
    return state == 1 || state == 6 || state == 11 || state == 16 || state == 19 || state == 22 || state == 26 ||
           state == 32 || state == 37;
}

static int MKSaveMediaIsScreen(int state)
{
    return state == 12 || state == 23 || state == 25 || state == 27 || state == 38;
}

// ---- screens --------------------------------------------------------------------------------------

uint32_t MKSSaveMediaPulseColour()
{
    // Swings between 0.6 and 1.0 of full brightness, with green at half of red and no blue. At the
    // middle, 0.8 gives red 204 and green 102, which is 0xCC6600. The clamps guard the packing,
    // where a value above 255 would spill into the next byte.
    float s = MKSSin((float)MKGameTick() / 100.0f * 5.0f) * 0.2f + 0.8f;
    if (s > 1.0f)
        s = 1.0f;
    int v = (int)(s * 255.0f);
    if (v > 255)
        v = 255;
    if (v < 0)
        v = 0;
    return ((uint32_t)v << 16) | ((uint32_t)(v / 2) << 8);
}

static void MKSaveMediaLine(const std::string &line, float y)
{
    g_mkSaveMediaServices.drawText(sm.font, line.c_str(), 32.0f, y, sm.width - 64.0f, MK_TEXT_MESSAGE_FLAGS, 0, 1);
}

/** The background and the state text, wrapped at spaces to the width of the screen less its margins. */
static void MKSaveMediaDrawMessage()
{
    const MKSaveMediaServices &s = g_mkSaveMediaServices;
    s.drawSprite(sm.texture, 0, 0, sm.width, sm.height, sm.colour);
    const char *text = MKSSaveMediaStateText();
    float max_width = sm.width - 64.0f, y = 32.0f;
    if (s.textWidth(sm.font, text) <= max_width) {
        MKSaveMediaLine(text, y);
        return;
    }
    float step = s.lineHeight(sm.font) + 8.0f;
    std::string line;
    size_t last_space = std::string::npos;
    for (const char *p = text; *p; p++) {
        // Measures when a word has just ended. If only "Are you sure" fits, the space after the
        // next "you" finds the line too wide: the first 12 characters are drawn, the space at
        // index 12 is dropped and "you" starts the next line. A single word wider than the screen
        // has no earlier space and stays whole.
        if (*p == ' ' && last_space != std::string::npos && s.textWidth(sm.font, line.c_str()) > max_width) {
            MKSaveMediaLine(line.substr(0, last_space), y);
            y += step;
            line.erase(0, last_space + 1);
            last_space = std::string::npos;
        }
        if ((int)line.size() >= MK_SAVE_MEDIA_WRAP - 1) {
            // A full line buffer breaks at its last space, or where it stands when it has none.
            size_t cut = last_space != std::string::npos ? last_space : line.size();
            MKSaveMediaLine(line.substr(0, cut), y);
            y += step;
            // A break at a space drops that space as well, while a cut in the middle of a word has
            // nothing to skip.
            line.erase(0, cut == line.size() ? cut : cut + 1);
            last_space = std::string::npos;
        }
        if (*p == ' ')
            last_space = line.size();
        line += *p;
    }
    // The loop measures only on reaching a space, so the last word of the text has not been
    // checked yet and may still need to move to a line of its own.
    if (last_space != std::string::npos && s.textWidth(sm.font, line.c_str()) > max_width) {
        MKSaveMediaLine(line.substr(0, last_space), y);
        y += step;
        line.erase(0, last_space + 1);
    }
    MKSaveMediaLine(line, y);
}

static void MKSaveMediaSound(int sound)
{
    g_mkSaveMediaServices.playSound(sound, sm.bank);
}

static void MKSaveMediaRow(const char *text, float y, int current, int centred)
{
    uint32_t colour = current ? MKSSaveMediaPulseColour() : MK_SAVE_MEDIA_WHITE;
    g_mkSaveMediaServices.drawText(sm.font, text, 32.0f, y, sm.width - 64.0f, MK_TEXT_LIST_FLAGS, colour, centred);
}

/** Draws the rows of a list (the save list's row 0 is "NEW") and moves the cursor with the pad. Returns
 *  the pressed buttons for the list's own confirm. */
static void MKSaveMediaList(int save_list, uint8_t *pressed)
{
    MKSaveMediaDrawMessage();
    int rows = sm.count + (save_list ? 1 : 0);
    // The list scrolls only when the cursor passes the last visible row, and then keeps the cursor
    // on that row. With a window of 10 rows, cursor 12 gives first = 12 - 9 = 3 and shows rows 3
    // to 12.
    int first = sm.cursor < MK_SAVE_MEDIA_LIST_ROWS ? 0 : sm.cursor - (MK_SAVE_MEDIA_LIST_ROWS - 1);
    float step = g_mkSaveMediaServices.lineHeight(sm.font) + 4.0f, y = 64.0f;
    for (int row = first; row < rows && row < first + MK_SAVE_MEDIA_LIST_ROWS; row++) {
        y += step;
        char text[96];
        if (save_list && row == 0) {
            snprintf(text, sizeof(text), "%s", MKSSaveMediaNewText());
        } else {
            const MKSaveMediaHeader &h = sm.entries[row - (save_list ? 1 : 0)].header;
            int first_field = save_list ? h.day : h.month, second_field = save_list ? h.month : h.day;
            snprintf(text, sizeof(text), "%.32s - %02d/%02d/%04d %02d:%02d", (const char *)h.description, first_field,
                     second_field, h.year, h.hour, h.minute);
        }
        MKSaveMediaRow(text, y, row == sm.cursor, 0);
    }
    memset(pressed, 0, MK_PAD_BUTTONS);
    g_mkSaveMediaServices.padPressed(sm.pad, pressed);
}

static void MKSaveMediaMoveCursor(const uint8_t *pressed, int rows, int state)
{
    // Confirm and back are handled earlier in the same frame and may have left the list. The
    // cursor must then stay where it is, so a direction pressed at the same moment neither moves
    // it nor plays a sound.
    if (sm.state != state)
        return;
    // The cursor stops at both ends instead of wrapping round, and the edge sound tells the player
    // so.
    if (pressed[MK_PAD_UP]) {
        if (sm.cursor > 0) {
            MKSaveMediaSound(MK_SOUND_MOVE);
            sm.cursor--;
        } else {
            MKSaveMediaSound(MK_SOUND_EDGE);
        }
    }
    if (pressed[MK_PAD_DOWN]) {
        if (sm.cursor < rows - 1) {
            MKSaveMediaSound(MK_SOUND_MOVE);
            sm.cursor++;
        } else {
            MKSaveMediaSound(MK_SOUND_EDGE);
        }
    }
}

static void MKSaveMediaBack(const uint8_t *pressed)
{
    if (!pressed[MK_PAD_BACK])
        return;
    MKSaveMediaSound(MK_SOUND_BACK);
    sm.status = sm.result = MK_SAVE_FAILED;
    // Cancelling goes straight to idle without the closing state, so status keeps 3 until the next
    // request.
    sm.state = 0;
}

static void MKSaveMediaListScreen()
{
    uint8_t pressed[MK_PAD_BUTTONS];
    int state = sm.state, save_list = state == 23;
    MKSaveMediaList(save_list, pressed);
    int rows = sm.count + (save_list ? 1 : 0);
    if (pressed[MK_PAD_CONFIRM] && sm.cursor >= 0 && sm.cursor < rows) {
        MKSaveMediaSound(MK_SOUND_CONFIRM);
        // The load list joins the single load at its first check. The file name was set by the
        // list request, so the slot's folder is all that is still missing.
        if (state == 12) {
            sm.chosen = (int)sm.entries[sm.cursor].slot;
            MKSaveMediaSlotFolder(sm.chosen);
            sm.state = 1;
        } else if (state == 23 && sm.cursor == 0) {
            sm.chosen = sm.firstFree;
            if (sm.firstFree < 0) {
                sm.state = 24; // every slot number is taken
            } else {
                MKSaveMediaSlotFolder(sm.chosen);
                sm.state = 16;
            }
        } else if (state == 23) {
            // The shift by one skips the new save row. The folder is not set yet: that waits for a
            // Yes on the overwrite question, which takes the slot from chosen.
            sm.chosen = (int)sm.entries[sm.cursor - 1].slot;
            sm.state = 25;
        } else {
            MKSaveMediaSlotFolder((int)sm.entries[sm.cursor].slot);
            sm.state = 26;
        }
        sm.timer = -1.0f;
    }
    // Runs after confirm and overrides it, so pressing both buttons in one frame cancels.
    MKSaveMediaBack(pressed);
    MKSaveMediaMoveCursor(pressed, rows, state);
    // Tests the state the frame began in, so chosen is -1 also on the frame that confirms a row,
    // and the reported file number stays -1 through the delete that follows.
    if (state == 38)
        sm.chosen = -1;
}

static void MKSaveMediaQuestionScreen()
{
    int state = sm.state;
    MKSaveMediaDrawMessage();
    float step = g_mkSaveMediaServices.lineHeight(sm.font) + 4.0f;
    MKSaveMediaRow(MKSSaveMediaYesText(), 64.0f, sm.yes != 0, 1);
    MKSaveMediaRow(MKSSaveMediaNoText(), 64.0f + step, sm.yes == 0, 1);
    uint8_t pressed[MK_PAD_BUTTONS] = {};
    g_mkSaveMediaServices.padPressed(sm.pad, pressed);
    if (pressed[MK_PAD_UP] || pressed[MK_PAD_DOWN]) {
        MKSaveMediaSound(MK_SOUND_MOVE);
        // With two answers, up and down do the same thing. The change comes before confirm is
        // tested, so a frame with both pressed confirms the new answer. Back is not read here, and
        // confirm is the way out.
        sm.yes = !sm.yes;
    }
    if (pressed[MK_PAD_CONFIRM]) {
        MKSaveMediaSound(MK_SOUND_CONFIRM);
        if (state == 25 && sm.yes) {
            MKSaveMediaSlotFolder(sm.chosen);
            sm.state = 16;
        } else if (state == 25) {
            // Declining an overwrite scans again and returns to the save list. The cursor is not
            // reset, so it stands on the same row as before.
            sm.state = 22;
        } else {
            sm.state = sm.yes ? 28 : 37;
        }
        sm.timer = -1.0f;
    }
}

int MKSSaveMediaDrawPadScreen()
{
    g_mkSaveMediaServices.drawSprite(sm.texture, 0, 0, sm.width, sm.height, sm.colour);
    MKSaveMediaLine(MKSSaveMediaSpareText(), 32.0f);
    int connected = MKPadIsConnected(sm.pad);
    if (connected)
        sm.padSeen = 1;
    return connected;
}

// Call once a frame. It returns 1 in every case, so progress and failure have to be read from
// status and result. A screen state draws and reads the pad on each call, while a timed state does
// its work once and moves on.
int MKSSaveMediaSystemUpdate()
{
    if (!sm.initialised || sm.state == 0)
        return 1;
    if (MKSaveMediaIsScreen(sm.state)) {
        // The screens come after the frame's last scene has ended, so they open one of their own.
        MKBeginScene();
        if (sm.state == 25 || sm.state == 27)
            MKSaveMediaQuestionScreen();
        else
            MKSaveMediaListScreen();
        MKEndScene();
        return 1;
    }
    if (sm.state < 0 || sm.state > MK_SAVE_MEDIA_LAST_STATE || sm.state == 13)
        return 1;
    float now = MKSaveMediaNow();
    // The first update in a state only arms the timer, and the work runs on a later one. Entered
    // at 5.0 seconds, a state works on the first update after 5.1. A plain load passes through
    // states 1, 2, 3 and the closing one, so it takes at least 0.4 seconds of game time.
    if (sm.timer < 0.0f) {
        sm.timer = now + MK_SAVE_MEDIA_STEP;
        if (MKSaveMediaStartsOperation(sm.state))
            sm.status = sm.result = MK_SAVE_RUNNING;
        return 1;
    }
    if (now <= sm.timer)
        return 1;
    // Reset before the work, so that the state the step moves to arms a new timer on the next
    // update instead of running at once on the old one.
    sm.timer = -1.0f;
    MKSaveMediaStep();
    return 1;
}
