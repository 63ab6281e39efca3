/** @file mk_savemedia.h The save-game service: numbered save slots as folders, each holding one file of a
 *  38-byte header and the caller's data, worked by a state machine with list and question screens. */
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t MK_SAVE_MEDIA_HEADER_SIZE = 38; ///< description, date and time before the data
constexpr int MK_SAVE_MEDIA_DESCRIPTION = 32;      ///< description bytes, zero-padded, no terminator needed
constexpr int MK_SAVE_MEDIA_ENTRIES = 32;          ///< entries a scan keeps
constexpr int MK_SAVE_MEDIA_SLOTS = 999;           ///< slot numbers 000 to 998
constexpr int MK_SAVE_MEDIA_NAME_SIZE = 128;       ///< folder and file names, terminator included
constexpr int MK_SAVE_MEDIA_BASE_SIZE = 256;       ///< base folder, terminator included
constexpr int MK_SAVE_MEDIA_LIST_ROWS = 10;        ///< rows a list screen shows
constexpr int MK_SAVE_MEDIA_LAST_STATE = 41;       ///< the closing pause

/** The 38 bytes before a save file's data. */
struct MKSaveMediaHeader {
    uint8_t description[MK_SAVE_MEDIA_DESCRIPTION]; ///< 8-bit text, zero-padded
    uint8_t day;                                    ///< 1 to 31
    uint8_t month;                                  ///< 1 to 12
    uint16_t year;                                  ///< four digits
    uint8_t hour;                                   ///< 0 to 23
    uint8_t minute;                                 ///< 0 to 59
};

/** One row of a scan: the slot number and the header read from its file. */
struct MKSaveMediaEntry {
    uint32_t slot;
    MKSaveMediaHeader header;
};

/** Reads a save file's bytes: the header and where the data lies. Returns 1, or 0 (logged) when the
 *  bytes are shorter than the header. */
int MKSaveMediaParse(const uint8_t *bytes, size_t length, MKSaveMediaHeader *header, size_t *data_offset,
                     size_t *data_size);
/** Writes the header's 38 bytes. */
void MKSaveMediaHeaderStore(const MKSaveMediaHeader *header, uint8_t out[MK_SAVE_MEDIA_HEADER_SIZE]);

/** What the service needs from the rest of the program; each entry has a working default (the
 *  drawing entries do nothing until the text and sprite module fills them). */
struct MKSaveMediaServices {
    /** Updates the logical pad and copies its pressed-this-frame buttons (20). */
    void (*padPressed)(int pad, uint8_t *pressed);
    void (*playSound)(int sound, int bank);
    void (*localTime)(int *day, int *month, int *year, int *hour, int *minute);
    void (*drawSprite)(int texture, float x, float y, float width, float height, uint32_t colour);
    /** Draws a text with the descriptor flags given; centred or left-aligned at x. */
    void (*drawText)(int font, const char *text, float x, float y, float max_width, uint32_t flags, uint32_t colour,
                     int centred);
    float (*textWidth)(int font, const char *text);
    float (*lineHeight)(int font);
};
extern MKSaveMediaServices g_mkSaveMediaServices;
/** Puts every service back to its default. */
void MKSaveMediaServicesReset();

int MKSSaveMediaSystemInitialise(int font, int background_texture, uint32_t background_colour, int sound_bank,
                                 const char *name, const char *base_folder, float screen_width, float screen_height,
                                 int language);
/** Advances the state machine one step and draws its screen; returns 1. Returns at once when the
 *  system was never initialised. */
int MKSSaveMediaSystemUpdate();
int MKSSaveMediaSetPad(int pad);

int MKSSaveMediaLoad(const char *name, void *buffer, uint32_t buffer_size, int automatic);
int MKSSaveMediaSave(const char *name, const void *data, uint32_t size, uint32_t unused, const char *description,
                     uint32_t unused2, uint32_t unused3, int automatic);
int MKSSaveMediaErase(const char *name, int automatic);
int MKSSaveMediaListLoad(const char *prefix, int entries, void *buffer, uint32_t buffer_size);
int MKSSaveMediaListSave(const char *prefix, int entries, const void *data, uint32_t size, uint32_t unused,
                         const char *description);
int MKSSaveMediaListDelete(const char *prefix, int entries);

uint32_t MKSSaveMediaGetStatus();
uint32_t MKSSaveMediaGetResult();
int MKSSaveMediaGetFileNumber();
uint32_t MKSSaveMediaGetDataSize();
int MKSSaveMediaHeaderSize();
/** The state, its step timer and the cursor (tests and the screens). */
int MKSSaveMediaGetState();
int MKSSaveMediaGetCursor();
/** The entries of the last scan. */
int MKSSaveMediaEntryCount();
const MKSaveMediaEntry *MKSSaveMediaEntries();

const char *MKSSaveMediaStateText();
const char *MKSSaveMediaCorruptText();
const char *MKSSaveMediaNewText();
const char *MKSSaveMediaYesText();
const char *MKSSaveMediaNoText();
const char *MKSSaveMediaSpareText();

/** File operations on "<base>Saves\<folder>\<file>"; one open save file at a time. */
int MKSSaveMediaOpenFile(char *folder, const char *file, uint32_t *length, const char *base);
int MKSSaveMediaReadBytes(void *buffer, uint32_t n);
int MKSSaveMediaWriteBytes(const void *buffer, uint32_t n);
int MKSSaveMediaSeek(uint32_t offset);
int MKSSaveMediaCloseFile();
/** Closes the open file, sets the selection word to -1 and the ready flag to 1; returns 1. */
int MKSSaveMediaReset();
int MKSSaveMediaExists(const char *folder, const char *file, const char *base);
/** Deletes the file; returns 1 when it was deleted. */
int MKSSaveMediaRemoveFile(const char *folder, const char *file, const char *base);
/** Deletes the file and, with with_folder, its folder; returns 1 when everything asked went. */
int MKSSaveMediaDelete(const char *folder, const char *file, const char *base, int with_folder);
int MKSSaveMediaDebugExists(const char *folder, const char *file);
int MKSSaveMediaDebugDelete(const char *folder, const char *file);
int MKSSaveMediaDebugOpenFile(char *folder, const char *file, uint32_t *length);
int MKSSaveMediaRootFileExists(const char *name);
int MKSSaveMediaRootOpenFile(const char *name);
uint32_t MKSSaveMediaChecksum(const uint8_t *bytes, uint32_t n);
int MKSSaveMediaIsReady();
int MKSSaveMediaSetSlot(int word);
int MKSSaveMediaDrawPadScreen();
/** The colour of the row under the cursor, pulsing with the game tick. */
uint32_t MKSSaveMediaPulseColour();

/** Forgets everything, closing an open file, as before initialisation (tests). */
void MKSSaveMediaShutdown();
