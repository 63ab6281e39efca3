/** @file track_templates.cpp Rail templates of points and crossings, and the drawing of model-drawn pieces.
 *
 * Points and crossings are drawn near the camera from their models' sleeper and ballast parts, and
 * beyond the detail distance from no model part, their flat ballast strips standing for the ballast;
 * the rails (and, far from the camera, the strips) come from a template built once per type along
 * two of the routes that the type's own builder gives, so the rails follow the routes the
 * trains run on. The builder runs in piece record 0 of the empty layout, at the open end at
 * the origin facing -x with side -y; the template turns that frame back into the piece's own
 * frame by negating x and y. The batches copy the template with each straight run of rows merged
 * into one span, which draws the same surfaces; their merged far form takes fewer rows still, and
 * where a rail is under a pixel across, simpler rails.
 *
 * Several sets of points are drawn pass by pass: each piece's model parts, then every piece's
 * template rail sides, rail tops and ballast strips, so that the template's material and textures
 * are set once per pass rather than once per piece.
 */
#include <algorithm>
#include <cmath>

#include "engine/core/mk_device.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"
#include "railway/track/track_services.h"

PointsTemplate gPointsTemplates[kPointsTemplates];

static PointsTemplateData sTemplateData[kPointsTemplates]; ///< each template as last built
static PointsTemplateData sMergedData[kPointsTemplates];   ///< the same with straight runs merged, for the batches

// clang-format off
/* The type behind each template. */
static const uint32_t kTemplateTypes[kPointsTemplates] = {
    TRACK_LEFT_DIAMOND_CROSSING, TRACK_RIGHT_DIAMOND_CROSSING, TRACK_LEFT_STANDARD_POINT,
    TRACK_RIGHT_STANDARD_POINT,  TRACK_LEFT_CURVED_POINT,      TRACK_RIGHT_CURVED_POINT,
    TRACK_Y_POINT,               TRACK_LEFT_LONG_POINT,        TRACK_RIGHT_LONG_POINT,
};
// clang-format on
static constexpr float kStripZ[2] = {-0.12f, -0.16f};                ///< ballast strip height of route 0 and route 2
static constexpr float kRowsPerUnit = 0.4776119f;                    ///< 32/67
static constexpr uint32_t kMaxRouteRows = kTrackMeshMaxVertices / 8; ///< rows the rail sides' strip can hold
static constexpr float kStraightTolerance = 1e-3f; ///< how far a merged row may lie from the line it is merged into

int32_t PointsTemplateFor(uint32_t catalogueNumber)
{
    for (uint32_t i = 0; i < kPointsTemplates; i++)
        if (TrackTypeCatalogueNumber(kTemplateTypes[i]) == catalogueNumber)
            return static_cast<int32_t>(i);
    return -1;
}

/** A row of a route's passes: where the route runs and its side vector, in the piece's own frame. */
struct RouteRow {
    float px, py, sx, sy;
};

/** A route of a template as its type's builder gave it: rows 0 to n, in the piece's own frame. */
struct TemplateRoute {
    RouteRow rows[kMaxRouteRows];
    uint32_t n;
};

static TemplateRoute sTemplateRoutes[kPointsTemplates][2]; ///< each template's two routes, as last built

/** @return 1 when rows a to b run straight: every row between lies on the line from a to b, at the
 *  ballast's edges too, within tolerance; else 0. */
static uint32_t RunsStraight(const RouteRow *rows, uint32_t a, uint32_t b, float tolerance)
{
    for (uint32_t k = a + 1; k < b; k++) {
        const float t = static_cast<float>(k - a) / static_cast<float>(b - a);
        for (float o : {-kTrackBallastEdge, kTrackBallastEdge}) {
            auto at = [&](const RouteRow &r, float &x, float &y) { x = r.px + o * r.sx, y = r.py + o * r.sy; };
            float xa, ya, xb, yb, xk, yk;
            at(rows[a], xa, ya), at(rows[b], xb, yb), at(rows[k], xk, yk);
            float dx = xa + t * (xb - xa) - xk, dy = ya + t * (yb - ya) - yk;
            if (dx * dx + dy * dy > tolerance * tolerance)
                return 0;
        }
    }
    return 1;
}

/** Samples a route of the template's piece into rows. */
static void SampleRoute(const TrackRoute &route, TemplateRoute &out)
{
    const float length = route.length;
    const uint32_t n = std::min<uint32_t>(1 + WholeProduct(length, kRowsPerUnit), kMaxRouteRows - 1);
    for (uint32_t k = 0; k <= n; k++) {
        Vector4 point, frame[3];
        EvaluateRoute(route, k * length / n, point, frame);
        /* Built facing -x with side -y: the piece's own frame negates x and y. */
        out.rows[k] = RouteRow{-point.x, -point.y, -frame[1].x, -frame[1].y};
    }
    out.n = n;
}

