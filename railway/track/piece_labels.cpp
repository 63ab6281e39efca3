/** @file piece_labels.cpp Placing the catalogue numbers of track pieces clear of one another and of the track. */
#include "railway/track/piece_labels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kMostCellsAcross = 128;   ///< the grid's cells across its longer side at most
constexpr float kCellLabels = 1.0f;         ///< a cell is as wide as this many label heights
constexpr float kCoverageCell = 0.25f;      ///< a cell of the track's coverage, in label heights
constexpr int32_t kMostCoverageCells = 512; ///< the coverage's cells across its longer side at most
/** Shifts along the piece, in half labels: at the middle, then either way, then further. */
constexpr int32_t kShifts[] = {0, 1, -1, 2, -2, 3, -3};
constexpr uint32_t kShiftCount = sizeof kShifts / sizeof kShifts[0];
constexpr uint32_t kMostRows = 6; ///< rows beside a piece at most
constexpr uint32_t kPassNear = 0, kPassAlong = 1, kPassFurther = 2, kPassOverTrack = 3, kPassUntied = 4;
/** The screen's eight compass points, clockwise from the right. */
constexpr float kCompass[][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr uint32_t kCompassPoints = sizeof kCompass / sizeof kCompass[0];
/** On the piece; each row, shift and side; each row and compass point. */
constexpr uint32_t kMostPlaces = 1 + kMostRows * kShiftCount * 2 + kMostRows * kCompassPoints;

PieceLabelBox BoxAround(float x, float y, float halfWidth, float halfHeight)
{
    return {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
}

PieceLabelBox Grown(const PieceLabelBox &box, float by)
{
    return {box.left - by, box.top - by, box.right + by, box.bottom + by};
}

/** The box round a segment, grown by a margin. */
PieceLabelBox SegmentBox(const float *seg, float by)
{
    return Grown(
        {std::min(seg[0], seg[2]), std::min(seg[1], seg[3]), std::max(seg[0], seg[2]), std::max(seg[1], seg[3])}, by);
}

bool Inside(const PieceLabelBox &box, const PieceLabelBox &bounds)
{
    return box.left >= bounds.left && box.right <= bounds.right && box.top >= bounds.top && box.bottom <= bounds.bottom;
}

/** @return true when the piece's middle lies inside the bounds: a piece out of sight (under a bar) keeps its label
 *  out too, rather than send a line from where it cannot be seen */
bool MiddleInside(const PieceLabelSpot &s, const PieceLabelBox &bounds)
{
    return s.x >= bounds.left && s.x <= bounds.right && s.y >= bounds.top && s.y <= bounds.bottom;
}

/** @return true when the segment from (x0, y0) to (x1, y1) meets the box (Liang and Barsky's clip) */
bool SegmentMeetsBox(float x0, float y0, float x1, float y1, const PieceLabelBox &box)
{
    if (std::max(x0, x1) < box.left || std::min(x0, x1) > box.right || std::max(y0, y1) < box.top ||
        std::min(y0, y1) > box.bottom)
        return false;
    const float dx = x1 - x0, dy = y1 - y0;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {x0 - box.left, box.right - x0, y0 - box.top, box.bottom - y0};
    float enter = 0.0f, leave = 1.0f;
    for (int k = 0; k < 4; k++) {
        if (p[k] == 0.0f) {
            if (q[k] < 0.0f)
                return false; // parallel to this edge and outside it
            continue;
        }
        const float t = q[k] / p[k];
        if (p[k] < 0.0f)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    return true;
}

/** Whether a stroke's start and end are joints, where a route starts or ends: a start that is not the last
 *  stroke's end, an end that is not the next one's start. */
void StrokeJoints(const PieceLabelSpot &s, uint32_t k, bool &starts, bool &ends)
{
    const float *seg = s.strokes[k];
    starts = k == 0 || s.strokes[k - 1][2] != seg[0] || s.strokes[k - 1][3] != seg[1];
    ends = k + 1 >= s.strokeCount || s.strokes[k + 1][0] != seg[2] || s.strokes[k + 1][1] != seg[3];
}

/** Folds bytes into a hash four at a time (every record hashed here is a whole number of words). */
uint64_t Mix(uint64_t hash, const void *bytes, size_t size)
{
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    for (size_t i = 0; i + 4 <= size; i += 4) {
        uint32_t word;
        std::memcpy(&word, b + i, sizeof word);
        hash = (hash ^ word) * 0x100000001B3ull;
    }
    return hash;
}

} // namespace

static bool LeaderTo(const PieceLabelSpot &spot, const PieceLabelBox &box, float gap, float line[4]);

void PieceLabelPlacer::Cells::Cover(const PieceLabelBox &area, float cellSize, int32_t mostAcross)
{
    const float width = std::max(area.right - area.left, 1.0f), height = std::max(area.bottom - area.top, 1.0f);
    const float most = static_cast<float>(mostAcross);
    cell = std::max({cellSize, width / most, height / most, 1e-3f});
    left = area.left;
    top = area.top;
    columns = static_cast<int32_t>(width / cell) + 1;
    rows = static_cast<int32_t>(height / cell) + 1;
}

void PieceLabelPlacer::Grid::Reset(const PieceLabelBox &area, float cellSize)
{
    Cover(area, cellSize, kMostCellsAcross);
    cells.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (std::vector<uint32_t> &c : cells)
        c.clear();
}

bool PieceLabelPlacer::Grid::Range(const PieceLabelBox &box, int32_t &c0, int32_t &r0, int32_t &c1, int32_t &r1) const
{
    const float x0 = (box.left - left) / cell, x1 = (box.right - left) / cell;
    const float y0 = (box.top - top) / cell, y1 = (box.bottom - top) / cell;
    if (!(x1 >= 0.0f && y1 >= 0.0f && x0 < static_cast<float>(columns) && y0 < static_cast<float>(rows)))
        return false; // wholly outside the grid (or not a number)
    c0 = std::max(static_cast<int32_t>(x0), 0);
    r0 = std::max(static_cast<int32_t>(y0), 0);
    c1 = std::min(static_cast<int32_t>(x1), columns - 1);
    r1 = std::min(static_cast<int32_t>(y1), rows - 1);
    return true;
}

void PieceLabelPlacer::Grid::Insert(const PieceLabelBox &box, uint32_t item)
{
    int32_t c0, r0, c1, r1;
    if (!Range(box, c0, r0, c1, r1))
        return;
    for (int32_t r = r0; r <= r1; r++)
        for (int32_t c = c0; c <= c1; c++)
            cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)].push_back(item);
}

