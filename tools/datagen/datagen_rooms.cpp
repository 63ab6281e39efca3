/**
 * @file datagen_rooms.cpp The four room scenes: loft, garage, bedroom and games room.
 *
 * Each room is designed here in the world frame it is seen in (z down, the floor 260 units below
 * the table top at z = 0, where the table's legs end) and written the way a modelling package
 * would have exported it: about an origin of the room's own, in units that the program scales by
 * 100 x its room load scale of 0.02. The scene's "SCO" block names that origin; the program moves
 * its load offset to -200 x the origin, and draws every room model at the room's own draw offset.
 * So a world point D of a room drawn at offset R with origin O is stored as (D - R + 200 O) / 2.
 * The "PLS" floor outline is stored the same way, so it lies under the drawn floor (the garage's
 * outline gets its room offset of 50 in y back from the loader, matching its draw offset in y). It is
 * the floor where an eye may stand: the footprints of the furniture that stands higher than the table's
 * top (shelving, a wardrobe, a bookcase, the bar) are cut out of it, each carried out to the walls it
 * stands by, so that a camera is never put inside a cupboard.
 *
 * Rooms are drawn with lighting off, so the light is baked into the textures: every surface
 * takes its material at a brightness set by the way it faces (floors and tops brightest, the side
 * towards the window brighter than the side away from it, undersides darkest). Textures are
 * 128 x 128 palettised images made from tileable value noise and simple patterns.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/core/mk_maths.h"
#include "railway/world/user_camera.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

constexpr int kTextureSize = 128;
constexpr float kFloorZ = 260.0f;

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(V3 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

/* ---- Textures --------------------------------------------------------------------------------- */

enum class Pattern {
    Boards,
    Plaster,
    Brick,
    Concrete,
    Carpet,
    Stripes,
    Card,
    Metal,
    Window,
    Checks,
    Felt,
    Panels,
    Dartboard
};

/** A material: a pattern shaded from a dark to a light colour. */
struct Material {
    const char *name;
    Pattern pattern;
    uint8_t dark[3], light[3];
};

const Material kMaterials[] = {
    {"floorboards", Pattern::Boards, {92, 60, 34}, {182, 136, 88}},
    {"roofboards", Pattern::Boards, {70, 48, 30}, {150, 112, 74}},
    {"plaster", Pattern::Plaster, {170, 164, 150}, {236, 230, 218}},
    {"brick", Pattern::Brick, {120, 50, 36}, {196, 190, 176}},
    {"blockwork", Pattern::Brick, {126, 124, 118}, {200, 198, 190}},
    {"concrete", Pattern::Concrete, {104, 104, 100}, {170, 168, 160}},
    {"carpet", Pattern::Carpet, {40, 54, 96}, {84, 104, 156}},
    {"wallpaper", Pattern::Stripes, {196, 176, 140}, {238, 226, 196}},
    {"cardboard", Pattern::Card, {140, 100, 58}, {206, 164, 112}},
    {"steel", Pattern::Metal, {96, 104, 112}, {176, 184, 190}},
    {"skylight", Pattern::Window, {60, 58, 54}, {176, 214, 246}},
    {"quilt", Pattern::Checks, {150, 50, 48}, {236, 220, 200}},
    {"felt", Pattern::Felt, {20, 86, 42}, {44, 132, 66}},
    {"panelling", Pattern::Panels, {86, 54, 32}, {164, 116, 72}},
    {"dartboard", Pattern::Dartboard, {20, 20, 20}, {226, 214, 180}},
    {"oak", Pattern::Boards, {104, 70, 40}, {160, 112, 66}},
    {"fabric", Pattern::Carpet, {86, 40, 34}, {150, 76, 60}},
};

const Material &FindMaterial(const std::string &name)
{
    for (const Material &m : kMaterials)
        if (name == m.name)
            return m;
    return kMaterials[0];
}

uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

