/** @file track_catalogue.h The 26 track-piece types: menus, shapes, models and catalogue numbers. */
#pragma once

#include <cstdint>

/** Catalogue types, as stored in every piece record and in layout files. */
enum TrackType : uint32_t {
    TRACK_STRAIGHT = 0,
    TRACK_DOUBLE_STRAIGHT = 1,
    TRACK_LONG_STRAIGHT = 2,
    TRACK_SHORT_STRAIGHT = 3,
    TRACK_ISOLATING_STRAIGHT = 4,
    TRACK_UNCOUPLING_STRAIGHT = 5,
    TRACK_CURVE_R1 = 6,
    TRACK_DOUBLE_CURVE_R1 = 7,
    TRACK_CURVE_R2 = 8,
    TRACK_DOUBLE_CURVE_R2 = 9,
    TRACK_CURVE_R3 = 10,
    TRACK_DOUBLE_CURVE_R3 = 11,
    TRACK_LARGE_RADIUS_CURVE = 12,
    TRACK_HALF_CURVE = 13,
    TRACK_LEFT_STANDARD_POINT = 14,
    TRACK_RIGHT_STANDARD_POINT = 15,
    TRACK_Y_POINT = 16,
    TRACK_LEFT_DIAMOND_CROSSING = 17,
    TRACK_RIGHT_DIAMOND_CROSSING = 18,
    TRACK_LEFT_CURVED_POINT = 19,
    TRACK_RIGHT_CURVED_POINT = 20,
    TRACK_LEFT_LONG_POINT = 21,
    TRACK_RIGHT_LONG_POINT = 22,
    TRACK_FLEXIBLE = 23,
    TRACK_LONG_BRIDGE = 24,
    TRACK_GIRDER_BRIDGE = 25,
};

constexpr uint32_t kTrackTypeCount = 26; ///< number of catalogue types

/**
 * Catalogue numbers, printed on the schematic as "Q%d" and kept with the layout.
 * They are fixed once and for all: changing one changes what old layouts show.
 * The isolating and uncoupling straights have none (0).
 */
enum TrackCatalogueNumber : uint32_t {
    CATNO_NONE = 0,
    CATNO_STRAIGHT = 1001,
    CATNO_DOUBLE_STRAIGHT = 1002,
    CATNO_LONG_STRAIGHT = 1003,
    CATNO_SHORT_STRAIGHT = 1004,
    CATNO_CURVE_R1 = 1101,
    CATNO_DOUBLE_CURVE_R1 = 1102,
    CATNO_CURVE_R2 = 1103,
    CATNO_DOUBLE_CURVE_R2 = 1104,
    CATNO_CURVE_R3 = 1105,
    CATNO_DOUBLE_CURVE_R3 = 1106,
    CATNO_LARGE_RADIUS_CURVE = 1107,
    CATNO_HALF_CURVE = 1108,
    CATNO_LEFT_STANDARD_POINT = 1201,
    CATNO_RIGHT_STANDARD_POINT = 1202,
    CATNO_Y_POINT = 1203,
    CATNO_LEFT_DIAMOND_CROSSING = 1204,
    CATNO_RIGHT_DIAMOND_CROSSING = 1205,
    CATNO_LEFT_CURVED_POINT = 1206,
    CATNO_RIGHT_CURVED_POINT = 1207,
    CATNO_LEFT_LONG_POINT = 1208,
    CATNO_RIGHT_LONG_POINT = 1209,
    CATNO_FLEXIBLE = 1301,
    CATNO_LONG_BRIDGE = 1401,
    CATNO_GIRDER_BRIDGE = 1402,
};

/** The track-laying screen's menus that offer pieces. */
enum TrackMenu : uint32_t {
    TRACK_MENU_NONE = 0, ///< not offered
    TRACK_MENU_STRAIGHTS = 1,
    TRACK_MENU_CURVES = 2,
    TRACK_MENU_POINTS = 3,
};

/** Where a type's drawing model comes from. */
enum TrackModelSource : uint32_t {
    TRACK_MODEL_NONE = 0,   ///< no model (flexible track, types without a builder)
    TRACK_MODEL_PIECE = 1,  ///< a slot of the track assets' piece models
    TRACK_MODEL_BRIDGE = 2, ///< one of the two bridge models
};

/** Builders that lay out a type's geometry. */
enum TrackBuilderKind : uint32_t {
    TRACK_BUILD_NONE = 0,
    TRACK_BUILD_STRAIGHT = 1,
    TRACK_BUILD_CURVE = 2,
    TRACK_BUILD_POINTS = 3,
    TRACK_BUILD_CROSSING = 4,
    TRACK_BUILD_BRIDGE = 5,
    TRACK_BUILD_FLEX = 6,
};

/** One catalogue type. */
struct TrackCatalogueEntry {
    const char *name;             ///< the type's name
    TrackMenu menu;               ///< menu that offers the type
    int32_t button;               ///< button index within that menu; -1 when not offered
    TrackBuilderKind builder;     ///< which builder lays the type out
    uint32_t endCount;            ///< ends of a built piece (0 without a builder)
    uint32_t routeCount;          ///< routes of a built piece (0 without a builder)
    float length;                 ///< straight and bridge length
    float radius;                 ///< curve radius
    float angle;                  ///< curve angle in degrees
    TrackModelSource modelSource; ///< where the model comes from
    uint32_t modelIndex;          ///< piece-model slot or bridge-model index
    uint32_t catalogueNumber;     ///< the fixed catalogue number (TrackCatalogueNumber)
};

/** The catalogue of all piece types, indexed by TrackType. */
struct TrackCatalogue {
    static const TrackCatalogueEntry entries[kTrackTypeCount]; ///< one entry per type
};

/**
 * @param type catalogue type
 * @return the type's entry, or null when type is not below kTrackTypeCount.
 */
const TrackCatalogueEntry *GetTrackCatalogueEntry(uint32_t type);

/**
 * @param type catalogue type
 * @return the engine model handle drawing that type, 0 for none or an unknown type.
 */
uint32_t TrackTypeModel(uint32_t type);

/**
 * @param type catalogue type
 * @return the type's catalogue number, 0 for none or an unknown type.
 */
uint32_t TrackTypeCatalogueNumber(uint32_t type);

constexpr uint32_t kTrackCatalogueTexts = 28; ///< types with a catalogue text; the last two are never laid

/**
 * The type's catalogue text as the shopping list shows and prints it: "Q" and the catalogue number
 * (four dashes for a type without one), two blanks, the type's name.
 * @param type catalogue type
 * @return the text, or null when type is not below kTrackCatalogueTexts
 */
const char *TrackCatalogueText(uint32_t type);

constexpr uint32_t kTrackMenuButtonsMax = 9; ///< buttons of the largest menu

/**
 * @param menu a menu that offers pieces
 * @param button button index within it
 * @return the type the button offers, or kTrackTypeCount when the menu has no such button
 */
uint32_t TrackMenuType(TrackMenu menu, uint32_t button);

/** @return the number of buttons of a menu: 6 straights, 9 curves, 9 points; 0 for TRACK_MENU_NONE */
uint32_t TrackMenuButtonCount(TrackMenu menu);

/** @return the radius of the tightest curve of the catalogue, which flexible track may not bend past */
float TightestCurveRadius();
