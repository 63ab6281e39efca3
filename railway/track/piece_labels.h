/** @file piece_labels.h Placing the catalogue numbers of track pieces in a drawn plan, apart from one another and
 *  clear of the track: the plan view and the printed schematic place theirs alike. */
#pragma once

#include <cstdint>
#include <vector>

#include "railway/track/track_piece.h"

constexpr uint32_t kPieceLabelRouteStrokes = 10;                     ///< segments a route is drawn as here
constexpr uint32_t kPieceLabelStrokes = 2 * kPieceLabelRouteStrokes; ///< a points piece's two routes
constexpr uint32_t kPieceLabelCapacity = kTrackPieceRecords;         ///< pieces a placer takes at most

/** A rectangle of the surface, y down, edges included. */
struct PieceLabelBox {
    float left, top, right, bottom;
};

/**
 * One piece to label, in the units of the surface the plan is drawn on (screen pixels, page dots), y down. Every
 * byte is set (the record is cleared first), so that equal records mean the same placement.
 */
struct PieceLabelSpot {
    float x, y;                           ///< the middle of the piece's first route
    float alongX, alongY;                 ///< the route's direction there, unit length
    float length;                         ///< the route's length
    float halfWidth;                      ///< half the drawn track's width
    float width, height;                  ///< the label's text box
    uint32_t strokeCount;                 ///< segments in strokes
    float strokes[kPieceLabelStrokes][4]; ///< the piece's track as segments: x0, y0, x1, y1
    char text[kTrackPieceLabelSize];      ///< the label
};

/** Where a label went. */
enum PieceLabelPlace : uint8_t {
    PIECE_LABEL_LEFT_OUT = 0, ///< no room clear of the other labels inside the bounds, or the piece out of them
    PIECE_LABEL_ON_PIECE,     ///< on its piece, between its joints
    PIECE_LABEL_BESIDE,       ///< beside its piece, clear of all track
    PIECE_LABEL_OVER_TRACK,   ///< beside its piece over other track: the only room left there
    PIECE_LABEL_UNTIED,       ///< near its piece with no line to it, which would cross another label
};

/** How a surface places its labels. */
struct PieceLabelRules {
    PieceLabelBox bounds; ///< every label stays inside
    float gap;            ///< kept between a label and the track or another label
    bool onPiece;         ///< a label may stand on its own piece where it fits between the joints
    bool everyPiece;      ///< a label is left out only where no place is clear of labels (paper has no closer view)
    uint32_t rows;        ///< rows of places beside a piece, each a label's height further out
};

/**
 * Places one label per piece. A label's places, in the order they are tried: on its piece where the piece is
 * longer than the label (so that it covers no joint); beside the piece's middle, across the track from it and
 * clear of the drawn width, first on the side away from the plan's middle, then on the other; shifted along the
 * piece; a row further out; and last at the screen's compass points round the middle, which find room on a bend
 * where the piece's own sides have none. A place is free when it lies inside the bounds, keeps the gap from every
 * label and every line placed, and keeps off the track; a label away from its piece gets a line to it, which must
 * cross no other label. Placing goes in passes: every label tries its nearest places (on the piece, or right
 * beside its middle) before any takes a place along its piece, and those before any goes further out, so that a
 * label is not pushed off by another's far place. A label with no free place takes its first place that is clear
 * of labels and of every joint though over other track; where there is none it is left out, so that labels never
 * cover one another or a joint. Where every piece must keep a label (on paper), a label still without a place
 * takes the first place clear of labels and lines, untied where its line would cross another label. Within a pass
 * labels go in the order they were added. A piece whose middle lies outside the bounds gets no label.
 *
 * A grid of cells about a label high holds the placed labels, their lines and the track's segments, so that each
 * test looks at the neighbourhood alone; two finer maps of where the track's middle lines and joints run, summed
 * so that a rectangle is read in four steps, settle most tests against the track at once. A plan like the demo's
 * places in well under a millisecond; the largest layouts seen whole, crowded far closer than their labels, take
 * tens of milliseconds, which is why the plan view places only when its view has changed.
 */
class PieceLabelPlacer {
public:
    /** Forgets every spot. */
    void Clear();

    /** Adds a spot. @return false when the placer is full and the spot was left out */
    bool Add(const PieceLabelSpot &spot);

    /** Places every spot's label by the rules. */
    void Place(const PieceLabelRules &rules);

    /** @return a fingerprint of the spots and the rules: the same fingerprint places the same */
    uint64_t Fingerprint(const PieceLabelRules &rules) const;