/** Tileable value noise in [0, 1] with the given number of cells across the texture. */
float Noise(float u, float v, int cells, uint32_t seed)
{
    float x = u * (float)cells, y = v * (float)cells;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - (float)x0, fy = y - (float)y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    auto at = [&](int i, int j) {
        return (float)(Hash(((i % cells) + cells) % cells, ((j % cells) + cells) % cells, seed) & 0xFFFF) / 65535.0f;
    };
    float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

float Fractal(float u, float v, int cells, uint32_t seed)
{
    return 0.5f * Noise(u, v, cells, seed) + 0.3f * Noise(u, v, cells * 2, seed + 1) +
           0.2f * Noise(u, v, cells * 4, seed + 2);
}

float Clamp01(float t)
{
    return t < 0 ? 0 : t > 1 ? 1 : t;
}

/** The pattern's value at (u, v) in [0, 1): 0 the dark colour, 1 the light one. */
float PatternValue(Pattern p, float u, float v)
{
    switch (p) {
        case Pattern::Boards: {
            const int board = (int)(v * 4);
            const float across = v * 4 - (float)board;
            if (across < 0.04f)
                return 0.05f;
            const float joint = std::fmod(u + 0.37f * (float)board, 1.0f);
            if (joint < 0.012f)
                return 0.1f;
            const float grain = Noise(u * 0.25f, v * 4.0f, 16, 7 + (uint32_t)board);
            return Clamp01(0.45f + 0.25f * Noise(u, v, 4, 3 + (uint32_t)board) + 0.3f * grain - 0.1f);
        }
        case Pattern::Plaster:
            return Clamp01(0.55f + 0.35f * Fractal(u, v, 8, 11));
        case Pattern::Brick: {
            const int row = (int)(v * 8);
            const float inRow = v * 8 - (float)row, along = std::fmod(u * 4 + (row % 2 ? 0.5f : 0.0f), 1.0f);
            if (inRow < 0.12f || along < 0.05f)
                return 1.0f;
            return Clamp01(0.15f + 0.35f * Fractal(u, v, 8, 21) +
                           0.12f * (float)(Hash((int)(u * 4 + (row % 2 ? 0.5f : 0)), row, 5) & 7) / 7.0f);
        }
        case Pattern::Concrete:
            return Clamp01(0.3f + 0.6f * Fractal(u, v, 4, 31) +
                           0.1f * (float)(Hash((int)(u * 128), (int)(v * 128), 9) & 255) / 255.0f);
        case Pattern::Carpet:
            return Clamp01(0.35f + 0.3f * Fractal(u, v, 8, 41) +
                           0.35f * (float)(Hash((int)(u * 128), (int)(v * 128), 13) & 255) / 255.0f);
        case Pattern::Stripes: {
            const float s = std::fmod(u * 8, 1.0f);
            return Clamp01((s < 0.5f ? 0.85f : 0.45f) + 0.1f * Fractal(u, v, 8, 51));
        }
        case Pattern::Card: {
            const float tape = std::fabs(v - 0.5f) < 0.07f ? 0.25f : 0.0f;
            return Clamp01(0.55f + 0.35f * Fractal(u, v, 4, 61) - tape);
        }
        case Pattern::Metal:
            return Clamp01(0.5f + 0.3f * Noise(u * 0.1f, v, 32, 71) + 0.15f * Fractal(u, v, 4, 72));
        case Pattern::Window: {
            const float fu = std::fabs(u - 0.5f), fv = std::fabs(v - 0.5f);
            if (fu > 0.44f || fv > 0.44f || fu < 0.025f || fv < 0.025f)
                return 0.05f;
            return Clamp01(0.75f + 0.25f * v - 0.2f * Fractal(u, v, 4, 81) * (v < 0.5f ? 1.0f : 0.0f));
        }
        case Pattern::Checks: {
            const int cu = (int)(u * 4), cv = (int)(v * 4);
            return Clamp01(((cu + cv) % 2 ? 0.15f : 0.8f) + 0.15f * Fractal(u, v, 8, 91));
        }
        case Pattern::Felt:
            return Clamp01(0.4f + 0.4f * Fractal(u, v, 16, 101));
        case Pattern::Panels: {
            const float pu = std::fmod(u * 2, 1.0f), pv = std::fmod(v * 2, 1.0f);
            const float edge = std::fmin(std::fmin(pu, 1 - pu), std::fmin(pv, 1 - pv));
            const float bevel = edge < 0.06f ? 0.2f : edge < 0.1f ? 0.85f : 0.55f;
            return Clamp01(bevel + 0.2f * Noise(u * 0.3f, v * 2, 16, 111) - 0.1f);
        }
        case Pattern::Dartboard: {
            const float du = u - 0.5f, dv = v - 0.5f, r = std::sqrt(du * du + dv * dv) * 2;
            if (r > 0.96f)
                return 0.35f;
            if (r > 0.8f)
                return 0.0f;
            const int sector = (int)((std::atan2(dv, du) + 3.14159265f) / 6.2831853f * 20);
            const bool ring = (r > 0.5f && r < 0.56f) || (r > 0.74f && r < 0.8f);
            if (r < 0.06f)
                return 0.3f;
            return ring ? 0.3f + 0.1f * (float)(sector % 2) : (sector % 2 ? 0.0f : 1.0f);
        }
    }
    return 0.5f;
}

/** A material's texture at a brightness: the palette is its dark-to-light ramp times the brightness. */
std::vector<uint8_t> MaterialTexture(const Material &m, float brightness)
{
    TexturePalette palette = {};
    for (int i = 0; i < 256; i++) {
        const float t = (float)i / 255.0f;
        for (int k = 0; k < 3; k++) {
            const float c = ((float)m.dark[k] + ((float)m.light[k] - (float)m.dark[k]) * t) * brightness;
            palette.rgba[4 * i + k] = (uint8_t)std::lround(c > 255 ? 255 : c);
        }
        palette.rgba[4 * i + 3] = 255;
    }
    std::vector<uint8_t> pixels((size_t)kTextureSize * kTextureSize);
    for (int y = 0; y < kTextureSize; y++)
        for (int x = 0; x < kTextureSize; x++) {
            const float u = ((float)x + 0.5f) / kTextureSize, v = ((float)y + 0.5f) / kTextureSize;
            pixels[(size_t)y * kTextureSize + x] = (uint8_t)std::lround(PatternValue(m.pattern, u, v) * 255.0f);
        }
    return BuildP32(kTextureSize, kTextureSize, palette, pixels);
}

/* ---- Geometry --------------------------------------------------------------------------------- */

/** How bright a surface facing along n is: light falls from above and from the +y side, behind the
 *  place a new camera looks from, so the walls the user sees first are lit. */
int ShadeLevel(V3 n)
{
    const float l = Length(n);
    n = n * (1.0f / l);
    float b = 0.72f - 0.28f * n.z + 0.12f * n.y + 0.04f * n.x;
    b = b < 0.4f ? 0.4f : b > 1.0f ? 1.0f : b;
    return (int)std::lround(b * 20.0f) * 5; // steps of 5 %
}

/** A rectangle of the floor in plan where furniture stands. */
struct Footprint {
    float x0, y0, x1, y1;
};

/**
 * The outline of a rectangular floor less the footprints of the furniture on it, each carried out to the walls it
 * stands within reach of: the edges and footprints' edges cut the floor into a grid of cells, and the outline is
 * the boundary of the free cells, walked cell edge to cell edge. All the footprints reach a wall, so the free floor
 * is one piece without holes. Another outline than a rectangle is given back as it is.
 */
std::vector<V3> FloorLessFurniture(const std::vector<V3> &outline, const std::vector<Footprint> &furniture)
{
    constexpr float kReachesWall = 100.0f;
    if (outline.size() != 4 || furniture.empty())
        return outline;
    float x0 = outline[0].x, y0 = outline[0].y, x1 = x0, y1 = y0;
    for (const V3 &p : outline)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    std::vector<Footprint> cuts;
    std::vector<float> xs = {x0, x1}, ys = {y0, y1};
    for (Footprint f : furniture) {
        f.x0 = f.x0 - x0 < kReachesWall ? x0 : f.x0, f.y0 = f.y0 - y0 < kReachesWall ? y0 : f.y0;
        f.x1 = x1 - f.x1 < kReachesWall ? x1 : f.x1, f.y1 = y1 - f.y1 < kReachesWall ? y1 : f.y1;
        cuts.push_back(f);
        xs.insert(xs.end(), {f.x0, f.x1});
        ys.insert(ys.end(), {f.y0, f.y1});
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    const int nx = (int)xs.size() - 1, ny = (int)ys.size() - 1;
    auto free = [&](int i, int j) {
        if (i < 0 || j < 0 || i >= nx || j >= ny)
            return false;
        const float cx = 0.5f * (xs[i] + xs[i + 1]), cy = 0.5f * (ys[j] + ys[j + 1]);
        for (const Footprint &f : cuts)
            if (cx > f.x0 && cx < f.x1 && cy > f.y0 && cy < f.y1)
                return false;
        return true;
    };
    // Each free cell's edges against a blocked cell or the outside, turned so that the cell lies on their left;
    // from each grid corner one such edge leads on.
    std::map<std::pair<int, int>, std::pair<int, int>> next;
    for (int i = 0; i < nx; i++)
        for (int j = 0; j < ny; j++) {
            if (!free(i, j))
                continue;
            if (!free(i, j - 1))
                next[{i, j}] = {i + 1, j};
            if (!free(i + 1, j))
                next[{i + 1, j}] = {i + 1, j + 1};
            if (!free(i, j + 1))
                next[{i + 1, j + 1}] = {i, j + 1};
            if (!free(i - 1, j))
                next[{i, j + 1}] = {i, j};
        }
    std::vector<std::pair<int, int>> walk;
    for (std::pair<int, int> at = next.begin()->first; walk.empty() || at != walk.front(); at = next[at])
        walk.push_back(at);
    std::vector<V3> out;
    const size_t n = walk.size();
    for (size_t k = 0; k < n; k++) {
        const auto &a = walk[(k + n - 1) % n], &b = walk[k], &c = walk[(k + 1) % n];
        const bool straight = (a.first == b.first && b.first == c.first) ||
                              (a.second == b.second && b.second == c.second);
        if (!straight)
            out.push_back({xs[b.first], ys[b.second], outline[0].z});
    }
    return out;
}

/** One room being written: its draw offset and origin, and its polygons by texture. */
class RoomBuilder {
public:
    RoomBuilder(V3 drawOffset, V3 origin) : draw_(drawOffset), origin_(origin) {}

    /** The point inside the room that the shell's surfaces face. */
    void SetInside(V3 inside) { inside_ = inside; }

    /** A flat polygon (world frame, corners in order) with the material tiled every tile units, facing
     *  the point given (the room's inside when none is). */
    void Polygon(const std::string &material, const std::vector<V3> &corners, float tile, const V3 *towards = nullptr)
    {
        const V3 e1 = corners[1] - corners[0];
        V3 n = Cross(e1, corners[corners.size() - 1] - corners[0]);
        if (Length(n) == 0)
            return;
        const V3 seen = (towards ? *towards : inside_) - corners[0];
        // The corners' own turn faces the other way: the triangles turn back, so that their front is
        // the side seen. Rooms' parts draw with whatever culling the frame left (their mapping type
        // applies none), so a back-facing surface would vanish under the usual culling.
        const bool turned = n.x * seen.x + n.y * seen.y + n.z * seen.z < 0;
        if (turned)
            n = n * -1.0f;
        const V3 uAxis = e1 * (1.0f / Length(e1)), vAxis = Cross(n, e1) * (1.0f / Length(Cross(n, e1)));
        const std::string texture = material + "_" + std::to_string(ShadeLevel(n));
        std::vector<OldVertex> &vertices = vertices_[texture];
        std::vector<uint16_t> &indices = indices_[texture];
        const uint16_t first = (uint16_t)vertices.size();
        const V3 unit = n * (1.0f / Length(n));
        for (const V3 &c : corners) {
            const V3 d = c - corners[0];
            OldVertex v = {};
            const V3 a = Stored(c);
            v.position[0] = a.x, v.position[1] = a.y, v.position[2] = a.z;
            v.normal[0] = unit.x, v.normal[1] = unit.y, v.normal[2] = unit.z;
            v.uv[0] = (d.x * uAxis.x + d.y * uAxis.y + d.z * uAxis.z) / tile;
            v.uv[1] = (d.x * vAxis.x + d.y * vAxis.y + d.z * vAxis.z) / tile;
            vertices.push_back(v);
        }
        for (size_t i = 1; i + 1 < corners.size(); i++) {
            const uint16_t b = (uint16_t)(first + i), c = (uint16_t)(first + i + 1);
            indices.insert(indices.end(), {first, turned ? c : b, turned ? b : c});
        }
    }

    /** An axis-aligned box from lo to hi, its faces facing out; its bottom is left out when it stands on the floor. */
    void Box(const std::string &material, V3 lo, V3 hi, float tile)
    {
        const V3 c = (lo + hi) * 0.5f;
        auto face = [&](const std::vector<V3> &corners, V3 out) {
            const V3 towards = c + out * 1e4f;
            Polygon(material, corners, tile, &towards);
        };
        face({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}}, {0, 0, -1});
        face({{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, {0, -1, 0});
        face({{hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}}, {0, 1, 0});
        face({{lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}}, {-1, 0, 0});
        face({{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}, {1, 0, 0});
        if (hi.z < kFloorZ - 0.5f)
            face({{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}, {0, 0, 1});
        // Higher than the table's top and lower than the cameras' ceiling: where an eye could be put.
        if (lo.z < 0.0f && hi.z > kCameraCeiling)
            standing_.push_back({lo.x, lo.y, hi.x, hi.y});
    }

    /** The floor outline (world frame, corners in order): a rectangle has the standing furniture cut out of it. */
    void Floor(const std::vector<V3> &outline) { floorOutline_ = outline; }

    /** The model of everything added since the last call (one part per texture), then cleared. */
    std::vector<uint8_t> TakeModel()
    {
        OldModel m;
        m.flags = 1; // engine frame
        m.lightGroups = 0xFFFFFFFFu;
        MKBox bounds = MKBoxEmpty();
        for (auto &entry : vertices_) {
            const std::string &texture = entry.first;
            OldPart p = {};
            p.firstVertex = (uint32_t)m.vertices.size();
            p.vertexCount = (uint32_t)entry.second.size();
            p.firstIndex = (uint32_t)m.indices.size();
            p.primitiveCount = (int32_t)(indices_[texture].size() / 3);
            p.base = texture;
            p.flags = 2; // double-sided: the room is seen from inside, furniture from every side
            p.transform1[2] = p.transform1[3] = p.transform2[2] = p.transform2[3] = 512;
            // Part indices count from the part's first vertex.
            m.indices.insert(m.indices.end(), indices_[texture].begin(), indices_[texture].end());
            for (const OldVertex &v : entry.second) {
                m.vertices.push_back(v);
                MKBoxGrow(bounds, Vector4(v.position[0], v.position[1], v.position[2]));
            }
            m.parts.push_back(p);
            textures_[texture] = 1;
        }
        // The box is stored y-up: x, -z and y of the least corner's mirror, as the reader turns it back.
        const Vector4 &lo = bounds.low, &hi = bounds.high;
        const float box[6] = {lo.x, -hi.z, lo.y, hi.x, -lo.z, hi.y};
        for (int i = 0; i < 6; i++)
            m.box[i] = box[i];
        vertices_.clear();
        indices_.clear();
        return BuildOldModel(m);
    }

    /** Every texture the models use, as "TXT" blocks. */
    std::vector<SceneBlock> Textures() const
    {
        std::vector<SceneBlock> blocks;
        for (const auto &entry : textures_) {
            const std::string &name = entry.first;
            const size_t cut = name.rfind('_');
            const Material &m = FindMaterial(name.substr(0, cut));
            const float brightness = (float)std::stoi(name.substr(cut + 1)) / 100.0f;
            blocks.push_back({"TXT", name, MaterialTexture(m, brightness)});
        }
        return blocks;
    }

    /** The floor outline as stored, the standing furniture cut out of a rectangular floor. */
    std::vector<std::array<float, 3>> FloorPoints() const
    {
        std::vector<std::array<float, 3>> stored;
        for (const V3 &p : FloorLessFurniture(floorOutline_, standing_)) {
            const V3 a = Stored(p);
            stored.push_back({a.x, a.y, a.z});
        }
        return stored;
    }
    V3 Origin() const { return origin_; }

private:
    /** The stored form of a world point: (D - draw offset + 200 origin) / 2. */
    V3 Stored(V3 d) const { return (d - draw_ + origin_ * 200.0f) * 0.5f; }

    V3 draw_, origin_;
    V3 inside_ = {0, 0, 0};
    std::map<std::string, std::vector<OldVertex>> vertices_;
    std::map<std::string, std::vector<uint16_t>> indices_;
    std::map<std::string, int> textures_;
    std::vector<V3> floorOutline_;
    std::vector<Footprint> standing_;
};

/** Floor, four walls and a flat ceiling of a box room; the walls stand on the floor's edge. */
void BoxRoom(RoomBuilder &r, float x0, float y0, float x1, float y1, float ceiling, const char *floor,
             const char *walls, const char *top)
{
    const float f = kFloorZ;
    r.Polygon(floor, {{x0, y0, f}, {x1, y0, f}, {x1, y1, f}, {x0, y1, f}}, 200);
    r.Polygon(top, {{x0, y0, ceiling}, {x0, y1, ceiling}, {x1, y1, ceiling}, {x1, y0, ceiling}}, 300);
    r.Polygon(walls, {{x0, y0, f}, {x1, y0, f}, {x1, y0, ceiling}, {x0, y0, ceiling}}, 250);
    r.Polygon(walls, {{x1, y1, f}, {x0, y1, f}, {x0, y1, ceiling}, {x1, y1, ceiling}}, 250);
    r.Polygon(walls, {{x0, y1, f}, {x0, y0, f}, {x0, y0, ceiling}, {x0, y1, ceiling}}, 250);
    r.Polygon(walls, {{x1, y0, f}, {x1, y1, f}, {x1, y1, ceiling}, {x1, y0, ceiling}}, 250);
    r.Floor({{x0, y0, f}, {x1, y0, f}, {x1, y1, f}, {x0, y1, f}});
}

/** A window pane just in front of the wall at y = wall, facing into the room. */
void Window(RoomBuilder &r, float wall, float x0, float x1, float z0, float z1)
{
    const float y = wall + (wall < 0 ? 2.0f : -2.0f);
    r.Polygon("skylight", {{x0, y, z1}, {x1, y, z1}, {x1, y, z0}, {x0, y, z0}}, x1 - x0);
}

/** The loft: boarded floor, low side walls under a pitched roof, gable ends with a window, and the
 *  boxes and trunk of things put away up there. */
void Loft(RoomBuilder &r)
{
    const float f = kFloorZ, knee = -200, ridge = -700, w = 700, d = 600;
    r.Polygon("floorboards", {{-w, -d, f}, {w, -d, f}, {w, d, f}, {-w, d, f}}, 240);
    r.Polygon("plaster", {{-w, d, f}, {-w, -d, f}, {-w, -d, knee}, {-w, d, knee}}, 250);
    r.Polygon("plaster", {{w, -d, f}, {w, d, f}, {w, d, knee}, {w, -d, knee}}, 250);
    r.Polygon("roofboards", {{-w, d, knee}, {-w, -d, knee}, {0, -d, ridge}, {0, d, ridge}}, 260);
    r.Polygon("roofboards", {{w, -d, knee}, {w, d, knee}, {0, d, ridge}, {0, -d, ridge}}, 260);
    for (float y : {-d, d}) {
        r.Polygon("brick", {{-w, y, f}, {w, y, f}, {w, y, knee}, {0, y, ridge}, {-w, y, knee}}, 220);
    }
    // Posts along the side walls and the ridge beam.
    for (float y = -450; y <= 450; y += 300) {
        r.Box("oak", {-w + 2, y - 12, knee - 8}, {-w + 30, y + 12, f}, 200);
        r.Box("oak", {w - 30, y - 12, knee - 8}, {w - 2, y + 12, f}, 200);
    }
    r.Box("oak", {-w, -8, ridge - 4}, {w, 8, ridge + 30}, 300);
    Window(r, -d, -160, 160, -200, 40);
    r.Floor({{-w, -d, f}, {w, -d, f}, {w, d, f}, {-w, d, f}});
}

void LoftFurniture(RoomBuilder &r)
{
    const float f = kFloorZ;
    r.Box("panelling", {-640, -560, f - 130}, {-420, -420, f}, 160); // the trunk
    r.Box("steel", {-645, -565, f - 140}, {-415, -415, f - 130}, 100);
    r.Box("cardboard", {420, -560, f - 150}, {600, -420, f}, 150); // boxes in the corner
    r.Box("cardboard", {440, -540, f - 260}, {580, -440, f - 150}, 120);
    r.Box("cardboard", {260, -570, f - 100}, {390, -470, f}, 110);
    r.Box("fabric", {470, 300, f - 110}, {640, 480, f}, 150); // an old armchair
    r.Box("fabric", {600, 300, f - 260}, {650, 480, f - 110}, 150);
    r.Box("fabric", {470, 290, f - 170}, {640, 300, f - 110}, 150);
    r.Box("fabric", {470, 480, f - 170}, {640, 490, f - 110}, 150);
    r.Box("oak", {-650, 250, f - 320}, {-590, 520, f}, 200); // a bookcase against the wall
}

void Garage(RoomBuilder &r)
{
    const float f = kFloorZ, x0 = -650, x1 = 650, y0 = -450, y1 = 650, top = -500;
    BoxRoom(r, x0, y0, x1, y1, top, "concrete", "blockwork", "plaster");
    // The up-and-over door in the far wall.
    r.Polygon("steel", {{-420, y0 + 2, f}, {420, y0 + 2, f}, {420, y0 + 2, -220}, {-420, y0 + 2, -220}}, 210);
    r.Box("oak", {-440, y0 + 1, -240}, {440, y0 + 8, -220}, 200);
}

void GarageFurniture(RoomBuilder &r)
{
    const float f = kFloorZ;
    r.Box("oak", {-640, -200, f - 240}, {-500, 300, f - 220}, 200); // the workbench
    for (float y : {-190.0f, 290.0f})
        r.Box("oak", {-630, y - 10, f - 220}, {-510, y, f}, 100);
    r.Box("steel", {-620, -150, f - 290}, {-590, -100, f - 240}, 50); // tins on the bench
    r.Box("steel", {-600, 0, f - 280}, {-570, 40, f - 240}, 50);
    r.Box("steel", {520, -300, f - 600}, {640, 200, f - 590}, 150); // shelving
    for (float z : {f - 400.0f, f - 200.0f, f - 10.0f})
        r.Box("steel", {520, -300, z - 10}, {640, 200, z}, 150);
    r.Box("cardboard", {530, -280, f - 190}, {630, -160, f - 10}, 120);
    r.Box("cardboard", {530, 40, f - 390}, {630, 180, f - 210}, 120);
}

void Bedroom(RoomBuilder &r)
{
    const float x0 = -600, x1 = 600, y0 = -550, y1 = 550, top = -520;
    BoxRoom(r, x0, y0, x1, y1, top, "carpet", "wallpaper", "plaster");
    Window(r, y0, -200, 200, -330, -20);
}

void BedroomFurniture(RoomBuilder &r)
{
    const float f = kFloorZ;
    r.Box("quilt", {300, 50, f - 120}, {590, 540, f - 20}, 150); // the bed
    r.Box("oak", {300, 50, f - 20}, {590, 540, f}, 150);
    r.Box("oak", {300, 530, f - 260}, {590, 545, f}, 150);
    r.Box("panelling", {-590, -540, f - 700}, {-370, -400, f}, 220); // the wardrobe
    r.Box("panelling", {-590, 150, f - 260}, {-470, 420, f}, 160);   // a chest of drawers
    for (float x : {-260.0f, 200.0f})
        r.Box("fabric", {x, -545, -360}, {x + 60, -530, f - 40}, 120); // curtains
}

void GamesRoom(RoomBuilder &r)
{
    const float x0 = -750, x1 = 750, y0 = -650, y1 = 650, top = -550;
    BoxRoom(r, x0, y0, x1, y1, top, "floorboards", "panelling", "plaster");
    r.Polygon("dartboard", {{x1 - 2, -80, -260}, {x1 - 2, 80, -260}, {x1 - 2, 80, -100}, {x1 - 2, -80, -100}}, 160);
    Window(r, y0, -450, -150, -360, -60);
    Window(r, y0, 150, 450, -360, -60);
}

void GamesRoomFurniture(RoomBuilder &r)
{
    const float f = kFloorZ;
    r.Box("oak", {-350, -640, f - 270}, {350, -520, f}, 200); // the bar
    r.Box("oak", {-360, -650, f - 280}, {360, -510, f - 270}, 200);
    r.Box("fabric", {-740, -300, f - 110}, {-600, 300, f}, 150); // the sofa
    r.Box("fabric", {-740, -300, f - 250}, {-700, 300, f - 110}, 150);
    r.Box("felt", {420, 300, f - 200}, {700, 600, f - 180}, 120); // a card table
    r.Box("oak", {540, 430, f - 180}, {580, 470, f}, 100);
}

/** One room: its scene name, draw offset, origin and the two builders of its shell and furniture. */
struct RoomSpec {
    const char *name; ///< its models are "<name>" and "<name>_furniture"
    const char *scene;
    V3 drawOffset;
    V3 origin;
    void (*shell)(RoomBuilder &);
    void (*furniture)(RoomBuilder &);
};

const RoomSpec kRooms[] = {
    {"loft", "scenes\\loft.msf", {0, 0, 150}, {3.5f, 3.0f, 0.55f}, Loft, LoftFurniture},
    {"garage", "scenes\\garage.msf", {0, 50, -70}, {3.25f, 2.25f, 1.65f}, Garage, GarageFurniture},
    {"bedroom", "scenes\\bedroom.msf", {0, 0, -30}, {3.0f, 2.75f, 1.45f}, Bedroom, BedroomFurniture},
    {"gamesroom", "scenes\\gamesroom_test.msf", {0, 0, 0}, {3.75f, 3.25f, 1.3f}, GamesRoom, GamesRoomFurniture},
};

} // namespace

namespace {

/** The room's origin and floor outline blocks, once its shell is built. */
std::vector<SceneBlock> OriginAndFloor(const RoomBuilder &r)
{
    const V3 o = r.Origin();
    return {{"SCO", "origin", BuildSceneOriginBlock({{o.x, o.y, o.z}}, 0)},
            {"PLS", "floor", BuildFloorOutlineBlock(r.FloorPoints())}};
}

} // namespace

std::vector<SceneBlock> DatagenRoomFloorBlocks(int room)
{
    const RoomSpec &spec = kRooms[room];
    RoomBuilder r(spec.drawOffset, spec.origin);
    r.SetInside({0, spec.drawOffset.y, 0});
    spec.shell(r);
    spec.furniture(r); // the floor is where no furniture stands
    return OriginAndFloor(r);
}

std::vector<uint8_t> DatagenRoomScene(int room)
{
    const RoomSpec &spec = kRooms[room];
    RoomBuilder r(spec.drawOffset, spec.origin);
    r.SetInside({0, spec.drawOffset.y, 0});
    spec.shell(r);
    std::vector<uint8_t> shell = r.TakeModel();
    spec.furniture(r);
    std::vector<uint8_t> furniture = r.TakeModel();
    std::vector<SceneBlock> blocks = OriginAndFloor(r);
    for (SceneBlock &b : r.Textures())
        blocks.push_back(b);
    blocks.push_back({"MDL", spec.name, shell});
    blocks.push_back({"MDL", std::string(spec.name) + "_furniture", furniture});
    return BuildScene(blocks);
}

int DatagenRooms(const char *root)
{
    for (int i = 0; i < (int)(sizeof kRooms / sizeof kRooms[0]); i++)
        if (!DatagenWriteFile(root, kRooms[i].scene, DatagenRoomScene(i)))
            return 0;
    return 1;
}
