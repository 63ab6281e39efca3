/** @file layout_file.cpp The layout file: frame, section table, room and camera sections, file operations.
 *
 * A file is a header (magic, version) and eight sections with no lengths between them,
 * so each parser must consume exactly what its writer wrote. A load never reads from
 * disk piecemeal: the whole file is read (bounded by the largest layout the tables hold),
 * every section the version holds is parsed into a stage, and only when all of them are
 * good is the layout reset and each section committed in file order. A damaged file thus
 * changes nothing, and the after-load steps are skipped too. Saves go through the platform's
 * writer: a temporary file in the same folder under a name no one can foresee, made durable and
 * renamed over the old one; a failed save tells the user the system's reason and leaves the old
 * file whole. The layout folder may be shared with other users, so a name taken by anything but a
 * regular file (a FIFO, a folder, a link) is never opened, written through or replaced.
 */
#include "railway/world/layout_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <vector>

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "platform/files/files.h"
#include "platform/print/plat_print.h"
#include "platform/system/plat_system.h"
#include "railway/scenery/scenic/scenic_file.h"
#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/terrain/terrain_file.h"
#include "railway/trains/rake_file.h"

namespace fs = std::filesystem;

static constexpr int kLogLevel = 3;
static constexpr uint32_t kMaxStockIds = kMaxRakes * kMaxRakeVehicles; ///< ids a file can need for full rakes

/** Little-endian fields of a block. */
struct LayoutFields {
    static uint32_t Word(const uint8_t *at) { return MKGetU32(at, 0); }
    static float Float(const uint8_t *at) { return MKGetF32(at, 0); }
    static Vector4 Vector(const uint8_t *at)
    {
        return Vector4(Float(at), Float(at + 4), Float(at + 8), Float(at + 12));
    }
    static void PutWord(uint8_t *at, uint32_t v) { MKPutU32(at, 0, v); }
    static void PutFloat(uint8_t *at, float f) { MKPutF32(at, 0, f); }
    static void PutVector(uint8_t *at, const Vector4 &v)
    {
        PutFloat(at, v.x);
        PutFloat(at + 4, v.y);
        PutFloat(at + 8, v.z);
        PutFloat(at + 12, v.w);
    }
};

/** Writes one little-endian word. */
static uint32_t WriteWord(LayoutSink &sink, uint32_t value)
{
    uint8_t bytes[4];
    LayoutFields::PutWord(bytes, value);
    return sink.Write(bytes, 4);
}

/** Refuses a section with a log line. */
static uint32_t Refuse(const char *section, const char *fault)
{
    MKPrintf(kLogLevel, "Layout file refused: %s section: %s\n", section, fault);
    return 0;
}

// ---- track, trains and table: their owners' parse and commit, staged ----

/** Stages a section through its owner's parser, which fills a stage of its own type. */
template <typename OwnerStage, LayoutSectionId id,
          uint32_t (*parseOwner)(const uint8_t *, size_t, OwnerStage &, size_t &)>
static uint32_t ParseOwnedSection(const uint8_t *data, size_t length, size_t &consumed, LayoutStage &stage)
{
    auto staged = std::make_unique<LayoutStagedValue<OwnerStage>>();
    if (!parseOwner(data, length, staged->value, consumed))
        return 0;
    stage.sections[id] = std::move(staged);
    return 1;
}

/** @return what an owner's parser staged */
template <typename OwnerStage>
static const OwnerStage &OwnedStage(const LayoutStage &stage, LayoutSectionId id)
{
    return static_cast<const LayoutStagedValue<OwnerStage> &>(*stage.sections[id]).value;
}

/** The track section's stage. */
using TrackStaged = LayoutStagedValue<TrackStage>;

static void CommitTrackSection(const LayoutStage &stage)
{
    CommitTrackPieces(OwnedStage<TrackStage>(stage, LAYOUT_TRACK));
}