template <typename Test>
bool PieceLabelPlacer::Grid::Any(const PieceLabelBox &box, Test test) const
{
    int32_t c0, r0, c1, r1;
    if (!Range(box, c0, r0, c1, r1))
        return false;
    for (int32_t r = r0; r <= r1; r++)
        for (int32_t c = c0; c <= c1; c++)
            for (uint32_t item : cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)])
                if (test(item))
                    return true;
    return false;
}

void PieceLabelPlacer::Coverage::Build(const PieceLabelBox &area, float cellSize,
                                       const std::vector<PieceLabelSpot> &spots, bool joints)
{
    Cover(area, cellSize, kMostCoverageCells);
    sums.assign(static_cast<size_t>(columns + 1) * static_cast<size_t>(rows + 1), 0u);
    // Marks first, each in the cell after its own, then summed into counts of the cells above and left.
    auto mark = [&](float x, float y) {
        const float cx = (x - left) / cell, cy = (y - top) / cell;
        if (cx >= 0.0f && cy >= 0.0f && cx < static_cast<float>(columns) && cy < static_cast<float>(rows))
            sums[static_cast<size_t>(static_cast<int32_t>(cy) + 1) * static_cast<size_t>(columns + 1) +
                 static_cast<size_t>(static_cast<int32_t>(cx) + 1)] = 1;
    };
    for (const PieceLabelSpot &s : spots)
        for (uint32_t k = 0; k < s.strokeCount && k < kPieceLabelStrokes; k++) {
            const float *seg = s.strokes[k];
            if (joints) {
                bool starts, ends;
                StrokeJoints(s, k, starts, ends);
                if (starts)
                    mark(seg[0], seg[1]);
                if (ends)
                    mark(seg[2], seg[3]);
                continue;
            }
            const float run = std::max(std::fabs(seg[2] - seg[0]), std::fabs(seg[3] - seg[1]));
            const int32_t steps = std::min(static_cast<int32_t>(2.0f * run / cell) + 1, 4 * (columns + rows));
            for (int32_t t = 0; t <= steps; t++)
                mark(seg[0] + (seg[2] - seg[0]) * static_cast<float>(t) / static_cast<float>(steps),
                     seg[1] + (seg[3] - seg[1]) * static_cast<float>(t) / static_cast<float>(steps));
        }
    for (int32_t r = 1; r <= rows; r++)
        for (int32_t c = 1; c <= columns; c++) {
            const size_t at = static_cast<size_t>(r) * static_cast<size_t>(columns + 1) + static_cast<size_t>(c);
            sums[at] += sums[at - 1] + sums[at - static_cast<size_t>(columns + 1)] -
                        sums[at - static_cast<size_t>(columns + 1) - 1];
        }
}

