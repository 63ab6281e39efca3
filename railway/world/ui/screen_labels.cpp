/** @file screen_labels.cpp Placing screen labels: each tries five anchors around its point and keeps the least crowded.
 */
#include "railway/world/ui/screen_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps a frame's text labels from covering one another and draws them through a replaceable hook.
// Adding a label stores it centred on its point and, if it then overlaps a stored one, scores five
// placements around that point and keeps the lowest. The resolving pass repeats that choice once
// the set has filled, since labels added later may have landed on earlier ones. Drawing turns each
// chosen anchor into a text position and goes through the one shared hook table, which starts with
// this do-nothing drawer so that the call needs no null check.
static void NoDrawText(float, float, float, int32_t, uint32_t, const char *)
{}

static ScreenLabelHooks sScreenLabelHooks = {NoDrawText};

ScreenLabelHooks &GetScreenLabelHooks()
{
    return sScreenLabelHooks;
}

void ResetScreenLabelHooks()
{
    sScreenLabelHooks = {NoDrawText};
}

ScreenLabelRect ScreenLabel::Rect(int32_t withAnchor) const
{
    // For a 40 x 10 label at (100, 50), above-left gives {60, 40, 99, 49} and below-right {101,
    // 51, 140, 60}. The one-pixel inset on the sides facing the point keeps the four corner
    // placements from touching, as edges count as inside.
    const float w = width, h = height;
    switch (withAnchor) {
        case LABEL_ABOVE_LEFT:
            return {x - w, y - h, x - 1, y - 1};
        case LABEL_ABOVE_RIGHT:
            return {x + 1, y - h, x + w, y - 1};
        case LABEL_BELOW_RIGHT:
            return {x + 1, y + 1, x + w, y + h};
        case LABEL_BELOW_LEFT:
            return {x - w, y + 1, x - 1, y + h};
        default:
            return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
    }
}

void ScreenLabel::AnchorPoint(float &outX, float &outY, int32_t &outAlign) const
{
    // The x stays on the point for each anchor; the alignment alone sends the text left, right or
    // both ways. The y is the top of the label's rectangle, give or take that inset.
    outX = x;
    switch (anchor) {
        case LABEL_ABOVE_LEFT:
            outY = y - height;
            outAlign = LABEL_ALIGN_RIGHT;
            break;
        case LABEL_ABOVE_RIGHT:
            outY = y - height;
            outAlign = LABEL_ALIGN_LEFT;
            break;
        case LABEL_BELOW_RIGHT:
            outY = y;
            outAlign = LABEL_ALIGN_LEFT;
            break;
        case LABEL_BELOW_LEFT:
            outY = y;
            outAlign = LABEL_ALIGN_RIGHT;
            break;
        default:
            outY = y - height / 2;
            outAlign = LABEL_ALIGN_CENTRE;
            break;
    }
}

/** @return true when the point lies inside the rectangle, edges included */
static bool Inside(float px, float py, const ScreenLabelRect &r)
{
    return px >= r.left && px <= r.right && py >= r.top && py <= r.bottom;
}

bool ScreenLabel::Overlaps(const ScreenLabel &other) const
{
    ScreenLabelRect a = Rect(anchor), b = other.Rect(other.anchor);
    return Inside(a.left, a.top, b) || Inside(a.right, a.top, b) || Inside(a.left, a.bottom, b) ||
           Inside(a.right, a.bottom, b);
}

int32_t ScreenLabel::OverlapScore(const ScreenLabel *other, int32_t withAnchor)
{
    if (other == nullptr)
        return kScreenLabelScoreMissing;
    ScreenLabelRect a = Rect(withAnchor), b = other->Rect(other->anchor);
    // Overlap along each axis; negative, the gap between them.
    float across = std::min(a.right, b.right) - std::max(a.left, b.left);
    float down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    int32_t score = static_cast<int32_t>(across * down);
    // Two negative gaps multiply to a positive product, so the sign is forced: gaps of -5 and -4
    // give -20, not 20. An overlap of 30 by 6 scores 180.
    if (across < 0 || down < 0)
        score = -std::abs(score);
    return score;
}

void ScreenLabel::Draw() const
{
    float px, py;
    int32_t align;
    AnchorPoint(px, py, align);
    // The text is placed within [x, x + width]: a right-aligned label ends at its point, a centred one straddles it.
    float left = align == LABEL_ALIGN_RIGHT ? px - width : align == LABEL_ALIGN_CENTRE ? px - width / 2 : px;
    sScreenLabelHooks.drawText(left, py - 2, width, align, kScreenLabelColour, text);
}

uint32_t ScreenLabelSet::Add(float x, float y, float width, float height, const char *text)
{
    if (count >= kMaxScreenLabels)
        return 1;
    ScreenLabel &label = labels[count];
    label.x = x;
    label.y = y;
    label.width = width;
    label.height = height;
    // Text over 127 bytes is cut to leave room for the terminator, and null is stored as an empty
    // string.
    std::snprintf(label.text, sizeof label.text, "%s", text != nullptr ? text : "");
    label.anchor = LABEL_CENTRED;
    count++;
    if (AnyOverlap(count - 1))
        label.anchor = BestAnchor(count - 1);
    return 0;
}

void ScreenLabelSet::ResolveOverlaps()
{
    // A single pass: each label is judged against the anchors already changed before it, and
    // earlier ones are not revisited, so some overlap can remain.
    for (uint32_t i = 0; i < count; i++)
        if (AnyOverlap(i))
            labels[i].anchor = BestAnchor(i);
}

void ScreenLabelSet::DrawAll() const
{
    for (uint32_t i = 0; i < count; i++)
        labels[i].Draw();
}

bool ScreenLabelSet::AnyOverlap(uint32_t label) const
{
    for (uint32_t i = 0; i < count; i++)
        if (i != label && labels[label].Overlaps(labels[i]))
            return true;
    return false;
}

int32_t ScreenLabelSet::ScoreAnchor(uint32_t label, int32_t anchor)
{
    ScreenLabel &moved = labels[label];
    int32_t kept = moved.anchor;
    // Overlaps reads the label's own anchor, so the candidate is set for the trial and the old one
    // put back before returning.
    moved.anchor = anchor;
    int32_t worst = kScreenLabelScoreApart;
    for (uint32_t i = 0; i < count; i++)
        if (i != label && moved.Overlaps(labels[i]))
            worst = std::max(worst, moved.OverlapScore(&labels[i], anchor));
    moved.anchor = kept;
    return worst;
}

int32_t ScreenLabelSet::BestAnchor(uint32_t label)
{
    int32_t best = LABEL_CENTRED, bestScore = ScoreAnchor(label, LABEL_CENTRED);
    for (int32_t anchor = 1; anchor < kScreenLabelAnchors; anchor++) {
        int32_t score = ScoreAnchor(label, anchor);
        if (score < bestScore) {
            best = anchor;
            bestScore = score;
        }
    }
    return best;
}