static uint32_t ParseTrainsSection(const uint8_t *data, size_t length, size_t &consumed, LayoutStage &stage)
{
    // The rakes must stand on the track of this file, which is staged and not yet live. When the track reader
    // dropped pieces, the pieces after them moved down and the rakes' piece numbers no longer name the pieces they
    // stood on: such rakes are checked for all but their positions and then left out.
    const auto *track = static_cast<const TrackStaged *>(stage.sections[LAYOUT_TRACK].get());
    const bool dropped = track != nullptr && track->value.kept != track->value.count;
    auto staged = std::make_unique<LayoutStagedValue<RakeStage>>();
    uint32_t ok = track != nullptr ? ParseRakes(data, length, staged->value, consumed,
                                                dropped ? nullptr : track->value.pieces.get(), track->value.kept)
                                   : ParseRakes(data, length, staged->value, consumed);
    if (!ok)
        return 0;
    if (dropped) {
        stage.rakesLeftOut = staged->value.rakeCount;
        stage.piecesDropped = track->value.count - track->value.kept;
        staged->value.rakeCount = 0;
    }
    stage.sections[LAYOUT_TRAINS] = std::move(staged);
    return 1;
}

static void CommitTrainsSection(const LayoutStage &stage)
{
    CommitRakes(OwnedStage<RakeStage>(stage, LAYOUT_TRAINS));
}

static uint32_t WriteControllersSection(LayoutSink &sink)
{
    return WriteWord(sink, ControllerStateMask());
}

/** Stages a section that is one word. */
template <LayoutSectionId id>
static uint32_t ParseWordSection(const uint8_t *data, size_t length, size_t &consumed, LayoutStage &stage)
{
    if (length < 4)
        return Refuse(id == LAYOUT_ROOM ? "room" : "controllers", "short");
    auto staged = std::make_unique<LayoutStagedValue<uint32_t>>();
    staged->value = LayoutFields::Word(data);
    stage.sections[id] = std::move(staged);
    consumed = 4;
    return 1;
}

/** @return the word a one-word section staged */
static uint32_t StagedWord(const LayoutStage &stage, LayoutSectionId id)
{
    return static_cast<const LayoutStagedValue<uint32_t> &>(*stage.sections[id]).value;
}

static void CommitControllersSection(const LayoutStage &stage)
{
    ControllerStateApply(StagedWord(stage, LAYOUT_CONTROLLERS));
}

static void CommitTerrainSection(const LayoutStage &stage)
{
    CommitTerrain(OwnedStage<TerrainStage>(stage, LAYOUT_TERRAIN));
}

static void CommitScenerySection(const LayoutStage &stage)
{
    CommitScenics(OwnedStage<ScenicStage>(stage, LAYOUT_SCENERY));
}

static void CommitTableSection(const LayoutStage &stage)
{
    CommitPolyBuild(OwnedStage<PolyBuildStage>(stage, LAYOUT_TABLE));
    SetTableChanged(); // the table geometry is rebuilt from the loaded outlines
}

// ---- room and cameras ----

static uint32_t WriteRoomSection(LayoutSink &sink)
{
    return WriteWord(sink, GetLayoutWorldHooks().currentRoom());
}

static void CommitRoomSection(const LayoutStage &stage)
{
    uint32_t room = StagedWord(stage, LAYOUT_ROOM);
    LayoutWorldHooks &hooks = GetLayoutWorldHooks();
    // Any other number leaves the room as it was.
    if (room != kRoomNone && (room >= kRoomCount || !hooks.roomLoaded(room)))
        return;
    if (room == hooks.currentRoom())
        return;
    // A new room sets its cameras up as choosing it on the location screen does, before the
    // camera section lays the stored records over them: a record that cannot be used then
    // leaves a camera that suits this room, not the one left behind.
    hooks.setRoom(room);
    hooks.setUpRoomCameras();
}

// Camera record offsets.
static constexpr uint32_t kCamMode = 0, kCamEye = 4, kCamRequested = 20, kCamFollowOffset = 36, kCamForward = 52;
static constexpr uint32_t kCamRight = 68, kCamUp = 84, kCamFollowForward = 100, kCamFollowRight = 116;
static constexpr uint32_t kCamFollowUp = 132, kCamOverhead = 148, kCamRake = 164, kCamVehicle = 168;