uint32_t PieceLabelPlacer::Coverage::Marked(const PieceLabelBox &box, bool inside) const
{
    // Cells wholly inside the rectangle, or every cell it touches.
    float c0 = (box.left - left) / cell, r0 = (box.top - top) / cell, c1 = (box.right - left) / cell,
          r1 = (box.bottom - top) / cell;
    c0 = inside ? std::ceil(c0) : std::floor(c0);
    r0 = inside ? std::ceil(r0) : std::floor(r0);
    c1 = inside ? std::floor(c1) - 1.0f : std::floor(c1);
    r1 = inside ? std::floor(r1) - 1.0f : std::floor(r1);
    const int32_t a = std::max(static_cast<int32_t>(std::max(c0, -1.0f)), 0);
    const int32_t b = std::max(static_cast<int32_t>(std::max(r0, -1.0f)), 0);
    const int32_t c = std::min(static_cast<int32_t>(std::min(c1, static_cast<float>(columns))), columns - 1);
    const int32_t d = std::min(static_cast<int32_t>(std::min(r1, static_cast<float>(rows))), rows - 1);
    if (a > c || b > d)
        return 0;
    const size_t stride = static_cast<size_t>(columns + 1);
    auto at = [&](int32_t row, int32_t column) {
        return sums[static_cast<size_t>(row) * stride + static_cast<size_t>(column)];
    };
    return at(d + 1, c + 1) - at(b, c + 1) - at(d + 1, a) + at(b, a);
}

void PieceLabelPlacer::Clear()
{
    spots_.clear();
}

bool PieceLabelPlacer::Add(const PieceLabelSpot &spot)
{
    if (spots_.size() >= kPieceLabelCapacity)
        return false;
    spots_.push_back(spot);
    return true;
}

uint64_t PieceLabelPlacer::Fingerprint(const PieceLabelRules &rules) const
{
    uint64_t hash = 0xCBF29CE484222325ull;
    hash = Mix(hash, &rules.bounds, sizeof rules.bounds);
    hash = Mix(hash, &rules.gap, sizeof rules.gap);
    const uint32_t flags = (rules.onPiece ? 1u : 0u) | (rules.everyPiece ? 2u : 0u);
    hash = Mix(hash, &flags, sizeof flags);
    hash = Mix(hash, &rules.rows, sizeof rules.rows);
    const uint32_t count = Count();
    hash = Mix(hash, &count, sizeof count);
    return spots_.empty() ? hash : Mix(hash, spots_.data(), spots_.size() * sizeof(PieceLabelSpot));
}

