/** @file track_schematic.cpp The printed track schematic.
 *
 * The page shows a header (a picture and the layout's name), every laid piece as a thin line
 * along its routes with its catalogue number, and the table outlines, which the table code
 * prints through SchematicToPage. The first and last tenth of each route stay blank, so the
 * pieces show as separate strokes. When the table outlines give no usable bounds the plan is
 * fitted to the track itself, and without track to the whole table grid.
 *
 * A label is at least 7 points high, so that it reads on a table of any size, and stands across
 * the middle of its stroke, clear of the stroke's width; neighbouring pieces put theirs on
 * opposite sides, so that short pieces in a row do not run their numbers together, and a label
 * that would still meet one printed before moves across or further out.
 */
#include "railway/track/track_schematic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/mk_log.h"
#include "platform/print/plat_print.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

SchematicMapping gSchematicMapping = {1.0f, 1.0f, 0.0f, 0.0f};

static constexpr uint32_t kStrokeColour = 0x3C3C3C;
static constexpr float kTableGrid = 512.0f;      ///< the table grid's size in table units
static constexpr int32_t kStrokeSteps = 8;       ///< lines between the tenths 0.1 to 0.9
static constexpr int32_t kLabelLeastPoints = 7;  ///< labels stay readable on any table
static constexpr float kLabelGlyphWidth = 0.55f; ///< a label character's width, in line heights (bold digits)
static constexpr float kLabelGap = 0.2f;         ///< between a stroke and its label, in line heights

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
    if (a < 0.0f)
        a = pageWidth * 0.5f;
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

/** A route's point at a distance, on the page. */
static void RouteOnPage(const TrackRoute &route, float distance, float &x, float &y, Vector4 *side)
{
    Vector4 p, frame[3];
    EvaluateRoute(route, distance, p, frame);
    float tx, ty;
    WorldToTable(p, tx, ty);
    SchematicToPage(tx, ty, x, y);
    if (side)
        *side = frame[1];
}

/** One route as eight lines from 0.1 to 0.9 of its length. @return the lines' width */
static int32_t PrintRouteStroke(PrintJob *job, const TrackRoute &route, float k)
{
    int32_t width = static_cast<int32_t>(10.0f * k / 7.5f);
    float step = 0.1f * route.length;
    float px = 0, py = 0;
    for (int32_t i = 0; i <= kStrokeSteps; i++) {
        float x, y;
        RouteOnPage(route, step * (i + 1), x, y, nullptr);
        if (i > 0)
            PrintLine(job, static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(x),
                      static_cast<int32_t>(y), kStrokeColour, width);
        px = x;
        py = y;
    }
    return width;
}

/** A printed label's box on the page, centre and half sizes. */
struct PrintedLabel {
    float x, y, halfWidth, halfHeight;
};

/** The labels printed so far on this page. */
static PrintedLabel sPrinted[kTrackPieceRecords];
static uint32_t sPrintedCount = 0;

static bool CrossesPrinted(const PrintedLabel &box)
{
    for (uint32_t i = 0; i < sPrintedCount; i++) {
        const PrintedLabel &o = sPrinted[i];
        if (std::fabs(box.x - o.x) < box.halfWidth + o.halfWidth &&
            std::fabs(box.y - o.y) < box.halfHeight + o.halfHeight)
            return true;
    }
    return false;
}

/**
 * The label beside the middle of a route, across the stroke from it and clear of its width; side is +1 or -1,
 * so that the labels of neighbouring pieces can take opposite sides. Where a label printed before stands there,
 * the other side is tried, then each side a line further out; when every place is taken the first is used.
 */
