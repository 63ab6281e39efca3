/** @file terrain_scene_writer.cpp The terrain scene and the tunnel scene.
 *
 * Ground textures are 64 x 64 tileable value noise between two colours of each material, with a
 * pattern of its own for a few (cobbles, furrows); the ground is drawn at eight texels a cell, so a
 * texture repeats every eight cells. Models are new-style images in world units (the loader keeps
 * their vertices as written, whatever the load scale): the engine frame, z down, and for the tunnel
 * pieces x along the item's forward axis (out of the tunnel for a portal) and y along its side.
 */
#include "tools/writers/terrain_scene_writer.h"

#include <cmath>
#include <string>

#include "tools/writers/frontend_paint.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/scene_writer.h"

namespace {

constexpr int kGroundSize = 64;
constexpr float kTwoPi = 6.2831853f;
constexpr uint32_t kSceneFolders = 0x10; ///< scene flag: textures are counted in their folders

/** One ground material: two colours and a pattern. */
struct Ground {
    const char *name;
    uint32_t dark, light;
    int pattern; ///< 0 noise, 1 cobbles, 2 furrows, 3 ripples
};

const Ground kGrounds[kTerrainSceneGrounds] = {
    {"grd_grass", 0x4A7A2C, 0x6E9E3E, 0},   {"grd_rock", 0x6E6A64, 0x9C968C, 0},
    {"grd_snow", 0xD8DCE4, 0xF8F8FC, 0},    {"grd_earth", 0x6A4A2C, 0x8E6A44, 0},
    {"grd_sand", 0xC2A86E, 0xE0CC94, 0},    {"grd_gravel", 0x807C74, 0xB0AAA0, 0},
    {"grd_forest", 0x2E5220, 0x4A6E30, 0},  {"grd_meadow", 0x6C9A3C, 0xA2C458, 0},
    {"grd_mud", 0x4A3A28, 0x6A5438, 0},     {"grd_moss", 0x56682C, 0x7A8C40, 0},
    {"grd_heather", 0x6A4A62, 0x94708A, 0}, {"grd_clay", 0x9A5A38, 0xC07A50, 0},
    {"grd_cobbles", 0x5C5A56, 0x9A968E, 1}, {"grd_water", 0x2C5A8A, 0x4E82B4, 3},
    {"grd_field", 0x6E5434, 0x9A7A4E, 2},   {"grd_tarmac", 0x3A3A3C, 0x5A5A5E, 0},
};

/** A hash of a lattice point, 0 to 1. */
float Lattice(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

/** Smooth value noise of a lattice of period cells across the texture, so that it tiles. */
float Noise(float x, float y, int period, int seed)
{
    float fx = x * period / kGroundSize, fy = y * period / kGroundSize;
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int a, int b) { return Lattice(a % period, b % period, seed); };
    float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

/** Three octaves of noise, 0 to 1. */
float Fractal(float x, float y, int seed)
{
    return (Noise(x, y, 4, seed) * 4 + Noise(x, y, 8, seed + 1) * 2 + Noise(x, y, 16, seed + 2)) / 7;
}

std::vector<uint8_t> GroundTexture(const Ground &g, int seed)
{
    Picture p(kGroundSize, kGroundSize);
    const Colour dark = Hex(g.dark), light = Hex(g.light);
    for (int y = 0; y < kGroundSize; y++)
        for (int x = 0; x < kGroundSize; x++) {
            float t = Fractal(static_cast<float>(x), static_cast<float>(y), seed);
            if (g.pattern == 1) {
                // Setts in offset rows: dark joints between lighter stones.
                int row = y / 8, cx = (x + (row % 2) * 4) % 8, cy = y % 8;
                t = (cx == 0 || cy == 0) ? 0.05f : 0.45f + 0.55f * t;
            } else if (g.pattern == 2) {
                t = 0.5f * t + 0.5f * (0.5f + 0.5f * std::sin(kTwoPi * y / 8.0f));
            } else if (g.pattern == 3) {
                t = 0.6f * t + 0.4f * (0.5f + 0.5f * std::sin(kTwoPi * (x + 2 * y) / 16.0f));
            }
            p.px[static_cast<size_t>(y * kGroundSize + x)] = Mix(dark, light, t);
        }
    return Palettise(p);
}

/** The table top's environment map: a window-lit room seen in the varnish, bright at the top. */
std::vector<uint8_t> EnvironmentTexture()
{
    Picture p(kGroundSize, kGroundSize);
    for (int y = 0; y < kGroundSize; y++)
        for (int x = 0; x < kGroundSize; x++) {
            float t = static_cast<float>(y) / (kGroundSize - 1);
            Colour c = Mix(Hex(0xE8ECF4), Hex(0x705C48), t);
            if (x > 18 && x < 46 && y > 10 && y < 30 && (x - 32) * (x - 32) > 1 && (y - 20) * (y - 20) > 1)
                c = Mix(c, Hex(0xFFFFFF), 0.7f);
            p.px[static_cast<size_t>(y * kGroundSize + x)] = c;
        }
    return Palettise(p);
}

/** The ground of every material in Track Laying: a pale board with a grid every cell. */
std::vector<uint8_t> TrackLayingTexture()
{
    Picture p(kGroundSize, kGroundSize);
    for (int y = 0; y < kGroundSize; y++)
        for (int x = 0; x < kGroundSize; x++) {
            bool line = x % 8 == 0 || y % 8 == 0;
            p.px[static_cast<size_t>(y * kGroundSize + x)] = line ? Hex(0x9CA890) : Hex(0xC8D0BC);
        }
    return Palettise(p);
}

/** The backdrop's sky: light at the top, a hazy horizon, a band of distant hills. */
std::vector<uint8_t> SkyTexture()
{
    Picture p(kGroundSize, kGroundSize);
    for (int y = 0; y < kGroundSize; y++)
        for (int x = 0; x < kGroundSize; x++) {
            float t = static_cast<float>(y) / (kGroundSize - 1);
            Colour c = Mix(Hex(0x6E9ED8), Hex(0xDCE8F0), t);
            float hill = 52 - 6 * Noise(static_cast<float>(x), 0, 8, 7);
            if (y > hill)
                c = Mix(Hex(0x587850), Hex(0x40583C), (y - hill) / 12);
            p.px[static_cast<size_t>(y * kGroundSize + x)] = c;
        }
    return Palettise(p);
}

std::vector<uint8_t> StoneTexture(uint32_t dark, uint32_t light, int seed)
{
    Picture p(32, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            int row = y / 6, cx = (x + (row % 2) * 5) % 10, cy = y % 6;
            float t = (cx == 0 || cy == 0) ? 0.1f : 0.4f + 0.6f * Fractal(x * 2.0f, y * 2.0f, seed);
            p.px[static_cast<size_t>(y * 32 + x)] = Mix(Hex(dark), Hex(light), t);
        }
    return Palettise(p);
}

SceneBlock Texture(const std::string &name, const std::vector<uint8_t> &image, uint16_t folder)
{
    SceneBlock b{"TXT", name, image};
    b.folder = folder;
    return b;
}

/** A drum of radius r from the table level up to height h (z = -h), seen from inside, with a lid. */
std::vector<uint8_t> BackdropModel()
{
    const float r = 700.0f, h = 420.0f;
    const int sides = 32;
    MeshBuilder m;
    for (int i = 0; i < sides; i++) {
        const float a0 = kTwoPi * i / sides, a1 = kTwoPi * (i + 1) / sides, am = (a0 + a1) / 2;
        const float u0 = 4.0f * i / sides, u1 = 4.0f * (i + 1) / sides;
        m.Vertex(r * std::cos(a0), r * std::sin(a0), -h, -std::cos(am), -std::sin(am), 0, u0, 0);
        m.Vertex(r * std::cos(a1), r * std::sin(a1), -h, -std::cos(am), -std::sin(am), 0, u1, 0);
        m.Vertex(r * std::cos(a1), r * std::sin(a1), 0, -std::cos(am), -std::sin(am), 0, u1, 1);
        m.Vertex(r * std::cos(a0), r * std::sin(a0), 0, -std::cos(am), -std::sin(am), 0, u0, 1);
        m.Quad();
    }
    m.EndPart("bkd_sky");
    const float lid[4][3] = {{-r, -r, -h}, {r, -r, -h}, {r, r, -h}, {-r, r, -h}};
    for (const auto &c : lid)
        m.Vertex(c[0], c[1], c[2], 0, 0, 1, 0.02f, 0.02f);
    m.Quad();
    m.EndPart("bkd_sky");
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/* ---- Tunnel pieces ---------------------------------------------------------------------------- */

constexpr float kBoreHalfWidth = 4.0f; ///< inside of the lining either side of the track
constexpr float kBoreWall = 6.0f;      ///< height of the side walls
constexpr float kBoreCrown = 8.5f;     ///< height of the arch's top
constexpr int kArchSteps = 8;

/** The bore's cross-section: the side walls and a semicircle-ish arch, y and z pairs from one foot to the other. */
void BoreSection(float section[kArchSteps + 3][2])
{
    section[0][0] = -kBoreHalfWidth, section[0][1] = 0;
    for (int k = 0; k <= kArchSteps; k++) {
        float a = 3.1415927f * k / kArchSteps;
        section[k + 1][0] = -kBoreHalfWidth * std::cos(a);
        section[k + 1][1] = -(kBoreWall + (kBoreCrown - kBoreWall) * std::sin(a));
    }
    section[kArchSteps + 2][0] = kBoreHalfWidth, section[kArchSteps + 2][1] = 0;
}

/** The lining from x0 to x1, facing the bore. */
void Lining(MeshBuilder &m, float x0, float x1)
{
    float s[kArchSteps + 3][2];
    BoreSection(s);
    for (int k = 0; k + 1 < kArchSteps + 3; k++) {
        const float ny = -(s[k][0] + s[k + 1][0]) / 2, nz = -(s[k][1] + s[k + 1][1]) / 2;
        const float l = std::sqrt(ny * ny + nz * nz) + 1e-6f;
        m.Vertex(x0, s[k][0], s[k][1], 0, ny / l, nz / l, 0, k * 0.25f);
        m.Vertex(x1, s[k][0], s[k][1], 0, ny / l, nz / l, 1, k * 0.25f);
        m.Vertex(x1, s[k + 1][0], s[k + 1][1], 0, ny / l, nz / l, 1, (k + 1) * 0.25f);
        m.Vertex(x0, s[k + 1][0], s[k + 1][1], 0, ny / l, nz / l, 0, (k + 1) * 0.25f);
        m.Quad();
    }
}

/** The segment: four units of lined bore centred on its position. */
std::vector<uint8_t> SegmentModel()
{
    MeshBuilder m;
    Lining(m, -2.0f, 2.0f);
    m.EndPart("tnl_lining");
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/** The mouth: a dark throat from the portal face back into the hill, drawn 6.5 units out from the portal. */
std::vector<uint8_t> MouthModel()
{
    MeshBuilder m;
    Lining(m, -9.5f, -5.5f);
    m.EndPart("tnl_dark");
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

/** A portal face of a half width across the track and a height, the bore cut through it, in the plane x = 0. */
std::vector<uint8_t> PortalModel(float halfWidth, float height)
{
    MeshBuilder m;
    float s[kArchSteps + 3][2];
    BoreSection(s);
    // The face as quads between the bore's outline and the face's outline, both faces of a 1-unit slab.
    for (int side = 0; side < 2; side++) {
        const float x = side ? 0.5f : -0.5f, nx = side ? 1.0f : -1.0f;
        for (int k = 1; k + 1 < kArchSteps + 3; k++) {
            const float y0 = s[k][0], z0 = s[k][1], y1 = s[k + 1][0], z1 = s[k + 1][1];
            // Each bore step is joined to the face's top edge (arch) or its side (walls).
            const float oy0 = y0 * halfWidth / kBoreHalfWidth, oy1 = y1 * halfWidth / kBoreHalfWidth;
            m.Vertex(x, y0, z0, nx, 0, 0, 0.5f + y0 / 20, -z0 / 10);
            m.Vertex(x, y1, z1, nx, 0, 0, 0.5f + y1 / 20, -z1 / 10);
            m.Vertex(x, oy1, -height, nx, 0, 0, 0.5f + oy1 / 20, height / 10);
            m.Vertex(x, oy0, -height, nx, 0, 0, 0.5f + oy0 / 20, height / 10);
            m.Quad();
        }
        const float wings[2][4][3] = {
            {{x, -halfWidth, 0}, {x, -kBoreHalfWidth, 0}, {x, s[1][0], s[1][1]}, {x, -halfWidth, -height}},
            {{x, kBoreHalfWidth, 0},
             {x, halfWidth, 0},
             {x, halfWidth, -height},
             {x, s[kArchSteps + 1][0], s[kArchSteps + 1][1]}},
        };
        for (const auto &w : wings) {
            for (const auto &c : w)
                m.Vertex(c[0], c[1], c[2], nx, 0, 0, 0.5f + c[1] / 20, -c[2] / 10);
            m.Quad();
        }
    }
    // A parapet along the top.
    const float lo[3] = {-0.8f, -halfWidth - 0.3f, -height - 0.8f}, hi[3] = {0.8f, halfWidth + 0.3f, -height};
    m.Box(lo, hi);
    m.EndPart("tnl_stone");
    const float pivot[3] = {0, 0, 0};
    return m.Image(pivot);
}

} // namespace

uint32_t TerrainGroundColour(int32_t material)
{
    const Ground &g = kGrounds[material & 15];
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((g.dark >> shift & 255) + (g.light >> shift & 255)) / 2) << shift;
    return out;
}

std::vector<uint8_t> BuildTerrainScene()
{
    std::vector<SceneBlock> blocks;
    blocks.push_back(Texture("bkd_sky", SkyTexture(), 0));
    blocks.push_back({"MDL", "backdrop", BackdropModel()});
    for (int k = 0; k < kTerrainSceneGrounds; k++)
        blocks.push_back(Texture(kGrounds[k].name, GroundTexture(kGrounds[k], 11 * k + 3), 1));
    blocks.push_back(Texture("grd_envmap", EnvironmentTexture(), 1));
    blocks.push_back(Texture("grd_tracklay", TrackLayingTexture(), 1));
    return BuildScene(blocks, kSceneFolders);
}

std::vector<uint8_t> BuildTunnelScene()
{
    std::vector<SceneBlock> blocks;
    blocks.push_back(Texture("tnl_stone", StoneTexture(0x5A544C, 0x9A9284, 5), 0));
    blocks.push_back(Texture("tnl_lining", StoneTexture(0x3A3632, 0x6A645C, 9), 0));
    blocks.push_back(Texture("tnl_dark", StoneTexture(0x141210, 0x2A2622, 13), 0));
    blocks.push_back({"MDL", "tnl_segment", SegmentModel()});
    blocks.push_back({"MDL", "tnl_mouth", MouthModel()});
    // Spare faces of other widths, kept so that the portal stays the scene's twelfth model.
    for (int k = 2; k < kTunnelSceneModels - 1; k++)
        blocks.push_back({"MDL", "tnl_face" + std::to_string(k), PortalModel(7.0f + k, 11.0f + 0.5f * k)});
    blocks.push_back({"MDL", "tnl_portal", PortalModel(9.0f, 12.0f)});
    return BuildScene(blocks);
}
