/** @file track_schematic.cpp The printed track schematic.
 *
 * The page shows a header (a picture and the layout's name), every laid piece as a line along its routes with its
 * catalogue number, and the table outlines, which the table code prints through SchematicToPage. The plan fills
 * the page below the header. Each route is stroked from end to end, so that joined pieces read as one continuous
 * line, as the plan view draws them. When the table outlines give no usable bounds the plan is fitted to the
 * track itself, and without track to the whole table grid.
 *
 * A label is at least 7 points high, so that it reads on a table of any size, and the placer the plan view uses
 * (piece_labels.cpp) puts it beside the middle of its piece, clear of every stroke and of the other labels,
 * further out or along the piece where its first places are taken, and inside the page.
 */
#include "railway/track/track_schematic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/mk_log.h"
#include "platform/print/plat_print.h"
#include "railway/track/piece_labels.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

SchematicMapping gSchematicMapping = {1.0f, 1.0f, 0.0f, 0.0f};

static constexpr uint32_t kStrokeColour = 0x3C3C3C;
static constexpr float kTableGrid = 512.0f;     ///< the table grid's size in table units
static constexpr int32_t kLabelLeastPoints = 7; ///< labels stay readable on any table
static constexpr float kLabelGap = 0.25f;       ///< between a label and a stroke or another label, in text heights
static constexpr uint32_t kLabelRows = 4;       ///< rows of places beside a piece
static constexpr float kPageMargin = 0.02f;     ///< labels keep off the page's edges, in the page's shorter side
static constexpr float kWidestPen = 0.5f;       ///< the track's pen at most, in label heights
static constexpr float kLeaderPen = 0.08f;      ///< the pen of the line from a piece to its label, in label heights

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

/** A route's point at a distance, on the page; forward, when asked for, receives the route's direction there. */
static void RouteOnPage(const TrackRoute &route, float distance, float &x, float &y, Vector4 *forward = nullptr)
{
    Vector4 p, frame[3];
    EvaluateRoute(route, distance, p, frame);
    float tx, ty;
    WorldToTable(p, tx, ty);
    SchematicToPage(tx, ty, x, y);
    if (forward)
        *forward = frame[0];
}

/**
 * One route as a stroke from end to end, in the segments the label placer keeps labels off; the print layer's
 * round line ends join the segments, and the strokes of joined pieces, without a gap or a notch.
 */
static void PrintRouteStroke(PrintJob *job, const TrackRoute &route, int32_t width, PieceLabelSpot &spot)
{
    float lastX = 0, lastY = 0;
    for (uint32_t k = 0; k <= kPieceLabelRouteStrokes; k++) {
        float x, y;
        RouteOnPage(route, route.length * static_cast<float>(k) / kPieceLabelRouteStrokes, x, y);
        if (k > 0) {
            PrintLine(job, static_cast<int32_t>(std::lround(lastX)), static_cast<int32_t>(std::lround(lastY)),
                      static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), kStrokeColour, width);
            PieceLabelAddStroke(spot, lastX, lastY, x, y);
        }
        lastX = x;
        lastY = y;
    }
}

/** The piece's label spot on the page: the middle of route 0, its direction and its length there. */
static void SpotOnPage(const TrackRoute &route, PieceLabelSpot &spot)
{
    Vector4 forward;
    RouteOnPage(route, 0.5f * route.length, spot.x, spot.y, &forward);
    // A world unit is half a table unit; the page mirrors the plan left to right.
    const float dx = 0.5f * gSchematicMapping.scaleX * forward.x, dy = 0.5f * gSchematicMapping.scaleY * forward.y;
    const float run = std::sqrt(dx * dx + dy * dy);
    spot.alongX = run > 0.0f ? dx / run : 1.0f;
    spot.alongY = run > 0.0f ? dy / run : 0.0f;
    spot.length = route.length * 0.5f * std::fabs(gSchematicMapping.scaleY);
}

/**
 * Prints every laid piece as its strokes, and gives the placer each piece's label beside its middle; the labels
 * are printed once all are placed, apart from one another and off the track, inside the page below the header.
 */
