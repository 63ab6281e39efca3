/** @file track_assets.h The track's drawing resources: scene models, arrow, textures, tints, draw settings. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"
#include "railway/track/piece_labels.h"
#include "railway/track/track_route.h"
#include "settings/keys/settings_keys.h"

struct CollisionNode; ///< a node of a model's collision box tree, kept by the World

constexpr uint32_t kTrackPieceModelSlots = 22; ///< piece models found in the track scene
constexpr uint32_t kTrackPierModelSlots = 7;   ///< pier models, one per pier level
constexpr uint32_t kTrackBridgeModelSlots = 2; ///< long and girder bridge superstructures
constexpr uint32_t kTrackModelKeys = kTrackPieceModelSlots + kTrackPierModelSlots + kTrackBridgeModelSlots;
constexpr uint32_t kTrackTintedParts = 64;                   ///< parts whose mapping a tint can save
constexpr const char *kTrackSceneFile = "scenes\\track.msf"; ///< the track scene
constexpr float kTrackSceneScale = 0.01f;                    ///< the track scene and arrow are authored in hundredths
constexpr float kArrowPivotY = -6.01f;                       ///< the arrow model's pivot along its second axis
constexpr float kArrowLength = 6.0f;                         ///< the arrow model's length along its second axis
constexpr float kArrowThickness = 0.2f;                      ///< how far its plates lie off its origin's plane

/** The track's drawing resources; one static instance. */
struct TrackAssets {
    uint32_t pieceModels[kTrackPieceModelSlots];   ///< catalogue models by slot, 0 = not found
    uint32_t pierModels[kTrackPierModelSlots];     ///< pier models by pier level
    uint32_t bridgeModels[kTrackBridgeModelSlots]; ///< 0 long bridge, 1 girder bridge
    uint32_t arrowModel;                           ///< "arrow000"
    int32_t trackTexture;                          ///< sleepers and rails of the procedural meshes
    int32_t ballastTexture;                        ///< ballast of near procedural pieces
    int32_t shineTexture;                          ///< second stage of the rail tops
    int32_t farBallastTexture;                     ///< ballast of far procedural pieces
    int32_t lodTexture;                            ///< ballast strips of far points and crossings
    uint32_t highlightMode; ///< bit 1 selection, bit 2 piece under the pointer, bit 4 points under the pointer
    int32_t savedPartMappings[kTrackTintedParts]; ///< mapping types saved by SetPieceTint
    uint32_t cursorShown;                         ///< the arrow cursor is drawn while non-zero
    TrackPosition cursor;                         ///< where the arrow cursor stands
};

extern TrackAssets gTrackAssets; ///< the track's drawing resources

/** Name keys of the scene's models: the 22 piece slots, the 7 piers, then the 2 bridges. */
extern const uint32_t kTrackModelKeyTable[kTrackModelKeys];
/** The scene's model names behind those keys, in the same order (the data generator writes them). */
extern const char *const kTrackModelNames[kTrackModelKeys];

/** The two settings that steer track drawing, set from the quality setting at start-up. */
struct TrackDrawSettings {
    float detailDistance = 100.0f;           ///< beyond this a piece drops its sleepers and fine ballast
    uint32_t lighting = 1;                   ///< pieces are lit; 0 at the lowest quality
    uint32_t quality = GRAPH_QUALITY_MEDIUM; ///< a GraphQuality (High draws points from their whole models)
};
extern TrackDrawSettings gTrackDrawSettings;

/** Sets the track draw settings from the program's quality setting (a GraphQuality). */
void SetTrackQuality(uint32_t quality);

/**
 * What track drawing needs of the world and the user interface: lights, busy cursor,
 * the track-laying screen's view words, the screen size, the label placer, the layout's
 * name, the screen's message window and the table outlines for the schematic. Every
 * pointer has a default that lets the drawing run headless.
 */
struct TrackDrawHooks {
    int32_t (*setupEngineLights)(); ///< the world's light set-up; 1
    void (*enableAllLights)();      ///< switches every scene light on
    void (*pushBusyCursor)();       ///< shows the busy cursor
    void (*popBusyCursor)();        ///< back to the previous cursor
    /** Gives a model its collision tree in the World (the World owns nodes from then on); null nodes leave the
     *  model with none, so a handle's earlier tree cannot catch a ray aimed at the track's own models. */
    int (*setCollisionBlock)(int model, CollisionNode *nodes, uint32_t count);
    uint32_t (*topView)();                           ///< 1 while the track-laying screen shows the plan view
    uint32_t (*labelsOn)();                          ///< the world's label word
    void (*screenSize)(float &width, float &height); ///< back-buffer size in pixels
    void (*clearLabels)();                           ///< empties the label placer
    /** A piece's label: where the piece runs on the screen and its text; the hook sizes the label's box.
     *  @return 1 when the placer is full, else 0 */
    uint32_t (*addLabel)(PieceLabelSpot &spot);
    void (*drawLabels)();                       ///< places the labels added this frame, to be drawn
    const char *(*layoutName)();                ///< the current layout's file name
    void (*showTrackMessage)(const char *text); ///< the track-laying screen's message window
    /** Grows min and max over the table outlines (table units). */
    void (*tableOutlineBounds)(float &minX, float &minY, float &maxX, float &maxY);
    void (*printTableOutlines)(void *job); ///< prints the outlines through SchematicToPage
    uint32_t (*trackScreenShown)();        ///< 1 while the track-laying screen is the one shown
};

/** @return the hooks; never null, every pointer set. */
TrackDrawHooks &GetTrackDrawHooks();
/** Puts every hook back to its headless default. */
void ResetTrackDrawHooks();

/**
 * Loads the track scene and the arrow, fills the model slots and textures and builds the
 * meshes; ends with an empty layout. Run once, on the second start-up frame.
 */
void LoadTrackAssets();

/** Fills the track's hooks (models, flexible buffers, meshes, highlight, incline look) with the real ones. */
void InstallTrackAssetHooks();

/** Saves the mapping of each part (up to 64) and switches it to the material colour (r, g, b). */
void SetPieceTint(uint32_t model, float r, float g, float b);
/** Restores the mappings SetPieceTint saved and the plain material colour. */
void ClearPieceTint(uint32_t model);

/** out = point x matrix, all four components; out may be point. */
void ProjectPoint(Vector4 &out, const MKMatrix &matrix, const Vector4 &point);

/** Draws the arrow cursor in full green while it is shown. */
void DrawArrowCursor();

/** The world's light set-up. @return 1 */
int32_t TrackFlush();
