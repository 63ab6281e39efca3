/** @file flex_curve.h The flexible track's curve: four control points, three cubic segments, arc length, picking tree.
 */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

constexpr uint32_t kFlexControlPoints = 4;   ///< control points P0 to P3
constexpr uint32_t kFlexSegments = 3;        ///< cubic segments between them
constexpr uint32_t kFlexRenderBuffers = 6;   ///< device buffers a curve owns for drawing
constexpr uint32_t kFlexRebuildPasses = 3;   ///< ballast, sleepers, rails
constexpr uint32_t kFlexTreeNodes = 15;      ///< nodes of a curve's picking tree (8 leaves)
constexpr uint32_t kFlexTreeFirstLeaf = 7;   ///< node number of the first leaf
constexpr float kFlexPickReach = 4.4721360f; ///< units from a pointer ray within which a control point is picked

/** One box of a picking tree, in the node layout that model box trees use. */
struct FlexTreeNode {
    float centre[3];      ///< the box's centre
    float axisA[3];       ///< first half-axis
    float axisB[3];       ///< second half-axis
    float axisC[3];       ///< third half-axis
    uint32_t firstChild;  ///< node number of the first child; 0 = none (a leaf)
    uint32_t secondChild; ///< node number of the second child; 0 = none
    float radius;         ///< |A + B + C|
};

/** A curve's picking tree: 15 nodes in heap order. */
struct FlexTree {
    FlexTreeNode nodes[kFlexTreeNodes]; ///< node 0 is the root, nodes 7 to 14 the leaves
};

/** The two inner control values of one cubic segment. */
struct FlexControlPair {
    Vector4 first;  ///< leaves the segment's start point
    Vector4 second; ///< arrives at the segment's end point
};

/** The two inner control values of one segment's arc-length cubic. */
struct FlexLengthControl {
    float a; ///< first inner value
    float b; ///< second inner value
};

/** What one build of a curve read: an unchanged curve need not be built again. */
struct FlexBuildInputs {
    Vector4 controlPoints[kFlexControlPoints]; ///< P0 to P3 as the build left them (heights applied)
    Vector4 startTangent;                      ///< T0
    Vector4 endTangent;                        ///< T3, read only while attached
    uint32_t attached;                         ///< the attached flag
    uint32_t ownerIndex;                       ///< the owner index, the picking tree's slot
    float inclineValue;                        ///< the owning record's incline value
};

/** Everything a copy of a curve takes, whole: the curve, its attachment, its pick and its build
 *  record. The device buffers drawn from it are not here: two curves never share them. */
struct FlexCurveState {
    Vector4 controlPoints[kFlexControlPoints];       ///< P0 (start, on the open end) to P3 (far end)
    Vector4 tangents[kFlexControlPoints];            ///< T0 to T3, unit directions of travel
    Vector4 offsets[kFlexControlPoints];             ///< Pi - P0, written by Rebuild
    Vector4 turns[kFlexControlPoints];               ///< (cos, sin, 0, 0) of the horizontal turn from T0 to Ti
    FlexControlPair positionHandles[kFlexSegments];  ///< inner Bezier points of each segment
    FlexControlPair tangentControls[kFlexSegments];  ///< inner control values of each segment's tangent blend
    uint32_t attached;                               ///< 1 while the far end is snapped to an open end
    uint32_t attachIndex;                            ///< index passed with the last snap
    uint32_t ownerIndex;                             ///< index of the piece record holding this curve
    float cumulativeLengths[kFlexControlPoints];     ///< L0 = 0, L1, L2, L3 (the curve's length)
    FlexLengthControl lengthControls[kFlexSegments]; ///< inner values of each segment's arc-length cubic
    int32_t selectedPoint;                           ///< control point of the last pick, -1 = none
    uint32_t modified;                               ///< 1 once the user has moved a control point
    uint32_t buildStamp;                             ///< number of the build behind the derived fields, 0 = none
    FlexBuildInputs builtFrom;                       ///< what that build read
};

/**
 * The curve of a flexible piece. Positions come from a cubic Bezier per segment;
 * directions come from their own cubic blend of the end tangents (not from the
 * derivative), which keeps them unit and smooth across control points. Distance
 * along the track is turned into a curve parameter through a per-segment cubic
 * fitted to sampled arc lengths, refined by a few Newton steps, so evaluating a
 * frame never samples the curve.
 */
class FlexCurve : public FlexCurveState {
public:
    uint32_t renderBuffers[kFlexRenderBuffers]; ///< drawing's device buffer handles, 0 = none; never copied
    uint32_t rebuildFlags[kFlexRebuildPasses];  ///< 1 = that pass must be tessellated and its buffers made again

    /** Constructs a fresh curve: not modified, not attached, no buffers, every rebuild flag set. */
    FlexCurve();
    ~FlexCurve();
    FlexCurve(const FlexCurve &) = delete;
    FlexCurve &operator=(const FlexCurve &) = delete;

    /**
     * Takes source's state; this curve's own buffers are released first and it ends with
     * none, every pass to be built again.
     * @param source the curve to copy
     */
    void Assign(const FlexCurve &source);

