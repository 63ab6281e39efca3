/** @file track_batch.cpp The laid track drawn from static world-space batches, cell by cell of the table.
 *
 * On a software rasteriser every draw and every change of state costs several microseconds while
 * triangles cost little, so a large layout drawn piece by piece spends its frame on the calls. The
 * laid track hardly ever changes, so it is kept in a few large static buffers instead. The table is
 * divided into square cells, 128 units a side; a piece belongs to the cell of the middle of its ends,
 * and each cell holds one vertex and index buffer per pass with its members' triangles placed in
 * world space. A frame draws each pass once per cell in view, after one box test per cell.
 *
 * Passes. A pass is one material: the plain pieces' rail tops, rail sides, sleepers, near ballast and
 * far ballast (the points templates' rails join the first two); the flexible pieces' rail tops, sides,
 * sleepers and near and far ballast (the curve's own drawing lights them in every light, whatever the
 * lighting switch); one pass per material of the points models' parts, after those, as drawing piece by
 * piece draws them after the flexible track (a part leaves its own ambient tint set); and last the far points'
 * ballast strips, which write no depth and so must follow every ballast. The passes are drawn in that
 * order, each over all the cells in view, nearest first, so every material and texture is set once a
 * frame and the depth test spares the rasteriser what nearer track hides. Flexible track
 * has a far form of its own: its samples thinned where the curve runs straight (FlexGeometry).
 *
 * Near and far. A piece drawn alone takes its near or far form by its own distance (the nearest of its
 * ends and its middle against the track detail distance). A cell keeps its members quarter by quarter
 * (squares of a quarter of its side), and a quarter takes the near form when the box round those points
 * of its members comes within the distance, so a piece that is near alone is always drawn near. A cell
 * with near and far quarters draws its near passes over the runs of near quarters in view and its far
 * passes over the rest, a draw a run. A far piece sharing a quarter with a near one is drawn near too,
 * with the sleepers and fine ballast it would not show alone: that is the only difference from drawing
 * piece by piece, and it lies beyond the detail distance. A cell's near passes are made the first time
 * one of its quarters is drawn near and let go once it has been far for a while, so a layout seen from
 * afar holds no sleepers.
 *
 * Far cells. A cell that lies all beyond the detail distance and beyond kMergedFrom (so also at the
 * lowest quality, whose detail distance is 0), none of its pieces left out, draws its merged far form
 * (track_far.h): runs of straights as single spans, bends with fewer rows, no rail end caps inside
 * joined pieces. It may leave the pieces' own far forms by kFarScreenError pixels at the current
 * resolution and field of view. It is made for half the error the cell's nearest point allows, so it
 * serves until the camera comes twice as near, and is made coarser once the camera is twice as far. A
 * few forms are made again a frame; a cell whose turn has not come draws its pieces' own far forms.
 *
 * Changes. Every frame each record's key (what it is made of, track_piece_key.h) is compared with the
 * one kept for it; a cell whose members came, went or changed is built again, unless they are the
 * same pieces in the same order under new numbers (a deletion moves every later piece down a record).
 * A drag rebuilds the cells of the dragged pieces and no others. A change of the draw settings, a
 * rebuild of the meshes and a lost device let every cell go; they are made again at the next draw.
 *
 * Drawn alone. The piece being laid, bridges and points whose model cannot be copied never join a
 * cell. Tinted pieces (selected, under the pointer) stay in their cell but are left out of its draws
 * for the frame, the draws split round their triangles, and the layout draw draws them on their own
 * with their tint, which is a state of a whole draw and so cannot be given to part of a cell's.
 */
#include "railway/track/track_batch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_batch.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_far.h"
#include "railway/track/track_mesh_internal.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_piece_key.h"
#include "railway/track/track_world_hooks.h"

