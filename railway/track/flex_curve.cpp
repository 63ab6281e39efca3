/** @file flex_curve.cpp Evaluating and rebuilding the flexible track's curve.
 *
 * The curve runs through four control points P0..P3 with three cubic Bezier segments.
 * Each segment's handles sit half a chord along the end tangents, so a curve laid
 * straight stays straight and evenly parameterised. The direction of travel is not
 * the derivative of the position: it is its own cubic blend of the two end tangents
 * and two tangent controls, normalised, which keeps it exactly equal to the tangents
 * at the control points (the ends of the piece join other track by those).
 *
 * Arc length is sampled once per rebuild (50 chords a segment) and fitted by a cubic
 * through the sampled lengths at t = 0, 0.2, 0.8 and 1; turning a distance into a
 * parameter is then five Newton steps on that cubic, cheap enough for every vehicle
 * of every rake each frame.
 *
 * Heights follow the arc length: every height-carrying control value is placed at
 * P0's height plus the piece's incline times its length value, stopped at the table
 * top (z = 0) and at the height limit (z = -8). The sampling itself is done level.
 *
 * Coincident control points and vertical tangents would divide by zero in several
 * places; every normalisation here falls back to a neighbouring direction and the
 * length inversion refuses empty segments, so such curves stay finite.
 */
#include "railway/track/flex_curve.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_curves.h"

#include "railway/track/track_maths.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_services.h"

FlexTree gFlexTrees[kTrackPieceRecords];

static const Vector4 kFlexZero(0.0f, 0.0f, 0.0f, 0.0f);
static constexpr float kFlexHeightLimit = -8.0f;
static constexpr int kFlexChordsPerSegment = 50;
static constexpr int kFlexNewtonSteps = 5;
static constexpr int kFlexLeaves = 8;

FlexCurve::FlexCurve() : FlexCurveState{}, renderBuffers{}, rebuildFlags{1, 1, 1}
{
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        controlPoints[i] = kFlexZero;
        tangents[i] = kFlexZero;
        offsets[i] = kFlexZero;
        turns[i] = kFlexZero;
    }
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        positionHandles[j] = {kFlexZero, kFlexZero};
        tangentControls[j] = {kFlexZero, kFlexZero};
    }
}

FlexCurve::~FlexCurve() = default;

void FlexCurve::ResetBuffers()
{
    bool any = false;
    for (uint32_t i = 0; i < kFlexRenderBuffers; i++)
        any = any || renderBuffers[i] != 0;
    if (any)
        GetTrackServices().releaseFlexBuffers(*this);
    for (uint32_t i = 0; i < kFlexRenderBuffers; i++)
        renderBuffers[i] = 0;
    for (uint32_t i = 0; i < kFlexRebuildPasses; i++)
        rebuildFlags[i] = 1;
}

void FlexCurve::Assign(const FlexCurve &source)
{
    ResetBuffers();
    if (this != &source)
        static_cast<FlexCurveState &>(*this) = source;
}

float FlexCurve::Length() const
{
    return cumulativeLengths[3];
}

Vector4 &FlexCurve::ControlPoint(Vector4 &out, int i) const
{
    if (i < 0)
        i = 0;
    if (i > 3)
        i = 3;
    out.Assign(controlPoints[i]);
    return out;
}

void FlexCurve::SetSelectedPoint(int32_t i)
{
    selectedPoint = i;
}

int32_t FlexCurve::GetSelectedPoint() const
{
    return selectedPoint;
}

FlexTree *FlexCurve::SegmentTable() const
{
    return ownerIndex < kTrackPieceRecords ? &gFlexTrees[ownerIndex] : nullptr;
}

/** @return the Bezier blend of four values at t. */
static Vector4 BezierBlend(const Vector4 &a, const Vector4 &b, const Vector4 &c, const Vector4 &d, float t)
{
    const Vector4 controls[4] = {a, b, c, d};
    Vector4 point;
    return *MKSBezierPoint(&point, t, controls);
}

