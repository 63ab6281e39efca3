/** @file scenic.h The scenic catalogue and the placed scenic items. */
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/mk_maths.h"

constexpr uint32_t kScenicIdSize = 8;             ///< catalogue id, terminator included
constexpr uint32_t kScenicNameSize = 64;          ///< name, terminator included
constexpr uint32_t kScenicDescriptionSize = 1024; ///< description, terminator included
constexpr uint32_t kMaxScenicSnaps = 8;           ///< snap points of one kind
constexpr uint32_t kMaxScenicInstances = 4096;    ///< placed items
constexpr uint32_t kAlphaTestedScenicCount = 13;  ///< kinds drawn with the alpha test
constexpr float kScenicSnapReach = 5.0f;          ///< how near a moved item must come to join another

/** Catalogue ids of the kinds whose cut-out textures are drawn in the alpha-tested pass. */
extern const char *const kAlphaTestedScenicIds[kAlphaTestedScenicCount];

/** What the user is told when an item would stand off the table, in the banner's refusal colour. */
extern const char *const kScenicOffTablePlaceMessage;
extern const char *const kScenicOffTableMoveMessage;
/** Why nothing is placed with no kind chosen, or with every item in use. */
extern const char *const kScenicNoKindMessage;
extern const char *const kScenicFullMessage;
constexpr uint32_t kScenicRefusalColour = 0xFFFF4040; ///< the banner of a refused edit, as the track's

/** One entry of the catalogue. */
struct ScenicKind {
    char id[kScenicIdSize];                   ///< catalogue id (string 1 of the scene)
    char name[kScenicNameSize];               ///< name (string 2)
    char description[kScenicDescriptionSize]; ///< description (string 3)
    int32_t printNumber;                      ///< string 4 as a whole number, printed in the shopping list
    int32_t secondNumber;                     ///< string 5 as a whole number
    uint32_t model;                           ///< model handle shared by every item of the kind
    uint32_t picture;                         ///< texture handle of the browser's picture
    uint32_t snapCount;                       ///< snap points, 0 to 8
    Vector4 snapPositions[kMaxScenicSnaps];   ///< in the item's own frame (z = 0)
    Vector4 snapDirections[kMaxScenicSnaps];  ///< unit directions in the item's own frame (z = 0)
    float reach;                              ///< squared reach radius
};

/** One placed item. */
struct ScenicInstance {
    Vector4 position;               ///< z is the negated terrain height (negative z is up)
    uint32_t model;                 ///< the kind's model
    float rotation;                 ///< degrees about the vertical
    uint32_t kind;                  ///< catalogue index
    int32_t links[kMaxScenicSnaps]; ///< item joined at each snap point, -1 for none
    uint8_t visited;                ///< set while a joined chain moves
    uint8_t alphaTested;            ///< drawn in the alpha-tested pass
};

/** Snap points read from a kind's "DAT" block while the kind loads. */
struct ScenicSnapScratch {
    uint32_t count;                      ///< points read
    Vector4 positions[kMaxScenicSnaps];  ///< their positions
    Vector4 directions[kMaxScenicSnaps]; ///< their unit directions
};

/** Furniture tools. */
enum ScenicTool : uint32_t {
    SCENIC_TOOL_PLACE = 0,
    SCENIC_TOOL_DELETE = 1,
    SCENIC_TOOL_SELECT = 2,
    SCENIC_TOOL_MOVE = 3,
    SCENIC_TOOL_ROTATE = 4,
};

/** Everything the scenery keeps: the catalogue, the items and the tools' state. */
struct ScenicState {
    std::unique_ptr<ScenicKind[]> kinds;           ///< the catalogue
    uint32_t kindCapacity;                         ///< kinds allocated
    uint32_t kindCount;                            ///< kinds loaded
    uint32_t chosenKind;                           ///< kind of the next placement
    int32_t selected;                              ///< selected item, -1 for none
    uint32_t tool;                                 ///< the furniture tool, a ScenicTool
    ScenicInstance instances[kMaxScenicInstances]; ///< placed items
    uint32_t instanceCount;                        ///< items placed
    float pulsePhase;                              ///< degrees, for the selected item's pulse
    ScenicSnapScratch snap;                        ///< filled by ReadSnapData during a kind's load
};

/** @return the scenic state (read only; change it through the functions below). */
const ScenicState &GetScenicState();

// Catalogue.

/** Zeroes the whole scenic state: no kinds, no items, kind 0 chosen, item 0 selected, tool 0. */
void InitScenics();

/**
 * Starts a new catalogue with room for count kinds; the kinds are then added one by one.
 * Placed items are removed, since they name their kinds by index.
 * @param count kinds that may be added
 */
void BeginScenicCatalogue(uint32_t count);

/**
 * Adds a loaded kind to the catalogue: texts are cut to their fields, the snap points are
 * taken from the snap scratch, and the reach is worked out from the model's box and pivot.
 * @param kind the kind's texts, numbers, model and picture
 * @return the new kind's index, -1 when the catalogue is full
 */
int32_t AddScenicKind(const ScenicKind &kind);

/** Empties the snap scratch before a kind's scene is read. */
void ClearScenicSnapScratch();