/** The camera's vectors and their record offsets, in record order. */
static Vector4 LayoutCamera::*const kCameraVectors[] = {
    &LayoutCamera::eye,      &LayoutCamera::requested, &LayoutCamera::followOffset,  &LayoutCamera::forward,
    &LayoutCamera::right,    &LayoutCamera::up,        &LayoutCamera::followForward, &LayoutCamera::followRight,
    &LayoutCamera::followUp, &LayoutCamera::overhead,
};
static const uint32_t kCameraVectorOffsets[] = {kCamEye,      kCamRequested, kCamFollowOffset,  kCamForward,
                                                kCamRight,    kCamUp,        kCamFollowForward, kCamFollowRight,
                                                kCamFollowUp, kCamOverhead};
static constexpr uint32_t kCameraVectorCount = 10;

static uint32_t WriteCameraSection(LayoutSink &sink)
{
    LayoutCameras cameras = {};
    GetLayoutWorldHooks().readCameras(cameras);
    uint8_t bytes[kCameraSectionSize] = {};
    LayoutFields::PutWord(bytes, cameras.current);
    LayoutFields::PutWord(bytes + 4, cameras.followPick);
    LayoutFields::PutWord(bytes + 8, cameras.watchPick);
    for (uint32_t k = 0; k < kUserCameraCount; k++) {
        uint8_t *record = bytes + 12 + k * kCameraRecordSize;
        LayoutCamera &c = cameras.cameras[k];
        LayoutFields::PutWord(record + kCamMode, c.mode);
        for (uint32_t v = 0; v < kCameraVectorCount; v++)
            LayoutFields::PutVector(record + kCameraVectorOffsets[v], c.*kCameraVectors[v]);
        LayoutFields::PutWord(record + kCamRake, static_cast<uint32_t>(c.rake));
        LayoutFields::PutWord(record + kCamVehicle, static_cast<uint32_t>(c.vehicle));
    }
    return sink.Write(bytes, sizeof bytes);
}

/** Makes an axis unit length; one that has none becomes the given fallback. */
static void RenormaliseAxis(Vector4 &axis, const Vector4 &fallback)
{
    float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (!(length > 1e-6f))
        axis = fallback;
    else if (std::fabs(length - 1.0f) > 1e-4f)
        axis = Vector4(axis.x / length, axis.y / length, axis.z / length, axis.w);
}

/**
 * Makes one read camera safe to use: a mode outside 0 to 3 or a number that is not finite
 * makes a mode-0 camera (non-finite numbers become 0), and the axes are unit length.
 */
static void SanitiseCamera(LayoutCamera &c)
{
    for (uint32_t v = 0; v < kCameraVectorCount; v++) {
        Vector4 &vector = c.*kCameraVectors[v];
        for (float *f : {&vector.x, &vector.y, &vector.z, &vector.w})
            if (!(std::fabs(*f) <= 1e6f)) {
                *f = 0.0f;
                c.mode = 0;
            }
    }
    if (c.mode > 3)
        c.mode = 0;
    RenormaliseAxis(c.forward, Vector4(0, 1, 0));
    RenormaliseAxis(c.right, Vector4(1, 0, 0));
    RenormaliseAxis(c.up, Vector4(0, 0, 1));
    RenormaliseAxis(c.followForward, Vector4(0, 1, 0));
    RenormaliseAxis(c.followRight, Vector4(1, 0, 0));
    RenormaliseAxis(c.followUp, Vector4(0, 0, 1));
}