/**
 * The rails of a far route over its kept rows, each rail as two quads crossing along the diagonals of
 * its cross-section. A rail that far is thinner than a pixel, and across the line it runs along on the
 * screen its faces and top cover from one corner of the cross-section to the opposite one: the wider
 * diagonal, from whichever side it is seen. The crossed pair so covers what the faces and top covered,
 * in two thirds of their triangles and without end caps. They take the rail sides' look.
 */
static void BuildFarRails(const RouteRow *rows, const uint32_t *keep, uint32_t m, TrackStrip &sides)
{
    const float faces[2][2] = {{-kRailOuter, -kRailInner}, {kRailInner, kRailOuter}};
    for (uint32_t i = 0; i < m; i++) {
        const RouteRow &row = rows[keep[i]];
        for (uint32_t rail = 0; rail < 2; rail++)
            for (uint32_t diagonal = 0; diagonal < 2; diagonal++)
                for (uint32_t face = 0; face < 2; face++) {
                    const float o = faces[rail][face], sign = rail ? 1.0f : -1.0f;
                    const float z = (face ^ diagonal) ? kRailTop : kRailBottom;
                    TrackStripVertex(sides, row.px + o * row.sx, row.py + o * row.sy, z, sign * row.sx, sign * row.sy,
                                     0, 1, 0);
                }
    }
    /* Row i holds vertex 8 i + 2 q + face of quad q (two per rail); the quads are joined by repeats. */
    for (uint32_t q = 0; q < 4; q++) {
        TrackStripIndex(sides, 2 * q);
        for (uint32_t i = 0; i < m; i++)
            TrackStripIndex(sides, 8 * i + 2 * q), TrackStripIndex(sides, 8 * i + 2 * q + 1);
        TrackStripIndex(sides, 8 * (m - 1) + 2 * q + 1);
    }
}

/**
 * The three passes of one route: rail sides, rail tops and the flat ballast strip. Merged (tolerance
 * above 0), a run of rows that runs straight within the tolerance becomes its first and last row:
 * within kStraightTolerance the same surfaces with the same texture coordinates, in fewer triangles.
 * Far (farRails 1), the rails are BuildFarRails' crossed quads, all in the sides pass.
 */
static void BuildRoutePasses(const TemplateRoute &route, float stripZ, float tolerance, uint32_t farRails,
                             TrackStrip *passes)
{
    TrackStrip &sides = passes[0], &tops = passes[1], &strip = passes[2];
    for (int i = 0; i < 3; i++)
        TrackStripClear(passes[i]);
    const RouteRow *rows = route.rows;
    const uint32_t n = route.n;
    uint32_t keep[kMaxRouteRows], m = 0;
    keep[m++] = 0;
    for (uint32_t k = 1, from = 0; k <= n; k++) {
        if (!(tolerance > 0.0f) || k == n)
            keep[m++] = k;
        else if (!RunsStraight(rows, from, k + 1, tolerance))
            keep[m++] = from = k;
    }
    if (farRails)
        BuildFarRails(rows, keep, m, sides);
    const float offsets[4] = {-kRailOuter, -kRailInner, kRailInner, kRailOuter};
    for (uint32_t i = 0; i < m; i++) {
        const RouteRow &row = rows[keep[i]];
        for (int r = 0; r < 4 && !farRails; r++) {
            float x = row.px + offsets[r] * row.sx, y = row.py + offsets[r] * row.sy;
            float sign = (r & 1) ? 1.0f : -1.0f;
            TrackStripVertex(sides, x, y, kRailBottom, sign * row.sx, sign * row.sy, 0, 1, 0);
            TrackStripVertex(sides, x, y, kRailTop, sign * row.sx, sign * row.sy, 0, 1, 0);
            TrackStripVertex(tops, x, y, kRailTop, 0, 0, -1, 1, 0);
        }
        const float u = static_cast<float>(keep[i]);
        TrackStripVertex(strip, row.px + kTrackBallastEdge * row.sx, row.py + kTrackBallastEdge * row.sy, stripZ, 0, 0,
                         -1, u, 0);
        TrackStripVertex(strip, row.px - kTrackBallastEdge * row.sx, row.py - kTrackBallastEdge * row.sy, stripZ, 0, 0,
                         -1, u, 1);
    }
    if (!farRails)
        TrackRailStrips(sides, tops, m - 1);
    TrackStripIndex(strip, 0);
    for (uint32_t i = 0; i < 2 * m; i++)
        TrackStripIndex(strip, i);
    TrackStripIndex(strip, 2 * m - 1);
}

