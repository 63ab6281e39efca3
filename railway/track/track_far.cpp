/**
 * @file track_far.cpp The laid track's merged far form.
 *
 * Beyond the detail distance nearly every triangle of the track covers less than a pixel, and a
 * software rasteriser still sets each one up: a large layout seen whole spends its frame there. A cell
 * of the batches whose members all lie far is therefore drawn from a form of its own, built here, that
 * differs from the pieces' own far forms only where nobody can see it:
 *
 * - Runs. Plain straights laid on one line make one run: their far ballast and rails are a single span
 *   from where the first piece's mesh starts to where the last one's ends, the ballast's texture running
 *   on across the joins (a straight of 16.75 units holds whole repeats of it). The straight routes of
 *   points and crossings add their rails to the runs of their lines; their ballast strips stay their
 *   own, except where the points are simpler (below). Straight flexible pieces, which look otherwise,
 *   make runs of their own; overlapping pieces make one span over the ground they cover together.
 * - Bends. Curves, bent flexible pieces and the bent routes of points keep only the rows needed for
 *   every row left out to lie within the tolerance of the straight run between the rows kept around it,
 *   as both ballast edges show. The batches pass half a pixel at the cell's nearest point.
 * - End caps. A rail's end cap at an end joined to another piece lies inside that piece's rail (a plain
 *   straight's mesh reaches 0.05 past its end) and is left out. Rail side faces are all kept: a far rail
 *   is thinner than a pixel, and its faces are what draws it whole rather than in dashes.
 * - Simpler points. Where a rail's cross-section is under a pixel across, points and crossings draw
 *   the rails of their bent routes as crossed quads (track_templates.cpp), which cover on the screen
 *   what the faces and top cover in two thirds of the triangles, and their straight routes join the
 *   runs whole: the run's far ballast, over the same ground, stands for their flat strip. Nearer, the
 *   rails' colours and the strip's texture would show the difference.
 *
 * Points drawn from their whole model (the highest quality) keep their own far form.
 */
#include "railway/track/track_far.h"

#include <algorithm>
#include <cmath>

#include "engine/core/mk_maths.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_model.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_piece.h"

