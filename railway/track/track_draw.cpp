/** @file track_draw.cpp Drawing the layout once per view.
 *
 * In the 3-D views the laid pieces are drawn from the static batches of their cells
 * (track_batch.cpp). The rest are drawn one by one, each the way that suits it: plain straights
 * and curves from the shared meshes, points and crossings from their models with template rails,
 * bridges from two or three models, flexible track from its curve. In the plan view of the track-laying screen
 * every piece is a flat ribbon instead, end to end along its routes so that joined pieces read as one line, with
 * its catalogue number as a screen label, on the piece where it is long enough to carry it and beside it where
 * not (piece_labels.cpp places them). The planar reflection draws the layout too, without the piece being laid,
 * the arrows and the indicators.
 */
#include "railway/track/track_draw.h"

#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "railway/track/flex_edit.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_batch.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_footprint.h"
#include "railway/track/track_meshes.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_world_hooks.h"

static constexpr uint32_t kRibbonFvf = 0x142; ///< position, diffuse colour, one texture coordinate set
static constexpr float kRibbonStep = 3.0f;
static constexpr float kLongBridgeLift = 12.0f, kGirderBridgeLift = 8.0f;
static constexpr float kLongStraightLength = 67.0f;

static RibbonVertex sRibbon[kRibbonVertices];
static uint32_t sRun[kTrackPieceRecords];       ///< plain pieces waiting to be drawn together
static uint32_t sPointsRun[kTrackPieceRecords]; ///< points and crossings waiting to be drawn together

void SetTrackHighlight(uint32_t mode)
{
    gTrackAssets.highlightMode = mode;
}

void CopyTrackPosition(TrackPosition &destination, const TrackPosition &source)
{
    destination = source;
}

void PrepareArrowModel()
{
    // The arrow's colour is its material's, and a material colour reaches the picture only through the lighting:
    // unlit, as the plan's ribbons leave the device, every arrow would show the white of its texture.
    MKSetLighting(1);
    int arrow = static_cast<int>(gTrackAssets.arrowModel);
    Vector4 pivot(0.0f, kArrowPivotY, 0.0f, 0.0f);
    MKModelSetPivot(arrow, &pivot);
    MKModel *record = MKModelGetRecord(arrow);
    if (record == nullptr || record->parts == nullptr)
        return;
    for (int32_t i = 0; i < 2 && i < record->partCount; i++)
        record->parts[i].mappingType = MK_MAP_FLAT_COLOUR;
}

/** Places a model, lights it and draws it. */
static void RenderPlaced(uint32_t model, const Vector4 &position, const Vector4 &first, const Vector4 &second)
{
    int h = static_cast<int>(model);
    MKModelSetPositionAbs(h, &position);
    MKModelSetAxes(h, &first, &second);
    MKModelUpdateLights(h, 8);
    MKRenderModel(h);
}

void DrawPiers()
{
    for (uint32_t i = 0; i < gTrackPiers.count && i < kMaxPiers; i++) {
        const TrackPier &pier = gTrackPiers.piers[i];
        uint32_t model = pier.level < kTrackPierModelSlots ? gTrackAssets.pierModels[pier.level] : 0;
        if (model != 0)
            RenderPlaced(model, pier.foot, pier.axisA, pier.axisB);
    }
}

/** @return how much larger than its own the plan draws an arrow at a point: enough to span kArrowLeastPixels */
static float PlanArrowScale(const Vector4 &at)
{
    const float pixels = PixelsPerUnitAt(at) * kArrowLength;
    return pixels > 0.0f && pixels < kArrowLeastPixels ? kArrowLeastPixels / pixels : 1.0f;
}

