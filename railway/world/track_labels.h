/** @file track_labels.h The plan view's catalogue-number labels, placed by the label placer and drawn over the
 *  3-D world. */
#pragma once

/** Points the track drawing's label hooks and the label placer's text drawer at the World's label set. */
void InstallTrackLabels();

/** Draws the labels the track drawing placed this frame, over everything 3-D and under the HUD; then forgets them. */
void DrawTrackLabels();