namespace {

constexpr float kCellSize = 128.0f;
constexpr int32_t kCellsAcross = 16; ///< cells -8 to 7 from the origin each way; track beyond joins the border cells
constexpr uint32_t kTrackCells = kCellsAcross * kCellsAcross;
constexpr int32_t kQuartersAcross =
    4; ///< a cell's quarters each way: a near cell draws its near form quarter by quarter
constexpr uint32_t kQuarters = kQuartersAcross * kQuartersAcross;
constexpr uint32_t kPartPasses = 8;             ///< materials of points model parts the cells can hold
constexpr uint32_t kNearFormIdleFrames = 600;   ///< a near form not drawn for this many frames is let go
constexpr float kBoxMargin = 1.0f;              ///< added round a cell's box
constexpr float kMergedFrom = 100.0f;           ///< no cell nearer than this draws its merged far form
constexpr float kFarScreenError = 0.5f;         ///< pixels the merged far form may leave the pieces' own by
constexpr uint32_t kMergedRebuildsPerFrame = 4; ///< merged forms built again a frame for a new distance

/** Which distances draw a pass. */
enum BatchForm : uint8_t { FORM_NEAR = 1, FORM_FAR = 2, FORM_BOTH = 3 };

/** Passes in drawing order. */
enum BatchPass : uint32_t {
    PASS_BALLAST_NEAR,
    PASS_BALLAST_FAR,
    PASS_SLEEPERS,
    PASS_SIDES,
    PASS_TOPS,
    PASS_PARTS,
    PASS_FLEX_BALLAST_NEAR = PASS_PARTS + kPartPasses,
    PASS_FLEX_BALLAST_FAR,
    PASS_FLEX_SLEEPERS,
    PASS_FLEX_SIDES,
    PASS_FLEX_TOPS,
    PASS_FLEX_FAR_SIDES,
    PASS_FLEX_FAR_TOPS,
    PASS_STRIPS,
    kBatchPasses
};

/** The track texture a pass draws with. */
enum BatchTexture : uint8_t { TEXTURE_BALLAST, TEXTURE_FAR_BALLAST, TEXTURE_TRACK, TEXTURE_LOD };

/** How a fixed pass looks. */
struct BatchLook {
    uint32_t pass;
    uint8_t form;
    uint8_t alwaysLit; ///< lit in every light whatever the lighting switch (flexible track)
    int8_t mapping;    ///< MKSetMaterialStates type
    float parameter;   ///< its parameter
    uint8_t texture;   ///< stage 0
    uint8_t shine;     ///< stage 1 takes the shine texture
};

/* In drawing order: what stands highest first, so that the depth test spares the rasteriser the
 * ballast under the sleepers and rails (opaque surfaces tested against depth need no other order);
 * the points models' parts go in after the flexible track, and the strips, which write no depth, last. */
const BatchLook kLooks[] = {
    {PASS_TOPS, FORM_BOTH, 0, MK_MAP_ENV, 0.3f, TEXTURE_TRACK, 1},
    {PASS_SIDES, FORM_BOTH, 0, MK_MAP_PLAIN, 0.0f, TEXTURE_TRACK, 0},
    {PASS_SLEEPERS, FORM_NEAR, 0, MK_MAP_PLAIN, 0.0f, TEXTURE_TRACK, 0},
    {PASS_BALLAST_NEAR, FORM_NEAR, 0, MK_MAP_PLAIN, 0.0f, TEXTURE_BALLAST, 0},
    {PASS_BALLAST_FAR, FORM_FAR, 0, MK_MAP_PLAIN, 0.0f, TEXTURE_FAR_BALLAST, 0},
    {PASS_FLEX_TOPS, FORM_NEAR, 1, MK_MAP_ENV, 0.8f, TEXTURE_TRACK, 1},
    {PASS_FLEX_FAR_TOPS, FORM_FAR, 1, MK_MAP_ENV, 0.8f, TEXTURE_TRACK, 1},
    {PASS_FLEX_SIDES, FORM_NEAR, 1, MK_MAP_ENV, 0.3f, TEXTURE_TRACK, 1},
    {PASS_FLEX_FAR_SIDES, FORM_FAR, 1, MK_MAP_ENV, 0.3f, TEXTURE_TRACK, 1},
    {PASS_FLEX_SLEEPERS, FORM_NEAR, 1, MK_MAP_PLAIN, 0.0f, TEXTURE_TRACK, 0},
    {PASS_FLEX_BALLAST_NEAR, FORM_NEAR, 1, MK_MAP_PLAIN, 0.0f, TEXTURE_BALLAST, 0},
    {PASS_FLEX_BALLAST_FAR, FORM_FAR, 1, MK_MAP_PLAIN, 0.0f, TEXTURE_FAR_BALLAST, 0},
    {PASS_STRIPS, FORM_FAR, 0, MK_MAP_PLAIN, 0.0f, TEXTURE_LOD, 0},
};
constexpr uint32_t kLookCount = sizeof kLooks / sizeof kLooks[0];

/** A material of points model parts that has a pass: the model and part it is set up from. */
struct PartPass {
    int32_t model; ///< 0 = the pass is free
    int32_t part;
    uint8_t form;
    uint8_t oneWay; ///< 1 when it draws a shape's one-way faces (given both ways round, one of each kept): culling off
};

/** One pass of one cell. */
struct BatchBuffers {
    GfxVertexBuffer *vertices = nullptr;
    GfxIndexBuffer *indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    std::vector<uint32_t> starts; ///< first triangle of each member, then the end
};

/** A square of a cell, kQuartersAcross to its side: its members lie together in the cell's passes. */
struct CellQuarter {
    uint32_t first = 0, end = 0; ///< its member slots
    MKBox box;                   ///< round everything it draws
    MKBox near;                  ///< round the points whose distance makes a piece near
};

/** One cell of the table. */
struct TrackCell {
    std::vector<uint32_t> members; ///< records, in the order their triangles lie: quarter by quarter
    uint64_t content = 0;          ///< the members' keys, hashed in order, as last built
    uint32_t dirty = 0;            ///< a member came, went or changed since the build
    uint32_t built = 0;            ///< the passes of the far form and of both forms are made
    uint32_t nearBuilt = 0;        ///< the near form's passes are made
    uint32_t failed = 0;           ///< the device refused a buffer: the members are drawn alone
    uint32_t lastNear = 0;         ///< frame the cell was last drawn near
    MKBox box;                     ///< round everything the cell draws
    MKBox near;                    ///< round the points whose distance makes a piece near
    std::vector<uint32_t> left;    ///< member slots left out of this frame's draws, in order
    BatchBuffers passes[kBatchPasses];
    BatchBuffers merged[kBatchPasses]; ///< the merged far form (track_far.h), drawn when the cell lies all far
    float mergedTolerance = 0.0f;      ///< the units it may leave the pieces' far forms by; 0 unbuilt, -1 refused
    CellQuarter quarters[kQuarters];
};

/** Vertices and list indices of one pass while a cell is being built. */
struct BatchScratch {
    std::vector<TrackVertex> vertices;
    std::vector<uint32_t> indices;
};

TrackCell sCells[kTrackCells];
std::map<std::pair<int32_t, int32_t>, MKPartShape> sPartShapes; ///< by model and part
BatchScratch sScratch[kBatchPasses];
PartPass sPartPasses[kPartPasses];
TrackPieceKeys sKeys;
int16_t sPieceCell[kTrackPieceRecords];    ///< the cell of each record, -1 when drawn alone
uint8_t sPieceQuarter[kTrackPieceRecords]; ///< its quarter of the cell
uint16_t sPieceSlot[kTrackPieceRecords];   ///< its place among the cell's members
uint64_t sPieceHash[kTrackPieceRecords];   ///< the hash of its key
uint32_t sLeftOut[kTrackPieceRecords];     ///< the frame the record was left out of its cell's draws
uint32_t sKnownCount;                      ///< records the keys describe
uint32_t sFrame = 1;
uint32_t sBatching = 1;
uint32_t sFarMerging = 1;
uint32_t sMergedBuildsLeft;   ///< merged forms this frame may still build again
uint32_t sAllReleased = 1;    ///< every cell must be made again
TrackDrawSettings sBuiltWith; ///< the settings the cells were made with
TrackBatchStats sStats;
FlexGeometry sFlexGeometry;
MKBox sMemberBox; ///< round the vertices of the member being appended

/* ---- Placing triangles ---- */

/** Appends vertices placed by world (rows x, y, z, position), normals turned by its first three rows, or
 *  as they are without it; the member's box grows round them. */
uint32_t AppendVertices(BatchScratch &out, const TrackVertex *v, uint32_t count, const MKMatrix *world)
{
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), v, v + count);
    TrackVertex *placed = out.vertices.data() + base;
    if (world != nullptr)
        MKBatchPlaceVertices(reinterpret_cast<uint8_t *>(placed), count, sizeof(TrackVertex), *world);
    for (uint32_t i = 0; i < count; i++)
        MKBoxGrow(sMemberBox, Vector4(placed[i].x, placed[i].y, placed[i].z, 0.0f));
    return base;
}

