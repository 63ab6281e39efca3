/** @file table_plan.cpp The plan of the table outlines: squares on the points, crosses on the edge
 *  midpoints, straight edges as lines and curved ones as ten-line strips, all in screen pixels
 *  through the designer's mapping, without depth test, lighting or texture. */
#include "railway/scenery/table/table_plan.h"

#include <cmath>

#include "engine/core/mk_device.h"
#include "engine/render/mk_texture.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

static constexpr int32_t kCurveLines = 10;       ///< lines of a curved edge
static constexpr float kPointSquare = 7.0f;      ///< pixels of a point's square
static constexpr float kEndSquare = 9.0f;        ///< pixels of the end markers of an open outline
static constexpr float kCrossLength = 7.0f;      ///< pixels of each bar of a midpoint cross
static constexpr float kTrackLineLength = 10.0f; ///< route length per line of the track

/** A vertex of the plan: pixels, z and rhw 0, colour. */
struct TablePlanVertex {
    float x, y, z, rhw; ///< position in pixels
    uint32_t colour;    ///< ARGB
};

static TablePlanVertex sScratch[kCurveLines + 1];

static TablePlanVertex PlanVertex(const Vector4 &tablePoint, uint32_t colour)
{
    Vector4 s = TableToScreen(tablePoint);
    return TablePlanVertex{s.x, s.y, 0.0f, 0.0f, colour};
}

/** A filled width x height rectangle centred on a table point. */
static void DrawRectangle(const Vector4 &centre, float width, float height, uint32_t colour)
{
    Vector4 s = TableToScreen(centre);
    float x0 = s.x - width / 2, x1 = s.x + width / 2, y0 = s.y - height / 2, y1 = s.y + height / 2;
    sScratch[0] = {x0, y0, 0, 0, colour};
    sScratch[1] = {x1, y0, 0, 0, colour};
    sScratch[2] = {x0, y1, 0, 0, colour};
    sScratch[3] = {x1, y1, 0, 0, colour};
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, 2, sScratch, sizeof(TablePlanVertex));
}

static void DrawLine(const Vector4 &a, const Vector4 &b, uint32_t colour)
{
    sScratch[0] = PlanVertex(a, colour);
    sScratch[1] = PlanVertex(b, colour);
    g_pD3DDevice->DrawPrimitiveUP(GFX_PT_LINELIST, 1, sScratch, sizeof(TablePlanVertex));
}

void DrawOutline(const TablePolygon &outline)
{
    int32_t n = outline.count;
    if (!outline.closed && n > 2)
        DrawLine(outline.points[n - 1], outline.points[0], TABLE_PLAN_CLOSING);
    for (int32_t i = 0; i < n; i++) {
        const Vector4 &p = outline.points[i];
        if (!outline.closed) {
            if (i == 0)
                DrawRectangle(p, kEndSquare, kEndSquare, TABLE_PLAN_FIRST);
            if (i == n - 1)
                DrawRectangle(p, kEndSquare, kEndSquare, TABLE_PLAN_LAST);
        }
        DrawRectangle(p, kPointSquare, kPointSquare, i == outline.selected ? TABLE_PLAN_SELECTED : TABLE_PLAN_BLACK);
        if (!outline.HasEdge(i))
            continue;
        Vector4 mid = outline.EdgeMidpoint(i);
        DrawRectangle(mid, 1.0f, kCrossLength, TABLE_PLAN_MIDPOINT);
        DrawRectangle(mid, kCrossLength, 1.0f, TABLE_PLAN_MIDPOINT);
        uint32_t colour = i == outline.hovered     ? TABLE_PLAN_MIDPOINT
                          : outline.selected != -1 ? TABLE_PLAN_SELECTED
                                                   : TABLE_PLAN_BLACK;
        if (!outline.curved[i]) {
            DrawLine(p, outline.points[(i + 1) % n], colour);
            continue;
        }
        Vector4 control[4];
        outline.EdgeControlPoints(i, control);
        for (int32_t k = 0; k <= kCurveLines; k++)
            sScratch[k] = PlanVertex(TableBezierPoint(control, static_cast<float>(k) / kCurveLines), colour);
        g_pD3DDevice->DrawPrimitiveUP(GFX_PT_LINESTRIP, kCurveLines, sScratch, sizeof(TablePlanVertex));
    }
}

/** Pushes a render-state level for drawing in pixels: no depth test, lighting or texture. */
static void BeginPlan()
{
    MKPushRenderStates();
    MKSetRenderState(GFX_RS_ZENABLE, 0);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetTextureInterface(0, nullptr, 0);
    MKSetVertexShader(kTablePlanFvf);
}

void DrawTablePolygons()
{
    if (g_pD3DDevice == nullptr)
        return;
    BeginPlan();
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        DrawOutline(gTablePolygons.outlines[k]);
    MKPopRenderStates();
}

/** Floor lines stand just in front of the plan's other lines and never reach the button band. */
static constexpr float kFloorZ = 0.02f;
static constexpr float kFloorTop = 90.0f;       ///< pixels
static constexpr float kFloorSideInset = 0.04f; ///< of the width: the paper's shaded rim at either side

/**
 * A screen point of the floor kept within the paper: below the button band, clear of the paper's rim at the sides
 * and above the status line at its foot, so that a room larger than the view is framed where it leaves the view
 * and no frame line runs through the status line.
 */
static TablePlanVertex FloorVertex(const Vector4 &p)
{
    Vector4 s = TableToScreen(p);
    const float left = gTableView.width * kFloorSideInset, right = gTableView.width - left;
    const float bottom = gTableView.height - kTablePlanFootBand;
    return TablePlanVertex{std::fmax(left, std::fmin(s.x, right)), std::fmax(kFloorTop, std::fmin(s.y, bottom)),
                           kFloorZ, 0.0f, TABLE_PLAN_FLOOR};
}

void DrawFloorOnPlan(const Vector4 *points, uint32_t count)
{
    if (g_pD3DDevice == nullptr || count == 0)
        return;
    BeginPlan();
    for (uint32_t i = 0; i < count; i++) {
        sScratch[0] = FloorVertex(points[i]);
        sScratch[1] = FloorVertex(points[(i + 1) % count]);
        g_pD3DDevice->DrawPrimitiveUP(GFX_PT_LINELIST, 1, sScratch, sizeof(TablePlanVertex));
    }
    MKPopRenderStates();
}

/** Draws one route as lines about 10 units long; a route shorter than that draws nothing. */
static void DrawRouteOnTableScreen(const TrackRoute &route)
{
    int32_t n = static_cast<int32_t>(route.length / kTrackLineLength);
    Vector4 frame[3], a, b;
    for (int32_t k = 0; k < n; k++) {
        EvaluateRoute(route, route.length * static_cast<float>(k) / static_cast<float>(n), a, frame);
        EvaluateRoute(route, route.length * static_cast<float>(k + 1) / static_cast<float>(n), b, frame);
        DrawLine(a, b, TABLE_PLAN_TRACK);
    }
}

void DrawTrackOnTableScreen()
{
    if (g_pD3DDevice == nullptr)
        return;
    BeginPlan();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        DrawRouteOnTableScreen(piece.routes[0]);
        if (piece.routeCount != 2)
            DrawRouteOnTableScreen(piece.routes[2]);
    }
    MKPopRenderStates();
}
