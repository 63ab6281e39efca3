/** @file table_polygon.h The table outlines: up to ten polygons with straight or curved edges, their
 *  geometric queries, the designer's editing operations and the designer's screen mapping. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr int32_t kTablePolygonPoints = 64; ///< points of one outline
constexpr int32_t kMaxTablePolygons = 10;   ///< outlines of the table
constexpr int32_t kTableCurveRun = 5;       ///< expanded points a curved edge contributes
/** Expanded points of the largest outline: every edge curved, plus the closing copy of point 0. */
constexpr int32_t kTableMaxExpandedPoints = kTablePolygonPoints * kTableCurveRun + 1;
constexpr float kTablePlaneLimit = 500.0f; ///< the designer keeps points within +-500 on both axes

/** The four Bezier control points of a curved edge, and the point at parameter t on them (w = 0). */
Vector4 TableBezierPoint(const Vector4 control[4], float t);

/** One table outline. Edge i runs from point i to point i + 1, or back to point 0 from the last point
 *  of a closed outline; an open outline's last point has no edge. */
struct TablePolygon {
    Vector4 points[kTablePolygonPoints] = {}; ///< the points in the table plane (z = w = 0 from the designer)
    int32_t curved[kTablePolygonPoints] = {}; ///< flag i: edge i is curved when not zero
    int32_t count = 0;                        ///< points in use, 0 to 64
    int32_t closed = 0;                       ///< the last point joins point 0
    int32_t selected = -1;                    ///< selected point, -1 none
    int32_t hovered = -1;                     ///< edge under the pointer, -1 none
    float scale = 1.0f;                       ///< kept in files, otherwise unused

    /** Forgets the points as a new outline does; the slots keep their contents. */
    void Restart();
    /** @return 1 when edge i exists. */
    int32_t HasEdge(int32_t i) const;
    /** @return 1 when edge i exists and is curved. */
    int32_t IsCurvedEdge(int32_t i) const { return HasEdge(i) && curved[i] != 0; }
    /** The Bezier control points of edge i (Catmull-Rom through the neighbours); the edge must exist. */
    void EdgeControlPoints(int32_t i, Vector4 control[4]) const;
    /**
     * The nearest point strictly within radius (the first of equals).
     * @param radius in: the search radius; out: the distance to the point found
     * @param nearest receives the point when found (may be null)
     * @return its index, or -1
     */
    int32_t FindNearestPoint(const Vector4 &p, float &radius, Vector4 *nearest) const;
    /** The same over the midpoints of the edges; returns the edge index or -1. */
    int32_t FindNearestEdge(const Vector4 &p, float &radius, Vector4 *midpoint) const;
    /** @return the midpoint of edge i (the curve point at t = 0.5 when curved), zero when it does not exist. */
    Vector4 EdgeMidpoint(int32_t i) const;
    /** @return 1 with the 3-D length of a straight edge; 0 for a curved or missing edge. */
    int32_t EdgeLength(int32_t i, float &length) const;
    /** @return 1 with the angle between the two straight edges meeting at point i; 0 when there is none. */
    int32_t CornerAngle(int32_t i, float &radians) const;
    /** @return the length of the expanded sequence: each edge's run plus the closing copy of point 0. */
    int32_t ExpandedPointCount() const;
    /** Point j of the expanded sequence; j at or past its last position gives point 0. */
    void ExpandedPoint(int32_t j, Vector4 &out) const;
    /**
     * Closes the outline when p is on point 0, else appends p as the selected point.
     * @return 1, or 0 for a full outline
     */
    int32_t AddPoint(const Vector4 &p, float radius, int32_t curveFlag);
    /** Deletes point i; a closed triangle opens. @return the new count */
    int32_t DeletePoint(int32_t i);
    /** Inserts the midpoint of the hovered edge after its start point (nothing when full). */
    void InsertPointOnHoveredEdge();
    /** Moves the whole outline so that the selected point lands on p. */
    void DragTo(const Vector4 &p);
};

/** The outline set the designer edits and the geometry reads. */
struct TablePolygonSet {
    TablePolygon outlines[kMaxTablePolygons]; ///< outlines 0 to count - 1 are in use
    int32_t count = 0;                        ///< outlines in use
    TablePolygon *current = nullptr;          ///< the outline being edited, null none
    float pickRadius = 10.0f;                 ///< ten screen pixels in table units
    int32_t edgeCreationFlag = 0;             ///< curve flag given to new points
};
extern TablePolygonSet gTablePolygons;

/** The designer's view of the table plane. */
struct TableScreenView {
    float width = 1024.0f; ///< back-buffer width in pixels
    float height = 768.0f; ///< back-buffer height in pixels
    float scale = 1.8f;    ///< table units per pixel
};
extern TableScreenView gTableView;

/** Sets the back-buffer size and the scale 1024 / width x 1.8 that goes with it. */
void SetTableScreenSize(float width, float height);
/** @return the table point under a point of the 640 x 480 virtual screen, clamped to +-500. */
Vector4 ScreenToTable(const Vector4 &virtualPoint);
/** @return the pixel position of a table point (not clamped). */
Vector4 TableToScreen(const Vector4 &tablePoint);

/** @return 0 nothing, 1 a point, 2 an edge midpoint nearest the pointer (virtual screen units). */
int32_t TableHitTest(const Vector4 &pointer);
/** Adds a point at the pointer to the outline being drawn, or closes it, or starts the first outline; a table
 *  whose outlines are all closed takes no point. */
void AddPointAtPointer(const Vector4 &pointer);
/** @return 1 when a click on blank paper adds a point: there is no outline yet, or one is still open */
int32_t TableTakesNewPoints();
/** Makes the nearest point within the pick radius the selected point of the current outline. */
void SelectPointAtPointer(const Vector4 &pointer);
/** Makes the nearest edge midpoint the hovered edge of the current outline. */
void HoverEdgeAtPointer(const Vector4 &pointer);
/** Moves the selected point, or with moveWhole the current outline, to the pointer. */
void DragAtPointer(const Vector4 &pointer, int32_t moveWhole);
/** Deletes the nearest point; an outline left empty is removed. */
void DeletePointAtPointer(const Vector4 &pointer);
/** Inserts a point on the current outline's hovered edge. */
void InsertPointOnHoveredEdge();
/** Flips the curve flag of the current outline's hovered edge. */
void ToggleHoveredEdgeCurve();
/** Clears the current outline's selected point and hovered edge. */
void ClearCurrentSelection();
/** @return 1 when the current outline is open, has more than two points and point 0 is selected. */
int32_t CanCloseCurrentPolygon();
/** No outlines and no current outline (the records keep their contents). */
void ClearTablePolygons();
void SetTablePickRadius(float radius);

/** Accessors for the geometry and the schematic; an outline index out of range gives 0. */
int32_t TablePolygonCount();
int32_t TablePolygonPointCount(int32_t i);
/** Expanded point j of outline i in table-grid units (x / 2 + 255, y / 2 + 255). */
void TablePolygonPoint(float &x, float &y, int32_t i, int32_t j);
int32_t TablePolygonClosed(int32_t i);
/** The centre of the bounding rectangle of every outline's points; (0, 0) without outlines. */
void TablePolygonsCentre(float &x, float &y);
/** The rectangle round every outline, curved edges included (table units). @return 0 without outlines */
int32_t TablePolygonsBounds(float &minX, float &minY, float &maxX, float &maxY);
/** @return a number that changes whenever an outline's points, edges or closing change */
uint32_t TablePolygonsChecksum();