static uint32_t ParseCameraSection(const uint8_t *data, size_t length, size_t &consumed, LayoutStage &stage)
{
    if (length < kCameraSectionSize)
        return Refuse("cameras", "short");
    auto staged = std::make_unique<LayoutStagedValue<LayoutCameras>>();
    LayoutCameras &cameras = staged->value;
    cameras.current = LayoutFields::Word(data);
    cameras.followPick = LayoutFields::Word(data + 4);
    cameras.watchPick = LayoutFields::Word(data + 8);
    for (uint32_t k = 0; k < kUserCameraCount; k++) {
        const uint8_t *record = data + 12 + k * kCameraRecordSize;
        LayoutCamera &c = cameras.cameras[k];
        c.mode = LayoutFields::Word(record + kCamMode);
        for (uint32_t v = 0; v < kCameraVectorCount; v++)
            c.*kCameraVectors[v] = LayoutFields::Vector(record + kCameraVectorOffsets[v]);
        c.rake = static_cast<int32_t>(LayoutFields::Word(record + kCamRake));
        c.vehicle = static_cast<int32_t>(LayoutFields::Word(record + kCamVehicle));
        SanitiseCamera(c);
    }
    stage.sections[LAYOUT_CAMERAS] = std::move(staged);
    consumed = kCameraSectionSize;
    return 1;
}

/** Frees every camera that follows or watches a rake or vehicle the live trains do not hold.
 *  @return true when one was freed */
static bool FreeCamerasOffTheTrains(LayoutCameras &cameras)
{
    bool freed = false;
    for (LayoutCamera &c : cameras.cameras) {
        if (c.mode == 0)
            continue;
        bool rakeOk = c.rake >= 0 && c.rake < static_cast<int32_t>(kMaxRakes) && gRakes.rakes[c.rake].inUse;
        if (!rakeOk || c.vehicle < 0 || c.vehicle >= static_cast<int32_t>(gRakes.rakes[c.rake].vehicleCount)) {
            c.mode = 0;
            freed = true;
        }
    }
    return freed;
}

static void CommitCameraSection(const LayoutStage &stage)
{
    LayoutCameras cameras =
        static_cast<const LayoutStagedValue<LayoutCameras> &>(*stage.sections[LAYOUT_CAMERAS]).value;
    if (cameras.current >= kUserCameraCount)
        cameras.current = 0;
    cameras.followPick = cameras.watchPick = 0;
    // The rakes are committed by now: a camera on a rake or vehicle that is not there is freed.
    FreeCamerasOffTheTrains(cameras);
    GetLayoutWorldHooks().applyCameras(cameras);
}

/**
 * A file without the camera section leaves the cameras as they were, but its load emptied or replaced the trains.
 * A camera left on a rake that is gone would be saved following it, freed by the next load of that save, and until
 * then would follow whatever train is next built in the gone rake's place: what one layout left behind would show
 * in the next. Such cameras are freed, and a pending pick, which was meant for the old trains, is dropped.
 */
static void FreeLiveCamerasOffTheTrains()
{
    LayoutWorldHooks &hooks = GetLayoutWorldHooks();
    LayoutCameras cameras = {};
    hooks.readCameras(cameras);
    bool picking = cameras.followPick != 0 || cameras.watchPick != 0;
    if (!FreeCamerasOffTheTrains(cameras) && !picking)
        return;
    cameras.followPick = cameras.watchPick = 0;
    hooks.applyCameras(cameras);
}

// ---- the table and the hooks ----

static const LayoutSection kDefaultSections[kLayoutSectionCount] = {
    {"track", kLayoutVersionFirst, 1, SaveTrackPieces, ParseOwnedSection<TrackStage, LAYOUT_TRACK, ParseTrackPieces>,
     CommitTrackSection},
    {"terrain", kLayoutVersionFirst, 1, SaveTerrain, ParseOwnedSection<TerrainStage, LAYOUT_TERRAIN, ParseTerrain>,
     CommitTerrainSection},
    {"scenery", kLayoutVersionFirst, 1, SaveScenics, ParseOwnedSection<ScenicStage, LAYOUT_SCENERY, ParseScenics>,
     CommitScenerySection},
    {"trains", kLayoutVersionFirst, 0, SaveRakes, ParseTrainsSection, CommitTrainsSection},
    {"table", kLayoutVersionFirst, 0, SavePolyBuild, ParseOwnedSection<PolyBuildStage, LAYOUT_TABLE, ParsePolyBuild>,
     CommitTableSection},
    {"room", kLayoutVersionRoom, 0, WriteRoomSection, ParseWordSection<LAYOUT_ROOM>, CommitRoomSection},
    {"cameras", kLayoutVersionRoom, 0, WriteCameraSection, ParseCameraSection, CommitCameraSection},
    {"controllers", kLayoutVersionControls, 0, WriteControllersSection, ParseWordSection<LAYOUT_CONTROLLERS>,
     CommitControllersSection},
};

