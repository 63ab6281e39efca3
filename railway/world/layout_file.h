/** @file layout_file.h Layout files: the frame, the section table and the file operations. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/mk_maths.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/terrain/terrain_file.h"
#include "railway/track/track_file.h"

constexpr uint32_t kLayoutMagic = 0xFADEFADE;       ///< first word of a file with a header
constexpr uint32_t kLayoutVersionFirst = 0x1000;    ///< oldest version read; below it a file is refused
constexpr uint32_t kLayoutVersionRoom = 0x1001;     ///< first version holding the room and cameras
constexpr uint32_t kLayoutVersionControls = 0x1002; ///< first version holding the open controllers; written
constexpr uint32_t kLayoutHeaderless = 0;           ///< the version a file without header is read as
constexpr uint32_t kLayoutHeaderSize = 8;           ///< magic and version

constexpr uint32_t kMaxScenics = 4096;      ///< placed scenic items a layout holds
constexpr uint32_t kRoomCount = 5;          ///< rooms 0 to 4
constexpr uint32_t kRoomNone = 3;           ///< the room number meaning "no room"
constexpr uint32_t kUserCameraCount = 6;    ///< user cameras in the camera section
constexpr uint32_t kCameraRecordSize = 172; ///< one user camera
constexpr uint32_t kCameraSectionSize = 12 + kUserCameraCount * kCameraRecordSize;
constexpr uint32_t kMaxLayoutFileName = 127; ///< longest layout name (less ".bin") listed: the name entry holds it

/** The sections in file order. */
enum LayoutSectionId : uint32_t {
    LAYOUT_TRACK = 0,
    LAYOUT_TERRAIN = 1,
    LAYOUT_SCENERY = 2,
    LAYOUT_TRAINS = 3,
    LAYOUT_TABLE = 4,
    LAYOUT_ROOM = 5,
    LAYOUT_CAMERAS = 6,
    LAYOUT_CONTROLLERS = 7,
    kLayoutSectionCount = 8,
};

/** What one section's parser checked and keeps until the whole file is known to be good. */
class LayoutStaged {
public:
    virtual ~LayoutStaged() = default;
};

/** A staged section that holds one value. */
template <typename T>
class LayoutStagedValue : public LayoutStaged {
public:
    T value; ///< what the parser read
};

/** Every staged section of one file, by section id; a section the file lacks stays null. */
struct LayoutStage {
    uint32_t version = 0; ///< the file's version, kLayoutHeaderless without header
    std::unique_ptr<LayoutStaged> sections[kLayoutSectionCount]; ///< the staged sections
    uint32_t piecesDropped = 0; ///< track pieces the track reader dropped, when rakes were left out
    uint32_t rakesLeftOut = 0;  ///< rakes of the file left out because track was dropped
};

/**
 * One section of the file: its owner fills the three functions. A parser reads only from
 * the bytes it is given, checks them, stores what it read in stage.sections[its id] and
 * changes nothing else; a commit runs only when every section of the file parsed.
 */
struct LayoutSection {
    const char *name;                    ///< for log lines
    uint32_t firstVersion;               ///< the oldest file version that holds it
    uint32_t headerless;                 ///< 1 when a file without header holds it
    uint32_t (*write)(LayoutSink &sink); ///< 1 when written
    uint32_t (*parse)(const uint8_t *data, size_t length, size_t &consumed, LayoutStage &stage); ///< 1 when good
    void (*commit)(const LayoutStage &stage);                                                    ///< makes it live
};

/** @return the section table in file order (kLayoutSectionCount entries); owners may refill entries. */
LayoutSection *GetLayoutSections();

/** Puts every entry of the section table back to its default. */
void ResetLayoutSections();

/** One user camera as the camera section holds it. */
struct LayoutCamera {
    uint32_t mode;         ///< 0 free, 1 overhead, 2 follow a vehicle, 3 watch a vehicle
    Vector4 eye;           ///< eye position
    Vector4 requested;     ///< where a free camera asks to be
    Vector4 followOffset;  ///< follow offset in the vehicle's frame
    Vector4 forward;       ///< forward axis
    Vector4 right;         ///< right axis
    Vector4 up;            ///< up axis
    Vector4 followForward; ///< follow forward axis in the vehicle's frame
    Vector4 followRight;   ///< follow right axis in the vehicle's frame
    Vector4 followUp;      ///< follow up axis in the vehicle's frame
    Vector4 overhead;      ///< overhead position (x, y, height)
    int32_t rake;          ///< followed rake
    int32_t vehicle;       ///< followed vehicle within the rake
};

/** The camera section. */
struct LayoutCameras {
    uint32_t current;                       ///< current camera index
    uint32_t followPick;                    ///< follow-pick request
    uint32_t watchPick;                     ///< watch-pick request
    LayoutCamera cameras[kUserCameraCount]; ///< the six user cameras
};

/**
 * What the layout file asks of the world, which is built later. Every pointer starts at a
 * default that does nothing (room 0, zeroed cameras, no room scene loaded).
 */
