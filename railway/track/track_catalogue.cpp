/** @file track_catalogue.cpp The catalogue table of track-piece types. */
#include "railway/track/track_catalogue.h"

#include <cstdio>

#include "railway/track/track_services.h"

// Describes each kind of track piece in one constant table and answers lookups on it by type, by
// menu button and by curve radius. A type number is the row index, so the rows must stay in the
// order of TrackType. Lookups by type go through GetTrackCatalogueEntry, which does the range
// check, while the menu and radius searches walk the rows themselves. Within a menu the buttons
// must run from 0 without gaps or repeats, because the search takes the first match and the count
// stops at the first miss. Only the catalogue texts are built at run time, once, on first use.
const TrackCatalogueEntry TrackCatalogue::entries[kTrackTypeCount] = {
    {"straight", TRACK_MENU_STRAIGHTS, 0, TRACK_BUILD_STRAIGHT, 2, 2, 16.75f, 0, 0, TRACK_MODEL_PIECE, 0,
     CATNO_STRAIGHT},
    {"double straight", TRACK_MENU_STRAIGHTS, 1, TRACK_BUILD_STRAIGHT, 2, 2, 33.5f, 0, 0, TRACK_MODEL_PIECE, 1,
     CATNO_DOUBLE_STRAIGHT},
    {"long straight", TRACK_MENU_STRAIGHTS, 2, TRACK_BUILD_STRAIGHT, 2, 2, 67.0f, 0, 0, TRACK_MODEL_PIECE, 2,
     CATNO_LONG_STRAIGHT},
    {"short straight", TRACK_MENU_STRAIGHTS, 3, TRACK_BUILD_STRAIGHT, 2, 2, 3.8f, 0, 0, TRACK_MODEL_PIECE, 16,
     CATNO_SHORT_STRAIGHT},
    {"isolating straight", TRACK_MENU_NONE, -1, TRACK_BUILD_NONE, 0, 0, 0, 0, 0, TRACK_MODEL_NONE, 0, CATNO_NONE},
    {"uncoupling straight", TRACK_MENU_NONE, -1, TRACK_BUILD_NONE, 0, 0, 0, 0, 0, TRACK_MODEL_NONE, 0, CATNO_NONE},
    {"curve radius 1", TRACK_MENU_CURVES, 0, TRACK_BUILD_CURVE, 2, 2, 0, 37.1f, 22.5f, TRACK_MODEL_PIECE, 3,
     CATNO_CURVE_R1},
    {"double curve radius 1", TRACK_MENU_CURVES, 1, TRACK_BUILD_CURVE, 2, 2, 0, 37.1f, 45.0f, TRACK_MODEL_PIECE, 4,
     CATNO_DOUBLE_CURVE_R1},
    {"curve radius 2", TRACK_MENU_CURVES, 2, TRACK_BUILD_CURVE, 2, 2, 0, 43.8f, 22.5f, TRACK_MODEL_PIECE, 5,
     CATNO_CURVE_R2},
    {"double curve radius 2", TRACK_MENU_CURVES, 3, TRACK_BUILD_CURVE, 2, 2, 0, 43.8f, 45.0f, TRACK_MODEL_PIECE, 6,
     CATNO_DOUBLE_CURVE_R2},
    {"curve radius 3", TRACK_MENU_CURVES, 4, TRACK_BUILD_CURVE, 2, 2, 0, 50.5f, 22.5f, TRACK_MODEL_PIECE, 7,
     CATNO_CURVE_R3},
    {"double curve radius 3", TRACK_MENU_CURVES, 5, TRACK_BUILD_CURVE, 2, 2, 0, 50.5f, 45.0f, TRACK_MODEL_PIECE, 8,
     CATNO_DOUBLE_CURVE_R3},
    {"large-radius curve", TRACK_MENU_CURVES, 7, TRACK_BUILD_CURVE, 2, 2, 0, 85.2f, 11.25f, TRACK_MODEL_PIECE, 18,
     CATNO_LARGE_RADIUS_CURVE},
    {"half curve", TRACK_MENU_CURVES, 8, TRACK_BUILD_CURVE, 2, 2, 0, 43.8f, 11.25f, TRACK_MODEL_PIECE, 11,
     CATNO_HALF_CURVE},
    {"left standard point", TRACK_MENU_POINTS, 0, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 12,
     CATNO_LEFT_STANDARD_POINT},
    {"right standard point", TRACK_MENU_POINTS, 1, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 13,
     CATNO_RIGHT_STANDARD_POINT},
    {"Y point", TRACK_MENU_POINTS, 4, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 17, CATNO_Y_POINT},
    {"left diamond crossing", TRACK_MENU_POINTS, 7, TRACK_BUILD_CROSSING, 4, 4, 0, 0, 0, TRACK_MODEL_PIECE, 9,
     CATNO_LEFT_DIAMOND_CROSSING},
    {"right diamond crossing", TRACK_MENU_POINTS, 8, TRACK_BUILD_CROSSING, 4, 4, 0, 0, 0, TRACK_MODEL_PIECE, 10,
     CATNO_RIGHT_DIAMOND_CROSSING},
    {"left curved point", TRACK_MENU_POINTS, 2, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 21,
     CATNO_LEFT_CURVED_POINT},
    {"right curved point", TRACK_MENU_POINTS, 3, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 20,
     CATNO_RIGHT_CURVED_POINT},
    {"left long point", TRACK_MENU_POINTS, 5, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 14,
     CATNO_LEFT_LONG_POINT},
    {"right long point", TRACK_MENU_POINTS, 6, TRACK_BUILD_POINTS, 3, 4, 0, 0, 0, TRACK_MODEL_PIECE, 15,
     CATNO_RIGHT_LONG_POINT},
    {"flexible track", TRACK_MENU_CURVES, 6, TRACK_BUILD_FLEX, 2, 2, 0, 0, 0, TRACK_MODEL_NONE, 0, CATNO_FLEXIBLE},
    {"long bridge", TRACK_MENU_STRAIGHTS, 5, TRACK_BUILD_BRIDGE, 2, 2, 134.0f, 0, 0, TRACK_MODEL_BRIDGE, 0,
     CATNO_LONG_BRIDGE},
    {"girder bridge", TRACK_MENU_STRAIGHTS, 4, TRACK_BUILD_BRIDGE, 2, 2, 33.5f, 0, 0, TRACK_MODEL_BRIDGE, 1,
     CATNO_GIRDER_BRIDGE},
};