/** @return the position on segment j at t (w = 0). */
static Vector4 SegmentPoint(const FlexCurve &curve, int j, float t)
{
    return BezierBlend(curve.controlPoints[j], curve.positionHandles[j].first, curve.positionHandles[j].second,
                       curve.controlPoints[j + 1], t);
}

void FlexCurve::PointAndTangent(float t, int segment, Vector4 &outPosition, Vector4 &outTangent) const
{
    int j = segment - 1;
    if (j < 0)
        j = 0;
    if (j > 2)
        j = 2;
    outPosition = SegmentPoint(*this, j, t);
    Vector4 blend = BezierBlend(tangents[j], tangentControls[j].first, tangentControls[j].second, tangents[j + 1], t);
    Vector4 fallback = TrackNormalised(tangents[t < 0.5f ? j : j + 1], kTrackUnitX);
    outTangent = TrackNormalised(blend, fallback);
}

float FlexCurve::ParameterAt(float distance) const
{
    const float *L = cumulativeLengths;
    if (distance > L[3])
        return 3.0f;
    if (!(distance > 0.0f))
        return 0.0f;
    int k = 1;
    while (k < 3 && !(distance <= L[k]))
        k++;
    int j = k - 1;
    float span = L[k] - L[k - 1];
    if (!(span > kTrackTinyLength))
        return static_cast<float>(j); // an empty segment has no inside
    float a = lengthControls[j].a, b = lengthControls[j].b;
    float t = (distance - L[k - 1]) / span;
    for (int step = 0; step < kFlexNewtonSteps; step++) {
        float u = 1.0f - t;
        float f = u * u * u * L[k - 1] + 3.0f * u * u * t * a + 3.0f * u * t * t * b + t * t * t * L[k] - distance;
        float df = 3.0f * u * u * (a - L[k - 1]) + 6.0f * u * t * (b - a) + 3.0f * t * t * (L[k] - b);
        if (!(std::fabs(df) > kTrackTinyLength))
            break;
        t = t - f / df;
    }
    // Newton can leave the segment (or the numbers) on curves too large for floats: stay inside it.
    if (!(t >= 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return t + static_cast<float>(j);
}

void FlexCurve::FrameAt(float distance, Vector4 &outPosition, Vector4 outFrame[3]) const
{
    float s = ParameterAt(distance);
    int n = static_cast<int>(s);
    if (n > 2)
        n = 2;
    if (n < 0)
        n = 0;
    Vector4 forward;
    PointAndTangent(s - static_cast<float>(n), n + 1, outPosition, forward);
    Vector4 up = TrackNormalised(kTrackUp.Subtract(forward.Scale(forward.z)), kTrackUnitX);
    Vector4 side = TrackNormalised(up.Cross(forward), kTrackUnitY);
    outFrame[0] = forward;
    outFrame[1] = side;
    outFrame[2] = up;
}

/** Points of a segment at which its bend is measured: enough that a drag held at a radius leaves no bend between
 *  two of them more than a few hundredths tighter. */
static constexpr int kFlexBendSamples = 64;

float FlexCurve::TightestRadius() const
{
    float tightest = INFINITY, lastX = 0.0f, lastY = 0.0f;
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        const Vector4 &a = controlPoints[j], &b = positionHandles[j].first, &c = positionHandles[j].second,
                      &d = controlPoints[j + 1];
        for (int k = 0; k <= kFlexBendSamples; k++) {
            const float t = static_cast<float>(k) / kFlexBendSamples, u = 1.0f - t;
            // The first and second derivatives of the segment's Bezier in plan.
            const float dx = 3.0f * (u * u * (b.x - a.x) + 2.0f * u * t * (c.x - b.x) + t * t * (d.x - c.x));
            const float dy = 3.0f * (u * u * (b.y - a.y) + 2.0f * u * t * (c.y - b.y) + t * t * (d.y - c.y));
            const float ddx = 6.0f * (u * (c.x - 2.0f * b.x + a.x) + t * (d.x - 2.0f * c.x + b.x));
            const float ddy = 6.0f * (u * (c.y - 2.0f * b.y + a.y) + t * (d.y - 2.0f * c.y + b.y));
            const float speed2 = dx * dx + dy * dy, turn = std::fabs(dx * ddy - dy * ddx);
            // Stopping, or setting off back the way it came (as a curve folded along a line does between two
            // points), is a kink.
            if (!(speed2 > kTrackTinyLength) || dx * lastX + dy * lastY < 0.0f)
                return 0.0f;
            lastX = dx;
            lastY = dy;
            if (turn > 0.0f)
                tightest = std::fmin(tightest, speed2 * std::sqrt(speed2) / turn);
        }
    }
    return tightest;
}

/** Sets the tangents that follow from the control points (T1, T2 and, unless attached, T3). */
static void ComputeTangents(FlexCurve &c)
{
    const Vector4 *P = c.controlPoints;
    Vector4 t0 = TrackNormalised(c.tangents[0], kTrackUnitX);
    c.tangents[1] = TrackNormalised(P[2].Subtract(P[0]), t0);
    c.tangents[2] = TrackNormalised(P[3].Subtract(P[1]), c.tangents[1]);
    if (c.attached)
        return;
    Vector4 chord = TrackNormalised(P[3].Subtract(P[2]), c.tangents[2]);
    Vector4 mirrored = chord.Scale(2.0f * MKDot3(chord, c.tangents[2])).Subtract(c.tangents[2]);
    c.tangents[3] = TrackNormalised(mirrored, c.tangents[2]);
}

/** Sets the position handles and tangent controls of every segment. */
static void ComputeHandles(FlexCurve &c)
{
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        const Vector4 &from = c.controlPoints[j], &to = c.controlPoints[j + 1];
        float halfChord = 0.5f * to.Subtract(from).Length();
        Vector4 first = from.Add(c.tangents[j].Scale(halfChord));
        Vector4 second = to.Subtract(c.tangents[j + 1].Scale(halfChord));
        c.positionHandles[j] = {first, second};
        c.tangentControls[j] = {TrackNormalised(second.Subtract(from), TrackNormalised(c.tangents[j], kTrackUnitX)),
                                TrackNormalised(to.Subtract(first), TrackNormalised(c.tangents[j + 1], kTrackUnitX))};
    }
}