/** Appends an indexed strip's vertices and its triangles as a list. */
void AppendStrip(uint32_t pass, const TrackVertex *v, uint32_t vertexCount, const uint16_t *strip, uint32_t indexCount,
                 const MKMatrix *world)
{
    if (indexCount < 3 || vertexCount == 0)
        return;
    BatchScratch &out = sScratch[pass];
    const uint32_t base = AppendVertices(out, v, vertexCount, world);
    MKStripTriangles(strip, indexCount, [&](uint16_t a, uint16_t b, uint16_t c) {
        out.indices.insert(out.indices.end(), {base + a, base + b, base + c});
    });
}

void AppendTrackStrip(uint32_t pass, const TrackStrip &strip, const MKMatrix *world)
{
    AppendStrip(pass, strip.vertices, strip.vertexCount, strip.indices, strip.indexCount, world);
}

/** Appends a triangle list. */
void AppendList(uint32_t pass, const TrackVertex *v, uint32_t vertexCount, const uint16_t *list, uint32_t indexCount,
                const MKMatrix *world)
{
    BatchScratch &out = sScratch[pass];
    uint32_t base = AppendVertices(out, v, vertexCount, world);
    for (uint32_t i = 0; i + 2 < indexCount; i += 3)
        for (uint32_t k = 0; k < 3; k++)
            out.indices.push_back(base + list[i + k]);
}

/* ---- What a piece is ---- */

enum PieceKind { KIND_ALONE, KIND_PLAIN, KIND_POINTS, KIND_FLEXIBLE };

/** @return the model record of a points piece whose parts the cells can copy, else null. */
const MKModel *CopyableModel(const TrackPiece &piece)
{
    MKModel *m = MKModelGetRecord(static_cast<int>(piece.model));
    if (m == nullptr || !MKModelDrawsPartByPart(static_cast<int>(piece.model)))
        return nullptr;
    if (m->vertexSize != sizeof(TrackVertex) || m->vertexBuffer == nullptr || m->indexBuffer == nullptr ||
        m->indexBuffer->format != GFX_FMT_INDEX16)
        return nullptr;
    return m;
}

/** The parts a points piece draws from its model, by quality. */
uint32_t PartMask(uint32_t form)
{
    if (gTrackDrawSettings.quality == GRAPH_QUALITY_HIGH)
        return 0xFFFFFFFFu;
    return form == FORM_NEAR ? kPointsNearParts : kPointsFarParts;
}

/** @return the form of part i: near when the near mask draws it, far when the far mask does. */
uint8_t PartForm(uint32_t part)
{
    uint32_t bit = 1u << part;
    return static_cast<uint8_t>((PartMask(FORM_NEAR) & bit ? FORM_NEAR : 0) |
                                (PartMask(FORM_FAR) & bit ? FORM_FAR : 0));
}

/** @return 1 when two parts are drawn with the same material and states. */
uint32_t SameMaterial(const MKModel &ma, const MKModelPart &a, const MKModel &mb, const MKModelPart &b)
{
    const uint32_t modelFlags = MK_MODEL_NO_DEPTH_WRITE | MK_MODEL_WRITES_ALPHA;
    return ma.alpha == mb.alpha && (ma.flags & modelFlags) == (mb.flags & modelFlags) && a.texture == b.texture &&
           a.chromeTexture == b.chromeTexture && a.bumpTexture == b.bumpTexture &&
           a.lightMapTexture == b.lightMapTexture && a.chromeParam == b.chromeParam && a.mappingType == b.mappingType &&
           (a.flags & MK_PART_DOUBLE_SIDED) == (b.flags & MK_PART_DOUBLE_SIDED) &&
           MKPartColour(&a) == MKPartColour(&b) && std::memcmp(a.transform1, b.transform1, sizeof a.transform1) == 0 &&
           std::memcmp(a.transform2, b.transform2, sizeof a.transform2) == 0 && a.uAnim == b.uAnim &&
           a.vAnim == b.vAnim && (a.paletteCount != 0) == (b.paletteCount != 0) && a.frameCount == b.frameCount &&
           a.frames == b.frames;
}

/**
 * A part's shape as the cells copy it, read once: null when its triangles cannot be read. A part whose faces
 * are given both ways round, drawn culled piece by piece, is drawn from a cell as its one-way faces without culling.
 */
const MKPartShape *ShapeOf(int32_t model, int32_t part)
{
    auto found = sPartShapes.find({model, part});
    if (found == sPartShapes.end()) {
        found = sPartShapes.emplace(std::make_pair(model, part), MKPartShape{}).first;
        MKPartShapeRead(found->second, model, part);
    }
    return found->second.part != nullptr ? &found->second : nullptr;
}

/** @return the triangles of a shape a cell draws: one of each pair when its faces are given both ways round */
const std::vector<uint16_t> &CellTriangles(const MKPartShape &shape)
{
    return shape.oneWay.empty() ? shape.triangles : shape.oneWay;
}

/** @return the pass of a model part's material and form, taking a free one; -1 when none is left. */
int32_t PartPassFor(int32_t model, int32_t part, uint8_t form)
{
    const MKModel *m = MKModelGetRecord(model);
    const MKPartShape *shape = ShapeOf(model, part);
    if (shape == nullptr)
        return -1;
    const uint8_t oneWay = static_cast<uint8_t>(!shape->oneWay.empty());
    for (uint32_t k = 0; k < kPartPasses; k++) {
        PartPass &p = sPartPasses[k];
        if (p.model == 0) {
            p = PartPass{model, part, form, oneWay};
            return static_cast<int32_t>(PASS_PARTS + k);
        }
        const MKModel *other = MKModelGetRecord(p.model);
        if (p.form == form && p.oneWay == oneWay && other != nullptr &&
            SameMaterial(*m, m->parts[part], *other, other->parts[p.part]))
            return static_cast<int32_t>(PASS_PARTS + k);
    }
    return -1;
}