static LayoutSection sLayoutSections[kLayoutSectionCount] = {
    kDefaultSections[0], kDefaultSections[1], kDefaultSections[2], kDefaultSections[3],
    kDefaultSections[4], kDefaultSections[5], kDefaultSections[6], kDefaultSections[7],
};

LayoutSection *GetLayoutSections()
{
    return sLayoutSections;
}

void ResetLayoutSections()
{
    for (uint32_t i = 0; i < kLayoutSectionCount; i++)
        sLayoutSections[i] = kDefaultSections[i];
}

static void NoReset()
{}
static void NoAfterLoad()
{}
static uint32_t NoRoom()
{
    return 0;
}
static uint32_t NoRoomLoaded(uint32_t)
{
    return 0;
}
static void NoSetRoom(uint32_t)
{}
static void NoSetUpRoomCameras()
{}
static void NoReadCameras(LayoutCameras &)
{}
static void NoApplyCameras(const LayoutCameras &)
{}
static void NoMessage(const char *)
{}

static const LayoutWorldHooks kNoLayoutWorldHooks = {NoReset,       NoAfterLoad,    NoRoom,
                                                     NoRoomLoaded,  NoSetRoom,      NoSetUpRoomCameras,
                                                     NoReadCameras, NoApplyCameras, NoMessage};
static LayoutWorldHooks sLayoutWorldHooks = kNoLayoutWorldHooks;

LayoutWorldHooks &GetLayoutWorldHooks()
{
    return sLayoutWorldHooks;
}

void ResetLayoutWorldHooks()
{
    sLayoutWorldHooks = kNoLayoutWorldHooks;
}

// ---- frame ----

/** @return 1 when a file of this version holds the section */
static uint32_t VersionHolds(const LayoutSection &section, uint32_t version)
{
    return version == kLayoutHeaderless ? section.headerless : version >= section.firstVersion;
}

uint32_t LayoutWrite(LayoutSink &sink)
{
    if (!WriteWord(sink, kLayoutMagic) || !WriteWord(sink, kLayoutVersionControls))
        return 0;
    for (uint32_t i = 0; i < kLayoutSectionCount; i++)
        if (!sLayoutSections[i].write(sink))
            return 0;
    return 1;
}

uint32_t LayoutParse(const uint8_t *data, size_t length, LayoutStage &stage)
{
    for (auto &s : stage.sections)
        s.reset();
    stage.piecesDropped = stage.rakesLeftOut = 0;
    if (data == nullptr || length < 4) {
        MKPrintf(kLogLevel, "Layout file refused: %zu bytes\n", length);
        return 0;
    }
    size_t at = 0;
    stage.version = kLayoutHeaderless;
    if (LayoutFields::Word(data) == kLayoutMagic) {
        if (length < kLayoutHeaderSize) {
            MKPrintf(kLogLevel, "Layout file refused: no version\n");
            return 0;
        }
        stage.version = LayoutFields::Word(data + 4);
        if (stage.version < kLayoutVersionFirst) {
            MKPrintf(kLogLevel, "Layout file refused: version 0x%x is older than 0x%x\n", stage.version,
                     kLayoutVersionFirst);
            return 0;
        }
        at = kLayoutHeaderSize;
    }
    for (uint32_t i = 0; i < kLayoutSectionCount; i++) {
        const LayoutSection &section = sLayoutSections[i];
        if (!VersionHolds(section, stage.version))
            continue;
        size_t consumed = 0;
        if (!section.parse(data + at, length - at, consumed, stage)) {
            MKPrintf(kLogLevel, "Layout file refused at its %s section (offset %zu)\n", section.name, at);
            for (auto &s : stage.sections)
                s.reset();
            return 0;
        }
        at += consumed;
    }
    return 1;
}

