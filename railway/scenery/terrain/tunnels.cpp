/** @file tunnels.cpp Portals and segments placed along the track where it runs under a hill.
 *
 * The mask build marks which cells a hill roofs (tunnel cover) and where open track meets it
 * (mouths). Walking each route a unit at a time, a step in a mouth cell gets a portal facing away
 * from the cover, and every fourth step under cover gets a segment. Each portal's ground is drawn
 * as its own terrain chunk, and that chunk and the portal's mouth model are drawn after the rest in
 * an order taken from the camera, nearest last, so the ground at the mouth and the tunnel behind it
 * blend the right way round.
 */
#include "railway/scenery/terrain/tunnels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/scene/mk_scene.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/terrain/terrain_grid.h"
#include "railway/scenery/terrain/terrain_masks.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"

static TunnelSet *sCurrent = nullptr;

static constexpr float kPortalSetBack = 2.5f;    ///< a portal stands this far inside its mouth step
static constexpr float kPortalCellDepth = 5.0f;  ///< the portal's cell lies this far inside
static constexpr float kMouthOffset = 6.5f;      ///< the mouth model and the sort point lie this far out
static constexpr float kLowCamera = -7.5f;       ///< a camera below this z sees no portal behind it
static constexpr float kGroundKeyBias = 2000.0f; ///< a portal's ground chunk sorts after its mouth model

TunnelSet::TunnelSet() : mouthModel(0), portalModel(0), segmentModel(0), pieceCount(0), viewCount(0)
{
    std::memset(pieces, 0, sizeof pieces);
    std::memset(view, 0, sizeof view);
    MKSetModelLoadScale(kTunnelLoadScale); // left set: the scenes loaded after it expect it
    MKScene *scene = nullptr;
    if (!MKSceneLoad("scenes\\tunnels2.msf", &scene) || scene == nullptr) {
        MKPrintf(3, "Tunnel scene scenes\\tunnels2.msf not loaded\n");
        return;
    }
    if (scene->modelCount < 12) { // the portal is the twelfth model; a shorter scene would lend other models
        MKPrintf(3, "Tunnel scene scenes\\tunnels2.msf has %d models, 12 needed\n",
                 static_cast<int>(scene->modelCount));
        return;
    }
    segmentModel = scene->firstModel;
    mouthModel = scene->firstModel + 1;
    portalModel = scene->firstModel + 11;
}

/** @return 1 with the cell of a world point inside the grid. */
static int32_t PointCell(const Vector4 &p, int32_t &ci, int32_t &cj)
{
    float fx = p.x * 0.25f + 128.0f, fy = p.y * 0.25f + 128.0f;
    if (!(fx >= 0.0f && fx < kTerrainCells && fy >= 0.0f && fy < kTerrainCells))
        return 0;
    ci = static_cast<int32_t>(fx);
    cj = static_cast<int32_t>(fy);
    return 1;
}

/** @return 1 when the cell of a point is under tunnel cover (off the grid counts as open). */
static int32_t CoveredAt(const Vector4 &p)
{
    int32_t ci, cj;
    return PointCell(p, ci, cj) && gTerrainMasks.tunnelCover[ci * kTerrainCells + cj] != 0;
}

/** @return 1 when cover lies ten units ahead of p, on the track or two units to either side. */
static int32_t TunnelAhead(const Vector4 &p, const Vector4 frame[3])
{
    Vector4 q = p.Add(frame[0].Scale(10.0f));
    return CoveredAt(q) || CoveredAt(q.Add(frame[1].Scale(2.0f))) || CoveredAt(q.Subtract(frame[1].Scale(2.0f)));
}

/** @return 1 when the track one unit on from t lies under cover; track ending there counts as covered. */
static int32_t NextStepInTunnel(const TrackPiece &piece, uint32_t route, float t)
{
    const TrackRoute *r = &piece.routes[route];
    float next = t + 1.0f;
    if (next == r->length) {
        const TrackConnection &joined = piece.connections[r->toEnd];
        if (joined.piece < 0 || static_cast<uint32_t>(joined.piece) >= gTrackLayout.pieceCount)
            return 1;
        const TrackPiece &other = gTrackLayout.pieces[joined.piece];
        if (other.endCount != 2 || joined.end < 0 || static_cast<uint32_t>(joined.end) >= other.routeCount)
            return 1;
        r = &other.routes[joined.end];
        next = 0.0f;
    }
    Vector4 p, frame[3];
    EvaluateRoute(*r, next, p, frame);
    return CoveredAt(p);
}