static void PrintPieces(PrintJob *job, float k, float headerBottom)
{
    static PieceLabelPlacer sPlacer;
    sPlacer.Clear();
    const int32_t points = std::max(kLabelLeastPoints, static_cast<int32_t>(std::sqrt(std::max(k, 0.0f))));
    PrintSelectFont(job, "Arial", 700, points, 0, 0, 0);
    PrintSetEnabled(job, 0);
    const float textHeight = static_cast<float>(PrintText(job, 1, 1, 1, "Q"));
    PrintSetEnabled(job, 1);
    // The pen grows with the plan's scale, but a small plan filling the page keeps a line no wider than half the
    // labels' height, so that the track does not bury its own numbers.
    const int32_t width = std::max(1, static_cast<int32_t>(std::min(10.0f * k / 7.5f, kWidestPen * textHeight)));
    const int32_t leaderWidth = std::max(1, static_cast<int32_t>(kLeaderPen * textHeight));
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        PieceLabelSpot spot;
        std::memset(&spot, 0, sizeof spot);
        if (piece.routeCount > 2)
            PrintRouteStroke(job, piece.routes[2], width, spot);
        PrintRouteStroke(job, piece.routes[0], width, spot);
        if (!TrackPieceLabel(piece, spot.text))
            continue;
        SpotOnPage(piece.routes[0], spot);
        spot.halfWidth = 0.5f * static_cast<float>(width);
        spot.width = static_cast<float>(PrintTextWidth(job, spot.text)) + kLabelGap * textHeight;
        spot.height = textHeight;
        sPlacer.Add(spot);
    }
    const float pageWidth = static_cast<float>(job->pageWidth), pageHeight = static_cast<float>(job->pageHeight);
    const float margin = kPageMargin * std::min(pageWidth, pageHeight);
    const PieceLabelRules rules = {{margin, headerBottom, pageWidth - margin, pageHeight - margin},
                                   kLabelGap * textHeight,
                                   false,
                                   true,
                                   kLabelRows};
    sPlacer.Place(rules);
    for (uint32_t i = 0; i < sPlacer.Count(); i++) {
        if (sPlacer.Placed(i) == PIECE_LABEL_LEFT_OUT) {
            MKPrintf(3, "Track schematic: no room on the page for the label %s\n", sPlacer.Spot(i).text);
            continue;
        }
        const PieceLabelBox &box = sPlacer.Box(i);
        float line[4];
        if (sPlacer.Leader(i, line))
            PrintLine(job, static_cast<int32_t>(std::lround(line[0])), static_cast<int32_t>(std::lround(line[1])),
                      static_cast<int32_t>(std::lround(line[2])), static_cast<int32_t>(std::lround(line[3])),
                      kStrokeColour, leaderWidth);
        PrintText(job, static_cast<int32_t>(std::lround(0.5f * (box.left + box.right))),
                  static_cast<int32_t>(std::lround(box.top)), 2, sPlacer.Spot(i).text);
    }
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
    int32_t y = 60;
    PrintBitmap(job, "textures\\corvell.bmp", 0, y);
    PrintSelectFont(job, "Arial", 700, 18, 0, 0, 0);
    y += PrintLineHeight(job);
    char title[256];
    std::snprintf(title, sizeof title, "CMX2 Track Schematic for %s", hooks.layoutName());
    y += 2 * PrintText(job, 0, y, 2, title);
    // The plan fills the page below the header.
    const float pageWidth = static_cast<float>(job->pageWidth), pageHeight = static_cast<float>(job->pageHeight);
    const float top = static_cast<float>(y);
    const float k = 1.05f * std::min(pageWidth / (maxX - minX), (pageHeight - top) / (maxY - minY));
    SetSchematicMapping(pageWidth, pageHeight, top, minX, minY, maxX, maxY);
    PrintPieces(job, k, top);
    hooks.printTableOutlines(job);
    // A page or document that fails to end leaves the job in error: the finish says so.
    PrintEndPage(job);
    PrintEndDoc(job);
    const PrintResult written = PrintWritePdf(job);
    if (written.outcome == PRINT_SENDING)
        PrintSendLater(written, ReportSentPrint);
    return ReportPrint(written);
}