void LayoutCommit(const LayoutStage &stage)
{
    GetLayoutWorldHooks().resetLayout();
    for (uint32_t i = 0; i < kLayoutSectionCount; i++)
        if (VersionHolds(sLayoutSections[i], stage.version))
            sLayoutSections[i].commit(stage);
    if (!VersionHolds(sLayoutSections[LAYOUT_CAMERAS], stage.version))
        FreeLiveCamerasOffTheTrains();
    GetLayoutWorldHooks().afterLoad();
    if (stage.rakesLeftOut == 0)
        return;
    char text[96];
    std::snprintf(text, sizeof text, "TRAINS REMOVED: %u TRACK PIECE%s DROPPED", stage.piecesDropped,
                  stage.piecesDropped == 1 ? " WAS" : "S WERE");
    MKPrintf(kLogLevel, "Layout loaded without its trains: %u left out, as %u track pieces were dropped\n",
             stage.rakesLeftOut, stage.piecesDropped);
    GetLayoutWorldHooks().message(text);
}

bool LayoutLoadBytes(const uint8_t *data, size_t length)
{
    LayoutStage stage;
    if (!LayoutParse(data, length, stage))
        return false;
    LayoutCommit(stage);
    return true;
}

size_t LayoutLargestFile()
{
    return kLayoutHeaderSize + kTrackSectionHeader + static_cast<size_t>(kMaxLaidPieces) * kTrackRecordSize +
           kTerrainSectionSize + 4 + static_cast<size_t>(kMaxScenics) * kScenicRecordSize + 4 +
           static_cast<size_t>(kMaxStockIds) * kStockIdSize + 4 + static_cast<size_t>(kMaxRakes) * kRakeRecordSize +
           kPolyBuildHeader + kMaxTablePolygons * kPolyBuildRecordSize + 4 + kCameraSectionSize + 4;
}

// ---- file operations ----

/** The file state: folder and the name entry's text. */
struct LayoutFileState {
    std::string folder;   ///< the layout folder as set; empty until set
    std::string name;     ///< the name entry's text
    std::string fileName; ///< the buffer CurrentLayoutFileName returns
};

static LayoutFileState sLayoutFiles;

/** The PDF of a print run beside the layouts: "<layout name> - <document name>.pdf". */
static std::string LayoutPrintPath(const char *document)
{
    std::string layout = sLayoutFiles.name.empty() ? "Untitled" : sLayoutFiles.name;
    return (LayoutFolder() / (layout + " - " + document + ".pdf")).string();
}

void SetLayoutFolder(const char *path)
{
    sLayoutFiles.folder = path != nullptr ? path : "";
    // One trailing separator is dropped, as a folder taken from the settings may carry one.
    if (!sLayoutFiles.folder.empty() && (sLayoutFiles.folder.back() == '\\' || sLayoutFiles.folder.back() == '/'))
        sLayoutFiles.folder.pop_back();
    PrintSetPathSource(LayoutPrintPath);
}

fs::path LayoutFolder()
{
    if (!sLayoutFiles.folder.empty())
        return fs::path(sLayoutFiles.folder);
    // Only the default folder is made, and only it: a folder the settings name may be on a drive that is not
    // mounted, and making it with its parents would fill the local disk in its place.
    std::error_code error;
    fs::path folder = fs::current_path(error) / "saves";
    fs::create_directory(folder, error);
    return folder;
}

bool LayoutFolderMissing()
{
    std::error_code error;
    return !fs::is_directory(LayoutFolder(), error);
}

void SetLayoutName(const char *name)
{
    sLayoutFiles.name = name != nullptr ? name : "";
}

const char *LayoutName()
{
    return sLayoutFiles.name.c_str();
}

const char *CurrentLayoutFileName()
{
    sLayoutFiles.fileName = sLayoutFiles.name.empty() ? "Untitled" : sLayoutFiles.name + ".bin";
    return sLayoutFiles.fileName.c_str();
}