/** Marks the flat apron in front of a portal: 3 units inside to 5 outside, 12 to either side. */
static void FlattenPortalApron(int32_t ci, int32_t cj, const Vector4 &p, const Vector4 frame[3])
{
    for (int32_t a = -3; a <= 5; a++)
        for (int32_t b = -12; b <= 12; b++) {
            Vector4 q = p.Add(frame[0].Scale(static_cast<float>(a))).Add(frame[1].Scale(static_cast<float>(b)));
            int32_t i, j;
            if (PointCell(q, i, j))
                gTerrainMasks.apron[i * kTerrainCells + j] = kApronCell;
        }
    gTerrainMasks.apron[ci * kTerrainCells + cj] = kApronCell;
}

void TunnelSet::AddPortal(int32_t ci, int32_t cj, const Vector4 &p, const Vector4 frame[3], int32_t reversed)
{
    gTerrainMasks.mouth[ci * kTerrainCells + cj] = 0;
    Vector4 f[3] = {frame[0], frame[1], frame[2]};
    if (reversed) {
        f[0] = f[0].Negated();
        f[1] = f[1].Negated();
    }
    if (pieceCount < kTunnelListCapacity)
        AddPortalItem(p, f); // a full list takes no more portals
    FlattenPortalApron(ci, cj, p, f);
}

void TunnelSet::AddPortalItem(const Vector4 &p, const Vector4 f[3])
{
    TunnelItem &item = pieces[pieceCount];
    item = TunnelItem{};
    item.kind = 1;
    item.modelOrSide = portalModel;
    item.forward = f[0];
    item.side = f[1];
    item.up = f[2];
    item.position = p.Subtract(f[0].Scale(kPortalSetBack));
    item.position.w = 0.0f;
    Vector4 inside = p.Subtract(f[0].Scale(kPortalCellDepth));
    int32_t i = 0, j = 0;
    PointCell(inside, i, j);
    item.cellI = i;
    item.cellJ = j;
    if (viewCount < 2 * kTunnelViewPortals - 1) {
        view[viewCount] = item;
        view[viewCount].modelOrSide = 0;
        view[viewCount + 1] = item;
        view[viewCount + 1].modelOrSide = 1;
        viewCount += 2;
    }
    pieceCount++;
}

void TunnelSet::AddTunnelSegment(const Vector4 &p, const Vector4 frame[3])
{
    if (pieceCount >= kTunnelListCapacity)
        return;
    TunnelItem &item = pieces[pieceCount];
    item = TunnelItem{};
    item.kind = 0;
    item.modelOrSide = segmentModel;
    item.forward = frame[0].Negated();
    item.side = frame[1].Negated();
    item.up = frame[2];
    item.position = p.Subtract(item.forward.Scale(2.0f));
    item.position.w = 0.0f;
    pieceCount++;
}

void TunnelSet::PlaceItems()
{
    uint32_t offGrid = 0; // steps of track off the terrain grid: said once, as a big layout has thousands
    for (uint32_t n = 0; n < gTrackLayout.pieceCount; n++) {
        const TrackPiece &piece = gTrackLayout.pieces[n];
        for (uint32_t r = 0; r < 4; r += 2) {
            if (r == 2 && piece.routeCount != 4)
                break;
            const TrackRoute &route = piece.routes[r];
            for (uint32_t k = 0; static_cast<float>(k) < route.length; k++) {
                float t = static_cast<float>(k);
                Vector4 p, frame[3];
                EvaluateRoute(route, t, p, frame);
                int32_t ci, cj;
                if (!PointCell(p, ci, cj)) {
                    offGrid++;
                    continue;
                }
                int32_t cell = ci * kTerrainCells + cj;
                if (gTerrainMasks.mouth[cell] != 0) {
                    if (TunnelAhead(p, frame)) {
                        if (NextStepInTunnel(piece, r, t))
                            AddPortal(ci, cj, p, frame, 1);
                    } else {
                        AddPortal(ci, cj, p, frame, 0); // the cover lies behind: the route leaves the tunnel
                    }
                } else if (gTerrainMasks.tunnelCover[cell] != 0 && k % 4 == 0) {
                    AddTunnelSegment(p, frame);
                }
            }
        }
    }
    if (offGrid > 0)
        MKPrintf(3, "Tunnels: %u steps of track lie off the terrain grid and were passed over\n", offGrid);
}

int32_t TunnelSet::NumberChunks()
{
    uint32_t n = (viewCount & 0xFF) / 2;
    for (uint32_t k = 0; k < viewCount && n > 0; k++)
        if (view[k].modelOrSide == 0)
            view[k].chunk = static_cast<uint8_t>(n--);
    return 1;
}