bool PieceLabelPlacer::MeetsLabel(const PieceLabelBox &box, float gap) const
{
    return labels_.Any(box, [&](uint32_t i) {
        const PieceLabelBox &o = boxes_[i];
        return box.left < o.right + gap && o.left < box.right + gap && box.top < o.bottom + gap &&
               o.top < box.bottom + gap;
    });
}

bool PieceLabelPlacer::MeetsTrack(const PieceLabelBox &box, float gap, int32_t ownSpot) const
{
    // The coverage answers most places at once: no track's middle line near enough to reach the box, or, beside a
    // piece, a middle line within it. The rest are measured against the segments.
    if (coverage_.Marked(Grown(box, widestTrack_ + 0.5f * gap), false) == 0)
        return false;
    if (ownSpot < 0 && coverage_.Marked(Grown(box, narrowestTrack_ + 0.5f * gap), true) > 0)
        return true;
    return track_.Any(box, [&](uint32_t item) {
        const uint32_t spot = item / kPieceLabelStrokes;
        if (static_cast<int32_t>(spot) == ownSpot)
            return false;
        const PieceLabelSpot &s = spots_[spot];
        const float *seg = s.strokes[item % kPieceLabelStrokes];
        // Within half the gap of the drawn track's edge counts as on it.
        return SegmentMeetsBox(seg[0], seg[1], seg[2], seg[3], Grown(box, s.halfWidth + 0.5f * gap));
    });
}

bool PieceLabelPlacer::CoversJoint(const PieceLabelBox &box) const
{
    // As for the track: the joints' coverage answers at once where none is near or one lies well inside.
    if (joints_.Marked(Grown(box, widestTrack_), false) == 0)
        return false;
    if (joints_.Marked(Grown(box, narrowestTrack_), true) > 0)
        return true;
    return track_.Any(box, [&](uint32_t item) {
        const PieceLabelSpot &s = spots_[item / kPieceLabelStrokes];
        const uint32_t k = item % kPieceLabelStrokes;
        const float *seg = s.strokes[k];
        bool starts, ends;
        StrokeJoints(s, k, starts, ends);
        const PieceLabelBox grown = Grown(box, s.halfWidth);
        for (int end = 0; end < 2; end++) {
            const float x = seg[2 * end], y = seg[2 * end + 1];
            if ((end == 0 ? starts : ends) && x > grown.left && x < grown.right && y > grown.top && y < grown.bottom)
                return true;
        }
        return false;
    });
}

bool PieceLabelPlacer::LineMeetsLabel(const float line[4], float gap) const
{
    return labels_.Any(SegmentBox(line, 0.0f), [&](uint32_t i) {
        return SegmentMeetsBox(line[0], line[1], line[2], line[3], Grown(boxes_[i], 0.5f * gap));
    });
}

bool PieceLabelPlacer::MeetsLeader(const PieceLabelBox &box, float gap) const
{
    const PieceLabelBox grown = Grown(box, 0.5f * gap);
    return leaderCells_.Any(box, [&](uint32_t i) {
        const float *line = leaders_[i].line;
        return SegmentMeetsBox(line[0], line[1], line[2], line[3], grown);
    });
}

/** A place for a label, with the pass of placing that first tries it. */
struct PieceLabelPlacer::Candidate {
    PieceLabelBox box;
    uint32_t pass;        ///< kPassNear, kPassAlong or kPassFurther
    PieceLabelPlace kind; ///< on the piece or beside it
};