/** @return the name entry's text, "Untitled" first when it is empty */
static const std::string &NameOrUntitled()
{
    if (sLayoutFiles.name.empty())
        sLayoutFiles.name = "Untitled";
    return sLayoutFiles.name;
}

/** A sink into an open file that fails once a limit is reached, keeping the reason of a failed write. */
class LayoutFileSink : public LayoutSink {
public:
    FILE *file = nullptr;    ///< the open file
    size_t limit = SIZE_MAX; ///< bytes it may take before writes fail
    size_t written = 0;      ///< bytes written so far
    int error = 0;           ///< errno of the first failed write

    uint32_t Write(const uint8_t *data, size_t size) override
    {
        if (size > limit - written)
            return Fail(ENOSPC);
        if (std::fwrite(data, 1, size, file) != size)
            return Fail(errno);
        written += size;
        return 1;
    }

private:
    uint32_t Fail(int reason)
    {
        if (error == 0)
            error = reason != 0 ? reason : EIO;
        return 0;
    }
};

/** Reports a failed file operation to the user and the log, with the reason when there is one.
 *  @return false, the failed operation's own answer */
static bool ReportFailure(const char *text, const fs::path &path, int reason = 0)
{
    std::string shown = reason != 0 ? std::string(text) + ": " + FilesReasonText(reason) : std::string(text);
    MKPrintf(kLogLevel, "%s: %s\n", shown.c_str(), path.string().c_str());
    GetLayoutWorldHooks().message(shown.c_str());
    return false;
}

bool LayoutSaveLimited(size_t limit)
{
    fs::path folder = LayoutFolder();
    fs::path path = folder / (NameOrUntitled() + ".bin");
    if (LayoutFolderMissing())
        return ReportFailure("COULDN'T SAVE LAYOUT: LAYOUT FOLDER NOT FOUND", folder);
    LayoutFileSink sink;
    sink.limit = limit;
    int reason = 0;
    sink.file = FilesOpenPath(path.c_str(), "wb", &reason);
    if (sink.file == nullptr)
        return ReportFailure("COULDN'T SAVE LAYOUT", path, reason);
    if (!LayoutWrite(sink)) {
        FilesDiscard(sink.file);
        return ReportFailure("COULDN'T SAVE LAYOUT", path, sink.error != 0 ? sink.error : EIO);
    }
    reason = FilesCommit(sink.file);
    if (reason != 0)
        return ReportFailure("COULDN'T SAVE LAYOUT", path, reason);
    return true;
}

bool LayoutSave()
{
    return LayoutSaveLimited(SIZE_MAX);
}

bool LayoutLoad(const char *fileName)
{
    fs::path path = LayoutFolder() / fs::path(fileName != nullptr ? fileName : "");
    if (LayoutFolderMissing())
        return ReportFailure("COULDN'T LOAD LAYOUT: LAYOUT FOLDER NOT FOUND", LayoutFolder());
    if (fileName == nullptr || fileName[0] == 0)
        return ReportFailure("COULDN'T LOAD LAYOUT", path);
    int reason = 0;
    FILE *file = FilesOpenPath(path.c_str(), "rb", &reason);
    if (file == nullptr)
        return ReportFailure("COULDN'T LOAD LAYOUT", path, reason);
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || static_cast<uintmax_t>(info.st_size) > LayoutLargestFile()) {
        std::fclose(file);
        return ReportFailure("LAYOUT FILE TOO LARGE", path);
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (read != bytes.size() || !LayoutLoadBytes(bytes.data(), bytes.size()))
        return ReportFailure("LAYOUT FILE DAMAGED", path);
    sLayoutFiles.name = LayoutRowToName(fileName);
    return true;
}

bool LayoutDelete(const char *fileName)
{
    fs::path path = LayoutFolder() / fs::path(fileName != nullptr ? fileName : "");
    std::error_code error;
    if (fileName == nullptr || fileName[0] == 0 || !fs::remove(path, error) || error)
        return ReportFailure("COULDN'T DELETE LAYOUT", path, error.value());
    return true;
}