/** @return 1 when every part a points piece draws has triangles that read whole and a pass. */
uint32_t PartsFit(const TrackPiece &piece, const MKModel &m)
{
    for (int32_t i = 0; i < m.partCount && i < 32; i++) {
        const MKModelPart &part = m.parts[i];
        uint8_t form = PartForm(static_cast<uint32_t>(i));
        if (form == 0 || MKPartTooFewPrimitives(&part))
            continue;
        if (part.mappingType == MK_MAP_ENV_OVER_ALPHA || MKPartIndexCount(&part) > kTrackMeshMaxIndices)
            return 0;
        if (PartPassFor(static_cast<int32_t>(piece.model), i, form) < 0)
            return 0;
    }
    return 1;
}

/** @return how a piece is drawn: in a cell as one of three kinds, or alone. */
PieceKind KindOf(const TrackPiece &piece)
{
    if (piece.flexible)
        return piece.model == 0 && piece.curve.Length() > kFlexShortest ? KIND_FLEXIBLE : KIND_ALONE;
    if (piece.model == 0 || piece.bridge)
        return KIND_ALONE;
    if (piece.routeCount == 2) {
        int32_t slot = TrackMeshSlotFor(piece.catalogueNumber);
        return slot >= 0 && TrackSlotMeshData(static_cast<uint32_t>(slot)) != nullptr ? KIND_PLAIN : KIND_ALONE;
    }
    const MKModel *m = CopyableModel(piece);
    if (m == nullptr || !PartsFit(piece, *m))
        return KIND_ALONE;
    return KIND_POINTS;
}

/** The points whose distance from the camera makes a piece near, as the piece-by-piece drawing takes them. */
uint32_t NearPoints(const TrackPiece &piece, Vector4 points[kMaxPieceEnds + 1])
{
    if (piece.flexible) {
        float radius;
        points[0] = piece.curve.controlPoints[0];
        points[1] = piece.curve.controlPoints[3];
        FlexBoundingSphere(piece.curve, points[2], radius);
        return 3;
    }
    uint32_t n = piece.endCount < kMaxPieceEnds ? piece.endCount : kMaxPieceEnds;
    Vector4 mean(0, 0, 0, 0);
    for (uint32_t e = 0; e < n; e++) {
        points[e] = piece.ends[e].position;
        mean = mean.Add(points[e]);
    }
    if (n == 0)
        return 0;
    if (piece.routeCount == 2) {
        /* The plain shapes' sphere centre lies on the route's middle, up to the sphere's offset. */
        int32_t slot = TrackMeshSlotFor(piece.catalogueNumber);
        const TrackMeshSlot &s = gTrackMeshSlots[slot < 0 ? 0 : slot];
        Vector4 down = piece.forward.Cross(piece.side);
        points[n] = piece.position.Add(piece.forward.Scale(s.centre.x))
                        .Add(piece.side.Scale(s.centre.y))
                        .Add(down.Scale(s.centre.z));
    } else
        points[n] = mean.Scale(1.0f / static_cast<float>(n));
    return n + 1;
}

/** @return the cell a piece belongs to, that of the middle of its near points; quarter: which of its quarters. */
int16_t CellOf(const TrackPiece &piece, uint8_t &quarter)
{
    Vector4 points[kMaxPieceEnds + 1];
    uint32_t n = NearPoints(piece, points);
    float x = 0.0f, y = 0.0f;
    for (uint32_t i = 0; i < n; i++) {
        x += points[i].x;
        y += points[i].y;
    }
    if (n > 0) {
        x /= static_cast<float>(n);
        y /= static_cast<float>(n);
    }
    /* In quarters of cells from the grid's corner: track beyond the grid joins its border quarters. */
    auto index = [](float v) {
        const int32_t across = kCellsAcross * kQuartersAcross;
        float c = std::floor(v * kQuartersAcross / kCellSize) + across / 2;
        if (!(c >= 0.0f))
            return 0;
        return c >= across - 1 ? across - 1 : static_cast<int32_t>(c);
    };
    const int32_t qx = index(x), qy = index(y);
    quarter = static_cast<uint8_t>((qy % kQuartersAcross) * kQuartersAcross + qx % kQuartersAcross);
    return static_cast<int16_t>((qy / kQuartersAcross) * kCellsAcross + qx / kQuartersAcross);
}

/* ---- Tessellating a member ---- */

/** The passes of a form being built: both the form's own and, with the far form, those of both. */
uint32_t Builds(uint32_t pass, uint8_t form)
{
    uint8_t passForm = FORM_BOTH;
    if (pass >= PASS_PARTS && pass < PASS_PARTS + kPartPasses)
        passForm = sPartPasses[pass - PASS_PARTS].form;
    else
        for (const BatchLook &look : kLooks)
            if (look.pass == pass)
                passForm = look.form;
    return form == FORM_NEAR ? passForm == FORM_NEAR : (passForm & FORM_FAR) != 0;
}

void AppendPlain(const TrackPiece &piece, uint8_t form)
{
    const TrackMeshData &data = *TrackSlotMeshData(static_cast<uint32_t>(TrackMeshSlotFor(piece.catalogueNumber)));
    MKMatrix world;
    TrackPlacementMatrix(world, piece.position, piece.forward, piece.side);
    if (form == FORM_NEAR) {
        AppendTrackStrip(PASS_BALLAST_NEAR, data.passes[MESH_BALLAST], &world);
        AppendTrackStrip(PASS_SLEEPERS, data.passes[MESH_SLEEPERS], &world);
        return;
    }
    AppendTrackStrip(PASS_BALLAST_FAR, data.farBallast, &world);
    AppendTrackStrip(PASS_SIDES, data.passes[MESH_RAIL_SIDES], &world);
    AppendTrackStrip(PASS_TOPS, data.passes[MESH_RAIL_TOPS], &world);
}