/** Samples segment j's arc length and fits its length cubic. */
static void FitSegmentLength(FlexCurve &c, uint32_t j)
{
    float start = c.cumulativeLengths[j];
    float total = start, s20 = start, s80 = start;
    Vector4 previous = c.controlPoints[j];
    for (int i = 1; i <= kFlexChordsPerSegment; i++) {
        Vector4 point = SegmentPoint(c, static_cast<int>(j), static_cast<float>(i) * 0.02f);
        total += point.Subtract(previous).Length();
        previous = point;
        if (i == 10)
            s20 = total;
        if (i == 40)
            s80 = total;
    }
    c.cumulativeLengths[j + 1] = total;
    float span = total - start;
    float x = s20 - start - 0.008f * span;
    float y = s80 - start - 0.512f * span;
    float b = (4.0f * y - x) * 0.6944444f;
    float a = (x - 0.096f * b) * 2.6041667f;
    c.lengthControls[j] = {start + a, start + b};
}

/** Places one height-carrying control value at the incline's height for its length, sloping its direction. */
static void ApplyHeight(float z0, float incline, float lengthValue, float &height, Vector4 &direction)
{
    float z = z0 + incline * lengthValue;
    if (z > 0.0f) {
        height = 0.0f;
        return;
    }
    if (z < kFlexHeightLimit) {
        height = kFlexHeightLimit;
        return;
    }
    height = z;
    float flat = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (!(flat > kTrackTinyLength))
        return; // a vertical direction has no heading to keep
    float scale = std::sqrt(1.0f - incline * incline) / flat;
    direction = Vector4(direction.x * scale, direction.y * scale, incline);
}