void DrawOpenEndArrows(uint32_t topView)
{
    if (gTrackAssets.arrowModel != 0) {
        PrepareArrowModel();
        // The plan draws arrows larger by longer axes, which lengthen the normals too: unit normals keep them lit
        // as brightly as at their own size.
        MKPushRenderStates();
        MKSetRenderState(GFX_RS_NORMALIZENORMALS, topView ? 1u : 0u);
        bool flexLaying = PieceBeingLaid().flexible != 0;
        for (uint32_t i = 0; i < gTrackLayout.openEndCount; i++) {
            if (flexLaying && static_cast<int32_t>(i) == gFlexSnappedOpenEnd)
                continue;
            const OpenEnd &end = gTrackLayout.openEnds[i];
            if (static_cast<int32_t>(i) == gTrackLayout.selectedOpenEnd)
                MKSetLightMapParams(1.0f, 1.0f, 1.0f, 1.0f);
            else
                MKSetLightMapParams(1.0f, 0.0f, 0.0f, 1.0f);
            Vector4 position = end.position;
            float scale = 1.0f;
            if (topView) {
                position.z = kRibbonZ;
                scale = PlanArrowScale(position);
            }
            // Longer axes draw the arrow larger about its tip, which stays on the end.
            Vector4 first = end.side.Negated().Scale(scale), second = end.forward.Scale(scale);
            RenderPlaced(gTrackAssets.arrowModel, position, first, second);
        }
        MKPopRenderStates();
    }
    DrawArrowCursor();
}

/**
 * A bridge: its track model (copies times, one straight length apart) and its superstructure
 * lift units above the track, each tinted in turn when the piece is tinted.
 */
static void DrawBridge(uint32_t index, uint32_t trackSlot, uint32_t copies, uint32_t bridgeIndex, float lift)
{
    const TrackPiece &piece = gTrackLayout.pieces[index];
    uint32_t track = gTrackAssets.pieceModels[trackSlot];
    uint32_t bridge = gTrackAssets.bridgeModels[bridgeIndex];
    float r, g, b;
    uint32_t tinted = PieceTint(index, r, g, b);
    if (track != 0) {
        if (tinted)
            SetPieceTint(track, r, g, b);
        for (uint32_t c = 0; c < copies; c++) {
            Vector4 at = piece.position.Add(piece.forward.Scale(c * kLongStraightLength));
            at.w = piece.position.w;
            RenderPlaced(track, at, piece.forward, piece.side);
        }
        if (tinted)
            ClearPieceTint(track);
    }
    if (bridge == 0)
        return;
    if (tinted)
        SetPieceTint(bridge, r, g, b);
    Vector4 above(piece.position.x, piece.position.y, piece.position.z - lift, piece.position.w);
    Vector4 first = piece.side.Negated();
    RenderPlaced(bridge, above, first, piece.forward);
    if (tinted)
        ClearPieceTint(bridge);
}

void DrawLongBridge(uint32_t piece)
{
    DrawBridge(piece, 2, 2, 0, kLongBridgeLift);
}

void DrawGirderBridge(uint32_t piece)
{
    DrawBridge(piece, 1, 1, 1, kGirderBridgeLift);
}

uint32_t BuildRibbonVertices(const TrackRoute &route, uint32_t colour, float halfWidth, RibbonVertex *out)
{
    const float last = route.length;
    uint32_t count = 0;
    for (float d = 0.0f; count + 2 <= kRibbonVertices; d += kRibbonStep) {
        bool final = d >= last;
        if (final)
            d = last;
        Vector4 point, frame[3];
        EvaluateRoute(route, d, point, frame);
        const Vector4 &s = frame[1];
        out[count++] = RibbonVertex{point.x - halfWidth * s.x, point.y - halfWidth * s.y, kRibbonZ, colour, 0.0f, 0.0f};
        out[count++] = RibbonVertex{point.x + halfWidth * s.x, point.y + halfWidth * s.y, kRibbonZ, colour, 0.0f, 0.0f};
        if (final)
            break;
    }
    return count;
}

float RibbonHalfWidth(float pixelsPerUnit)
{
    const float least = pixelsPerUnit > 0.0f ? kRibbonLeastPixels * 0.5f / pixelsPerUnit : kRibbonHalfWidth;
    return least > kRibbonHalfWidth ? least : kRibbonHalfWidth;
}

