/** @file piece_label_fixture.h Label spots of pieces drawn as straights and arcs, for the label placer's tests. */
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "railway/track/piece_labels.h"

namespace piece_label_fixture {

constexpr float kWidth = 40.0f, kHeight = 14.0f, kHalfTrack = 2.0f; ///< a screen label's box and a ribbon's half width

/** A spot whose route runs through the given points (y down), with a label of the usual size. */
inline PieceLabelSpot Spot(const std::vector<float> &points, const char *text, float halfTrack = kHalfTrack)
{
    PieceLabelSpot s;
    std::memset(&s, 0, sizeof s);
    std::snprintf(s.text, sizeof s.text, "%s", text);
    const size_t n = points.size() / 2;
    float length = 0.0f;
    for (size_t k = 1; k < n && s.strokeCount < kPieceLabelStrokes; k++) {
        float *seg = s.strokes[s.strokeCount++];
        seg[0] = points[2 * k - 2], seg[1] = points[2 * k - 1], seg[2] = points[2 * k], seg[3] = points[2 * k + 1];
        length += std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
    }
    // The middle: half the length along the route.
    float walked = 0.0f;
    for (uint32_t k = 0; k < s.strokeCount; k++) {
        const float *seg = s.strokes[k];
        const float piece = std::hypot(seg[2] - seg[0], seg[3] - seg[1]);
        if (walked + piece >= 0.5f * length && piece > 0.0f) {
            const float t = (0.5f * length - walked) / piece;
            s.x = seg[0] + t * (seg[2] - seg[0]);
            s.y = seg[1] + t * (seg[3] - seg[1]);
            s.alongX = (seg[2] - seg[0]) / piece;
            s.alongY = (seg[3] - seg[1]) / piece;
            break;
        }
        walked += piece;
    }
    s.length = length;
    s.halfWidth = halfTrack;
    s.width = kWidth;
    s.height = kHeight;
    return s;
}

/** A straight piece from one point to another, in ten strokes. */
inline PieceLabelSpot Straight(float x0, float y0, float x1, float y1, const char *text)
{
    std::vector<float> points;
    for (int k = 0; k <= 10; k++)
        points.insert(points.end(), {x0 + (x1 - x0) * k / 10.0f, y0 + (y1 - y0) * k / 10.0f});
    return Spot(points, text);
}

/** An arc about a centre from one angle to another (radians, y down), in ten strokes. */
inline PieceLabelSpot Arc(float cx, float cy, float radius, float from, float to, const char *text)
{
    std::vector<float> points;
    for (int k = 0; k <= 10; k++) {
        const float a = from + (to - from) * k / 10.0f;
        points.insert(points.end(), {cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return Spot(points, text);
}

} // namespace piece_label_fixture
