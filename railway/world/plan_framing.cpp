/** @file plan_framing.cpp Where the Track screen's plan view looks as the layout changes under it.
 *
 * The plan view belongs to the user: once framed, it stays where they took it. It moves for an edit only when
 * the edit's result lies out of view, and then no further than it takes to show it, at the same scale, so that
 * the user still knows where they are. The result is what the layout gained: pieces laid, restored by UNDO, or
 * moved or turned to a new place. A delete gains nothing, so after it the view does not move. Pieces are known
 * by a key of their type and placement; what the view saw last is kept as a sorted list of those keys, so that
 * the pieces new since then are found however the indices shifted.
 *
 * New table outlines and another layout (new or loaded: the layout changed with nothing to undo) are framed from
 * the start instead: new work (no track yet) on the whole table, so that the user sees where the start marker
 * stands on it; a layout with track on the whole table when a straight shows long enough there, else on the whole
 * track when it does there, else on the work at the scale that gives a straight a set length, which leaves a
 * larger window more of the table.
 */
#include "railway/world/plan_framing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/render/mk_camera.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_undo.h"

namespace {

/* The free rows of the plan view: under the screens' top bars, over the camera pads. */
constexpr float kPlanFreeTop = 156.0f;
constexpr float kPlanFreeBottom = 52.0f; ///< pixels above the view's bottom
constexpr float kResultMargin = 32.0f;   ///< pixels kept between a result brought into view and the view's edge
constexpr float kKeyResolution = 100.0f; ///< a key tells placements apart to a hundredth of a unit
constexpr float kMovedEnough = 1.0f;     ///< squared units an open end moves before it counts as chosen anew

/** What the plan view saw when it last looked. */
struct PlanSeen {
    bool looked;                       ///< false until the first look, and after ForgetPlanChanges
    uint32_t table;                    ///< the table outlines' checksum
    uint32_t keyCount;                 ///< laid pieces
    uint64_t keys[kTrackPieceRecords]; ///< their keys, sorted
    bool hasEnd;                       ///< an open end was selected
    Vector4 end;                       ///< and stood here
};

PlanSeen sSeen;
uint64_t sKeys[kTrackPieceRecords]; ///< the keys of this look, in piece order

uint64_t Mix(uint64_t hash, float value)
{
    const int64_t whole = static_cast<int64_t>(std::llround(static_cast<double>(value) * kKeyResolution));
    return MKFnv1aWord64(hash, static_cast<uint64_t>(whole));
}

/** A piece's key: its type and where it lies, its last end included, which a flexible piece's shape moves. */
uint64_t PieceKey(const TrackPiece &piece)
{
    uint64_t hash = MK_FNV1A64_BASIS ^ piece.type;
    const Vector4 &last = piece.ends[piece.endCount > 0 ? piece.endCount - 1 : 0].position;
    for (float value : {piece.position.x, piece.position.y, piece.position.z, piece.forward.x, piece.forward.y, last.x,
                        last.y, last.z})
        hash = Mix(hash, value);
    return hash;
}

/** Grows a box over a piece: its placement and every end. */
void Extend(MKBox &box, const TrackPiece &piece)
{
    MKBoxGrow(box, piece.position);
    for (uint32_t e = 0; e < piece.endCount && e < kMaxPieceEnds; e++)
        MKBoxGrow(box, piece.ends[e].position);
}

/** The rectangle a box covers in plan. */
CameraFrame PlanOf(const MKBox &box)
{
    return {box.low.x, box.low.y, box.high.x, box.high.y};
}

bool SelectedEnd(Vector4 &out)
{
    const TrackLayout &layout = gTrackLayout;
    if (layout.selectedOpenEnd < 0 || static_cast<uint32_t>(layout.selectedOpenEnd) >= layout.openEndCount)
        return false;
    out = layout.openEnds[layout.selectedOpenEnd].position;
    return true;
}

/** The work a start frame is centred on: the selected open end, else the last laid piece, else the table's middle. */
Vector4 StartWork()
{
    Vector4 work(0.0f, 0.0f, 0.0f, 0.0f);
    if (SelectedEnd(work))
        return work;
    if (gTrackLayout.pieceCount > 0)
        return gTrackLayout.pieces[gTrackLayout.pieceCount - 1].position;
    CameraFrame table;
    if (TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        work = Vector4((table.minX + table.maxX) * 0.5f, (table.minY + table.maxY) * 0.5f, 0.0f, 0.0f);
    return work;
}

bool SameFrame(const CameraFrame &a, const CameraFrame &b)
{
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

/**
 * The start frame of a layout with track whose table is too large to show whole: its track, and round the track's
 * middle as much as the start scale shows, so that a short run is not blown up to fill the view.
 */
CameraFrame TrackStartFrame(const Vector4 &work, const PlanViewport &viewport, float freeRows)
{
    MKBox pieces = MKBoxEmpty();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount && i < kTrackPieceRecords; i++)
        Extend(pieces, gTrackLayout.pieces[i]);
    const CameraFrame track = PlanOf(pieces);
    const Vector4 middle((track.minX + track.maxX) * 0.5f, (track.minY + track.maxY) * 0.5f, 0.0f, 0.0f);
    const CameraFrame least = PlanStartScaleFrame(middle, freeRows);
    const CameraFrame whole = {std::fmin(track.minX, least.minX), std::fmin(track.minY, least.minY),
                               std::fmax(track.maxX, least.maxX), std::fmax(track.maxY, least.maxY)};
    return PlanStartFrameOver(whole, work, viewport.height, freeRows);
}

/** @return true when the view was framed from the start: new work on the whole table; a layout with track on the
 *  table, else the track, else the work */
bool FrameFromStart(UserCamera &camera, const PlanViewport &viewport)
{
    CameraFrame frame, table;
    const Vector4 work = StartWork();
    const float freeRows = viewport.freeBottom - viewport.freeTop;
    if (!PlanStartFrame(work, viewport.height, freeRows, frame) ||
        !TablePolygonsBounds(table.minX, table.minY, table.maxX, table.maxY))
        return false;
    // New work shows where on the table it starts: a part of a large table round the start marker tells the user
    // nothing of where that is.
    if (gTrackLayout.pieceCount == 0)
        frame = table;
    else if (!SameFrame(frame, table))
        frame = TrackStartFrame(work, viewport, freeRows);
    FrameOverhead(camera, frame, viewport.width, viewport.height, viewport.freeTop, viewport.freeBottom);
    return true;
}

/** The keys of the laid pieces now, into sKeys in piece order. @return how many */
uint32_t TakeKeys()
{
    const uint32_t count = std::min(gTrackLayout.pieceCount, kTrackPieceRecords);
    for (uint32_t i = 0; i < count; i++)
        sKeys[i] = PieceKey(gTrackLayout.pieces[i]);
    return count;
}

/** @return true when the pieces now are the pieces seen (sorted keys equal) */
bool SameAsSeen(uint32_t count, uint64_t *sorted)
{
    std::copy(sKeys, sKeys + count, sorted);
    std::sort(sorted, sorted + count);
    return count == sSeen.keyCount && std::equal(sorted, sorted + count, sSeen.keys);
}

/** The rectangle round the pieces that were not seen. @return false when there are none (a delete) */
bool Gained(uint32_t count, CameraFrame &out)
{
    MKBox gained = MKBoxEmpty();
    bool any = false;
    for (uint32_t i = 0; i < count; i++) {
        if (std::binary_search(sSeen.keys, sSeen.keys + sSeen.keyCount, sKeys[i]))
            continue;
        Extend(gained, gTrackLayout.pieces[i]);
        any = true;
    }
    out = PlanOf(gained);
    return any;
}

} // namespace

PlanViewport CurrentPlanViewport()
{
    PlanViewport viewport;
    viewport.width = g_mkDevice.screenWidth;
    viewport.height = g_mkDevice.screenHeight;
    viewport.freeTop = kPlanFreeTop;
    viewport.freeBottom = viewport.height - kPlanFreeBottom;
    viewport.tangent = std::tan(g_mkCameraSettings.fov * 0.5f);
    viewport.aspect = g_mkCameraSettings.aspect;
    return viewport;
}

CameraFrame PlanShownFrame(const Vector4 &overhead, const PlanViewport &viewport, float marginPixels)
{
    const float height = -overhead.z;
    const float unitsPerPixel = 2.0f * viewport.tangent * height / viewport.height;
    const float halfWidth = viewport.tangent * viewport.aspect * height;
    // The view's top is -y: row r lies (r - height / 2) pixels towards +y from the middle; the columns span x.
    CameraFrame shown;
    shown.minX = overhead.x - halfWidth + marginPixels * unitsPerPixel;
    shown.maxX = overhead.x + halfWidth - marginPixels * unitsPerPixel;
    shown.minY = overhead.y + (viewport.freeTop + marginPixels - viewport.height * 0.5f) * unitsPerPixel;
    shown.maxY = overhead.y + (viewport.freeBottom - marginPixels - viewport.height * 0.5f) * unitsPerPixel;
    return shown;
}

/** The least slide along one axis that puts [low, high] inside [shownLow, shownHigh]; too long, it is centred. */
static float SlideOnto(float low, float high, float shownLow, float shownHigh)
{
    if (high - low > shownHigh - shownLow)
        return (low + high) * 0.5f - (shownLow + shownHigh) * 0.5f;
    if (low < shownLow)
        return low - shownLow;
    if (high > shownHigh)
        return high - shownHigh;
    return 0.0f;
}

bool BringIntoPlanView(Vector4 &overhead, const CameraFrame &result, const PlanViewport &viewport)
{
    if (!(overhead.z < 0.0f && viewport.height > 0.0f && viewport.tangent > 0.0f))
        return false;
    const CameraFrame whole = PlanShownFrame(overhead, viewport, 0.0f);
    if (result.minX >= whole.minX && result.maxX <= whole.maxX && result.minY >= whole.minY &&
        result.maxY <= whole.maxY)
        return false;
    const CameraFrame shown = PlanShownFrame(overhead, viewport, kResultMargin);
    const float dx = SlideOnto(result.minX, result.maxX, shown.minX, shown.maxX);
    const float dy = SlideOnto(result.minY, result.maxY, shown.minY, shown.maxY);
    if (dx == 0.0f && dy == 0.0f)
        return false;
    overhead.x += dx;
    overhead.y += dy;
    return true;
}

void FollowPlanChanges(UserCamera &camera)
{
    const PlanViewport viewport = CurrentPlanViewport();
    static uint64_t sorted[kTrackPieceRecords];
    const uint32_t count = TakeKeys();
    const bool sameLayout = SameAsSeen(count, sorted);
    const uint32_t table = TablePolygonsChecksum();
    Vector4 end(0.0f, 0.0f, 0.0f, 0.0f);
    const bool hasEnd = SelectedEnd(end);
    const bool endMoved = hasEnd && (!sSeen.hasEnd || end.Subtract(sSeen.end).LengthSquared() > kMovedEnough);
    CameraFrame result;
    if (!sSeen.looked || table != sSeen.table || (!sameLayout && !UndoAvailable())) {
        // A view not yet framed waits for the outlines, and is framed as soon as they come.
        if (!FrameFromStart(camera, viewport))
            return;
    } else if (!sameLayout) {
        if (Gained(count, result))
            BringIntoPlanView(camera.overhead, result, viewport);
    } else if (endMoved) {
        result = {end.x, end.y, end.x, end.y};
        BringIntoPlanView(camera.overhead, result, viewport);
    }
    sSeen.looked = true;
    sSeen.table = table;
    sSeen.keyCount = count;
    std::copy(sorted, sorted + count, sSeen.keys);
    sSeen.hasEnd = hasEnd;
    sSeen.end = end;
}

void ForgetPlanChanges()
{
    sSeen.looked = false;
    sSeen.keyCount = 0;
    sSeen.hasEnd = false;
}