/** Looks at NAME.bin without opening it (an open would wait on a FIFO of that name) nor following a link.
 *  @return false when nothing has the name */
static bool LookAtLayoutName(fs::path &path, struct stat &info)
{
    path = LayoutFolder() / (NameOrUntitled() + ".bin");
    return lstat(path.c_str(), &info) == 0;
}

bool LayoutExists()
{
    fs::path path;
    struct stat info;
    return LookAtLayoutName(path, info) && S_ISREG(info.st_mode);
}

bool LayoutNameRefused()
{
    fs::path path;
    struct stat info;
    if (!LookAtLayoutName(path, info) || S_ISREG(info.st_mode))
        return false;
    ReportFailure("COULDN'T SAVE LAYOUT", path, FILES_NOT_REGULAR);
    return true;
}

std::string LayoutRowToName(const std::string &fileName)
{
    if (fileName.size() > 3 && fileName.compare(fileName.size() - 4, 4, ".bin") == 0)
        return fileName.substr(0, fileName.size() - 4);
    return fileName;
}

/** @return 1 when a folder entry is a layout file: a regular file ending ".bin" in any letter case */
static uint32_t IsLayoutFile(const fs::directory_entry &entry)
{
    std::error_code error;
    if (!entry.is_regular_file(error))
        return 0;
    std::string name = entry.path().filename().string();
    if (name.size() < 4)
        return 0;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".bin";
}

void LayoutNameCaption(const std::string &name, char *caption, size_t size)
{
    PlatShownText(name.data(), name.size(), caption, size);
}

/** @return true the first time a name is left out of the list of the layout folder: the list is refilled at every
 *  click on it, and the log says so once for each name and folder, not at each refill. */
static bool FirstTimeLeftOut(const std::string &name)
{
    static fs::path folder;
    static std::set<std::string> told;
    if (folder != LayoutFolder()) {
        folder = LayoutFolder();
        told.clear();
    }
    return told.insert(name).second;
}

void LayoutListFiles(LayoutFileList &list)
{
    list.scroll = std::max(list.scroll, 0);
    list.fileCount = list.rowCount = list.backgroundRows = 0;
    for (uint32_t r = 0; r < kLayoutListRows; r++) {
        list.files[r].clear();
        std::snprintf(list.captions[r], sizeof list.captions[r], "unused");
    }
    list.folderMissing = LayoutFolderMissing();
    if (list.folderMissing)
        MKPrintf(kLogLevel, "Layout folder not found: %s\n", LayoutFolder().string().c_str());
    // What saves and prints cut short left behind goes; another copy's file in progress stays.
    const fs::path folder = LayoutFolder();
    for (const char *ending : {".bin", ".pdf"})
        if (int removed = FilesRemoveLeftovers(folder.c_str(), ending))
            MKPrintf(kLogLevel, "Removed %d %s file%s cut short in %s\n", removed, ending, removed == 1 ? "" : "s",
                     folder.string().c_str());
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (IsLayoutFile(*it)) {
            std::string name = it->path().filename().string();
            // A name the name entry cannot hold whole could be loaded but never saved again under itself.
            if (LayoutRowToName(name).size() <= kMaxLayoutFileName)
                names.push_back(name);
            else if (FirstTimeLeftOut(name))
                MKPrintf(kLogLevel, "Layout file left out of the list: its name takes over %u bytes: %s\n",
                         kMaxLayoutFileName, it->path().string().c_str());
        }
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        list.fileCount++;
        if (list.fileCount <= static_cast<uint32_t>(list.scroll) || list.rowCount >= kLayoutListRows)
            continue;
        // The row keeps the whole name: a caption is cut to fit, and only the row's name is opened.
        list.files[list.rowCount] = name;
        LayoutNameCaption(LayoutRowToName(name), list.captions[list.rowCount], sizeof list.captions[0]);
        list.rowCount++;
    }
    list.backgroundRows = list.fileCount > 0 ? std::min(list.fileCount - 1, kLayoutListRows - 1) : 0;
}