/** Where a point of the world falls on the screen, in pixels; false behind the camera. */
static bool ScreenPoint(const Vector4 &point, float &x, float &y)
{
    Vector4 p(point.x, point.y, point.z, 1.0f);
    ProjectPoint(p, g_mkCamera.view, p);
    ProjectPoint(p, g_mkCamera.projection, p);
    if (!(p.w > 0.0f))
        return false;
    float width, height;
    GetTrackDrawHooks().screenSize(width, height);
    x = (p.x / p.w + 1.0f) * (width * 0.5f);
    y = (1.0f - p.y / p.w) * (height * 0.5f);
    return true;
}

float PixelsPerUnitAt(const Vector4 &point)
{
    float x, y, xa, ya, xb, yb;
    if (!ScreenPoint(point, x, y) || !ScreenPoint(Vector4(point.x + 1.0f, point.y, point.z, 1.0f), xa, ya) ||
        !ScreenPoint(Vector4(point.x, point.y + 1.0f, point.z, 1.0f), xb, yb))
        return 0.0f;
    const float across = std::sqrt((xa - x) * (xa - x) + (ya - y) * (ya - y));
    const float down = std::sqrt((xb - x) * (xb - x) + (yb - y) * (yb - y));
    return across < down ? across : down;
}

/*
 * Points indicators. Each is the open-end arrow's outline, its tip on the set route at three quarters of the
 * route's length and its head pointing back along it, drawn in flat blue as the ribbons are drawn. The arrow model
 * itself, lying flat in the track below the rail tops, showed a few pixels from a camera looking across the table:
 * the outline stands clear above the rails, turns about its own length to face the eye, and grows with the distance
 * so that it is never shorter on the screen than kIndicatorLeastRows of every 480 rows; near the eye it keeps the
 * arrow's own size.
 */
static constexpr uint32_t kIndicatorColour = 0xFF0000FFu; ///< blue
static constexpr float kIndicatorLength = 6.0f;           ///< the arrow's length: the head 2, the shaft 4
static constexpr float kIndicatorHead = 2.0f;             ///< from the tip to the head's back
static constexpr float kIndicatorHeadHalf = 1.5f;         ///< half the head's width
static constexpr float kIndicatorShaftHalf = 0.4f;        ///< half the shaft's width
static constexpr float kIndicatorClearance = 0.6f;        ///< of its lowest edge over the route: above the rail tops
static constexpr float kIndicatorLeastRows = 28.0f;       ///< its least length on the screen, in rows of 480
static constexpr uint32_t kIndicatorVertices = 18;        ///< three triangles, each drawn from both sides

/** Pixels one unit spans on the screen at a point, square to the view; 0 when the point lies behind the camera. */
static float PixelsPerUnitFacing(const Vector4 &point)
{
    float x, y, xa, ya;
    const Vector4 beside = point.Add(g_mkCamera.right);
    if (!ScreenPoint(point, x, y) || !ScreenPoint(Vector4(beside.x, beside.y, beside.z, 1.0f), xa, ya))
        return 0.0f;
    return std::sqrt((xa - x) * (xa - x) + (ya - y) * (ya - y));
}