/**
 * Gives the control points, handles and their directions the heights of the piece's incline.
 * An attached curve's far tangent is something the rebuild reads, not works out: sloping it
 * here would change what the next rebuild reads, so a curve would never come out of a rebuild
 * (or of a save and load) as it went in. It keeps the direction of the end it is snapped to.
 */
static void ApplyHeights(FlexCurve &c)
{
    float z0 = c.controlPoints[0].z;
    float incline = c.ownerIndex < kTrackPieceRecords ? gTrackLayout.pieces[c.ownerIndex].inclineValue : 0.0f;
    const Vector4 farTangent = c.tangents[3];
    for (uint32_t j = 0; j < kFlexSegments; j++) {
        ApplyHeight(z0, incline, c.cumulativeLengths[j + 1], c.controlPoints[j + 1].z, c.tangents[j + 1]);
        ApplyHeight(z0, incline, c.lengthControls[j].a, c.positionHandles[j].first.z, c.tangentControls[j].first);
        ApplyHeight(z0, incline, c.lengthControls[j].b, c.positionHandles[j].second.z, c.tangentControls[j].second);
    }
    if (c.attached)
        c.tangents[3] = farTangent;
}

/** Records each control point's offset from P0 and its turn from T0. */
static void UpdateRelativeData(FlexCurve &c)
{
    const Vector4 &t0 = c.tangents[0];
    for (uint32_t i = 0; i < kFlexControlPoints; i++) {
        c.offsets[i] = c.controlPoints[i].Subtract(c.controlPoints[0]);
        const Vector4 &ti = c.tangents[i];
        c.turns[i] = Vector4(MKDot3(t0, ti), t0.x * ti.y - t0.y * ti.x, 0.0f, 0.0f);
    }
    c.turns[0] = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
}

