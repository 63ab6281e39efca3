/** @file track_schematic.cpp The printed track schematic.
 *
 * The page shows a header (a picture and the layout's name), every laid piece as a thin line
 * along its routes with its catalogue number, and the table outlines, which the table code
 * prints through SchematicToPage. The first and last tenth of each route stay blank, so the
 * pieces show as separate strokes. When the table outlines give no usable bounds the plan is
 * fitted to the track itself, and without track to the whole table grid.
 */
#include "railway/track/track_schematic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/print/plat_print.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

SchematicMapping gSchematicMapping = {1.0f, 1.0f, 0.0f, 0.0f};

static constexpr uint32_t kStrokeColour = 0x3C3C3C;
static constexpr float kTableGrid = 512.0f; ///< the table grid's size in table units
static constexpr int32_t kStrokeSteps = 8;  ///< lines between the tenths 0.1 to 0.9

/** A world point in table-outline units. */
static void WorldToTable(const Vector4 &p, float &x, float &y)
{
    x = p.x * 0.5f + 256.0f;
    y = p.y * 0.5f + 256.0f;
}

void SchematicToPage(float x, float y, float &outX, float &outY)
{
    const SchematicMapping &m = gSchematicMapping;
    outX = m.scaleX * x + m.offsetX;
    outY = m.scaleY * y + m.offsetY;
}

void SetSchematicMapping(float pageWidth, float pageHeight, float top, float minX, float minY, float maxX, float maxY)
{
    float a = pageHeight - top;
    if (a < 0.0f) a = pageWidth * 0.5f;
    float s = std::min(0.9f * pageWidth / (maxX - minX), 0.9f * a / (maxY - minY));
    gSchematicMapping.scaleX = -s;
    gSchematicMapping.scaleY = s;
    gSchematicMapping.offsetX = pageWidth * 0.5f + s * (minX + maxX) * 0.5f;
    gSchematicMapping.offsetY = top + 0.5f * a - s * (minY + maxY) * 0.5f;
}

uint32_t TrackSchematicBounds(float &minX, float &minY, float &maxX, float &maxY)
{
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t r = 0; r < piece.routeCount; r += 2)
            for (int32_t k = 0; k <= 10; k++) {
                Vector4 p, frame[3];
                EvaluateRoute(piece.routes[r], piece.routes[r].length * k * 0.1f, p, frame);
                float x, y;
                WorldToTable(p, x, y);
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    }
    return gTrackLayout.pieceCount > 0;
}

static bool BoundsUsable(float minX, float minY, float maxX, float maxY)
{
    return maxX - minX > 1e-3f && maxY - minY > 1e-3f;
}

/** One route as eight lines from 0.1 to 0.9 of its length, with the label above its middle. */
static void PrintRoute(PrintJob *job, const TrackRoute &route, float k, const char *label)
{
    int32_t width = static_cast<int32_t>(10.0f * k / 7.5f);
    float step = 0.1f * route.length;
    float px = 0, py = 0;
    for (int32_t i = 0; i <= kStrokeSteps; i++) {
        Vector4 p, frame[3];
        EvaluateRoute(route, step * (i + 1), p, frame);
        float tx, ty, x, y;
        WorldToTable(p, tx, ty);
        SchematicToPage(tx, ty, x, y);
        if (i > 0)
            PrintLine(job, static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(x),
                      static_cast<int32_t>(y), kStrokeColour, width);
        px = x;
        py = y;
    }
    if (label == nullptr) return;
    Vector4 p, frame[3];
    EvaluateRoute(route, route.length * 0.5f, p, frame);
    float tx, ty, x, y;
    WorldToTable(p, tx, ty);
    SchematicToPage(tx, ty, x, y);
    /* Below a scale of 1 the square root would give no size at all. */
    int32_t size = std::max(1, static_cast<int32_t>(std::sqrt(std::max(k, 0.0f))));
    PrintSelectFont(job, "Arial", 700, size, 0, 0, 0);
    PrintText(job, static_cast<int32_t>(x), static_cast<int32_t>(y) - 20, 2, label);
}

uint32_t TrackSchematicPrint()
{
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    PrintJob *job = PrintOpenDefault("Track Schematic");
    if (job == nullptr) {
        hooks.showTrackMessage("CAN'T FIND DEFAULT PRINTER");
        return 0;
    }
    float minX = 10000.0f, minY = 10000.0f, maxX = 0.0f, maxY = 0.0f;
    hooks.tableOutlineBounds(minX, minY, maxX, maxY);
    if (!BoundsUsable(minX, minY, maxX, maxY)) {
        minX = minY = 10000.0f;
        maxX = maxY = -10000.0f;
        if (!TrackSchematicBounds(minX, minY, maxX, maxY) || !BoundsUsable(minX, minY, maxX, maxY)) {
            minX = minY = 0.0f;
            maxX = maxY = kTableGrid;
        }
    }
    PrintStartDoc(job);
    PrintStartPage(job);
    const float pageWidth = static_cast<float>(job->pageWidth), pageHeight = static_cast<float>(job->pageHeight);
    const float top = 2.0f * PrintLineHeight(job);
    const float k = 1.05f * std::min(pageWidth / (maxX - minX), (pageHeight - top) / (maxY - minY));
    int32_t y = 60;
    PrintBitmap(job, "textures\\corvell.bmp", 0, y);
    PrintSelectFont(job, "Arial", 700, 18, 0, 0, 0);
    y += PrintLineHeight(job);
    char title[256];
    std::snprintf(title, sizeof title, "CMX2 Track Schematic for %s", hooks.layoutName());
    y += 2 * PrintText(job, 0, y, 2, title);
    SetSchematicMapping(pageWidth, pageHeight, top, minX, minY, maxX, maxY);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        char label[16];
        std::snprintf(label, sizeof label, "Q%u", piece.catalogueNumber);
        if (piece.routeCount > 2) PrintRoute(job, piece.routes[2], k, nullptr);
        PrintRoute(job, piece.routes[0], k, label);
    }
    hooks.printTableOutlines(job);
    int ok = PrintEndPage(job);
    ok = PrintEndDoc(job) && ok;
    PrintResult result = PrintFinish(job);
    ok = result.written && ok;
    hooks.showTrackMessage(ok ? PrintResultText(result, "PRINTED OK").c_str() : "PRINT FAILED");
    return ok && (result.printer.empty() || result.sent) ? 1 : 0;
}