uint32_t BuildPointsIndicator(const Vector4 &tip, const Vector4 &back, const Vector4 &side, const Vector4 &eye,
                              float pixelsPerUnit, float screenHeight, RibbonVertex *out)
{
    const float least = kIndicatorLeastRows * screenHeight / 480.0f;
    const float scale = pixelsPerUnit > 0.0f ? std::fmax(1.0f, least / (kIndicatorLength * pixelsPerUnit)) : 1.0f;
    // Across the arrow: square to its length and to the way to the eye, so that its face turns to the eye. Looking
    // straight along it, it lies across the track.
    const Vector4 middle = tip.Add(back.Scale(0.5f * kIndicatorLength * scale));
    Vector4 across = back.Cross(eye.Subtract(middle));
    const float length = across.Length();
    across = length > 1e-4f ? across.Scale(1.0f / length) : side;
    across.w = 0.0f;
    // Up is -z: the arrow's lowest edge stands kIndicatorClearance above the route.
    const float lift = kIndicatorClearance + kIndicatorHeadHalf * scale * std::fabs(across.z);
    const Vector4 base(tip.x, tip.y, tip.z - lift, 1.0f);
    auto at = [&](float along, float out) {
        const Vector4 p = base.Add(back.Scale(along * scale)).Add(across.Scale(out * scale));
        return RibbonVertex{p.x, p.y, p.z, kIndicatorColour, 0.0f, 0.0f};
    };
    const RibbonVertex head[3] = {at(0.0f, 0.0f), at(kIndicatorHead, kIndicatorHeadHalf),
                                  at(kIndicatorHead, -kIndicatorHeadHalf)};
    const RibbonVertex shaft[4] = {at(kIndicatorHead, kIndicatorShaftHalf), at(kIndicatorLength, kIndicatorShaftHalf),
                                   at(kIndicatorLength, -kIndicatorShaftHalf),
                                   at(kIndicatorHead, -kIndicatorShaftHalf)};
    const RibbonVertex triangles[9] = {head[0],  head[1],  head[2],  shaft[0], shaft[1],
                                       shaft[2], shaft[0], shaft[2], shaft[3]};
    // Each triangle both ways round: whichever way the arrow faces the eye, one of them shows.
    uint32_t n = 0;
    for (uint32_t t = 0; t < 3; t++) {
        out[n++] = triangles[3 * t];
        out[n++] = triangles[3 * t + 1];
        out[n++] = triangles[3 * t + 2];
        out[n++] = triangles[3 * t];
        out[n++] = triangles[3 * t + 2];
        out[n++] = triangles[3 * t + 1];
    }
    return n;
}

void DrawPointsIndicators()
{
    float width, height;
    GetTrackDrawHooks().screenSize(width, height);
    // In world coordinates: the models drawn before leave their own placement as the world transform.
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kRibbonFvf);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    uint32_t count = 0;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        if (piece.endCount != 3)
            continue;
        const TrackRoute &route = piece.routes[piece.pointsState == 0 ? 0 : 2];
        Vector4 point, frame[3];
        EvaluateRoute(route, route.length * 0.75f, point, frame);
        const float pixels = PixelsPerUnitFacing(point);
        if (!(pixels > 0.0f))
            continue; // behind the eye
        if (count + kIndicatorVertices > kRibbonVertices) {
            MKDrawPrimitiveUP(GFX_PT_TRIANGLELIST, count / 3, sRibbon, sizeof(RibbonVertex));
            count = 0;
        }
        count += BuildPointsIndicator(point, frame[0], frame[1], g_mkCamera.eye, pixels, height, sRibbon + count);
    }
    if (count > 0)
        MKDrawPrimitiveUP(GFX_PT_TRIANGLELIST, count / 3, sRibbon, sizeof(RibbonVertex));
    MKSetRenderState(GFX_RS_LIGHTING, 1);
}

void DrawTrackPieceRibbon(uint32_t index, uint32_t colour)
{
    const TrackPiece &piece = gTrackLayout.pieces[index];
    MKSetVertexShader(kRibbonFvf);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
    // Seen from far enough the track's own width would thin to a hairline: the ribbon keeps a width one can see.
    const float halfWidth = RibbonHalfWidth(PixelsPerUnitAt(Vector4(piece.position.x, piece.position.y, kRibbonZ)));
    const uint32_t routes = piece.routeCount == 2 ? 1 : 2;
    for (uint32_t r = 0; r < routes; r++) {
        uint32_t count = BuildRibbonVertices(piece.routes[2 * r], colour, halfWidth, sRibbon);
        if (count > 2)
            MKDrawPrimitiveUP(GFX_PT_TRIANGLESTRIP, count - 2, sRibbon, sizeof(RibbonVertex));
    }
}