void AppendPoints(const TrackPiece &piece, uint8_t form)
{
    int model = static_cast<int>(piece.model);
    MKModelSetPositionAbs(model, &piece.position);
    MKModelSetAxes(model, &piece.forward, &piece.side);
    MKMatrix world;
    MKModelGetMatrix(model, &world);
    const MKModel &m = *MKModelGetRecord(model);
    const TrackVertex *vertices = reinterpret_cast<const TrackVertex *>(m.vertexBuffer->bytes.data());
    for (int32_t i = 0; i < m.partCount && i < 32; i++) {
        const MKModelPart &part = m.parts[i];
        uint8_t partForm = PartForm(static_cast<uint32_t>(i));
        bool wanted = form == FORM_NEAR ? partForm == FORM_NEAR : (partForm & FORM_FAR) != 0;
        if (!wanted || MKPartTooFewPrimitives(&part))
            continue;
        uint32_t pass = static_cast<uint32_t>(PartPassFor(model, i, partForm));
        const MKPartShape &shape = *ShapeOf(model, i);
        const std::vector<uint16_t> &triangles = CellTriangles(shape);
        AppendList(pass, vertices + shape.firstVertex, shape.vertexCount, triangles.data(),
                   static_cast<uint32_t>(triangles.size()), &world);
    }
    int32_t templateIndex = PointsTemplateFor(piece.catalogueNumber);
    const PointsTemplateData *rails = templateIndex >= 0 ? PointsTemplateMeshData(uint32_t(templateIndex)) : nullptr;
    if (form == FORM_NEAR || rails == nullptr || gTrackDrawSettings.quality == GRAPH_QUALITY_HIGH)
        return;
    for (uint32_t route = 0; route < 2; route++) {
        AppendTrackStrip(PASS_SIDES, rails->passes[3 * route], &world);
        AppendTrackStrip(PASS_TOPS, rails->passes[3 * route + 1], &world);
        AppendTrackStrip(PASS_STRIPS, rails->passes[3 * route + 2], &world);
    }
}

void AppendFlexible(const TrackPiece &piece, uint8_t form)
{
    FlexGeometry &g = sFlexGeometry;
    if (!BuildFlexGeometry(piece.curve, g))
        return;
    if (form == FORM_NEAR) {
        const uint32_t n = g.samples;
        AppendStrip(PASS_FLEX_BALLAST_NEAR, g.ballast, 4 * n, g.ballastIndices, 6 * n, nullptr);
        AppendList(PASS_FLEX_SLEEPERS, g.sleepers, kSleeperBoxVertices * g.sleeperCount, g.sleeperIndices,
                   kSleeperBoxIndices * g.sleeperCount, nullptr);
        for (uint32_t b = 0; b < 2; b++)
            AppendStrip(PASS_FLEX_SIDES, g.rails + 4 * n * b, 4 * n, g.railIndices, 4 * n + 4, nullptr);
        AppendStrip(PASS_FLEX_TOPS, g.rails + 8 * n, 4 * n, g.railIndices, 4 * n + 4, nullptr);
        return;
    }
    const uint32_t m = g.farSamples;
    AppendStrip(PASS_FLEX_BALLAST_FAR, g.farBallast + 4 * m, 4 * m, g.farBallastIndices, 6 * m, nullptr);
    for (uint32_t b = 0; b < 2; b++)
        AppendStrip(PASS_FLEX_FAR_SIDES, g.farRails + 4 * m * b, 4 * m, g.farRailIndices, 4 * m + 4, nullptr);
    AppendStrip(PASS_FLEX_FAR_TOPS, g.farRails + 8 * m, 4 * m, g.farRailIndices, 4 * m + 4, nullptr);
}

void AppendMember(const TrackPiece &piece, uint8_t form)
{
    if (piece.flexible)
        AppendFlexible(piece, form);
    else if (piece.routeCount == 2)
        AppendPlain(piece, form);
    else
        AppendPoints(piece, form);
}

/* ---- Cells ---- */

void ReleasePass(BatchBuffers &b)
{
    MKBatchReleaseBuffer(b.vertices);
    MKBatchReleaseBuffer(b.indices);
    b.vertexCount = b.indexCount = 0;
    b.starts.clear();
}

void ReleaseForm(TrackCell &cell, uint8_t form)
{
    for (uint32_t p = 0; p < kBatchPasses; p++)
        if (Builds(p, form))
            ReleasePass(cell.passes[p]);
    if (form == FORM_NEAR)
        cell.nearBuilt = 0;
}

void ReleaseMerged(TrackCell &cell)
{
    for (BatchBuffers &b : cell.merged)
        ReleasePass(b);
    cell.mergedTolerance = 0.0f;
}

void ReleaseCell(TrackCell &cell)
{
    for (BatchBuffers &b : cell.passes)
        ReleasePass(b);
    ReleaseMerged(cell);
    cell.built = cell.nearBuilt = cell.failed = 0;
}

/** @return the triangles a pass's scratch holds */
uint32_t TrianglesIn(const BatchScratch &scratch)
{
    return static_cast<uint32_t>(scratch.indices.size() / 3);
}

/** Sends a pass's scratch to its static buffers. @return 0 when the device refused them */
uint32_t UploadPass(BatchBuffers &b, const BatchScratch &scratch)
{
    b.vertexCount = static_cast<uint32_t>(scratch.vertices.size());
    b.indexCount = static_cast<uint32_t>(scratch.indices.size());
    if (b.indexCount == 0)
        return 1;
    return MKBatchFillVertices(b.vertices, kTrackVertexFvf, scratch.vertices.data(),
                               b.vertexCount * uint32_t(sizeof(TrackVertex)), 0) &&
           MKBatchFillIndices(b.indices, GFX_FMT_INDEX32, scratch.indices.data(), b.indexCount * 4u, 0);
}

/** Builds one form of a cell from its members: the far form also the passes of both forms and the boxes. */
void BuildForm(TrackCell &cell, uint8_t form)
{
    for (uint32_t p = 0; p < kBatchPasses; p++)
        if (Builds(p, form)) {
            sScratch[p].vertices.clear();
            sScratch[p].indices.clear();
            cell.passes[p].starts.clear();
        }
    if (form == FORM_FAR)
        for (CellQuarter &q : cell.quarters)
            q.box = q.near = MKBoxEmpty();
    for (uint32_t slot = 0; slot < cell.members.size(); slot++) {
        for (uint32_t p = 0; p < kBatchPasses; p++)
            if (Builds(p, form))
                cell.passes[p].starts.push_back(TrianglesIn(sScratch[p]));
        const TrackPiece &piece = gTrackLayout.pieces[cell.members[slot]];
        sMemberBox = MKBoxEmpty();
        AppendMember(piece, form);
        if (form != FORM_FAR)
            continue;
        CellQuarter &q = cell.quarters[sPieceQuarter[cell.members[slot]]];
        Vector4 points[kMaxPieceEnds + 1];
        uint32_t n = NearPoints(piece, points);
        for (uint32_t i = 0; i < n; i++)
            MKBoxGrow(q.near, points[i]);
        MKBoxGrowBox(q.box, sMemberBox);
    }
    uint32_t ok = 1;
    for (uint32_t p = 0; p < kBatchPasses; p++) {
        if (!Builds(p, form))
            continue;
        BatchBuffers &b = cell.passes[p];
        b.starts.push_back(TrianglesIn(sScratch[p]));
        ok &= UploadPass(b, sScratch[p]);
    }
    if (form == FORM_FAR) {
        const Vector4 margin(kBoxMargin, kBoxMargin, kBoxMargin, 0.0f);
        cell.box = cell.near = MKBoxEmpty();
        for (CellQuarter &q : cell.quarters) {
            if (q.first == q.end)
                continue;
            q.box.low = q.box.low.Subtract(margin), q.box.high = q.box.high.Add(margin);
            MKBoxGrowBox(cell.box, q.box);
            MKBoxGrowBox(cell.near, q.near);
        }
    }
    sStats.builds++;
    if (ok)
        return;
    MKPrintf(3, "Track cell buffers refused: its %u pieces are drawn one by one\n",
             static_cast<uint32_t>(cell.members.size()));
    ReleaseCell(cell);
    cell.failed = 1;
}

