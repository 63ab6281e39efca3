/** @file track_draw.h Drawing the whole layout: piers, pieces, bridges, arrows, indicators, plan-view ribbons. */
#pragma once

#include <cstdint>

#include "railway/track/track_route.h"

constexpr uint32_t kRibbonVertices = 1024;        ///< vertices of one ribbon route (512 samples)
constexpr uint32_t kRibbonGrey = 0xFF808080u;     ///< ribbon of an ordinary piece
constexpr uint32_t kRibbonLaying = 0xFF00FF00u;   ///< ribbon of the piece being laid
constexpr uint32_t kRibbonRefused = 0xFFFF4040u;  ///< ribbon of a piece being laid that would leave the table
constexpr uint32_t kRibbonSelected = 0xFF00FFFFu; ///< ribbon of a selected piece
constexpr uint32_t kRibbonHovered = 0xFF007F7Fu;  ///< ribbon of the piece under the pointer
constexpr float kRibbonZ = -1.0f;                 ///< plan-view ribbons and arrows lie this high
constexpr float kRibbonHalfWidth = 1.5f;          ///< half the ribbon's width on the table, where that shows
constexpr float kRibbonLeastPixels = 2.5f;        ///< pixels a ribbon spans across at least, however far the view
constexpr float kArrowLeastPixels = 18.0f;        ///< pixels an open end's arrow spans in the plan at least

/** One vertex of a plan-view ribbon (24 bytes). */
struct RibbonVertex {
    float x, y, z;   ///< position
    uint32_t colour; ///< ARGB
    float u, v;      ///< texture coordinates (0, 0)
};

/**
 * Draws the layout for one view.
 * @param showPreview draw the piece being laid (while an open end exists)
 * @param showArrows draw the open-end arrows and the arrow cursor
 * @param showIndicators draw the points indicators
 */
void DrawTrackLayout(uint32_t showPreview, uint32_t showArrows, uint32_t showIndicators);
/** Stores the highlight mode (bits 1 selection, 2 piece under the pointer, 4 points under the pointer). */
void SetTrackHighlight(uint32_t mode);
/** Draws a pier under every raised place that has a pier model. */
void DrawPiers();
/** Draws a blue arrow along the set route of every laid set of points, large enough to read from any camera. */
void DrawPointsIndicators();
/**
 * The triangles of one points indicator: a flat arrow with its tip at TIP and its length along BACK (a unit
 * vector), its face turned to the eye, lifted clear of the rails, and at least a set share of the screen's rows
 * long where one unit spans PIXELSPERUNIT pixels square to the view (0: its own size). SIDE (a unit vector) lies
 * across it when the eye looks straight along it.
 * @return vertices written (a triangle list), at most 18
 */
uint32_t BuildPointsIndicator(const Vector4 &tip, const Vector4 &back, const Vector4 &side, const Vector4 &eye,
                              float pixelsPerUnit, float screenHeight, RibbonVertex *out);
/** Draws the open-end arrows (level with the ribbons in the plan view, and never shorter there than
 *  kArrowLeastPixels), then the arrow cursor. */
void DrawOpenEndArrows(uint32_t topView);
/** Draws a long bridge: the long straight twice and bridge model 0 above. */
void DrawLongBridge(uint32_t piece);
/** Draws a girder bridge: the double straight and bridge model 1 above. */
void DrawGirderBridge(uint32_t piece);
/** Draws a piece as a flat ribbon of one colour along its routes. */
void DrawTrackPieceRibbon(uint32_t piece, uint32_t colour);
/**
 * The ribbon vertices of one route (two per sample, at most kRibbonVertices), from its first point to its last,
 * so that the ribbons of joined pieces meet.
 * @param halfWidth half the ribbon's width, table units
 * @return vertices written
 */
uint32_t BuildRibbonVertices(const TrackRoute &route, uint32_t colour, float halfWidth, RibbonVertex *out);
/**
 * Half the width of a ribbon where one table unit spans the given pixels: the track's own width, or wider
 * where that would draw it thinner than kRibbonLeastPixels.
 */
float RibbonHalfWidth(float pixelsPerUnit);
/**
 * Pixels one table unit spans on the screen at a point of the table, as the camera shows it: the smaller of the
 * two directions across the table; 0 when the point lies behind the camera.
 */
float PixelsPerUnitAt(const Vector4 &point);
/** @return the plan-view colour of a piece. */
uint32_t TrackRibbonColour(uint32_t piece);
/** Copies all of a track position. */
void CopyTrackPosition(TrackPosition &destination, const TrackPosition &source);
/** Gives the arrow model its pivot, switches its first two parts to the material colour and the lighting on, through
 *  which that colour shows. */
void PrepareArrowModel();
