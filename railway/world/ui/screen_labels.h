/** @file screen_labels.h Short text labels anchored at screen points, placed so that they overlap least. */
#pragma once

#include <cstdint>

constexpr uint32_t kMaxScreenLabels = 1024;          ///< labels a set holds
constexpr uint32_t kScreenLabelTextSize = 128;       ///< text bytes of one label, the terminator included
constexpr uint32_t kScreenLabelColour = 0xFFF0F0F0;  ///< label text colour
constexpr int32_t kScreenLabelScoreApart = -100000;  ///< score of an anchor that overlaps nothing
constexpr int32_t kScreenLabelScoreMissing = 100000; ///< score against a missing label

/** Where a label sits around its point. */
enum ScreenLabelAnchor : int32_t {
    LABEL_CENTRED = 0,     ///< centred on the point
    LABEL_ABOVE_LEFT = 1,  ///< above and left of it
    LABEL_ABOVE_RIGHT = 2, ///< above and right
    LABEL_BELOW_RIGHT = 3, ///< below and right
    LABEL_BELOW_LEFT = 4,  ///< below and left
    kScreenLabelAnchors = 5,
};

/** Text alignment within a label's width. */
enum ScreenLabelAlign : int32_t {
    LABEL_ALIGN_LEFT = 0,
    LABEL_ALIGN_CENTRE = 1,
    LABEL_ALIGN_RIGHT = 2,
};

/** A screen rectangle, edges included. */
struct ScreenLabelRect {
    float left, top, right, bottom; ///< screen pixels
};

/** One label. */
class ScreenLabel {
public:
    float x = 0, y = 0;                   ///< the anchored point, screen pixels
    float width = -1, height = -1;        ///< size; -1 until set
    char text[kScreenLabelTextSize] = {}; ///< the text
    int32_t anchor = LABEL_CENTRED;       ///< a ScreenLabelAnchor

    /** @return the rectangle the label covers with the given anchor */
    ScreenLabelRect Rect(int32_t withAnchor) const;

    /** @return the text position for the anchor; outAlign receives the alignment */
    void AnchorPoint(float &outX, float &outY, int32_t &outAlign) const;

    /** @return true when a corner of this label's rectangle lies inside the other's */
    bool Overlaps(const ScreenLabel &other) const;

    /**
     * Measures how much this label, moved to an anchor, overlaps another: the product of the
     * overlaps along both axes, negative when they are apart in either.
     * @param other the other label, or null
     */
    int32_t OverlapScore(const ScreenLabel *other, int32_t withAnchor);

    /** Draws the text through the label hooks. */
    void Draw() const;
};

/** The text drawer the labels use; the engine's text layer fills it in. Does nothing by default. */
struct ScreenLabelHooks {
    /** Draws text shrunk to fit width and aligned within [x, x + width]. */
    void (*drawText)(float x, float y, float width, int32_t align, uint32_t colour, const char *text);
};

/** @return the hooks; never null, every pointer set */
ScreenLabelHooks &GetScreenLabelHooks();

/** Puts every hook back to its do-nothing default. */
void ResetScreenLabelHooks();

/** The labels of one frame. */
class ScreenLabelSet {
public:
    uint32_t count = 0;                   ///< labels in use
    ScreenLabel labels[kMaxScreenLabels]; ///< the labels

    /**
     * Adds a label centred on its point, or at its best anchor when that overlaps another.
     * @return 0 when added, 1 when the set is full and the label was refused
     */
    uint32_t Add(float x, float y, float width, float height, const char *text);

    /** Moves every label that overlaps another to its best anchor, in order. */
    void ResolveOverlaps();

    /** Draws every label in order. */
    void DrawAll() const;

    /** @return true when the label overlaps any other */
    bool AnyOverlap(uint32_t label) const;

    /** @return the worst overlap of the label moved to an anchor, kScreenLabelScoreApart when it overlaps none */
    int32_t ScoreAnchor(uint32_t label, int32_t anchor);

    /** @return the anchor with the smallest score; ties keep the lower number */
    int32_t BestAnchor(uint32_t label);
};