/** The batches' pass of each pass of the merged far form. */
const uint32_t kPassOfFar[kTrackFarPasses] = {
    PASS_BALLAST_FAR,    PASS_SIDES,         PASS_TOPS,  PASS_FLEX_BALLAST_FAR,
    PASS_FLEX_FAR_SIDES, PASS_FLEX_FAR_TOPS, PASS_STRIPS};

void AppendFar(uint32_t pass, const TrackVertex *vertices, uint32_t vertexCount, const uint16_t *list,
               uint32_t indexCount)
{
    AppendList(kPassOfFar[pass], vertices, vertexCount, list, indexCount, nullptr);
}

/** Builds a cell's merged far form, leaving the pieces' own far forms by at most tolerance units. */
void BuildMerged(TrackCell &cell, float tolerance)
{
    for (uint32_t p = 0; p < kBatchPasses; p++)
        if (Builds(p, FORM_FAR))
            sScratch[p].vertices.clear(), sScratch[p].indices.clear();
    static std::vector<uint32_t> others;
    BuildTrackFarForm(cell.members.data(), static_cast<uint32_t>(cell.members.size()), tolerance, AppendFar, others);
    for (uint32_t member : others)
        AppendMember(gTrackLayout.pieces[member], FORM_FAR);
    uint32_t ok = 1;
    for (uint32_t p = 0; p < kBatchPasses; p++) {
        if (!Builds(p, FORM_FAR))
            continue;
        BatchBuffers &b = cell.merged[p];
        b.starts.assign({0u, TrianglesIn(sScratch[p])});
        ok &= UploadPass(b, sScratch[p]);
    }
    sStats.mergedBuilds++;
    if (!ok) {
        MKPrintf(3, "Track cell buffers refused: its far pieces are drawn as they are\n");
        ReleaseMerged(cell);
        cell.mergedTolerance = -1.0f;
        return;
    }
    cell.mergedTolerance = tolerance;
}

/** Forgets every cell, key and part pass: everything is made again at the next draw. */
void ForgetAll()
{
    for (TrackCell &cell : sCells) {
        ReleaseCell(cell);
        cell.members.clear();
        cell.content = 0;
        cell.dirty = 0;
    }
    ForgetTrackPieceKeys(sKeys);
    for (int16_t &c : sPieceCell)
        c = -1;
    for (PartPass &p : sPartPasses)
        p = PartPass{0, 0, 0, 0};
    sPartShapes.clear();
    sKnownCount = 0;
    sBuiltWith = gTrackDrawSettings;
    sAllReleased = 0;
}

/** Notes the records whose keys changed and marks the cells they left and joined. @return 1 when any did */
uint32_t NoteChangedPieces()
{
    uint32_t any = 0;
    auto markOld = [&](uint32_t i) {
        if (sPieceCell[i] >= 0)
            sCells[sPieceCell[i]].dirty = 1, any = 1;
        sPieceCell[i] = -1;
    };
    const uint32_t count = gTrackLayout.pieceCount;
    for (uint32_t i = 0; i < count; i++) {
        if (!TrackPieceKeyChanged(sKeys, i))
            continue;
        markOld(i);
        const TrackPiece &piece = gTrackLayout.pieces[i];
        if (KindOf(piece) == KIND_ALONE)
            continue;
        sPieceCell[i] = CellOf(piece, sPieceQuarter[i]);
        sPieceHash[i] = HashTrackPieceKey(sKeys.keys[i]);
        sCells[sPieceCell[i]].dirty = 1;
        any = 1;
    }
    for (uint32_t i = count; i < sKnownCount; i++) {
        markOld(i);
        ForgetTrackPieceKey(sKeys, i);
    }
    sKnownCount = count;
    return any;
}

/** Gives dirty cells their members again and builds those whose members' shapes changed. */
void RebuildDirtyCells()
{
    for (TrackCell &cell : sCells)
        if (cell.dirty)
            cell.members.clear();
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        int16_t c = sPieceCell[i];
        if (c >= 0 && sCells[c].dirty)
            sCells[c].members.push_back(i);
    }
    for (TrackCell &cell : sCells) {
        if (!cell.dirty)
            continue;
        cell.dirty = 0;
        /* Quarter by quarter, in record order within each, so a renumbering keeps the order. */
        std::stable_sort(cell.members.begin(), cell.members.end(),
                         [](uint32_t a, uint32_t b) { return sPieceQuarter[a] < sPieceQuarter[b]; });
        for (CellQuarter &q : cell.quarters)
            q.first = q.end = 0;
        for (uint32_t slot = 0; slot < cell.members.size(); slot++) {
            const uint32_t member = cell.members[slot];
            sPieceSlot[member] = static_cast<uint16_t>(slot);
            CellQuarter &q = cell.quarters[sPieceQuarter[member]];
            if (q.first == q.end)
                q.first = slot;
            q.end = slot + 1;
        }
        uint64_t content = 1469598103934665603ull;
        for (uint32_t member : cell.members)
            content = (content ^ sPieceHash[member]) * 1099511628211ull;
        if (cell.built && content == cell.content)
            continue; // the same pieces under new numbers
        ReleaseCell(cell);
        cell.content = content;
        if (cell.members.empty())
            continue;
        BuildForm(cell, FORM_FAR);
        cell.built = !cell.failed;
    }
}