const TrackCatalogueEntry *GetTrackCatalogueEntry(uint32_t type)
{
    // The type is unsigned, so a negative number passed in becomes a huge one and also yields
    // null. The pointer leads into the static table and is never to be freed.
    return type < kTrackTypeCount ? &TrackCatalogue::entries[type] : nullptr;
}

uint32_t TrackTypeModel(uint32_t type)
{
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    if (entry == nullptr)
        return 0;
    // The source must be tested before the index is used: index 0 is a real slot for the straight
    // and for the long bridge, but mere filler for flexible track. Index 1 likewise means the
    // double straight among pieces and the girder bridge among bridges.
    switch (entry->modelSource) {
        case TRACK_MODEL_PIECE:
            return GetTrackServices().pieceModel(entry->modelIndex);
        case TRACK_MODEL_BRIDGE:
            return GetTrackServices().bridgeModel(entry->modelIndex);
        default:
            return 0;
    }
}

uint32_t TrackTypeCatalogueNumber(uint32_t type)
{
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    return entry != nullptr ? entry->catalogueNumber : 0;
}

const char *TrackCatalogueText(uint32_t type)
{
    // Static storage keeps the returned pointers valid for the whole run. The longest text now,
    // "Q1205  right diamond crossing", takes 29 characters; snprintf would cut a longer one to 63.
    static char texts[kTrackCatalogueTexts][64];
    static bool made = false;
    if (!made) {
        for (uint32_t t = 0; t < kTrackCatalogueTexts; t++) {
            const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(t);
            // Indices 26 and 27 lie past the table, have no entry and become "Q----  spare".
            const char *name = entry != nullptr ? entry->name : "spare";
            if (entry != nullptr && entry->catalogueNumber != CATNO_NONE)
                std::snprintf(texts[t], sizeof texts[t], "Q%u  %s", entry->catalogueNumber, name);
            else
                std::snprintf(texts[t], sizeof texts[t], "Q----  %s", name);
        }
        made = true;
    }
    // The bound here is the number of texts, not of types, so 27 still gives a text and 28 gives
    // null.
    return type < kTrackCatalogueTexts ? texts[type] : nullptr;
}

uint32_t TrackMenuType(TrackMenu menu, uint32_t button)
{
    // Types that are not offered carry button -1, which a button of 0xFFFFFFFF would match after
    // the cast below.
    if (menu == TRACK_MENU_NONE)
        return kTrackTypeCount;
    for (uint32_t type = 0; type < kTrackTypeCount; type++) {
        const TrackCatalogueEntry &e = TrackCatalogue::entries[type];
        // Button order is independent of type order: button 2 of the points menu is type 19, while
        // type 16 sits on button 4.
        if (e.menu == menu && e.button == static_cast<int32_t>(button))
            return type;
    }
    return kTrackTypeCount;
}

uint32_t TrackMenuButtonCount(TrackMenu menu)
{
    uint32_t count = 0;
    // For the straights, buttons 0 to 5 are found and 6 is not, giving 6. The curves stop at the
    // limit of 9, so a tenth button needs kTrackMenuButtonsMax raised.
    while (count < kTrackMenuButtonsMax && TrackMenuType(menu, count) < kTrackTypeCount)
        count++;
    return count;
}

float TightestCurveRadius()
{
    float tightest = 0.0f;
    // Zero stands for "none found yet", so the first curve is taken whatever its radius. With the
    // present rows that is 37.1, which no later curve undercuts.
    for (const TrackCatalogueEntry &e : TrackCatalogue::entries)
        if (e.builder == TRACK_BUILD_CURVE && e.radius > 0.0f && (tightest == 0.0f || e.radius < tightest))
            tightest = e.radius;
    return tightest;
}