void BuildPointsTemplateData(uint32_t templateIndex, uint32_t modelSlot, PointsTemplateData &out)
{
    if (templateIndex >= kPointsTemplates)
        return;
    const uint32_t type = kTemplateTypes[templateIndex];
    TrackPiece &piece = gTrackLayout.pieces[0];
    piece.curve.modified = 0;
    BuildPieceOfType(type, 0, 0);
    piece.model = GetTrackServices().pieceModel(modelSlot);
    piece.catalogueNumber = TrackTypeCatalogueNumber(type);
    piece.type = type;
    piece.flexible = 0;
    piece.bridge = 0;
    ComputeRouteLengths(piece);
    for (uint32_t r = 0; r < 2; r++) {
        SampleRoute(piece.routes[2 * r], sTemplateRoutes[templateIndex][r]);
        BuildRoutePasses(sTemplateRoutes[templateIndex][r], kStripZ[r], 0.0f, 0, &out.passes[3 * r]);
    }
}

void BuildPointMeshes(uint32_t templateIndex, uint32_t modelSlot)
{
    if (templateIndex >= kPointsTemplates)
        return;
    BuildPointsTemplateData(templateIndex, modelSlot, sTemplateData[templateIndex]);
    for (uint32_t r = 0; r < 2; r++)
        BuildRoutePasses(sTemplateRoutes[templateIndex][r], kStripZ[r], kStraightTolerance, 0,
                         &sMergedData[templateIndex].passes[3 * r]);
    PointsTemplate &t = gPointsTemplates[templateIndex];
    for (uint32_t p = 0; p < kTemplatePasses; p++) {
        const TrackStrip &strip = sTemplateData[templateIndex].passes[p];
        /* A template built again without a release in between lets its old buffers go first. */
        MKBatchReleaseBuffer(t.vertexBuffers[p]);
        MKBatchReleaseBuffer(t.indexBuffers[p]);
        t.vertexBuffers[p] = UploadTrackVertices(strip, strip.vertexCount);
        t.indexBuffers[p] = UploadTrackIndices(strip.indices, strip.indexCount);
        t.vertexCounts[p] = strip.vertexCount;
        t.primitiveCounts[p] = TrackStripTriangles(strip);
        t.reserved[p] = 0;
    }
}

uint32_t BuildPointsTemplateFarData(uint32_t templateIndex, float tolerance, uint32_t simple, PointsTemplateData &out)
{
    if (PointsTemplateMeshData(templateIndex) == nullptr)
        return 0;
    for (uint32_t r = 0; r < 2; r++)
        BuildRoutePasses(sTemplateRoutes[templateIndex][r], kStripZ[r], std::max(tolerance, kStraightTolerance), simple,
                         &out.passes[3 * r]);
    return 1;
}

uint32_t PointsTemplateRouteLine(uint32_t templateIndex, uint32_t route, Vector4 &a, Vector4 &b, Vector4 &side)
{
    if (PointsTemplateMeshData(templateIndex) == nullptr || route > 1)
        return 0;
    const TemplateRoute &r = sTemplateRoutes[templateIndex][route];
    if (r.n < 1 || !RunsStraight(r.rows, 0, r.n, kStraightTolerance))
        return 0;
    a = Vector4(r.rows[0].px, r.rows[0].py, 0.0f, 0.0f);
    b = Vector4(r.rows[r.n].px, r.rows[r.n].py, 0.0f, 0.0f);
    side = Vector4(r.rows[0].sx, r.rows[0].sy, 0.0f, 0.0f);
    return 1;
}

const PointsTemplateData *PointsTemplateMeshData(uint32_t templateIndex)
{
    return templateIndex < kPointsTemplates && gPointsTemplates[templateIndex].vertexBuffers[0] != nullptr
               ? &sMergedData[templateIndex]
               : nullptr;
}

void ReleaseTrackTemplateBuffers()
{
    for (PointsTemplate &t : gPointsTemplates)
        for (uint32_t p = 0; p < kTemplatePasses; p++) {
            /* The handles go too: a released buffer is never drawn or released again. */
            MKBatchReleaseBuffer(t.vertexBuffers[p]);
            MKBatchReleaseBuffer(t.indexBuffers[p]);
        }
}

/** Where a set of points stands this frame: its template, its model's placement and whether it is far. */
struct PlacedPoints {
    const PointsTemplate *rails; ///< the template, null when the whole model was drawn
    MKMatrix world;              ///< the model's placement
    uint32_t far;                ///< beyond the detail distance: flat ballast strips, no sleepers
};

/** Points of one run, placed; a run is at most every piece record. */
static PlacedPoints sPlacedPoints[kTrackPieceRecords];

/**
 * Draws a points or crossing piece's model parts (the model placed and lit by the caller) and
 * places its template rails.
 * @return 0 when nothing more is to be drawn: out of view, the whole model drawn, or no template
 */