/** Brings the cells up to date with the layout and the settings. */
void UpdateCells()
{
    if (sAllReleased || std::memcmp(&sBuiltWith, &gTrackDrawSettings, sizeof sBuiltWith) != 0)
        ForgetAll();
    if (NoteChangedPieces())
        RebuildDirtyCells();
}

/** Leaves the tinted pieces out of their cells' draws this frame: the layout draw draws them alone. */
void LeaveOutTintedPieces()
{
    for (TrackCell &cell : sCells)
        cell.left.clear();
    if (GetTrackWorldHooks().highlightMode() == 0)
        return;
    auto leaveOut = [](uint32_t i) {
        float r, g, b;
        if (i >= gTrackLayout.pieceCount || sPieceCell[i] < 0 || sLeftOut[i] == sFrame || !PieceTint(i, r, g, b))
            return;
        sLeftOut[i] = sFrame;
        sCells[sPieceCell[i]].left.push_back(sPieceSlot[i]);
    };
    /* The flags, not the list, say what is tinted. */
    const uint32_t *selected = gTrackLayout.selection.flags;
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++)
        if (selected[i])
            leaveOut(i);
    int32_t hovered = GetTrackWorldHooks().hoveredPiece();
    if (hovered >= 0)
        leaveOut(static_cast<uint32_t>(hovered));
    for (TrackCell &cell : sCells)
        std::sort(cell.left.begin(), cell.left.end());
}

/* ---- Drawing ---- */

/** @return the squared distance from the camera to the nearest point of a box. */
float DistanceToBox(const MKBox &box)
{
    return MKBoxDistance2(box, g_mkCamera.eye);
}

/** @return whether the camera lies within the detail distance of a box. No distance (the lowest
 *  quality) draws nothing near, even with the camera inside the box, as no piece alone would. */
bool BoxWithin(const MKBox &box, float distance)
{
    return distance > 0.0f && DistanceToBox(box) <= distance * distance;
}

/** A cell in view this frame, the form it is drawn in and its squared distance from the camera. A near
 *  cell whose quarters are not all near is mixed: each quarter in view takes its own form. */
struct VisibleCell {
    TrackCell *cell;
    uint8_t form;   ///< FORM_NEAR, FORM_FAR, or FORM_BOTH when mixed
    uint8_t merged; ///< a far cell drawn in its merged far form
    float distance;
    uint8_t quarterForms[kQuarters]; ///< when mixed: each quarter's form, 0 for out of view
};
VisibleCell sVisible[kTrackCells];

/**
 * Whether a cell that lies all far, none of its pieces left out, draws its merged far form: only
 * beyond the detail distance and kMergedFrom, where the form is made, or made again, for the distance.
 * A form made to half the error the distance allows serves until the camera comes twice as near, and
 * is made coarser once it is twice as far; when the frame's budget for making forms again is spent,
 * the cell draws its pieces' own far forms, which are always right.
 */
uint32_t DrawsMerged(TrackCell &cell, float distance2)
{
    const float distance = std::sqrt(distance2);
    if (!sFarMerging || distance < std::max(gTrackDrawSettings.detailDistance, kMergedFrom))
        return 0;
    const float allowed = kFarScreenError / MKPixelsAcross(1.0f, distance);
    if (!(allowed < 1e6f))
        return 0;
    const float built = cell.mergedTolerance;
    const uint32_t stale = !(built > 0.0f) || built > allowed || built * 4.0f <= allowed;
    if (stale && (built == 0.0f || sMergedBuildsLeft > 0)) {
        if (built != 0.0f)
            sMergedBuildsLeft--;
        BuildMerged(cell, 0.5f * allowed);
    }
    return cell.mergedTolerance > 0.0f && cell.mergedTolerance <= allowed;
}

/** @return the form a near cell takes: near or far when all its quarters in view agree, else mixed. */
uint8_t ChooseQuarterForms(const TrackCell &cell, uint8_t *forms)
{
    uint8_t seen = 0;
    for (uint32_t k = 0; k < kQuarters; k++) {
        const CellQuarter &q = cell.quarters[k];
        const Vector4 box[2] = {q.box.low, q.box.high};
        forms[k] = 0;
        if (q.first == q.end || !MKBoxInFrustum(box))
            continue;
        forms[k] = BoxWithin(q.near, gTrackDrawSettings.detailDistance) ? FORM_NEAR : FORM_FAR;
        seen |= forms[k];
    }
    return seen == 0 ? static_cast<uint8_t>(FORM_FAR) : seen;
}

/** The cells in view, with their forms; near forms made where first needed, idle ones let go. */
uint32_t ChooseVisibleCells()
{
    uint32_t count = 0;
    sStats = TrackBatchStats{0, 0, sStats.builds, 0, 0, 0, 0, sStats.mergedBuilds};
    for (TrackCell &cell : sCells) {
        if (!cell.built)
            continue;
        sStats.cells++;
        sStats.batchedPieces += static_cast<uint32_t>(cell.members.size());
        const Vector4 box[2] = {cell.box.low, cell.box.high};
        if (!MKBoxInFrustum(box)) {
            if (cell.nearBuilt && sFrame - cell.lastNear > kNearFormIdleFrames)
                ReleaseForm(cell, FORM_NEAR);
            continue;
        }
        VisibleCell &v = sVisible[count];
        v.form = FORM_FAR;
        if (BoxWithin(cell.near, gTrackDrawSettings.detailDistance))
            v.form = ChooseQuarterForms(cell, v.quarterForms);
        if (v.form != FORM_FAR && !cell.nearBuilt) {
            BuildForm(cell, FORM_NEAR);
            if (cell.failed)
                continue;
            cell.nearBuilt = 1;
        }
        if (v.form != FORM_FAR)
            cell.lastNear = sFrame;
        else if (cell.nearBuilt && sFrame - cell.lastNear > kNearFormIdleFrames)
            ReleaseForm(cell, FORM_NEAR);
        v.cell = &cell;
        v.distance = DistanceToBox(cell.box);
        v.merged = v.form == FORM_FAR && cell.left.empty() && DrawsMerged(cell, v.distance);
        sStats.nearCells += v.form != FORM_FAR;
        sStats.mergedCells += v.merged;
        count++;
    }
    /* Nearest first: the depth test then spares the rasteriser what nearer cells hide. */
    std::sort(sVisible, sVisible + count,
              [](const VisibleCell &a, const VisibleCell &b) { return a.distance < b.distance; });
    sStats.cellsDrawn = count;
    return count;
}