    /** Releases the curve's device buffers and marks every pass for rebuilding. */
    void ResetBuffers();

    /** @return the curve's length L3. */
    float Length() const;

    /**
     * @param out receives control point i (all four floats)
     * @param i control point 0 to 3
     * @return out
     */
    Vector4 &ControlPoint(Vector4 &out, int i) const;

    /** @param i control point chosen by a pick, -1 for none. */
    void SetSelectedPoint(int32_t i);

    /** @return the selected control point, -1 for none. */
    int32_t GetSelectedPoint() const;

    /** @return this curve's picking tree (the entry of its owner index). */
    FlexTree *SegmentTable() const;

    /**
     * Evaluates one segment.
     * @param t local parameter 0 to 1
     * @param segment segment number 1 to 3
     * @param outPosition receives the point (w = 0)
     * @param outTangent receives the unit direction (w = 0)
     */
    void PointAndTangent(float t, int segment, Vector4 &outPosition, Vector4 &outTangent) const;

    /**
     * @param distance arc length from P0
     * @return the curve parameter 0 to 3 at that distance (clamped to the ends)
     */
    float ParameterAt(float distance) const;

    /**
     * Position and frame at a distance along the curve.
     * @param distance arc length from P0
     * @param outPosition receives the point
     * @param outFrame receives forward, side and up (w = 0)
     */
    void FrameAt(float distance, Vector4 &outPosition, Vector4 outFrame[3]) const;

    /**
     * The radius of the curve's tightest bend in plan, measured from the position curve that the trains follow at
     * points along every segment.
     * @return the radius; 0 where the curve folds back on itself, INFINITY for a straight curve
     */
    float TightestRadius() const;

    /** Recomputes tangents, handles, arc lengths, heights, relative data and the picking tree, and marks
     *  every drawing pass stale. */
    void Rebuild();

    /**
     * Rebuilds unless nothing the last build read has changed and the picking tree in this
     * curve's slot is still the one that build made. Rejoining the layout, which a drag does
     * every frame, calls this for every flexible piece.
     */
    void RebuildIfStale();

    /* Editing: implemented with the flexible-track editing (flex_edit.cpp). */

    /**
     * Lays the curve out from a start position and unit direction.
     * @return 1
     */
    uint32_t SetEnds(const Vector4 *position, const Vector4 *direction);
    /** Moves control point i (0 to 3) to the horizontal position of point. */
    void MoveControlPoint(int i, Vector4 point);
    /**
     * The user's drag of control point i towards point: as MoveControlPoint, but the far end (point 3) draws P1 and
     * P2 round the arc from the start through it, so that the piece bends evenly; and no further along the way than
     * keeps the curve's tightest bend at minRadius or wider (a curve already tighter may ease but not tighten).
     * @return true when the point was held short of point
     */
    bool DragControlPoint(int i, Vector4 point, float minRadius);
    /** Puts the far end onto an open end (direction of travel into it) and records its index. */
    void SnapToOpenEnd(const Vector4 *position, const Vector4 *direction, uint32_t index);
    /**
     * Snaps as SnapToOpenEnd does when the snapped curve bends no tighter than minRadius; otherwise leaves the curve
     * as it was.
     * @return true when it snapped
     */
    bool SnapToOpenEndWithin(const Vector4 *position, const Vector4 *direction, uint32_t index, float minRadius);
    /** Moves the whole curve by offset. */
    void Translate(Vector4 offset);
    /** Turns the curve by angle degrees about the vertical through pivot. */
    void Rotate(float angle, Vector4 pivot);
    /**
     * @param reach how near the ray a control point must lie; of several, the nearest is picked (the later on a tie)
     * @return the control point under the ray, -1 for none.
     */
    int32_t PickControlPoint(Vector4 origin, Vector4 direction, float reach = kFlexPickReach) const;

    /* Drawing: implemented with the flexible-track drawing (flex_draw.cpp). */

    /**
     * Draws the piece's ballast, rails and sleepers, tinted as its piece, from buffers tessellated
     * when a pass was stale; far pieces draw the far ballast and no sleepers, pieces out of view nothing.
     * @param drawHandles non-zero: the drag handles too
     * @return 1
     */
    uint32_t DrawPiece(uint32_t drawHandles);
    /** Draws the held ballast of count rail samples (nothing when the buffers hold another count). */
    void DrawBallast(uint32_t count);
    /** Draws both rails' faces and tops, held for count rail samples. */
    void DrawRails(uint32_t count);
    /** Draws the held boxes of count sleepers. */
    void DrawSleepers(uint32_t count);
    /**
     * Draws the arrow handles of control points 1 to 3.
     * @param topView 1: the handles stand level in the plan view
     * @return 1
     */
    uint32_t DrawHandles(uint32_t topView);
    /** Releases every device buffer the curve holds and marks every pass for rebuilding. */
    void ReleaseBuffers();
};

/** The picking trees, one per piece record, addressed by a curve's owner index. */
extern FlexTree gFlexTrees[];
