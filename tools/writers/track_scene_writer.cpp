/** @file track_scene_writer.cpp The track scene: piece, pier and bridge models and the track textures.
 *
 * Each piece model is made from the routes that the type's own builder lays at the empty
 * layout's open end, so the model's ends meet the ends the layout joins. Models are in the
 * piece's own frame (x along the track from end 0, y across it, z down) in world units; the
 * scene loads at a scale of 0.01 and the model images keep their vertices as written. Every
 * piece model has five parts: 0 rail tops (second texture: the shine), 1 sleepers, 2 and 3 the
 * faces of the two rails, 4 ballast. Bridges and piers are authored for the axes they are
 * placed with: a bridge runs along +y with its top at z 0, a pier stands up from z 0. Each model
 * is followed by a collision tree of one box round it, so that rays can pick it.
 */
#include <cmath>
#include <string>

#include "railway/track/track_assets.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"
#include "tools/writers/track_scene_writer.h"

namespace {

// clang-format off
/* Catalogue type drawn by each piece slot; the isolating straight is laid as a plain straight. */
const uint32_t kSlotTypes[kTrackPieceModelSlots] = {
    TRACK_STRAIGHT,         TRACK_DOUBLE_STRAIGHT,      TRACK_LONG_STRAIGHT,         TRACK_CURVE_R1,
    TRACK_DOUBLE_CURVE_R1,  TRACK_CURVE_R2,             TRACK_DOUBLE_CURVE_R2,       TRACK_CURVE_R3,
    TRACK_DOUBLE_CURVE_R3,  TRACK_LEFT_DIAMOND_CROSSING, TRACK_RIGHT_DIAMOND_CROSSING, TRACK_HALF_CURVE,
    TRACK_LEFT_STANDARD_POINT, TRACK_RIGHT_STANDARD_POINT, TRACK_LEFT_LONG_POINT,    TRACK_RIGHT_LONG_POINT,
    TRACK_SHORT_STRAIGHT,   TRACK_Y_POINT,              TRACK_LARGE_RADIUS_CURVE,    TRACK_STRAIGHT,
    TRACK_RIGHT_CURVED_POINT, TRACK_LEFT_CURVED_POINT,
};
// clang-format on

const char *const kRailTexture = "trk_rail";
const char *const kBallastTexture = "trk_ballast";
const char *const kShineTexture = "trk_shine";
const char *const kFarBallastTexture = "trk_far_ballast";
constexpr float kSampleStep = 1.0f;

/** An 8 x 8 texture of two colours in a pattern. */
std::vector<uint8_t> TwoColourTexture(const uint8_t a[4], const uint8_t b[4], int pattern)
{
    TexturePalette palette = {};
    for (int k = 0; k < 4; k++) {
        palette.rgba[k] = a[k];
        palette.rgba[4 + k] = b[k];
    }
    std::vector<uint8_t> pixels(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            int v = pattern == 0 ? ((x * 5 + y * 3) % 7 < 2) : pattern == 1 ? (y < 4) : ((x + y) % 2);
            pixels[size_t(y * 8 + x)] = static_cast<uint8_t>(v);
        }
    return BuildP32(8, 8, palette, pixels);
}

/** The bounds of the model Image last wrote, for its collision box. */
float gLastLow[3], gLastHigh[3];

/** Builds models in memory, part by part. */
struct ModelBuilder {
    NgmModel model{};
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    uint32_t partVertex = 0, partIndex = 0;