std::vector<MKMemberRun> sRuns; ///< the runs of members one pass draws this frame

/** Adds to the pass's runs the members from slot first to slot end of a visible cell. */
void AddRun(uint32_t visible, const BatchBuffers &b, uint32_t first, uint32_t end)
{
    const TrackCell &cell = *sVisible[visible].cell;
    sRuns.push_back(MKMemberRun{visible, b.starts.data(), cell.left.data(), static_cast<uint32_t>(cell.left.size()),
                                first, end, sVisible[visible].distance});
}

/**
 * Adds the runs one pass of a visible cell draws: the whole cell, or in a mixed cell the runs of quarters
 * whose form draws the pass. Quarters out of view join the far passes' runs, which cost little, but not the
 * near ones'.
 */
void AddCellRuns(uint32_t visible, const BatchBuffers &b, uint8_t passForm)
{
    const VisibleCell &v = sVisible[visible];
    const TrackCell &cell = *v.cell;
    const uint32_t members = static_cast<uint32_t>(b.starts.size() - 1); // a merged form is one member
    if (v.form != FORM_BOTH || passForm == FORM_BOTH) {
        AddRun(visible, b, 0, members);
        return;
    }
    uint32_t runFirst = 0, inRun = 0;
    for (uint32_t k = 0; k < kQuarters; k++) {
        const CellQuarter &q = cell.quarters[k];
        if (q.first == q.end)
            continue;
        const uint8_t form = v.quarterForms[k] != 0 ? v.quarterForms[k] : static_cast<uint8_t>(FORM_FAR);
        const uint32_t drawn = (form & passForm) != 0;
        if (drawn && !inRun)
            runFirst = q.first;
        if (!drawn && inRun)
            AddRun(visible, b, runFirst, q.first);
        inRun = drawn;
    }
    if (inRun)
        AddRun(visible, b, runFirst, members);
}

/** The device set up for a fixed pass: lighting, material and textures. */
void SetLook(const BatchLook &look)
{
    const TrackAssets &a = gTrackAssets;
    if (look.alwaysLit) {
        MKSetRenderState(GFX_RS_LIGHTING, 1);
        TrackAllLights();
    } else
        TrackUntintedLighting();
    MKSetMaterialStates(look.mapping, look.parameter, 0);
    const int32_t textures[4] = {a.ballastTexture, a.farBallastTexture, a.trackTexture, a.lodTexture};
    MKSetTexture(0, textures[look.texture]);
    if (look.shine)
        MKSetTexture(1, a.shineTexture);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, look.pass == PASS_STRIPS ? 0u : 1u);
    MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
}

/** @return a visible cell's buffers of a pass, in the form it is drawn in */
const BatchBuffers &PassOf(const VisibleCell &v, uint32_t pass)
{
    return v.merged ? v.cell->merged[pass] : v.cell->passes[pass];
}

/** Draws one pass over the visible cells that draw it in their form, nearest first. */
void DrawPassOverCells(uint32_t pass, uint8_t passForm, uint32_t count, void (*setUp)(uint32_t pass))
{
    sRuns.clear();
    for (uint32_t k = 0; k < count; k++) {
        const BatchBuffers &b = PassOf(sVisible[k], pass);
        if ((passForm & sVisible[k].form) && b.indexCount != 0 && b.vertices != nullptr && b.indices != nullptr)
            AddCellRuns(k, b, passForm);
    }
    if (sRuns.empty())
        return;
    setUp(pass);
    uint32_t bound = count; // the visible cell whose buffers are set
    sStats.triangles += MKDrawMemberRuns(sRuns, [&](const MKMemberRun &run, uint32_t first, uint32_t triangles) {
        const BatchBuffers &b = PassOf(sVisible[run.owner], pass);
        if (run.owner != bound) {
            MKSetStreamSource(b.vertices, sizeof(TrackVertex));
            g_pD3DDevice->SetIndices(b.indices, 0);
            bound = run.owner;
        }
        MKDrawIndexedPrimitive(GFX_PT_TRIANGLELIST, 0, b.vertexCount, 3 * first, triangles);
    });
}

void SetFixedLook(uint32_t pass)
{
    for (const BatchLook &look : kLooks)
        if (look.pass == pass)
            SetLook(look);
}

void SetPartLook(uint32_t pass)
{
    const PartPass &p = sPartPasses[pass - PASS_PARTS];
    TrackUntintedLighting();
    MKSetVertexShader(kTrackVertexFvf);
    MKModelPreparePart(p.model, p.part);
    if (p.oneWay)
        MKSetRenderState(GFX_RS_CULLMODE, GFX_CULL_NONE);
}

} // namespace

uint32_t DrawTrackBatches()
{
    if (!sBatching || g_pD3DDevice == nullptr)
        return 0;
    sFrame++;
    sMergedBuildsLeft = kMergedRebuildsPerFrame;
    UpdateCells();
    LeaveOutTintedPieces();
    const uint32_t count = ChooseVisibleCells();
    MKSetTransforms(MK_TRANSFORM_IDENTITY, MK_TRANSFORM_DEFAULT, MK_TRANSFORM_DEFAULT);
    MKSetVertexShader(kTrackVertexFvf);
    for (const BatchLook &look : kLooks) {
        if (look.pass == PASS_STRIPS)
            for (uint32_t k = 0; k < kPartPasses; k++)
                if (sPartPasses[k].model != 0)
                    DrawPassOverCells(PASS_PARTS + k, sPartPasses[k].form, count, SetPartLook);
        DrawPassOverCells(look.pass, look.form, count, SetFixedLook);
    }
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    MKSetRenderState(GFX_RS_LIGHTING, 1);
    return 1;
}

uint32_t TrackPieceBatched(uint32_t piece)
{
    if (!sBatching || piece >= gTrackLayout.pieceCount || piece >= sKnownCount || sPieceCell[piece] < 0)
        return 0;
    return sCells[sPieceCell[piece]].built && sLeftOut[piece] != sFrame;
}

void ReleaseTrackBatches()
{
    for (TrackCell &cell : sCells)
        ReleaseCell(cell);
    sAllReleased = 1;
}

void SetTrackBatching(uint32_t on)
{
    sBatching = on != 0;
}

void SetTrackFarMerging(uint32_t on)
{
    sFarMerging = on != 0;
}

const TrackBatchStats &GetTrackBatchStats()
{
    return sStats;
}