uint32_t TrackRibbonColour(uint32_t index)
{
    const TrackPiece &piece = gTrackLayout.pieces[index];
    if (index == gTrackLayout.pieceCount)
        return PieceBeingLaidOffTable() ? kRibbonRefused : kRibbonLaying;
    uint32_t mode = gTrackAssets.highlightMode;
    bool selected = gTrackLayout.selection.flags[index] != 0;
    bool hovered = GetTrackWorldHooks().hoveredPiece() == static_cast<int32_t>(index);
    if (piece.model != 0) {
        if (selected)
            return kRibbonSelected;
        if (hovered)
            return kRibbonHovered;
        return kRibbonGrey;
    }
    if (mode != 0 && hovered)
        return kRibbonHovered;
    if (mode != 0 && selected)
        return kRibbonSelected;
    return kRibbonGrey;
}

/** The piece's routes on the screen, as its ribbon lies, for the label placer to keep labels off: route 0, and
 *  route 2 of points and crossings. */
static void AddLabelStrokes(const TrackPiece &piece, PieceLabelSpot &spot)
{
    const uint32_t routes = piece.routeCount == 2 ? 1 : 2;
    for (uint32_t r = 0; r < routes; r++) {
        const TrackRoute &route = piece.routes[2 * r];
        float lastX = 0.0f, lastY = 0.0f;
        bool lastSeen = false;
        for (uint32_t k = 0; k <= kPieceLabelRouteStrokes; k++) {
            Vector4 p, frame[3];
            EvaluateRoute(route, route.length * static_cast<float>(k) / kPieceLabelRouteStrokes, p, frame);
            float x, y;
            const bool seen = ScreenPoint(Vector4(p.x, p.y, kRibbonZ, 1.0f), x, y);
            if (seen && lastSeen)
                PieceLabelAddStroke(spot, lastX, lastY, x, y);
            lastX = x;
            lastY = y;
            lastSeen = seen;
        }
    }
}

/**
 * Hands the label placer the piece's catalogue number with where the piece runs on the screen: the middle of
 * route 0, its direction and length there, the ribbon's width and the ribbon itself. A piece whose middle is
 * behind the camera gets no label.
 */
static void AddPieceLabel(uint32_t index)
{
    const TrackPiece &piece = gTrackLayout.pieces[index];
    PieceLabelSpot spot;
    std::memset(&spot, 0, sizeof spot); // every byte set: equal spots are equal records
    if (!TrackPieceLabel(piece, spot.text))
        return;
    TrackPosition middle;
    if (!TrackPositionAt(middle, index, 0, 0.5f))
        return;
    const Vector4 centre(middle.position.x, middle.position.y, kRibbonZ, 1.0f);
    const Vector4 ahead(centre.x + middle.frame[0].x, centre.y + middle.frame[0].y, kRibbonZ, 1.0f);
    float x, y, aheadX, aheadY;
    if (!ScreenPoint(centre, x, y) || !ScreenPoint(ahead, aheadX, aheadY))
        return;
    const float dx = aheadX - x, dy = aheadY - y, run = std::sqrt(dx * dx + dy * dy);
    const float pixelsPerUnit = PixelsPerUnitAt(centre);
    spot.x = x;
    spot.y = y;
    spot.alongX = run > 0.0f ? dx / run : 1.0f;
    spot.alongY = run > 0.0f ? dy / run : 0.0f;
    spot.length = piece.routes[0].length * pixelsPerUnit;
    spot.halfWidth = RibbonHalfWidth(pixelsPerUnit) * pixelsPerUnit;
    AddLabelStrokes(piece, spot);
    /* A full label placer refuses the label: past its capacity labels are dropped. */
    GetTrackDrawHooks().addLabel(spot);
}