uint32_t PieceLabelPlacer::Places(uint32_t i, const PieceLabelRules &rules, Candidate *out) const
{
    const PieceLabelSpot &s = spots_[i];
    const float halfW = 0.5f * s.width, halfH = 0.5f * s.height, gap = rules.gap;
    const float normalX = -s.alongY, normalY = s.alongX;
    // How far the label's box reaches across the piece and along it from its centre.
    const float across = std::fabs(normalX) * halfW + std::fabs(normalY) * halfH;
    const float along = std::fabs(s.alongX) * halfW + std::fabs(s.alongY) * halfH;
    uint32_t n = 0;
    if (rules.onPiece && 2.0f * (along + gap) <= s.length)
        out[n++] = {BoxAround(s.x, s.y, halfW, halfH), kPassNear, PIECE_LABEL_ON_PIECE};
    // The side away from the plan's middle first: round a loop the labels stand outside it.
    const float outward = (s.x - middleX_) * normalX + (s.y - middleY_) * normalY < 0.0f ? -1.0f : 1.0f;
    const uint32_t rows = std::min(std::max(rules.rows, 1u), kMostRows);
    for (uint32_t row = 0; row < rows; row++) {
        const float distance = s.halfWidth + gap + across + static_cast<float>(row) * (s.height + gap);
        for (uint32_t k = 0; k < kShiftCount; k++) {
            const float shift = static_cast<float>(kShifts[k]) * along;
            // Past the piece's end a label stands beside its neighbour: only once nearer places are gone.
            const bool past = std::fabs(shift) > 0.5f * s.length;
            const uint32_t pass = row > 0 || past ? kPassFurther : k > 0 ? kPassAlong : kPassNear;
            for (float side : {outward, -outward})
                out[n++] = {BoxAround(s.x + side * normalX * distance + s.alongX * shift,
                                      s.y + side * normalY * distance + s.alongY * shift, halfW, halfH),
                            pass, PIECE_LABEL_BESIDE};
        }
    }
    // Last, the screen's eight compass points round the middle, row by row: on a bend, or among labels standing
    // across the piece, a label may find room, and a clear line, where the piece's own sides have none.
    for (uint32_t row = 0; row < rows; row++)
        for (uint32_t k = 0; k < kCompassPoints; k++) {
            // The box's nearest edge or corner clear of the track's edge by the gap, and a row further each time.
            const float clear = s.halfWidth + gap + static_cast<float>(row) * (s.height + gap);
            const float dx = kCompass[k][0], dy = kCompass[k][1];
            out[n++] = {BoxAround(s.x + dx * (halfW + clear), s.y + dy * (halfH + clear), halfW, halfH), kPassFurther,
                        PIECE_LABEL_BESIDE};
        }
    return n;
}

bool PieceLabelPlacer::TryPass(uint32_t i, const PieceLabelRules &rules, uint32_t pass)
{
    Candidate places[kMostPlaces];
    const uint32_t n = Places(i, rules, places);
    const float gap = rules.gap;
    const bool last = pass >= kPassOverTrack; // every place is tried again, on looser terms
    for (uint32_t k = 0; k < n; k++) {
        const Candidate &p = places[k];
        if (!last && p.pass != pass)
            continue;
        if (!Inside(p.box, rules.bounds) || MeetsLabel(p.box, gap) || MeetsLeader(p.box, gap))
            continue;
        // A label away from its piece is tied to it by a line, which must not cross another label either; the
        // untied pass drops the line instead.
        LeaderLine leader = {};
        leader.drawn = LeaderTo(spots_[i], p.box, gap, leader.line);
        const bool lineCrosses = leader.drawn && LineMeetsLabel(leader.line, gap);
        if (lineCrosses && pass != kPassUntied)
            continue;
        const bool overTrack = MeetsTrack(p.box, gap, p.kind == PIECE_LABEL_ON_PIECE ? static_cast<int32_t>(i) : -1);
        if (overTrack && (!last || CoversJoint(p.box)))
            continue; // over track only where nothing else is left, and never over a joint
        places_[i] = lineCrosses ? PIECE_LABEL_UNTIED : overTrack ? PIECE_LABEL_OVER_TRACK : p.kind;
        boxes_[i] = p.box;
        leader.drawn = leader.drawn && !lineCrosses;
        leaders_[i] = leader;
        labels_.Insert(Grown(p.box, gap), i);
        if (leader.drawn)
            leaderCells_.Insert(SegmentBox(leader.line, gap), i);
        return true;
    }
    return false;
}