    void Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
    {
        NgmVertex out = {};
        const float p[3] = {x, y, z};
        for (int k = 0; k < 3; k++) {
            out.position[k] = p[k];
            low[k] = std::fmin(low[k], p[k]);
            high[k] = std::fmax(high[k], p[k]);
        }
        out.normal[0] = nx;
        out.normal[1] = ny;
        out.normal[2] = nz;
        out.uv1[0] = u;
        out.uv1[1] = v;
        model.vertices.push_back(out);
    }
    /** A quad of the last four vertices (a b c d in order round it), both faces; indices count from the
     *  part's first vertex, which the draw passes as the base. */
    void Quad()
    {
        uint16_t d = static_cast<uint16_t>(model.vertices.size() - 1 - partVertex);
        uint16_t a = d - 3, b = d - 2, c = d - 1;
        model.indices.insert(model.indices.end(), {a, b, c, a, c, d, a, c, b, a, d, c});
    }
    /** A box between two corners, five faces (no bottom). */
    void Box(const float lo[3], const float hi[3])
    {
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
        const float faces[5][4][3] = {{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}},
                                      {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},
                                      {{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}},
                                      {{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}},
                                      {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}};
        const float normals[5][3] = {{0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        for (int f = 0; f < 5; f++) {
            for (int c = 0; c < 4; c++)
                Vertex(faces[f][c][0], faces[f][c][1], faces[f][c][2], normals[f][0], normals[f][1], normals[f][2],
                       c == 1 || c == 2 ? 1.0f : 0.0f, c >= 2 ? 1.0f : 0.0f);
            Quad();
        }
    }
    /** Closes the part begun after the previous one. */
    void EndPart(const char *texture, const char *second = nullptr)
    {
        uint32_t vertices = static_cast<uint32_t>(model.vertices.size()) - partVertex;
        uint32_t indices = static_cast<uint32_t>(model.indices.size()) - partIndex;
        NgmPart part = NgmPlainPart(partVertex, vertices, partIndex, static_cast<int32_t>(indices / 3), texture);
        if (second != nullptr) {
            part.chrome = second;
            part.chromeParam = 0.3f;
        }
        model.parts.push_back(part);
        partVertex = static_cast<uint32_t>(model.vertices.size());
        partIndex = static_cast<uint32_t>(model.indices.size());
    }
    /** The finished image, its box turned y-up in hundredths. */
    std::vector<uint8_t> Image(const float pivot[3])
    {
        model.lightGroups = 0xFFFFFFFFu;
        const float box[6] = {low[0] / 100, -high[2] / 100, low[1] / 100, high[0] / 100, -low[2] / 100, high[1] / 100};
        for (int i = 0; i < 6; i++)
            model.box[i] = box[i];
        for (int i = 0; i < 3; i++) {
            model.pivot[i] = pivot[i];
            gLastLow[i] = low[i];
            gLastHigh[i] = high[i];
        }
        return BuildNgm(model);
    }
};

/** Points along a route in the piece's own frame: position and side, level. */
struct RouteSample {
    float x, y, z, sx, sy;
};

std::vector<RouteSample> SampleRoute(const TrackRoute &route, float step)
{
    std::vector<RouteSample> out;
    uint32_t n = static_cast<uint32_t>(std::ceil(route.length / step));
    if (n < 1)
        n = 1;
    for (uint32_t k = 0; k <= n; k++) {
        Vector4 p, frame[3];
        EvaluateRoute(route, route.length * k / n, p, frame);
        /* Laid facing -x with side -y: the piece's frame negates x and y. */
        out.push_back({-p.x, -p.y, p.z, -frame[1].x, -frame[1].y});
    }
    return out;
}

/** A strip between two lateral offsets along the samples, at heights za and zb. */
void Band(ModelBuilder &m, const std::vector<RouteSample> &s, float oa, float ob, float za, float zb, float nx,
          float nz, float vScale)
{
    for (size_t k = 0; k + 1 < s.size(); k++) {
        const RouteSample &p = s[k], &q = s[k + 1];
        float u0 = k * kSampleStep * 0.25f, u1 = (k + 1) * kSampleStep * 0.25f;
        m.Vertex(p.x + oa * p.sx, p.y + oa * p.sy, p.z + za, nx * p.sx, nx * p.sy, nz, u0, 0);
        m.Vertex(q.x + oa * q.sx, q.y + oa * q.sy, q.z + za, nx * q.sx, nx * q.sy, nz, u1, 0);
        m.Vertex(q.x + ob * q.sx, q.y + ob * q.sy, q.z + zb, nx * q.sx, nx * q.sy, nz, u1, vScale);
        m.Vertex(p.x + ob * p.sx, p.y + ob * p.sy, p.z + zb, nx * p.sx, nx * p.sy, nz, u0, vScale);
        m.Quad();
    }
}

std::vector<uint8_t> PieceModel(uint32_t type)
{
    ClearLayout();
    BuildPieceOfType(type, 0, 0);
    TrackPiece &piece = PieceBeingLaid();
    ComputeRouteLengths(piece);
    std::vector<std::vector<RouteSample>> routes;
    for (uint32_t r = 0; r < piece.routeCount; r += 2)
        routes.push_back(SampleRoute(piece.routes[r], kSampleStep));
    const float top = -0.401108f, foot = -0.1517f, outer = 0.975846f, inner = 0.775337f;
    ModelBuilder m;
    for (const auto &s : routes) {
        Band(m, s, -outer, -inner, top, top, 0, -1, 1);
        Band(m, s, inner, outer, top, top, 0, -1, 1);
    }
    m.EndPart(kRailTexture, kShineTexture);
    for (uint32_t r = 0; r < piece.routeCount; r += 2) {
        const TrackRoute &route = piece.routes[r];
        for (float d = 0.3489583f; d < route.length; d += 0.6979167f) {
            Vector4 p, frame[3];
            EvaluateRoute(route, d, p, frame);
            float cx = -p.x, cy = -p.y, fx = -frame[0].x, fy = -frame[0].y, sx = -frame[1].x, sy = -frame[1].y;
            /* A sleeper as four corners round its top, dropped to its foot on the sides. */
            const float a[4] = {-0.1375f, 0.1375f, 0.1375f, -0.1375f}, b[4] = {-1.5f, -1.5f, 1.5f, 1.5f};
            for (int c = 0; c < 4; c++)
                m.Vertex(cx + a[c] * fx + b[c] * sx, cy + a[c] * fy + b[c] * sy, p.z + foot, 0, 0, -1, a[c] > 0,
                         b[c] > 0);
            m.Quad();
        }
    }
    m.EndPart(kRailTexture);
    for (int rail = 0; rail < 2; rail++) {
        float sign = rail ? 1.0f : -1.0f;
        for (const auto &s : routes) {
            Band(m, s, sign * outer, sign * outer, foot, top, sign, 0, 1);
            Band(m, s, sign * inner, sign * inner, foot, top, -sign, 0, 1);
        }
        m.EndPart(kRailTexture);
    }
    for (const auto &s : routes) {
        Band(m, s, -2.10175f, -1.82946f, 0.08496f, 0.001386f, 0, -1, 0.5f);
        Band(m, s, -1.82946f, 1.82946f, 0.001386f, 0.001386f, 0, -1, 3.0f);
        Band(m, s, 1.82946f, 2.10175f, 0.001386f, 0.08496f, 0, -1, 0.5f);
    }
    m.EndPart(kBallastTexture);
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/** A pier of a height: a column standing up from z 0 with a cap, across x. */
std::vector<uint8_t> PierModel(float height)
{
    ModelBuilder m;
    const float lo[3] = {-0.6f, -0.4f, -height}, hi[3] = {0.6f, 0.4f, 0.0f};
    m.Box(lo, hi);
    const float capLo[3] = {-2.2f, -0.6f, -height}, capHi[3] = {2.2f, 0.6f, -height + 0.4f};
    m.Box(capLo, capHi);
    m.EndPart(kBallastTexture);
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/** A bridge superstructure: two trusses along +y with their tops at z 0 and a deck under the track. */
std::vector<uint8_t> BridgeModel(float length, float lift)
{
    ModelBuilder m;
    for (int side = 0; side < 2; side++) {
        float x = side ? 3.0f : -3.4f;
        const float railLo[3] = {x, 0.0f, 0.0f}, railHi[3] = {x + 0.4f, length, 0.6f};
        m.Box(railLo, railHi);
        for (float y = 0.0f; y <= length; y += length / 8.0f) {
            const float postLo[3] = {x, y - 0.2f, 0.0f}, postHi[3] = {x + 0.4f, y + 0.2f, lift};
            m.Box(postLo, postHi);
        }
    }
    const float deckLo[3] = {-3.4f, 0.0f, lift + 0.1f}, deckHi[3] = {3.4f, length, lift + 0.9f};
    m.Box(deckLo, deckHi);
    m.EndPart(kRailTexture);
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/** Appends a model and a "COL" block of one box round it, so that rays can pick it. */
void AddModel(std::vector<SceneBlock> &blocks, const char *name, const std::vector<uint8_t> &image, uint32_t &number)
{
    blocks.push_back({"MDL", name, image});
    blocks.push_back(CollisionBlockAround(name, gLastLow, gLastHigh, ++number));
}

SceneBlock TextureBlock(const std::string &name, const std::vector<uint8_t> &image, uint16_t folder)
{
    SceneBlock b{"TXT", name, image};
    b.folder = folder;
    return b;
}

} // namespace

std::vector<uint8_t> BuildTrackScene(uint32_t pieceSlots, uint32_t piers, uint32_t bridges)
{
    // Stones of little contrast and sleepers of a dark brown-grey. The far ballast, which far plain pieces and far
    // flexible pieces draw without sleepers, is the same two stones at a coarser grain (its coordinates span one
    // texture across the bed): one flat tone there, under the two bright rails, read as a road with a centre line.
    const uint8_t rail[4] = {150, 140, 130, 255}, sleeper[4] = {86, 70, 56, 255};
    const uint8_t stone[4] = {130, 125, 115, 255}, dark[4] = {112, 107, 99, 255};
    const uint8_t shine[4] = {230, 230, 235, 255}, dull[4] = {180, 180, 185, 255};
    std::vector<SceneBlock> blocks;
    blocks.push_back(TextureBlock(kRailTexture, TwoColourTexture(rail, sleeper, 1), 0));
    blocks.push_back(TextureBlock(kBallastTexture, TwoColourTexture(stone, dark, 0), 0));
    blocks.push_back(TextureBlock(kShineTexture, TwoColourTexture(shine, dull, 2), 0));
    blocks.push_back(TextureBlock(kFarBallastTexture, TwoColourTexture(stone, dark, 0), 1));
    uint32_t number = 0;
    for (uint32_t slot = 0; slot < pieceSlots && slot < kTrackPieceModelSlots; slot++)
        AddModel(blocks, kTrackModelNames[slot], PieceModel(kSlotTypes[slot]), number);
    for (uint32_t level = 0; level < piers && level < kTrackPierModelSlots; level++)
        AddModel(blocks, kTrackModelNames[kTrackPieceModelSlots + level], PierModel(kPierHeights[level]), number);
    const uint32_t first = kTrackPieceModelSlots + kTrackPierModelSlots;
    const float lengths[2] = {134.0f, 33.5f}, lifts[2] = {12.0f, 8.0f};
    for (uint32_t b = 0; b < bridges && b < kTrackBridgeModelSlots; b++)
        AddModel(blocks, kTrackModelNames[first + b], BridgeModel(lengths[b], lifts[b]), number);
    ClearLayout();
    return BuildScene(blocks, 0x10);
}

std::vector<uint8_t> BuildFarPointsTexture()
{
    const uint8_t stone[4] = {120, 115, 105, 255}, dark[4] = {100, 95, 90, 255};
    return TwoColourTexture(stone, dark, 0);
}