namespace {

constexpr float kOnLine = 1e-3f;  ///< how far apart two pieces' lines, or two spans, may lie and still make one run
constexpr float kCapDepth = 0.1f; ///< how far past a joined end a hidden end cap may lie
constexpr float kCapReach = 1.2f; ///< how far from the centre line a rail's end cap reaches, and a little
/** Tolerance (half a pixel) from which points take their simpler far form: twice it spans a rail's cross-section. */
const float kSimplePointsTolerance = 0.5f * std::hypot(kRailOuter - kRailInner, kRailBottom - kRailTop);

/** A stretch of a line, from and to in units along it. */
struct Interval {
    float from, to;
};

/** A line pieces run along: the stretches of it their ballast and their rails cover. */
struct FarLine {
    uint32_t flexible;                    ///< 1 for flexible track
    Vector4 origin;                       ///< a point of the line
    Vector4 along, side, down;            ///< unit; along the same way for every piece on the line
    std::vector<Interval> ballast, rails; ///< as the pieces gave them
};

/** A piece's end that another piece joins: its position, and its direction out of the piece. */
struct JoinedEnd {
    uint64_t square; ///< the square of the plan it lies in (EndSquare)
    Vector4 position, forward;
};

/** Ends are found by the square of the plan they lie in, kEndSquare a side: a hidden cap lies within
 *  kCapReach and kCapDepth of its end, so in the end's square or one beside it. */
constexpr float kEndSquare = 4.0f;

uint64_t EndSquare(int64_t x, int64_t y)
{
    return (static_cast<uint64_t>(x) << 32) ^ static_cast<uint32_t>(y);
}

int64_t SquareOf(float v)
{
    return static_cast<int64_t>(std::floor(v / kEndSquare));
}

struct FarBuild {
    TrackFarSink sink;
    float tolerance;
    std::vector<FarLine> lines;
    std::vector<JoinedEnd> ends;
    std::vector<TrackVertex> placed; ///< the vertices being handed on
    std::vector<uint16_t> list;      ///< their triangles
    TrackStrip strips[3];            ///< a span or a curve's passes being built
    PointsTemplateData points;       ///< a points template's far form
    int32_t pointsTemplate;          ///< the template it is of, -1 for none yet
    uint32_t simplePoints;           ///< points take their simpler far form
    FlexGeometry flex;
};

FarBuild sFar;

/** @return whether a triangle is a rail's end cap lying in the rail of a piece joined at end. */
bool HiddenAt(const JoinedEnd &end, const TrackVertex *corners[3])
{
    float along[3];
    uint32_t near = 1;
    for (int k = 0; k < 3; k++) {
        const Vector4 d(corners[k]->x - end.position.x, corners[k]->y - end.position.y, corners[k]->z - end.position.z,
                        0.0f);
        along[k] = MKDot3(d, end.forward);
        near &= d.Subtract(end.forward.Scale(along[k])).LengthSquared() <= kCapReach * kCapReach;
    }
    const auto [low, high] = std::minmax({along[0], along[1], along[2]});
    return near && high - low <= kOnLine && low >= -kOnLine && high <= kCapDepth;
}

/** @return 1 when a triangle is a rail's end cap lying in the rail of a piece joined at one of the ends. */
uint32_t HiddenCap(const TrackVertex *corners[3])
{
    const int64_t x = SquareOf(corners[0]->x), y = SquareOf(corners[0]->y);
    for (int64_t dx = -1; dx <= 1; dx++)
        for (int64_t dy = -1; dy <= 1; dy++) {
            const uint64_t square = EndSquare(x + dx, y + dy);
            auto first = std::lower_bound(sFar.ends.begin(), sFar.ends.end(), square,
                                          [](const JoinedEnd &e, uint64_t s) { return e.square < s; });
            for (auto e = first; e != sFar.ends.end() && e->square == square; ++e)
                if (HiddenAt(*e, corners))
                    return 1;
        }
    return 0;
}

/**
 * Hands on a strip's triangles over vertices placed by world (null: as they are), without the end caps
 * hidden in a joined neighbour when caps is 1.
 */
void Emit(uint32_t pass, const TrackVertex *vertices, uint32_t vertexCount, const uint16_t *indices,
          uint32_t indexCount, const MKMatrix *world, uint32_t caps)
{
    if (vertexCount == 0 || indexCount < 3)
        return;
    std::vector<TrackVertex> &placed = sFar.placed;
    placed.assign(vertices, vertices + vertexCount);
    if (world != nullptr)
        MKBatchPlaceVertices(reinterpret_cast<uint8_t *>(placed.data()), vertexCount, sizeof(TrackVertex), *world);
    std::vector<uint16_t> &list = sFar.list;
    list.clear();
    auto add = [&](uint16_t a, uint16_t b, uint16_t c) {
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            return;
        const TrackVertex *corners[3] = {&placed[a], &placed[b], &placed[c]};
        if (caps && HiddenCap(corners))
            return;
        list.insert(list.end(), {a, b, c});
    };
    MKStripTriangles(indices, indexCount, add);
    if (!list.empty())
        sFar.sink(pass, placed.data(), vertexCount, list.data(), static_cast<uint32_t>(list.size()));
}

void EmitStrip(uint32_t pass, const TrackStrip &strip, const MKMatrix *world, uint32_t caps)
{
    Emit(pass, strip.vertices, strip.vertexCount, strip.indices, strip.indexCount, world, caps);
}

/** Hands on a flexible piece's far form as it holds it. */
void EmitFlexible(const FlexGeometry &g)
{
    const uint32_t m = g.farSamples;
    Emit(FAR_PASS_FLEX_BALLAST, g.farBallast + 4 * m, 4 * m, g.farBallastIndices, 6 * m, nullptr, 0);
    for (uint32_t b = 0; b < 2; b++)
        Emit(FAR_PASS_FLEX_SIDES, g.farRails + 4 * m * b, 4 * m, g.farRailIndices, 4 * m + 4, nullptr, 0);
    Emit(FAR_PASS_FLEX_TOPS, g.farRails + 8 * m, 4 * m, g.farRailIndices, 4 * m + 4, nullptr, 0);
}

/* ---- Runs ---- */

/**
 * Adds a straight stretch of track from one point to another to the run of its line: its rails, and
 * its ballast unless railsOnly. side is its side vector, down the way its cross-section hangs.
 */
void AddToLine(uint32_t flexible, const Vector4 &from, const Vector4 &to, Vector4 side, const Vector4 &down,
               uint32_t railsOnly)
{
    const Vector4 d = to.Subtract(from);
    const float length = d.Length();
    if (!(length > kOnLine))
        return;
    Vector4 along = d.Scale(1.0f / length);
    if (MKDot3(along.Cross(side), down) < 0.0f)
        side = side.Negated();
    FarLine *line = nullptr;
    for (FarLine &l : sFar.lines) {
        const float same = MKDot3(along, l.along);
        if (l.flexible != flexible || std::fabs(same) < 1.0f - 1e-6f)
            continue;
        const Vector4 s = same < 0.0f ? side.Negated() : side;
        if (MKDot3(s, l.side) < 1.0f - 1e-4f || MKDot3(down, l.down) < 1.0f - 1e-4f)
            continue;
        const Vector4 off = from.Subtract(l.origin);
        if (off.Subtract(l.along.Scale(MKDot3(off, l.along))).LengthSquared() > kOnLine * kOnLine)
            continue;
        line = &l;
        break;
    }
    if (line == nullptr) {
        sFar.lines.push_back(FarLine{flexible, from, along, side, down, {}, {}});
        line = &sFar.lines.back();
    }
    float a = MKDot3(from.Subtract(line->origin), line->along), b = MKDot3(to.Subtract(line->origin), line->along);
    if (b < a)
        std::swap(a, b);
    line->rails.push_back(Interval{a, b});
    if (!railsOnly)
        line->ballast.push_back(Interval{a, b});
}

/** Joins stretches that overlap or meet into spans. */
void JoinStretches(std::vector<Interval> &stretches)
{
    std::sort(stretches.begin(), stretches.end(), [](const Interval &a, const Interval &b) { return a.from < b.from; });
    size_t n = 0;
    for (const Interval &s : stretches) {
        if (n > 0 && s.from <= stretches[n - 1].to + kOnLine)
            stretches[n - 1].to = std::max(stretches[n - 1].to, s.to);
        else
            stretches[n++] = s;
    }
    stretches.resize(n);
}

/** Hands on every run as its spans. */
void EmitRuns()
{
    for (FarLine &line : sFar.lines) {
        JoinStretches(line.ballast);
        JoinStretches(line.rails);
        for (uint32_t rails = 0; rails < 2; rails++)
            for (const Interval &span : rails ? line.rails : line.ballast) {
                const Vector4 from = line.origin.Add(line.along.Scale(span.from));
                const float length = span.to - span.from;
                if (line.flexible) {
                    if (!rails)
                        continue; // a flexible span carries its ballast and rails together
                    BuildFlexFarSpan(from, line.origin.Add(line.along.Scale(span.to)), sFar.flex);
                    EmitFlexible(sFar.flex);
                    continue;
                }
                MKMatrix world;
                TrackPlacementMatrix(world, from, line.along, line.side);
                if (rails) {
                    BuildStraightRails(length, sFar.strips[0], sFar.strips[1]);
                    EmitStrip(FAR_PASS_SIDES, sFar.strips[0], &world, 1);
                    EmitStrip(FAR_PASS_TOPS, sFar.strips[1], &world, 0);
                } else {
                    BuildStraightFarBallast(length, sFar.strips[2]);
                    EmitStrip(FAR_PASS_BALLAST, sFar.strips[2], &world, 0);
                }
            }
    }
}

/* ---- Bends ---- */

/** @return the squared distance from p to the segment from a to b. */
float SegmentDistance2(const Vector4 &p, const Vector4 &a, const Vector4 &b)
{
    const Vector4 ab = b.Subtract(a), ap = p.Subtract(a);
    const float l2 = ab.LengthSquared();
    const float t = l2 > 0.0f ? std::clamp(MKDot3(ap, ab) / l2, 0.0f, 1.0f) : 0.0f;
    return ap.Subtract(ab.Scale(t)).LengthSquared();
}

/** @return 1 when both ballast edges of every row between rows a and b lie within tolerance of theirs at a and b. */
uint32_t WithinChords(const TrackVertex *ballast, uint32_t a, uint32_t b, float tolerance)
{
    auto edge = [&](uint32_t row, uint32_t corner) {
        const TrackVertex &v = ballast[4 * row + corner];
        return Vector4(v.x, v.y, v.z, 0.0f);
    };
    for (uint32_t k = a + 1; k < b; k++)
        for (uint32_t corner : {0u, 3u})
            if (SegmentDistance2(edge(k, corner), edge(a, corner), edge(b, corner)) > tolerance * tolerance)
                return 0;
    return 1;
}

/** A curve's far form with the rows left out that lie within tolerance of the runs between those kept. */
void AddCurve(const TrackMeshData &data, const MKMatrix &world)
{
    const TrackStrip &ballast = data.farBallast, &sides = data.passes[MESH_RAIL_SIDES],
                     &tops = data.passes[MESH_RAIL_TOPS];
    const uint32_t rows = ballast.vertexCount / 4;
    if (rows < 2 || sides.vertexCount != 8 * rows || tops.vertexCount != 4 * rows)
        return;
    TrackStrip &b = sFar.strips[2], &s = sFar.strips[0], &t = sFar.strips[1];
    for (TrackStrip *strip : {&b, &s, &t})
        TrackStripClear(*strip);
    auto keep = [&](uint32_t row) {
        for (uint32_t i = 0; i < 4; i++)
            b.vertices[b.vertexCount++] = ballast.vertices[4 * row + i];
        for (uint32_t i = 0; i < 8; i++)
            s.vertices[s.vertexCount++] = sides.vertices[8 * row + i];
        for (uint32_t i = 0; i < 4; i++)
            t.vertices[t.vertexCount++] = tops.vertices[4 * row + i];
    };
    uint32_t kept = 1;
    keep(0);
    for (uint32_t k = 1, from = 0; k < rows; k++)
        if (k == rows - 1 || !WithinChords(ballast.vertices, from, k + 1, sFar.tolerance))
            keep(from = k), kept++;
    TrackBallastBands(b, kept - 1);
    TrackRailStrips(s, t, kept - 1);
    EmitStrip(FAR_PASS_BALLAST, b, &world, 0);
    EmitStrip(FAR_PASS_SIDES, s, &world, 1);
    EmitStrip(FAR_PASS_TOPS, t, &world, 0);
}

/* ---- Pieces ---- */

void AddPlain(const TrackPiece &piece)
{
    const int32_t slot = TrackMeshSlotFor(piece.catalogueNumber);
    const TrackMeshData *data = slot >= 0 ? TrackSlotMeshData(static_cast<uint32_t>(slot)) : nullptr;
    if (data == nullptr)
        return;
    const float length = TrackSlotStraightLength(static_cast<uint32_t>(slot));
    if (length > 0.0f) {
        AddToLine(0, piece.position, piece.position.Add(piece.forward.Scale(length)), piece.side,
                  piece.forward.Cross(piece.side), 0);
        return;
    }
    MKMatrix world;
    TrackPlacementMatrix(world, piece.position, piece.forward, piece.side);
    AddCurve(*data, world);
}

/** @return 0 when the points keep their own far form. */
uint32_t AddPoints(const TrackPiece &piece)
{
    const int32_t t = PointsTemplateFor(piece.catalogueNumber);
    if (gTrackDrawSettings.quality == GRAPH_QUALITY_HIGH || kPointsFarParts != 0 || t < 0)
        return 0;
    if (sFar.pointsTemplate != t) {
        if (!BuildPointsTemplateFarData(static_cast<uint32_t>(t), sFar.tolerance, sFar.simplePoints, sFar.points))
            return 0;
        sFar.pointsTemplate = t;
    }
    const int model = static_cast<int>(piece.model);
    MKModelSetPositionAbs(model, &piece.position);
    MKModelSetAxes(model, &piece.forward, &piece.side);
    MKMatrix world;
    MKModelGetMatrix(model, &world);
    const Vector4 down(world.m[8], world.m[9], world.m[10], 0.0f);
    for (uint32_t route = 0; route < 2; route++) {
        const TrackStrip *passes = &sFar.points.passes[3 * route];
        Vector4 a, b, side;
        if (PointsTemplateRouteLine(static_cast<uint32_t>(t), route, a, b, side)) {
            MKTransformCoord(&a, &world, &a);
            MKTransformCoord(&b, &world, &b);
            MKTransformNormal(&side, &world, &side);
            AddToLine(0, a, b, side, down, !sFar.simplePoints);
            if (sFar.simplePoints)
                continue;
        } else {
            EmitStrip(FAR_PASS_SIDES, passes[0], &world, 1);
            EmitStrip(FAR_PASS_TOPS, passes[1], &world, 0);
        }
        EmitStrip(FAR_PASS_STRIPS, passes[2], &world, 0);
    }
    return 1;
}

void AddFlexible(const TrackPiece &piece)
{
    FlexGeometry &g = sFar.flex;
    if (!BuildFlexGeometry(piece.curve, g, std::max(sFar.tolerance, kFlexFarTolerance)))
        return;
    if (g.farSamples != 2) {
        EmitFlexible(g);
        return;
    }
    const Vector4 along = g.ends[1].Subtract(g.ends[0]);
    AddToLine(1, g.ends[0], g.ends[1], Vector4(along.y, -along.x, 0.0f, 0.0f).Normalised(), Vector4(0, 0, 1, 0), 0);
}

} // namespace

