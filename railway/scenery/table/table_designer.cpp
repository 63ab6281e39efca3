/** @file table_designer.cpp The table designer's pointer editing, length labels and outline bounds.
 *
 * The pointer edits in one of three modes, found by a hit test whenever no button is held and kept
 * while one is: over nothing a click adds a point, until every outline is closed; over a point a
 * click closes the outline (on the first point of an open outline), a drag moves the point or with
 * Shift the whole outline, and a right click deletes it; over an edge midpoint a click inserts a
 * point and a right click makes the edge curved or straight again.
 */
#include "railway/scenery/table/table_designer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/print/plat_print.h"
#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/table/table_render.h"
#include "railway/track/track_schematic.h"

TableScreenState gTableScreen;

void TableScreenInit()
{
    ClearTablePolygons();
    LoadTablePreset(1);
    SetTableChanged();
    gTableScreen.units = TABLE_UNITS_METRIC;
}

static constexpr float kPickPixels = 10.0f; ///< the pick radius on screen
static constexpr float kInchesPerCm = 1.0f / 2.54f;
static constexpr int32_t kLabelMinCharacters = 4; ///< short labels move off the edge as if this long
static constexpr float kDegreesPerRadian = 57.295776f;
static constexpr int kDegreeSign = 176; ///< the degree sign's character in the designer's font

void TableOutlineEdit(const TablePointerState &pointer)
{
    SetTablePickRadius(gTableView.scale * kPickPixels);
    Vector4 v(pointer.x / (gTableView.width / 640.0f), pointer.y / (gTableView.height / 480.0f), 0.0f, 0.0f);
    if (v.y < kTableButtonBand)
        return;
    int32_t held = pointer.leftHeld || pointer.rightHeld;
    if (!held)
        gTableScreen.editMode = TableHitTest(v);
    int32_t &status = gTableScreen.statusText;
    switch (gTableScreen.editMode) {
        case 0:
            ClearCurrentSelection();
            if (pointer.leftPressed) {
                AddPointAtPointer(v);
                return;
            }
            status = TableTakesNewPoints() ? TABLE_STATUS_ADD : TABLE_STATUS_CLOSED;
            break;
        case 1:
            if (!held)
                SelectPointAtPointer(v);
            if (pointer.leftPressed && CanCloseCurrentPolygon()) {
                AddPointAtPointer(v);
                return;
            }
            if (pointer.leftHeld) {
                DragAtPointer(v, pointer.shift);
                status = TABLE_STATUS_DRAG;
            } else if (pointer.rightPressed) {
                DeletePointAtPointer(v);
                status = TABLE_STATUS_DELETED;
            } else {
                status = CanCloseCurrentPolygon() ? TABLE_STATUS_CAN_CLOSE : TABLE_STATUS_POINT;
            }
            break;
        default:
            HoverEdgeAtPointer(v);
            if (pointer.leftPressed) {
                InsertPointOnHoveredEdge();
                return;
            }
            if (pointer.rightPressed) {
                ToggleHoveredEdgeCurve();
                return;
            }
            status = TABLE_STATUS_EDGE;
            break;
    }
}

void TableUnitsKey(int32_t spaceDown)
{
    if (spaceDown && !gTableScreen.spaceDown)
        gTableScreen.units = gTableScreen.units == TABLE_UNITS_METRIC ? TABLE_UNITS_IMPERIAL : TABLE_UNITS_METRIC;
    gTableScreen.spaceDown = spaceDown != 0;
}

/** Writes the length in the current units. */
static void DimensionText(float length, char *text, size_t size)
{
    text[0] = '\0';
    if (gTableScreen.units == TABLE_UNITS_IMPERIAL) {
        int32_t feet = static_cast<int32_t>(length * kInchesPerCm / 12.0f);
        int32_t inches = static_cast<int32_t>((length - static_cast<float>(feet) * 12.0f * 2.54f) * kInchesPerCm);
        if (feet == 0)
            std::snprintf(text, size, "%d\"", inches);
        else if (inches != 0)
            std::snprintf(text, size, "%d' %d\"", feet, inches);
        else
            std::snprintf(text, size, "%d'", feet);
    } else if (gTableScreen.units == TABLE_UNITS_METRIC) {
        if (length < 100.0f)
            std::snprintf(text, size, "%0.0fcm", length);
        else
            std::snprintf(text, size, "%0.2fm", length * 0.01f);
    }
}

void FormatDimension(float length, const Vector4 &start, const Vector4 &end, char *text, size_t size, float &x,
                     float &y)
{
    DimensionText(length, text, size);
    int32_t sx = static_cast<int32_t>(start.x), sy = static_cast<int32_t>(start.y);
    int32_t dx = static_cast<int32_t>(end.x) - sx, dy = static_cast<int32_t>(end.y) - sy;
    x = static_cast<float>(sx + dx / 2);
    y = static_cast<float>(sy + dy / 2);
    if (dx == 0 && dy == 0)
        return;
    float l = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    float n = static_cast<float>(std::max<int32_t>(static_cast<int32_t>(std::strlen(text)), kLabelMinCharacters));
    float across = static_cast<float>(dy) / l * n;
    if (across > 0.0f)
        across *= n;
    float along = static_cast<float>(dx) / l;
    if (along < 0.0f)
        along *= 2.0f;
    x += across;
    y -= along * 8.0f;
}

int32_t FormatCornerAngle(float radians, char *text, size_t size)
{
    float degrees = radians * kDegreesPerRadian;
    if (degrees < 0.0f)
        return 0;
    std::snprintf(text, size, "%.0f%c", degrees, kDegreeSign);
    return 1;
}

void TableOutlineBounds(float &minX, float &minY, float &maxX, float &maxY)
{
    for (int32_t i = 0; i < TablePolygonCount(); i++)
        for (int32_t j = 0; j < TablePolygonPointCount(i); j++) {
            float x = 0.0f, y = 0.0f;
            TablePolygonPoint(x, y, i, j);
            if (x < minX)
                minX = x;
            else if (x > maxX)
                maxX = x;
            if (y < minY)
                minY = y;
            else if (y > maxY)
                maxY = y;
        }
}

void PrintTableOutlinesWith(void *target, TablePrintLine line)
{
    for (int32_t i = 0; i < TablePolygonCount(); i++) {
        int32_t n = TablePolygonPointCount(i);
        if (n <= 1)
            continue;
        float px = 0.0f, py = 0.0f;
        for (int32_t j = 0; j < n; j++) {
            float tx = 0.0f, ty = 0.0f, x = 0.0f, y = 0.0f;
            TablePolygonPoint(tx, ty, i, j);
            SchematicToPage(tx, ty, x, y);
            if (j > 0)
                line(target, static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(x),
                     static_cast<int32_t>(y), kTablePrintColour, kTablePrintWidth);
            px = x;
            py = y;
        }
    }
}

/** The print layer's line with the job behind the untyped target. */
static void PrintJobLine(void *target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    PrintLine(static_cast<PrintJob *>(target), x1, y1, x2, y2, colour, width);
}

void PrintTableOutlines(void *job)
{
    if (job == nullptr)
        return;
    PrintTableOutlinesWith(job, PrintJobLine);
}