void PieceLabelPlacer::Place(const PieceLabelRules &rules)
{
    const uint32_t count = Count();
    places_.assign(count, PIECE_LABEL_LEFT_OUT);
    boxes_.assign(count, PieceLabelBox{});
    leaders_.assign(count, LeaderLine{});
    float tallest = 0.0f;
    middleX_ = middleY_ = 0.0f;
    for (const PieceLabelSpot &s : spots_) {
        tallest = std::max(tallest, s.height);
        middleX_ += s.x / static_cast<float>(count);
        middleY_ += s.y / static_cast<float>(count);
    }
    labels_.Reset(rules.bounds, kCellLabels * tallest);
    track_.Reset(rules.bounds, kCellLabels * tallest);
    coverage_.Build(rules.bounds, kCoverageCell * tallest, spots_, false);
    joints_.Build(rules.bounds, kCoverageCell * tallest, spots_, true);
    widestTrack_ = 0.0f;
    narrowestTrack_ = count > 0 ? spots_[0].halfWidth : 0.0f;
    for (const PieceLabelSpot &s : spots_) {
        widestTrack_ = std::max(widestTrack_, s.halfWidth);
        narrowestTrack_ = std::min(narrowestTrack_, s.halfWidth);
    }
    leaderCells_.Reset(rules.bounds, kCellLabels * tallest);
    for (uint32_t i = 0; i < count; i++) {
        const PieceLabelSpot &s = spots_[i];
        for (uint32_t k = 0; k < s.strokeCount && k < kPieceLabelStrokes; k++)
            track_.Insert(SegmentBox(s.strokes[k], s.halfWidth + rules.gap), i * kPieceLabelStrokes + k);
    }
    // Pass by pass, so that every label has its nearest places before another takes them for a farther one.
    const uint32_t lastPass = rules.everyPiece ? kPassUntied : kPassOverTrack;
    for (uint32_t pass = kPassNear; pass <= lastPass; pass++)
        for (uint32_t i = 0; i < count; i++)
            if (places_[i] == PIECE_LABEL_LEFT_OUT && MiddleInside(spots_[i], rules.bounds))
                TryPass(i, rules, pass);
}

bool PieceLabelPlacer::Leader(uint32_t i, float line[4]) const
{
    if (i >= leaders_.size() || !leaders_[i].drawn)
        return false;
    for (int k = 0; k < 4; k++)
        line[k] = leaders_[i].line[k];
    return true;
}

/**
 * The line that ties a label placed away from its piece to the piece: from the track's edge at the piece's middle
 * to the nearest point of the label's box. @return false when the label stands against its piece and needs none
 */
static bool LeaderTo(const PieceLabelSpot &spot, const PieceLabelBox &box, float gap, float line[4])
{
    // The point of the box nearest the piece's middle.
    const float nearX = std::min(std::max(spot.x, box.left), box.right);
    const float nearY = std::min(std::max(spot.y, box.top), box.bottom);
    const float dx = nearX - spot.x, dy = nearY - spot.y, reach = std::sqrt(dx * dx + dy * dy);
    if (reach <= spot.halfWidth + 2.0f * gap)
        return false; // the label stands against its piece: it needs no line
    // From the track's edge to the box.
    const float from = std::min(spot.halfWidth, reach);
    line[0] = spot.x + dx / reach * from;
    line[1] = spot.y + dy / reach * from;
    line[2] = nearX;
    line[3] = nearY;
    return true;
}

static_assert(sizeof(PieceLabelSpot) % 4 == 0, "a spot is hashed four bytes at a time");

bool PieceLabelAddStroke(PieceLabelSpot &spot, float x0, float y0, float x1, float y1)
{
    if (spot.strokeCount >= kPieceLabelStrokes)
        return false;
    float *segment = spot.strokes[spot.strokeCount++];
    segment[0] = x0;
    segment[1] = y0;
    segment[2] = x1;
    segment[3] = y1;
    return true;
}
