/** @file stock_kind.h The rolling-stock catalogue: one record per kind of locomotive, coach or wagon. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr uint32_t kStockIdSize = 10;            ///< bytes of an id field, terminator included
constexpr uint32_t kStockIdLength = 9;           ///< characters of an id at most
constexpr uint32_t kStockNameSize = 100;         ///< bytes of a name, terminator included
constexpr uint32_t kStockDescriptionSize = 5000; ///< bytes of a description, terminator included
constexpr uint32_t kMaxBodyNodes = 32;           ///< body parts of a kind
constexpr uint32_t kMaxCouplingRods = 2;         ///< rig nodes of motion kind 1
constexpr uint32_t kMaxConnectingRods = 8;       ///< rig nodes of motion kind 2
constexpr uint32_t kMaxRodFollowers = 2;         ///< rig nodes of motion kind 3
constexpr uint32_t kMaxBogieGroups = 4;          ///< bogie groups of a kind
constexpr uint32_t kMaxGroupWheels = 10;         ///< wheels of one group
constexpr uint32_t kMaxKindWheels = 32;          ///< wheels of a kind in all (a vehicle keeps 32 angles)
constexpr uint32_t kStockTypeUnread = 5;         ///< the type before a type word was read
/** The one unpowered kind (an inspection coach with a driving cab) that may lead a rake. */
constexpr uint32_t kLeadCapableCatalogueNumber = 9012;

/** What a kind is: the type word of its catalogue entry. */
enum StockType : uint32_t {
    STOCK_STEAM = 0,
    STOCK_DIESEL = 1,
    STOCK_ELECTRIC = 2,
    STOCK_COACH = 3,
    STOCK_FREIGHT = 4,
};

/** One wheel of a bogie group. */
struct BogieWheel {
    float radius;   ///< half the height of the wheel model; 0 turns nothing
    uint32_t model; ///< wheel model handle, 0 = none
};

/** A bogie, or a set of wheels fixed in the body, and where it sits in the vehicle. */
struct BogieGroup {
    Vector4 point;                      ///< place in the vehicle's model space; y along the vehicle, z = 0
    BogieWheel wheels[kMaxGroupWheels]; ///< the group's wheels
    uint32_t wheelCentred; ///< 1: point is the mean of the wheel centres; takes part in finding the driving wheel
    uint32_t bogieModel;   ///< bogie model handle, 0 = none
    uint32_t wheelCount;   ///< wheels in use, at most 10
};

/**
 * The local geometry of a kind's models that placing its vehicles reads every frame, kept in the record when the
 * models are loaded (a vehicle's copy inherits it: its instances are the same shapes), so that a frame does not
 * visit each model's record for it. Also what tells how near the eye a vehicle's running gear can come.
 */
struct StockKindGeometry {
    Vector4 bodyCentre;                                     ///< first body node's sphere centre, its radius in w
    Vector4 bogieCentres[kMaxBogieGroups];                  ///< each group's bogie sphere, its radius in w
    Vector4 wheelCentres[kMaxBogieGroups][kMaxGroupWheels]; ///< each wheel's sphere, its radius in w
    Vector4 couplingRodBoxes[kMaxCouplingRods][2];          ///< each coupling rod's local box, low then high
    Vector4 connectingRodBoxes[kMaxConnectingRods][2];      ///< each connecting rod's local box, low then high
    float gearRadius;                                       ///< the largest sphere radius of a wheel or rod
    float gearReach;      ///< how far any wheel or rod sphere centre can lie from its group's or the body's point
    float bogieRadius;    ///< the largest bogie sphere radius
    float bogieReach;     ///< how far any bogie sphere centre can lie from its group's point
    uint32_t gearFrames;  ///< wheels and rods a placed vehicle draws
    uint32_t bogieFrames; ///< bogies a placed vehicle draws
    uint32_t read;        ///< 1 once filled from the models
};

/**
 * One kind of rolling stock. The catalogue holds one record per kind; every vehicle on the
 * layout holds its own copy, with its own instances of the kind's models.
 */