/**
 * Reads a "DAT" block: a first line "SNAP_DATA", a line with the count, then one line
 * "x y dx dy" per point, comment lines ("#" first) skipped. The points go to the snap
 * scratch; a count above 8 reads 8, directions are made unit length, and a line missing
 * or not four finite numbers leaves the scratch empty with a log line.
 * @param data the block's text
 * @param size its size in bytes
 * @return 1 when the block is snap data, 0 when its first line is something else
 */
int ReadSnapData(const uint8_t *data, uint32_t size);

uint32_t GetScenicKindCount();
/** @return the kind's record, null for an index outside the catalogue. */
const ScenicKind *GetScenicKind(uint32_t i);
/** @return the kind's model handle, 0 outside the catalogue. */
uint32_t GetScenicKindModel(uint32_t i);
/** @return the kind's picture handle, 0 outside the catalogue. */
uint32_t GetScenicKindPicture(uint32_t i);
/** @return the kind's name, "" outside the catalogue. */
const char *GetScenicKindName(uint32_t i);
/** @return the kind's print number, 0 outside the catalogue. */
int32_t GetScenicKindPrintNumber(uint32_t i);
/** @return the first kind whose catalogue id is exactly id, -1 when none. */
int32_t FindScenicKindById(const char *id);
/** @return 1 when a catalogue id is one of the alpha-tested ones. */
uint32_t IsAlphaTestedScenicId(const char *id);
/** Chooses the kind of the next placement. */
void SelectScenicKind(uint32_t i);

// Placed items.

uint32_t GetScenicInstanceCount();
/** @return the item's record, null for an index outside the items. */
const ScenicInstance *GetScenicInstance(uint32_t i);
/** Copies the item's position; nothing for an index outside the items. */
void GetScenicInstancePosition(Vector4 &out, uint32_t i);
/** Sets the selected item, -1 for none. */
void SelectScenicInstance(int32_t i);
/** @return the selected item, -1 for none. */
int32_t GetSelectedScenicInstance();
/** Sets the furniture tool (0 to 4; others are ignored). */
void SetScenicCategory(uint32_t tool);
uint32_t GetScenicCategory();

/** Removes every item and empties the index. */
void ClearScenicInstances();

/**
 * Why an item of the chosen kind, unturned, would not be placed at a position: no kind chosen, every item in use,
 * or off the table (its box not on the table top, or its point off the room's floor).
 * @return the words the user is told, or null when it would be placed
 */
const char *PlaceScenicRefusal(const Vector4 &position);

/**
 * Places an item of the chosen kind, unturned and unlinked.
 * @param position where it stands
 * @return its index; -1 when refused, and the user is told why (PlaceScenicRefusal)
 */
int32_t PlaceScenicInstance(const Vector4 &position);

/** @return 1 when the table holds the item's box as it stands (the rule its moves and turns are held to) */
uint32_t ScenicInstanceFitsTable(uint32_t i);

/**
 * Moves an item (it stays where it was when the point is off every table, which the user is
 * told, or off the room's floor). An item
 * with snap points joins a neighbour whose free snap point comes near one of its own,
 * and every item joined to it follows.
 */
void MoveScenicInstance(uint32_t i, const Vector4 &position);

constexpr float kScenicTurnStep = 3.0f; ///< degrees of a step of RotateScenicInstance

/** Turns an item by steps x kScenicTurnStep degrees; the items joined to it follow. */
void RotateScenicInstance(uint32_t i, float steps);

/** Deletes an item: links to it are cut, links above it renumbered, the selection cleared. */
void DeleteScenicInstance(uint32_t i);

/**
 * Casts a ray against every item's model.
 * @param outIndex the nearest item hit; 0 when nothing is hit
 * @return 1 when an item was hit
 */
uint32_t PickScenicInstance(const Vector4 &origin, const Vector4 &direction, uint32_t &outIndex);

constexpr float kScenicRayMissed = 1e20f; ///< ScenicRayDistance of a ray that meets no item

/**
 * How far along a ray (in lengths of its direction) it first meets an item's model.
 * @param outRadius when given, receives that item's size: half the diagonal of its model's box; 0 when none is met
 * @return the distance; kScenicRayMissed when it meets none
 */
float ScenicRayDistance(const Vector4 &origin, const Vector4 &direction, float *outRadius = nullptr);

/** Joins every pair of items whose snap points meet, from scratch (after a layout load). */
void LinkScenicSnapPoints();

/**
 * Puts an item back on the terrain when the height under it changed.
 * @return 1 when it moved (its index entry is updated; the caller rebuilds the index)
 */
uint32_t ReseatScenicInstance(uint32_t i);

/** @return the nearest item that i can join within reach, -1 when none. */
int32_t FindNearestSnappableScenic(uint32_t i, float reach);

/** Finds the nearest pair of free snap points of a and b that face each other. @return 1 when found */
uint32_t FindSnapPointPair(uint32_t a, uint32_t b, int32_t &outA, int32_t &outB);

/** Moves the items joined to i so they meet it at their snap points, through the whole chain. */
void MoveLinkedScenics(uint32_t i, int32_t from);

/** Appends an item as read from a layout file. @return its index, -1 when full or the kind is unknown */
int32_t AddLoadedScenicInstance(uint32_t kind, const Vector4 &position, float rotation);