static void PrintRouteLabel(PrintJob *job, const TrackRoute &route, float k, int32_t strokeWidth, float side,
                            const char *label)
{
    const int32_t points = std::max(kLabelLeastPoints, static_cast<int32_t>(std::sqrt(std::max(k, 0.0f))));
    PrintSelectFont(job, "Arial", 700, points, 0, 0, 0);
    float x, y, ax, ay;
    Vector4 across;
    RouteOnPage(route, route.length * 0.5f, x, y, &across);
    // The route's side axis as a direction on the page (the plan is mirrored there).
    WorldToTable(Vector4(across.x, across.y, 0.0f, 0.0f), ax, ay);
    float dx = gSchematicMapping.scaleX * (ax - 256.0f), dy = gSchematicMapping.scaleY * (ay - 256.0f);
    const float length = std::sqrt(dx * dx + dy * dy);
    dx = length > 0 ? dx / length : 0.0f;
    dy = length > 0 ? dy / length : -1.0f;
    const float height = static_cast<float>(PrintLineHeight(job));
    const float width = static_cast<float>(std::strlen(label)) * kLabelGlyphWidth * height;
    const float reach = strokeWidth * 0.5f + kLabelGap * height + std::fabs(dx) * width * 0.5f +
                        std::fabs(dy) * height * 0.5f;
    static constexpr int32_t kPlaces = 6; // each side at the stroke, then one and two lines further out
    PrintedLabel first = {}, box = {};
    for (int32_t place = 0; place < kPlaces; place++) {
        const float towards = (place & 1) ? -side : side, out = reach + static_cast<float>(place / 2) * height;
        box = {x + towards * dx * out, y + towards * dy * out, width * 0.5f, height * 0.5f};
        if (place == 0)
            first = box;
        if (!CrossesPrinted(box))
            break;
        if (place == kPlaces - 1)
            box = first;
    }
    if (sPrintedCount < kTrackPieceRecords)
        sPrinted[sPrintedCount++] = box;
    PrintText(job, static_cast<int32_t>(box.x), static_cast<int32_t>(box.y - box.halfHeight), 2, label);
}

/** Tells the user how a print goes, and the log what became of it. @return 1 when the PDF was written */
static uint32_t ReportPrint(const PrintResult &result)
{
    const std::string log = PrintResultLog(result);
    if (!log.empty())
        MKPrintf(3, "%s\n", log.c_str());
    GetTrackDrawHooks().showTrackMessage(PrintResultText(result).c_str());
    return result.outcome != PRINT_NOT_WRITTEN ? 1 : 0;
}

/** Tells how the print system took the PDF: over the track-laying screen while it is the one shown, else in the
 *  log alone, as the outcome is no other screen's business. */
static void ReportSentPrint(const PrintResult &result)
{
    if (GetTrackDrawHooks().trackScreenShown()) {
        ReportPrint(result);
        return;
    }
    MKPrintf(3, "%s (told in the log alone: the track-laying screen was left)\n", PrintResultLog(result).c_str());
}

uint32_t TrackSchematicPrint()
{
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    // One PDF goes to the print system at a time: until the last one's outcome, PRINT tells that it is on its way.
    PrintResult sending;
    if (PrintSendingNow(&sending))
        return ReportPrint(sending);
    PrintResult failure;
    PrintJob *job = PrintOpenDefault("Track Schematic", &failure);
    if (job == nullptr)
        return ReportPrint(failure);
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
    sPrintedCount = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        char label[kTrackPieceLabelSize];
        if (piece.routeCount > 2)
            PrintRouteStroke(job, piece.routes[2], k);
        const int32_t width = PrintRouteStroke(job, piece.routes[0], k);
        if (TrackPieceLabel(piece, label))
            PrintRouteLabel(job, piece.routes[0], k, width, (i & 1) ? -1.0f : 1.0f, label);
    }
    hooks.printTableOutlines(job);
    // A page or document that fails to end leaves the job in error: the finish says so.
    PrintEndPage(job);
    PrintEndDoc(job);
    const PrintResult written = PrintWritePdf(job);
    if (written.outcome == PRINT_SENDING)
        PrintSendLater(written, ReportSentPrint);
    return ReportPrint(written);
}