static uint32_t DrawPointsModel(uint32_t pieceIndex, PlacedPoints &out)
{
    const TrackPiece &piece = gTrackLayout.pieces[pieceIndex];
    int model = static_cast<int>(piece.model);
    /* The model draw reports a culled model as drawn, so an off-screen piece is skipped here. */
    Vector4 sphere;
    if (MKModelGetBoundingSphere(model, &sphere, 1)) {
        Vector4 centre(sphere.x, sphere.y, sphere.z, 0.0f);
        if (!MKSphereInFrustum(&centre, sphere.w))
            return 0;
    }
    if (gTrackDrawSettings.quality == GRAPH_QUALITY_HIGH) {
        MKRenderModel(model);
        return 0;
    }
    out.far = PointsPieceIsFar(piece);
    if (MKRenderModelSimple(model, out.far ? kPointsFarParts : kPointsNearParts) == 0)
        return 0;
    int32_t templateIndex = PointsTemplateFor(piece.catalogueNumber);
    if (templateIndex < 0)
        return 0;
    out.rails = &gPointsTemplates[templateIndex];
    MKModelGetMatrix(model, &out.world);
    return 1;
}

uint32_t PointsPieceIsFar(const TrackPiece &piece)
{
    Vector4 mean(0, 0, 0, 0);
    float d2 = 0.0f;
    for (uint32_t e = 0; e < piece.endCount; e++) {
        float d = TrackCameraDistanceSquared(piece.ends[e].position);
        if (e == 0 || d < d2)
            d2 = d;
        mean = mean.Add(piece.ends[e].position);
    }
    if (piece.endCount > 0) {
        float d = TrackCameraDistanceSquared(mean.Scale(1.0f / piece.endCount));
        if (d < d2)
            d2 = d;
    }
    float D = gTrackDrawSettings.detailDistance;
    return d2 > D * D;
}

/**
 * The template passes of placed points, pass by pass: every piece's rail sides, then every
 * piece's rail tops, then the far pieces' ballast strips, which write no depth and so follow
 * the ballast of the model parts. One piece gets its transform here too.
 */
static void DrawTemplatePasses(const PlacedPoints *pieces, uint32_t count, uint32_t tinted)
{
    const TrackAssets &a = gTrackAssets;
    MKSetVertexShader(kTrackVertexFvf);
    for (uint32_t kind = 0; kind < 3; kind++) { // 0 rail sides, 1 rail tops, 2 ballast strips
        if (tinted)
            MKSetMaterialStates(MK_MAP_FLAT_COLOUR, 0.0f, 0);
        else if (kind == 2) {
            MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
            MKSetTexture(0, a.lodTexture);
            MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
        } else if (kind == 1) {
            MKSetMaterialStates(MK_MAP_ENV, 0.3f, 0);
            MKSetTexture(0, a.trackTexture);
            MKSetTexture(1, a.shineTexture);
        } else {
            MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
            MKSetTexture(0, a.trackTexture);
        }
        for (uint32_t k = 0; k < count; k++) {
            const PlacedPoints &placed = pieces[k];
            if (kind == 2 && !placed.far)
                continue;
            MKSetTransforms(&placed.world, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
            for (uint32_t route = 0; route < 2; route++) {
                uint32_t pass = 3 * route + kind;
                const PointsTemplate &t = *placed.rails;
                TrackDrawStrip(t.vertexBuffers[pass], t.indexBuffers[pass], t.vertexCounts[pass],
                               t.primitiveCounts[pass]);
            }
        }
        MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    }
}

void DrawTrackPiece(uint32_t pieceIndex)
{
    PlacedPoints &placed = sPlacedPoints[0];
    if (!DrawPointsModel(pieceIndex, placed))
        return;
    float r, g, b;
    uint32_t tinted = TrackPieceLighting(pieceIndex, r, g, b);
    DrawTemplatePasses(&placed, 1, tinted);
}

void DrawPointsRun(const uint32_t *pieces, uint32_t count)
{
    uint32_t placed = 0;
    for (uint32_t k = 0; k < count && placed < kTrackPieceRecords; k++) {
        const TrackPiece &piece = gTrackLayout.pieces[pieces[k]];
        int model = static_cast<int>(piece.model);
        MKModelSetPositionAbs(model, &piece.position);
        MKModelSetAxes(model, &piece.forward, &piece.side);
        if (gTrackDrawSettings.lighting)
            MKModelUpdateLights(model, 8);
        else
            MKSetRenderState(GFX_RS_LIGHTING, 0);
        placed += DrawPointsModel(pieces[k], sPlacedPoints[placed]);
    }
    if (placed > 0) {
        TrackUntintedLighting();
        DrawTemplatePasses(sPlacedPoints, placed, 0);
    }
    TrackLightingRestore();
}