uint32_t TunnelSet::DrawPieces()
{
    MKSetRenderState(GFX_RS_LIGHTING, 1);
    const Vector4 pivot(0, 0, 0, 0);
    for (uint32_t k = 0; k < pieceCount; k++) {
        const TunnelItem &item = pieces[k];
        int h = static_cast<int>(item.modelOrSide);
        if (h == 0)
            continue; // the tunnel scene did not load: the item has no model to draw
        MKModelSetPivot(h, &pivot);
        MKModelSetPositionAbs(h, &item.position);
        MKModelSetAxes(h, &item.forward, &item.side);
        MKModelUpdateLights(h, 8);
        MKRenderModel(h);
    }
    return pieceCount;
}

int32_t TunnelSet::OrderByView(const Vector4 &v, const Vector4 &eye)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || std::fabs(v.z) / length >= 0.999999f || (v.x == 0.0f && v.y == 0.0f))
        return 1;
    float hl = std::sqrt(v.x * v.x + v.y * v.y);
    float hx = v.x / hl, hy = v.y / hl;
    for (uint32_t k = 0; k < viewCount; k++) {
        TunnelItem &item = view[k];
        item.visible = 1;
        Vector4 p = item.position.Add(item.forward.Scale(kMouthOffset));
        float dx = eye.x - p.x, dy = eye.y - p.y, dz = -p.z;
        float d2 = dx * dx + dy * dy + dz * dz;
        float flat = std::sqrt(dx * dx + dy * dy);
        if (d2 > 1.0f && flat > 0.0f && (dx * hx + dy * hy) / flat < 0.0f) {
            item.key = d2;
        } else if (eye.z > kLowCamera) {
            item.key = 1e8f;
            item.visible = 0;
        }
        if (item.modelOrSide == 0)
            item.key -= kGroundKeyBias;
    }
    std::stable_sort(view, view + viewCount, [](const TunnelItem &a, const TunnelItem &b) { return a.key > b.key; });
    return 1;
}

uint32_t TunnelSet::DrawSorted()
{
    uint32_t mouths = 0;
    MKPushRenderStates();
    OrderByView(g_mkCamera.forward, g_mkCamera.eye);
    for (uint32_t k = 0; k < viewCount; k++) {
        const TunnelItem &item = view[k];
        MKSetRenderState(GFX_RS_ZENABLE, 1);
        MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
        MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
        MKSetRenderState(GFX_RS_ALPHATESTENABLE, 0);
        MKSetCullOverride(0);
        if (item.modelOrSide == 1) {
            int h = static_cast<int>(mouthModel);
            if (h == 0)
                continue;
            Vector4 at = item.position.Add(item.forward.Scale(kMouthOffset));
            MKModelSetPositionAbs(h, &at);
            MKModelSetAxes(h, &item.forward, &item.side);
            MKModelUpdateLights(h, 8);
            MKSetNoDefer(1);
            MKRenderModel(h);
            MKSetNoDefer(0);
            mouths++;
        } else {
            MKSetNoDefer(0);
            if (item.visible) {
                MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_KEEP, MK_TRANSFORM_KEEP);
                TerrainRender(item.chunk);
            }
        }
    }
    MKPopRenderStates();
    MKSetNoDefer(0);
    return mouths;
}

TunnelSet *CurrentTunnelSet()
{
    return sCurrent;
}

void PlaceTunnelItems()
{
    if (sCurrent)
        sCurrent->PlaceItems();
}

uint8_t TunnelChunkAt(int32_t i, int32_t j)
{
    if (!sCurrent)
        return 0;
    for (uint32_t k = 0; k < sCurrent->viewCount; k++) {
        const TunnelItem &item = sCurrent->view[k];
        if (item.modelOrSide != 0)
            continue;
        if (std::abs(item.cellI - i) < 3 && std::abs(item.cellJ - j) < 3)
            return item.chunk;
    }
    return 0;
}

static int32_t ListCount()
{
    return sCurrent ? static_cast<int32_t>(sCurrent->pieceCount) : -1;
}
static void NumberCurrentChunks()
{
    if (sCurrent)
        sCurrent->NumberChunks();
}
static void ClearCurrent()
{
    if (sCurrent)
        sCurrent->Clear();
}

void InstallTunnelSet(TunnelSet *set)
{
    sCurrent = set;
    TerrainServices &services = GetTerrainServices();
    services.tunnelListCount = ListCount;
    services.tunnelNumberChunks = NumberCurrentChunks;
    services.tunnelChunkAt = TunnelChunkAt;
    services.tunnelClearItems = ClearCurrent;
    services.tunnelPlaceItems = PlaceTunnelItems;
}
