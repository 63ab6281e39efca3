/** @file table_fixture.h Outlines for the table tests and benchmark: squares, L shapes, rings of points; a table
 *  built for the track and the scenery to be held to. */
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "railway/scenery/table/table_footprint.h"
#include "railway/scenery/table/table_geometry.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/table/table_services.h"

/** Puts the outline set and the designer's view back to their start. */
inline void ResetTableOutlines()
{
    static TablePolygonSet blank;
    gTablePolygons = blank;
    gTableView = TableScreenView{};
    ResetTableServices();
}

/** Appends an outline of the given points (table units); closed unless told otherwise. */
inline TablePolygon &AddOutline(std::initializer_list<std::pair<float, float>> points, int32_t closed = 1)
{
    TablePolygon &outline = gTablePolygons.outlines[gTablePolygons.count++];
    outline.Restart();
    for (auto p : points) {
        outline.points[outline.count] = Vector4(p.first, p.second, 0.0f, 0.0f);
        outline.curved[outline.count++] = 0;
    }
    outline.closed = closed;
    return outline;
}

/** An axis-aligned square outline from (x0, y0) to (x1, y1). */
inline TablePolygon &AddRectangle(float x0, float y0, float x1, float y1)
{
    return AddOutline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

/** A closed ring of n points round (cx, cy), every edge curved when curved is set. */
inline TablePolygon &AddRing(float cx, float cy, float radius, int32_t n, int32_t curved)
{
    TablePolygon &outline = gTablePolygons.outlines[gTablePolygons.count++];
    outline.Restart();
    for (int32_t i = 0; i < n; i++) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        outline.points[i] = Vector4(cx + radius * std::cos(a), cy + radius * std::sin(a), 0.0f, 0.0f);
        outline.curved[i] = curved;
    }
    outline.count = n;
    outline.closed = 1;
    return outline;
}

/** Ten closed 64-point outlines with every edge curved, side by side: the largest table there is. */
inline void AddTenFullOutlines()
{
    for (int32_t k = 0; k < kMaxTablePolygons; k++)
        AddRing(-400.0f + 200.0f * static_cast<float>(k % 5), k < 5 ? -200.0f : 200.0f, 90.0f, kTablePolygonPoints, 1);
}

/** Makes the table the one outline through these points of the world and builds it: the drawn top stands 2 units
 *  off the designed points, so they are designed 2 units further on. */
inline void UseWorldTable(std::initializer_list<std::pair<float, float>> world)
{
    ResetTableOutlines();
    TablePolygon &outline = AddOutline({});
    for (auto p : world)
        outline.points[outline.count++] = Vector4(p.first + 2.0f, p.second + 2.0f, 0.0f, 0.0f);
    BuildTableGeometry();
}

/** The table's rule with its tolerance, as the World hands it to the track and the scenery. */
inline uint32_t FootprintOnBuiltTable(const Vector4 *corners, uint32_t count)
{
    return TableTopHoldsFootprint(corners, static_cast<int32_t>(count), kTableFootprintTolerance) ? 1u : 0u;
}
