/** @file track_labels.h The plan view's catalogue-number labels, placed by the label placer and drawn over the
 *  3-D world. */
#pragma once

#include <cstdint>

/** Points the track drawing's label hooks and the label placer's text drawer at the World's label set. */
void InstallTrackLabels();

/** Draws the labels the track drawing placed this frame, over everything 3-D and under the HUD; then forgets them. */
void DrawTrackLabels();

/** What the plan view's labels came to in the last frame that showed them. */
struct TrackLabelCounts {
    uint32_t shown;    ///< labels shown
    uint32_t inView;   ///< pieces whose middle lies in the view, between the bars
    uint32_t labelled; ///< of those, the pieces whose label is shown
    uint32_t placings; ///< times the labels were placed since start-up: only when the layout or the view changed
    uint32_t lastPlacingMicros; ///< what the last placing took: a costly plan is not placed while it moves
};

/** @return the counts of the last frame that showed labels */
TrackLabelCounts GetTrackLabelCounts();
