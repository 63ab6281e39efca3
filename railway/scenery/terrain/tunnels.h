/** @file tunnels.h Tunnels made by the landscape: portals where track meets a hill, segments inside. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr uint32_t kTunnelListCapacity = 1024; ///< items per list
constexpr uint32_t kTunnelViewPortals = 16;    ///< portals that enter the view list (two entries each)
constexpr float kTunnelLoadScale = 0.01f;      ///< the tunnel scene's model load scale

/** One portal or segment, or one view-list entry of a portal. */
struct TunnelItem {
    uint8_t kind;              ///< 1 portal, 0 segment
    uint32_t modelOrSide;      ///< piece list: the model handle; view list: 0 ground chunk, 1 mouth model
    Vector4 position;          ///< w = 0
    Vector4 forward, side, up; ///< the item's frame; a portal's forward points out of the tunnel
    int32_t cellI, cellJ;      ///< cell 5 units inside the mouth (portals)
    float key;                 ///< view-list sort key
    uint8_t chunk;             ///< terrain chunk of a ground-chunk entry
    uint8_t visible;           ///< the ground-chunk entry is drawn
};

/** The tunnel models, the placed pieces and the view-ordered portal entries. */
class TunnelSet {
public:
    uint32_t mouthModel;                    ///< the tunnel scene's first model + 1
    uint32_t portalModel;                   ///< the tunnel scene's first model + 11
    uint32_t segmentModel;                  ///< the tunnel scene's first model
    uint32_t pieceCount;                    ///< items in pieces
    TunnelItem pieces[kTunnelListCapacity]; ///< portals and segments to draw
    uint32_t viewCount;                     ///< items in view
    TunnelItem view[kTunnelListCapacity];   ///< two entries per portal, drawn in camera order

    /** Empty lists; loads "scenes\tunnels2.msf" at load scale 0.01 (left set). */
    TunnelSet();
    uint32_t GetPortalModel() const { return portalModel; }
    uint32_t GetMouthModel() const { return mouthModel; }
    /** Chunk numbers N..1 for the ground-chunk entries, N = half the view count. @return 1 */
    int32_t NumberChunks();
    /** Draws the piece list. @return the number of items */
    uint32_t DrawPieces();
    /** Orders the view list and draws it. @return the number of mouth models drawn */
    uint32_t DrawSorted();
    /** Keys from the camera, then the view list sorted largest key first. @return 1 */
    int32_t OrderByView(const Vector4 &viewDirection, const Vector4 &eye);
    /** Empties both lists. */
    void Clear() { pieceCount = viewCount = 0; }
    /** Walks the laid track: portals at mouths, a segment every fourth step under cover. */
    void PlaceItems();

private:
    /** A portal at a mouth cell; reversed turns the frame round. */
    void AddPortal(int32_t ci, int32_t cj, const Vector4 &p, const Vector4 frame[3], int32_t reversed);
    /** The portal's piece-list item and, while there is room, its two view-list entries. */
    void AddPortalItem(const Vector4 &p, const Vector4 frame[3]);
    void AddTunnelSegment(const Vector4 &p, const Vector4 frame[3]);
};

/** Makes a set the terrain's tunnel set (null for none) and points the terrain's tunnel hooks at it. */
void InstallTunnelSet(TunnelSet *set);
/** @return the terrain's tunnel set, or null. */
TunnelSet *CurrentTunnelSet();
/** Fills both lists of the current set (run by the mask build). */
void PlaceTunnelItems();
/** @return the chunk of a ground-chunk entry whose cell lies within two cells of (i, j), else 0. */
uint8_t TunnelChunkAt(int32_t i, int32_t j);