struct LayoutWorldHooks {
    void (*resetLayout)();                         ///< empties the layout before the commits of a load
    void (*afterLoad)();                           ///< rebuilds what depends on the loaded layout
    uint32_t (*currentRoom)();                     ///< the World's room number
    uint32_t (*roomLoaded)(uint32_t room);         ///< 1 when the room's scene is loaded
    void (*setRoom)(uint32_t room);                ///< chooses a room
    void (*setUpRoomCameras)();                    ///< sets the cameras up for the room just chosen
    void (*readCameras)(LayoutCameras &out);       ///< the live user cameras
    void (*applyCameras)(const LayoutCameras &in); ///< makes loaded cameras live (pick requests cleared)
    void (*message)(const char *text);             ///< tells the user what a file operation could not do
};

/** @return the hooks; never null, every pointer set. */
LayoutWorldHooks &GetLayoutWorldHooks();

/** Puts every hook back to its do-nothing default. */
void ResetLayoutWorldHooks();

/**
 * Writes a whole layout file: header, then every section.
 * @return 1 when every write succeeded
 */
uint32_t LayoutWrite(LayoutSink &sink);

/**
 * Parses a whole file into a stage without changing anything.
 * @param data the file
 * @param length its size
 * @param stage receives the sections the file holds
 * @return 1 when every section the version holds is good
 */
uint32_t LayoutParse(const uint8_t *data, size_t length, LayoutStage &stage);

/** Empties the layout (world hook) and commits every staged section in file order. */
void LayoutCommit(const LayoutStage &stage);

/**
 * Parses a file from memory and, when all of it is good, makes it the layout.
 * @return true when loaded; false when refused (nothing changed)
 */
bool LayoutLoadBytes(const uint8_t *data, size_t length);

/** @return the largest file a layout within every table's capacity can take. */
size_t LayoutLargestFile();

/**
 * Sets the folder of the layout files. An empty path means "saves" below the working folder.
 * @param path the folder
 */
void SetLayoutFolder(const char *path);

/** @return the layout folder; the default one ("saves") is made when missing, a folder the settings name never is. */
std::filesystem::path LayoutFolder();

/** @return true when the layout folder is not there (an unmounted drive, a folder removed): saves and loads say so. */
bool LayoutFolderMissing();

/** @param name the name entry's text: the layout's name */
void SetLayoutName(const char *name);

/** @return the name entry's text */
const char *LayoutName();

/** @return "Untitled" when the name is empty, else the name followed by ".bin"; valid until the next call */
const char *CurrentLayoutFileName();

/**
 * Saves the layout as NAME.bin in the layout folder (an empty name becomes "Untitled") through a
 * temporary file renamed over the old one; a failure is reported with the system's reason and
 * leaves the old file whole.
 * @return true when saved
 */
bool LayoutSave();

/** LayoutSave with every write failing once limit bytes were written (a full disk). */
bool LayoutSaveLimited(size_t limit);

/**
 * Loads a file of the layout folder by its full name (a file-list row). A short or damaged
 * file changes nothing. On success the name becomes the file name cut at its first '.'.
 * @return true when loaded
 */
bool LayoutLoad(const char *fileName);

/**
 * Deletes a file of the layout folder by its full name.
 * @return true when deleted
 */
bool LayoutDelete(const char *fileName);

/** @return true when NAME.bin of the layout folder is a regular file, not a link to one: a layout a save may
 *  overwrite (an empty name becomes "Untitled") */
bool LayoutExists();

/** @return true when NAME.bin of the layout folder is taken by something a save never writes through or replaces
 *  (a link, a FIFO, a folder); the user and the log are told why, as a save refused would tell them */
bool LayoutNameRefused();

constexpr uint32_t kLayoutListRows = 10; ///< rows of the file list

/** The file list of the main menu. */
struct LayoutFileList {
    int32_t scroll = 0;                                     ///< files skipped before the first row; never negative
    uint32_t fileCount = 0;                                 ///< files found by the last listing
    uint32_t rowCount = 0;                                  ///< rows filled, 0 to 10
    uint32_t backgroundRows = 0;                            ///< rows the list's background is sized for
    uint32_t folderMissing = 0;                             ///< 1 when the layout folder was not there
    std::string files[kLayoutListRows];                     ///< each row's full file name
    char captions[kLayoutListRows][kMaxLayoutFileName + 1]; ///< what each row shows: ".bin" removed; a row
                                                            ///< too narrow for it shortens it as it draws
};

/** Refills a file list from the layout folder, names in order, starting after list.scroll files. A name
 *  longer than kMaxLayoutFileName is left out (logged once for its folder, not at every listing); a caption shows
 *  what the font cannot draw as "?". Temporary files of saves and prints whose process has ended are removed on
 *  the way. */
void LayoutListFiles(LayoutFileList &list);

/** Writes a layout name as the UI's font can draw it: printable ASCII as it is, each other character (a whole
 *  UTF-8 sequence, or a byte that starts none) as one "?", so that no byte of a name cuts or garbles the text
 *  round it. The list's captions and the questions that name a file both show names so. */
void LayoutNameCaption(const std::string &name, char *caption, size_t size);

/**
 * The name-entry text for a row: the full name without a final ".bin".
 * @param fileName a row's full name
 */
std::string LayoutRowToName(const std::string &fileName);