void BuildTrackFarForm(const uint32_t *pieces, uint32_t count, float tolerance, TrackFarSink sink,
                       std::vector<uint32_t> &others)
{
    sFar.sink = sink;
    sFar.tolerance = tolerance;
    sFar.lines.clear();
    sFar.ends.clear();
    sFar.pointsTemplate = -1;
    sFar.simplePoints = tolerance >= kSimplePointsTolerance;
    others.clear();
    for (uint32_t k = 0; k < count; k++) {
        const TrackPiece &piece = gTrackLayout.pieces[pieces[k]];
        for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
            if (piece.ends[e].joined) {
                const Vector4 &at = piece.ends[e].position;
                sFar.ends.push_back(JoinedEnd{EndSquare(SquareOf(at.x), SquareOf(at.y)), at, piece.ends[e].forward});
            }
    }
    std::sort(sFar.ends.begin(), sFar.ends.end(),
              [](const JoinedEnd &a, const JoinedEnd &b) { return a.square < b.square; });
    for (uint32_t k = 0; k < count; k++) {
        const TrackPiece &piece = gTrackLayout.pieces[pieces[k]];
        if (piece.flexible)
            AddFlexible(piece);
        else if (piece.routeCount == 2)
            AddPlain(piece);
        else if (!AddPoints(piece))
            others.push_back(pieces[k]);
    }
    EmitRuns();
}