struct StockKind {
    int8_t catalogueLetter;                      ///< 'Q' once read
    uint32_t catalogueNumber;                    ///< decimal number of the catalogue code
    char id[kStockIdSize];                       ///< the catalogue code, terminated; the key of layout files
    char name[kStockNameSize];                   ///< display name
    char description[kStockDescriptionSize];     ///< text of the kind's information page
    uint32_t bodyNodes[kMaxBodyNodes];           ///< model handles of the body parts
    uint32_t bodyNodeCount;                      ///< entries in bodyNodes
    uint32_t couplingRods[kMaxCouplingRods];     ///< motion kind 1
    uint32_t couplingRodCount;                   ///< entries in couplingRods
    uint32_t connectingRods[kMaxConnectingRods]; ///< motion kind 2
    uint32_t connectingRodCount;                 ///< entries in connectingRods
    uint32_t rodFollowers[kMaxRodFollowers];     ///< motion kind 3
    uint32_t rodFollowerCount;                   ///< entries in rodFollowers
    uint32_t catalogueIndex;                     ///< position of the kind in the catalogue
    uint32_t unpowered;                          ///< 1 for coaches and wagons
    uint32_t canLead;                            ///< 1 when the vehicle can drive a rake
    uint32_t type;                               ///< StockType, or kStockTypeUnread
    float bogieSpacing[kMaxBogieGroups];         ///< entry g: distance between group g-1 and group g; entry 0 is 0
    float frontOverhang;                         ///< from group 0 to the body's front end
    float rearOverhang;                          ///< from the last group to the body's rear end
    uint32_t thumbnail;                          ///< texture handle of the preview picture
    uint32_t listIndex;                          ///< the catalogue index again, kept by the Train Manager
    BogieGroup groups[kMaxBogieGroups];          ///< the bogie groups
    uint32_t groupCount;                         ///< groups in use, 1 to 4
    uint8_t countShifted;                        ///< 1 when the rig's group-count line was missing
    uint8_t modelsLoaded;                        ///< 1 once this record holds its own model instances
    uint8_t particleModels;                      ///< 1 when its scene hung particle systems (steam) on its models
    StockKindGeometry geometry;                  ///< its models' local geometry, once they are loaded

    /** Constructs a record with the catalogue's initial values. */
    StockKind();

    /**
     * Stores the catalogue letter, number and id.
     * @param letter the letter kept (always 'Q' here)
     * @param number the catalogue number
     * @param code an 8-byte code; unused, may be null
     * @param text the id text
     * @return 1 when the id is 1 to 9 letters and digits; otherwise 0 and the id is left empty
     */
    uint32_t SetCatalogueId(int8_t letter, uint32_t number, const uint8_t *code, const char *text);

    /** @return the length of the vehicle: both overhangs and the spacings between its groups. */
    float Length() const;

    /** @return the bogie groups in use, kept within 1 to 4 whatever the record holds. */
    uint32_t Groups() const { return groupCount < 1 ? 1 : groupCount > kMaxBogieGroups ? kMaxBogieGroups : groupCount; }

    /** @return the wheels of all groups. */
    uint32_t WheelCount() const;
};

/**
 * Sets type, unpowered and can-lead from a type word; nothing for a null kind or word.
 * @param kind the record
 * @param word the type word, compared whole and without regard to case
 */
void ParseStockType(StockKind *kind, const char *word);

/** Reads the kind's strings from a loaded scene: string 1 to 4 of its string table 1. */
struct StockStrings {
    void *scene;                                      ///< the scene, passed back to get
    const char *(*get)(void *scene, uint32_t number); ///< a string, or null when the scene lacks it
    uint32_t thumbnail;                               ///< texture handle of the scene's preview picture
};

/**
 * Fills a record from the strings of its scene: code, type word, name, description, thumbnail.
 * @param kind the record
 * @param strings the scene's strings
 * @param catalogueIndex the record's place in the catalogue
 * @return 1 when the catalogue code makes a usable id
 */
uint32_t ReadStockDescriptor(StockKind &kind, const StockStrings &strings, uint32_t catalogueIndex);

/** The catalogue: one record per stock file, in the folder's name order. */
struct StockCatalogue {
    StockKind *kinds; ///< count records
    uint32_t count;   ///< records in kinds
};

extern StockCatalogue gStockCatalogue; ///< the catalogue

/**
 * Builds the catalogue from the stock files, freeing any previous one. A file that does not
 * load, or whose code is no usable id, is left out.
 * @param withModels 1 to load every kind's models and rig at once, 0 for the descriptors only
 * @return the number of kinds
 */
uint32_t LoadStockCatalogue(uint32_t withModels);

/**
 * Puts kinds into the catalogue in place of the old one (the loaders and tests build it this way).
 * @param kinds the records, copied
 * @param count how many
 */
void SetStockCatalogue(const StockKind *kinds, uint32_t count);

/** Frees the catalogue and the model instances of its records. */
void FreeStockCatalogue();

/**
 * Loads a kind's models and rig into the record from its stock file.
 * @param kind the record; nothing for null
 * @return 1 when loaded; 0 when the file is missing (the record keeps what it held) or its rig was refused
 */
uint32_t EnsureStockModel(StockKind *kind);

/**
 * @param id the id text, compared exactly
 * @return the catalogue record with that id, its models loaded once; null when there is none
 *         or its rig was refused
 */
StockKind *StockKindById(const char *id);

/**
 * Makes a vehicle's own copy of a kind, with its own instances of the kind's models. A catalogue record that holds
 * its descriptor only has its models loaded first, once, so that every vehicle of the kind shares them.
 * @param source the catalogue record
 * @return the copy (its caller owns it), or null when its models could not be loaded
 */
StockKind *NewStockKindCopy(const StockKind &source);

/** Releases a vehicle's copy and its model instances; nothing for null. */
void FreeStockKindCopy(StockKind *kind);

/** @return vehicle copies currently alive (tests watch it stay flat). */
uint32_t LiveStockKindCopies();