/** A points or crossing piece from its model parts and template. */
static void DrawModelPiece(uint32_t index)
{
    const TrackPiece &piece = gTrackLayout.pieces[index];
    int model = static_cast<int>(piece.model);
    MKModelSetPositionAbs(model, &piece.position);
    MKModelSetAxes(model, &piece.forward, &piece.side);
    float r, g, b;
    uint32_t tinted = PieceTint(index, r, g, b);
    uint32_t unlit = 0;
    if (tinted) {
        SetPieceTint(piece.model, r, g, b);
        MKModelUpdateLights(model, 8);
    } else if (gTrackDrawSettings.lighting)
        MKModelUpdateLights(model, 8);
    else {
        MKSetRenderState(GFX_RS_LIGHTING, 0);
        unlit = 1;
    }
    DrawTrackPiece(index);
    if (tinted)
        ClearPieceTint(piece.model);
    if (unlit)
        MKSetRenderState(GFX_RS_LIGHTING, 1);
}

/** Draws one piece on its own: a labelled ribbon in the plan view, else as its kind is drawn. */
static void DrawLaidPiece(uint32_t i, uint32_t topView, uint32_t labels, uint32_t beingLaid)
{
    TrackPiece &piece = gTrackLayout.pieces[i];
    if (piece.model == 0 && !piece.flexible)
        return;
    if (topView) {
        DrawTrackPieceRibbon(i, TrackRibbonColour(i));
        if (piece.flexible && beingLaid)
            piece.curve.DrawHandles(1);
        if (labels)
            AddPieceLabel(i);
    } else if (piece.flexible)
        piece.curve.DrawPiece(beingLaid);
    else if (piece.bridge)
        piece.catalogueNumber == CATNO_LONG_BRIDGE ? DrawLongBridge(i) : DrawGirderBridge(i);
    else if (piece.routeCount == 2)
        DrawProceduralTrackPiece(i, 0);
    else
        DrawModelPiece(i);
}

void DrawTrackLayout(uint32_t showPreview, uint32_t showArrows, uint32_t showIndicators)
{
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    const uint32_t topView = hooks.topView();
    const uint32_t labels = hooks.labelsOn();
    hooks.clearLabels();
    MKSetLightMapParams(0.0f, 0.0f, 0.0f, 1.0f);
    hooks.setupEngineLights();
    if (!topView)
        DrawPiers();
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    const uint32_t count = gTrackLayout.pieceCount;
    NotePieceBeingLaidFit();
    const uint32_t batched = !topView && DrawTrackBatches();
    /* Pieces the cells did not draw: untinted plain pieces and untinted points together, pass by
     * pass, after the rest; opaque pieces tested against depth need no order among themselves. */
    uint32_t plain = 0, points = 0;
    const bool preview = showPreview != 0 && gTrackLayout.openEndCount != 0;
    for (uint32_t i = 0; i <= count; i++) {
        // The plan draws the piece waiting at the chosen end over the arrows: seen from far, an arrow at its least
        // size is longer than a short piece and would hide it.
        if (i == count && (!preview || topView))
            continue;
        if (batched && TrackPieceBatched(i))
            continue;
        TrackPiece &piece = gTrackLayout.pieces[i];
        float r, g, b;
        bool inRun = piece.model != 0 && !topView && !piece.bridge && !PieceTint(i, r, g, b);
        if (inRun && piece.routeCount == 2) {
            sRun[plain++] = i;
            continue;
        }
        if (inRun) {
            sPointsRun[points++] = i;
            continue;
        }
        DrawLaidPiece(i, topView, labels, i == count);
    }
    DrawProceduralTrackRun(sRun, plain);
    DrawPointsRun(sPointsRun, points);
    hooks.setupEngineLights();
    if (showArrows)
        DrawOpenEndArrows(topView);
    if (showIndicators)
        DrawPointsIndicators();
    // The arrows and indicators draw in a flat colour: what is drawn next finds the plain textured stages again.
    if (showArrows || showIndicators)
        MKSetMaterialStates(MK_MAP_PLAIN, 0.0f, 0);
    if (preview && topView) {
        MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT); // the arrows placed theirs
        DrawLaidPiece(count, topView, labels, 1);
    }
    hooks.setupEngineLights();
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    if (labels)
        hooks.drawLabels();
}
