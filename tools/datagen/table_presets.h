/** @file table_presets.h The six ready-made tables of the designer, shared by the data generator and
 *  the fuzz seeds of the table section. */
#pragma once

#include <cmath>
#include <cstdint>

#include "railway/scenery/table/table_polygon.h"

/** Appends a closed outline of n points (table units) with the given curved edges (bit i = edge i). */
inline void TablePresetOutline(const float (*points)[2], int32_t n, uint64_t curvedEdges)
{
    TablePolygon &outline = gTablePolygons.outlines[gTablePolygons.count++];
    outline = TablePolygon();
    for (int32_t i = 0; i < n; i++) {
        outline.points[i] = Vector4(points[i][0], points[i][1], 0.0f, 0.0f);
        outline.curved[i] = static_cast<int32_t>((curvedEdges >> i) & 1);
    }
    outline.count = n;
    outline.closed = 1;
}

/**
 * Makes preset n (1 to 6) the table's outlines: 1 a plain board, 2 an L with a curved end, 3 an oval,
 * 4 two separate boards, 5 a board with rounded ends, 6 a frame round an operating well.
 * Presets 1, 2 and 5 stand on four legs, the others on eight.
 */
inline void BuildTablePreset(int32_t n)
{
    gTablePolygons.count = 0;
    gTablePolygons.current = nullptr;
    if (n == 1) {
        const float board[4][2] = {{-300, -150}, {300, -150}, {300, 150}, {-300, 150}};
        TablePresetOutline(board, 4, 0);
    } else if (n == 2) {
        const float l[6][2] = {{-350, -200}, {350, -200}, {350, 100}, {-130, 100}, {-130, 250}, {-350, 250}};
        TablePresetOutline(l, 6, 1u << 4);
    } else if (n == 3) {
        float oval[12][2];
        for (int32_t i = 0; i < 12; i++) {
            float a = 6.2831853f * static_cast<float>(i) / 12.0f;
            oval[i][0] = std::round(380.0f * std::cos(a));
            oval[i][1] = std::round(220.0f * std::sin(a));
        }
        TablePresetOutline(oval, 12, 0xFFF);
    } else if (n == 4) {
        const float left[4][2] = {{-420, -150}, {-40, -150}, {-40, 150}, {-420, 150}};
        const float right[4][2] = {{40, -100}, {420, -100}, {420, 100}, {40, 100}};
        TablePresetOutline(left, 4, 0);
        TablePresetOutline(right, 4, 0);
    } else if (n == 5) {
        const float rounded[6][2] = {{-250, -180}, {250, -180}, {400, 0}, {250, 180}, {-250, 180}, {-400, 0}};
        TablePresetOutline(rounded, 6, (1u << 1) | (1u << 2) | (1u << 4) | (1u << 5));
    } else if (n == 6) {
        const float outer[4][2] = {{-400, -250}, {400, -250}, {400, 250}, {-400, 250}};
        const float well[4][2] = {{-200, -80}, {200, -80}, {200, 80}, {-200, 80}};
        TablePresetOutline(outer, 4, 0);
        TablePresetOutline(well, 4, 0);
    }
}