    uint32_t Count() const { return static_cast<uint32_t>(spots_.size()); } ///< spots added
    const PieceLabelSpot &Spot(uint32_t i) const { return spots_[i]; }      ///< a spot
    PieceLabelPlace Placed(uint32_t i) const { return places_[i]; }         ///< where its label went
    const PieceLabelBox &Box(uint32_t i) const { return boxes_[i]; }        ///< the label's box, where placed
    /**
     * The line that ties a label placed away from its piece to the piece, as placed: from the track's edge at the
     * piece's middle to the nearest point of the label's box.
     * @return false when the label stands against its piece, or was left out or untied
     */
    bool Leader(uint32_t i, float line[4]) const;

private:
    /** Square cells over the bounds. */
    struct Cells {
        float left = 0, top = 0, cell = 1; ///< the first cell's corner and a cell's side
        int32_t columns = 0, rows = 0;     ///< cells across and down
        /** Covers an area with cells of a size, or larger ones where more than mostAcross would span it. */
        void Cover(const PieceLabelBox &area, float cellSize, int32_t mostAcross);
    };

    /** Items in cells; an item sits in every cell its box touches. */
    struct Grid : Cells {
        std::vector<std::vector<uint32_t>> cells;
        void Reset(const PieceLabelBox &area, float cellSize);
        void Insert(const PieceLabelBox &box, uint32_t item);
        /** The cell range a box touches, clamped to the grid. @return false when it misses the grid */
        bool Range(const PieceLabelBox &box, int32_t &c0, int32_t &r0, int32_t &c1, int32_t &r1) const;
        /** @return true when the test holds for an item of a cell the box touches (an item may be tested twice) */
        template <typename Test>
        bool Any(const PieceLabelBox &box, Test test) const;
    };

    /**
     * Which small cells the track's middle lines pass through (or hold its joints), summed so that any rectangle's
     * count of such cells takes four reads.
     */
    struct Coverage : Cells {
        std::vector<uint32_t> sums; ///< (columns + 1) x (rows + 1): the marked cells above and left of each corner
        void Build(const PieceLabelBox &area, float cellSize, const std::vector<PieceLabelSpot> &spots, bool joints);
        /** @return the marked cells wholly inside the box (inside), or touching it */
        uint32_t Marked(const PieceLabelBox &box, bool inside) const;
    };

    struct Candidate;
    /** A label's leader line, where it has one. */
    struct LeaderLine {
        bool drawn;    ///< the label has one
        float line[4]; ///< x0, y0 at the piece, x1, y1 at the label
    };

    /** @return true when the box comes within the gap of a label placed */
    bool MeetsLabel(const PieceLabelBox &box, float gap) const;
    /** @return true when the box comes within half the gap of the track, that of ownSpot (not -1) aside */
    bool MeetsTrack(const PieceLabelBox &box, float gap, int32_t ownSpot) const;
    /** @return true when the box comes within the track's half width of a joint, where a route starts or ends */
    bool CoversJoint(const PieceLabelBox &box) const;
    /** @return true when the line comes within half the gap of a label placed */
    bool LineMeetsLabel(const float line[4], float gap) const;
    /** @return true when the box comes within half the gap of a leader line placed */
    bool MeetsLeader(const PieceLabelBox &box, float gap) const;
    /** Lists a label's places in the order they are tried. @return how many */
    uint32_t Places(uint32_t i, const PieceLabelRules &rules, Candidate *out) const;
    /** Places a label at its first free place of a pass. @return true when placed */
    bool TryPass(uint32_t i, const PieceLabelRules &rules, uint32_t pass);

    std::vector<PieceLabelSpot> spots_;
    std::vector<PieceLabelPlace> places_;
    std::vector<PieceLabelBox> boxes_;
    std::vector<LeaderLine> leaders_;
    float middleX_ = 0, middleY_ = 0; ///< the middle of the spots: labels stand away from it first
    Grid labels_;                     ///< placed labels by spot
    Grid track_;                      ///< segments by spot x kPieceLabelStrokes + segment
    Grid leaderCells_;                ///< placed leader lines by spot
    Coverage coverage_;               ///< where the track runs, for quick answers
    Coverage joints_;                 ///< where its joints are
    float widestTrack_ = 0;           ///< the largest half width of the track
    float narrowestTrack_ = 0;        ///< the smallest
};

/** Adds a segment of a piece's drawn track to its spot. @return false when the spot is full and it was dropped */
bool PieceLabelAddStroke(PieceLabelSpot &spot, float x0, float y0, float x1, float y1);