static void StoreTriple(float out[3], const Vector4 &v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

static Vector4 LoadTriple(const float in[3])
{
    return Vector4(in[0], in[1], in[2]);
}

/** Fills leaf node between two points along the curve. */
static void BuildLeaf(FlexTreeNode &node, const Vector4 &from, const Vector4 &to)
{
    Vector4 a = to.Subtract(from).Scale(0.5f);
    Vector4 b = TrackNormalised(Vector4(-a.y, a.x, 0.0f), kTrackUnitY);
    Vector4 c = TrackNormalised(a, kTrackUnitX).Cross(b).Scale(0.05f);
    StoreTriple(node.centre, from.Add(to).Scale(0.5f));
    StoreTriple(node.axisA, a);
    StoreTriple(node.axisB, b);
    StoreTriple(node.axisC, c);
    node.firstChild = 0;
    node.secondChild = 0;
    node.radius = a.Add(b).Add(c).Length();
}

/** @return a node's extent along x, y and z. */
static Vector4 NodeExtent(const FlexTreeNode &node)
{
    if (node.firstChild == 0) {
        return Vector4(std::fabs(node.axisA[0]) + std::fabs(node.axisB[0]) + std::fabs(node.axisC[0]),
                       std::fabs(node.axisA[1]) + std::fabs(node.axisB[1]) + std::fabs(node.axisC[1]),
                       std::fabs(node.axisA[2]) + std::fabs(node.axisB[2]) + std::fabs(node.axisC[2]));
    }
    return Vector4(node.axisA[0], node.axisB[1], node.axisC[2]);
}

/** Fills node n as the box enclosing its children 2n + 1 and 2n + 2. */
static void BuildEnclosingNode(FlexTree &tree, uint32_t n)
{
    uint32_t children[2] = {2 * n + 1, 2 * n + 2};
    MKBox box = MKBoxEmpty();
    for (uint32_t child : children) {
        Vector4 centre = LoadTriple(tree.nodes[child].centre);
        Vector4 extent = NodeExtent(tree.nodes[child]);
        MKBoxGrowBox(box, {centre.Subtract(extent), centre.Add(extent)});
    }
    const Vector4 &least = box.low, &greatest = box.high;
    Vector4 half = greatest.Subtract(least).Scale(0.5f);
    FlexTreeNode &node = tree.nodes[n];
    StoreTriple(node.centre, least.Add(greatest).Scale(0.5f));
    StoreTriple(node.axisA, Vector4(half.x, 0.0f, 0.0f));
    StoreTriple(node.axisB, Vector4(0.0f, half.y, 0.0f));
    StoreTriple(node.axisC, Vector4(0.0f, 0.0f, half.z));
    node.firstChild = children[0];
    node.secondChild = children[1];
    node.radius = half.Length();
}

/** Builds the curve's picking tree: eight leaves along the curve, boxes around pairs above them. */
static void BuildPickTree(const FlexCurve &c)
{
    FlexTree *tree = c.SegmentTable();
    if (tree == nullptr)
        return;
    Vector4 points[kFlexLeaves + 1];
    Vector4 frame[3];
    float step = c.Length() * 0.125f, distance = 0.0f;
    for (int k = 0; k <= kFlexLeaves; k++, distance += step)
        c.FrameAt(distance, points[k], frame);
    for (int k = 0; k < kFlexLeaves; k++)
        BuildLeaf(tree->nodes[kFlexTreeFirstLeaf + k], points[k], points[k + 1]);
    for (int n = static_cast<int>(kFlexTreeFirstLeaf) - 1; n >= 0; n--)
        BuildEnclosingNode(*tree, static_cast<uint32_t>(n));
}

/** The build behind each picking tree slot, so that a curve restored into a slot another curve
 *  has since built into knows its tree is gone. */
static uint32_t sFlexTreeStamps[kTrackPieceRecords];
static uint32_t sFlexBuildCount;

static FlexBuildInputs CurrentInputs(const FlexCurve &c)
{
    FlexBuildInputs in;
    for (uint32_t i = 0; i < kFlexControlPoints; i++)
        in.controlPoints[i] = c.controlPoints[i];
    in.startTangent = c.tangents[0];
    in.endTangent = c.tangents[3];
    in.attached = c.attached;
    in.ownerIndex = c.ownerIndex;
    in.inclineValue = c.ownerIndex < kTrackPieceRecords ? gTrackLayout.pieces[c.ownerIndex].inclineValue : 0.0f;
    return in;
}

/** @return whether two sets of inputs are equal to the bit (the endTangent only while attached). */
static bool SameInputs(const FlexBuildInputs &a, const FlexBuildInputs &b)
{
    static_assert(sizeof(FlexBuildInputs) == 6 * sizeof(Vector4) + 3 * sizeof(uint32_t), "no padding to compare");
    FlexBuildInputs x = a, y = b;
    if (!x.attached)
        x.endTangent = y.endTangent = Vector4(0, 0, 0, 0);
    return std::memcmp(&x, &y, sizeof(x)) == 0;
}

void FlexCurve::RebuildIfStale()
{
    bool treeIsOurs = ownerIndex < kTrackPieceRecords && sFlexTreeStamps[ownerIndex] == buildStamp;
    if (buildStamp != 0 && treeIsOurs && SameInputs(CurrentInputs(*this), builtFrom))
        return;
    Rebuild();
}

void FlexCurve::Rebuild()
{
    float startHeight = controlPoints[0].z;
    for (uint32_t i = 0; i < kFlexControlPoints; i++)
        controlPoints[i].z = 0.0f;
    ComputeTangents(*this);
    ComputeHandles(*this);
    cumulativeLengths[0] = 0.0f;
    for (uint32_t j = 0; j < kFlexSegments; j++)
        FitSegmentLength(*this, j);
    controlPoints[0].z = startHeight;
    ApplyHeights(*this);
    UpdateRelativeData(*this);
    BuildPickTree(*this);
    if (++sFlexBuildCount == 0)
        sFlexBuildCount = 1;
    buildStamp = sFlexBuildCount;
    builtFrom = CurrentInputs(*this);
    if (ownerIndex < kTrackPieceRecords)
        sFlexTreeStamps[ownerIndex] = buildStamp;
    for (uint32_t &flag : rebuildFlags)
        flag = 1; // the drawing's tessellation is stale
}
