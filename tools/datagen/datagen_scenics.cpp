/** @file datagen_scenics.cpp The scenic catalogue: one scene per item under "scenics".
 *
 * Items are modelled in world units in the engine frame (z down, the ground at z = 0, the pivot
 * at the origin, where the item stands). String 1 of each scene is the catalogue id, 2 the name,
 * 3 the description, 4 the number printed on the shopping list and 5 a second number; folder 1
 * holds the item's model and the browser's picture. Trees, hedges and fences carry cut-out
 * textures (alpha 0 or 255) and use the ids the catalogue draws alpha-tested; the fence panel
 * lists two snap points, one at each end, so panels join into a run.
 */
#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/mk_scene_format.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

/** A 32 x 32 texture from a function giving each texel's palette entry, over a palette of up to 8 colours. */
template <typename Texel>
std::vector<uint8_t> PatternTexture(const std::vector<Rgba> &colours, Texel texel)
{
    TexturePalette palette = {};
    for (size_t i = 0; i < colours.size(); i++) {
        palette.rgba[i * 4] = colours[i].r;
        palette.rgba[i * 4 + 1] = colours[i].g;
        palette.rgba[i * 4 + 2] = colours[i].b;
        palette.rgba[i * 4 + 3] = colours[i].a;
    }
    std::vector<uint8_t> pixels(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++)
            pixels[(size_t)(y * 32 + x)] = (uint8_t)texel(x, y);
    return BuildP32(32, 32, palette, pixels);
}

/** A small hash for leaf and brick speckle that gives the same picture on every run. */
int Speckle(int x, int y)
{
    unsigned h = ((unsigned)x * 73856093u) ^ ((unsigned)y * 19349663u);
    h ^= h >> 13;
    return (int)(h % 7u);
}

std::vector<uint8_t> LeafTexture(bool cutOut)
{
    return PatternTexture({{0, 0, 0, 0}, {46, 96, 40, 255}, {70, 128, 52, 255}, {34, 72, 30, 255}},
                          [cutOut](int x, int y) {
                              const float r = std::hypot((float)x - 15.5f, (float)y - 15.5f);
                              if (cutOut && (r > 15.0f || Speckle(x, y) == 0))
                                  return 0;
                              return 1 + Speckle(x, y) % 3;
                          });
}

std::vector<uint8_t> PlainTexture(Rgba base, Rgba line, int every)
{
    return PatternTexture({base, line}, [every](int x, int y) { return every > 0 && (y % every == 0 || x == 0) ? 1 : 0; });
}

std::vector<uint8_t> FenceTexture()
{
    // Vertical boards with gaps: the gaps are cut out.
    return PatternTexture({{0, 0, 0, 0}, {150, 115, 75, 255}, {120, 90, 58, 255}},
                          [](int x, int y) { return x % 8 == 7 ? 0 : (y == 6 || y == 25) ? 2 : 1; });
}

/** The browser's picture: a 64 x 64 tile of the item's main colour with a darker frame. */
std::vector<uint8_t> Picture(Rgba colour)
{
    TexturePalette palette = {};
    const Rgba entries[3] = {{226, 230, 236, 255}, colour, {60, 60, 66, 255}};
    for (int i = 0; i < 3; i++) {
        palette.rgba[i * 4] = entries[i].r;
        palette.rgba[i * 4 + 1] = entries[i].g;
        palette.rgba[i * 4 + 2] = entries[i].b;
        palette.rgba[i * 4 + 3] = 255;
    }
    std::vector<uint8_t> pixels(64 * 64, 0);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const bool frame = x < 2 || y < 2 || x > 61 || y > 61;
            const bool shape = x >= 14 && x < 50 && y >= 20 && y < 56;
            pixels[(size_t)(y * 64 + x)] = frame ? 2 : shape ? 1 : 0;
        }
    return BuildP32(64, 64, palette, pixels);
}

/** Two crossed upright quads of half width w from z0 up to z1 (z down): a cut-out plant. */
void CrossedQuads(MeshBuilder &mesh, float w, float z0, float z1)
{
    mesh.Face({{-w, 0, z0}, {w, 0, z0}, {w, 0, z1}, {-w, 0, z1}}, {0, -1, 0});
    mesh.Face({{0, -w, z0}, {0, w, z0}, {0, w, z1}, {0, -w, z1}}, {1, 0, 0});
}

struct ScenicItem {
    std::string id, name, description;
    int printNumber, secondNumber;
    Rgba colour;
    std::vector<SceneBlock> textures;
    std::vector<uint8_t> model;
    std::string snapText;
};

std::vector<uint8_t> BuildScenicScene(const ScenicItem &item)
{
    std::vector<SceneBlock> blocks;
    blocks.push_back({"STR", "strings",
                      BuildStringTable({item.id + ".msf", item.id, item.name, item.description,
                                        std::to_string(item.printNumber), std::to_string(item.secondNumber)})});
    for (const SceneBlock &t : item.textures)
        blocks.push_back(t);
    SceneBlock picture{"TXT", item.id + "_picture", Picture(item.colour)};
    picture.folder = 1;
    blocks.push_back(picture);
    SceneBlock model{"MDL", item.id + "_model", item.model};
    model.folder = 1;
    blocks.push_back(model);
    if (!item.snapText.empty())
        blocks.push_back({"DAT", "snaps", std::vector<uint8_t>(item.snapText.begin(), item.snapText.end())});
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}

const float kOrigin[3] = {0, 0, 0};

ScenicItem Building(const char *id, const char *name, const char *description, int number, float halfX, float halfY,
                    float height, Rgba wall, Rgba roof)
{
    ScenicItem item{id, name, description, number, 0, wall, {}, {}, ""};
    const std::string wallTexture = std::string(id) + "_wall", roofTexture = std::string(id) + "_roof";
    item.textures.push_back({"TXT", wallTexture, PlainTexture(wall, {(uint8_t)(wall.r * 3 / 4), (uint8_t)(wall.g * 3 / 4), (uint8_t)(wall.b * 3 / 4), 255}, 4)});
    item.textures.push_back({"TXT", roofTexture, PlainTexture(roof, {(uint8_t)(roof.r / 2), (uint8_t)(roof.g / 2), (uint8_t)(roof.b / 2), 255}, 3)});
    MeshBuilder mesh;
    const float lo[3] = {-halfX, -halfY, -height}, hi[3] = {halfX, halfY, 0};
    mesh.Box(lo, hi, false);
    mesh.EndPart(wallTexture.c_str());
    // A shallow hipped roof: a box with a smaller box on top.
    const float roofLo[3] = {-halfX - 0.6f, -halfY - 0.6f, -height - 1.2f}, roofHi[3] = {halfX + 0.6f, halfY + 0.6f, -height};
    mesh.Box(roofLo, roofHi);
    const float ridgeLo[3] = {-halfX * 0.6f, -halfY * 0.8f, -height - 3.0f}, ridgeHi[3] = {halfX * 0.6f, halfY * 0.8f, -height - 1.2f};
    mesh.Box(ridgeLo, ridgeHi);
    mesh.EndPart(roofTexture.c_str());
    item.model = mesh.Image(kOrigin);
    return item;
}

ScenicItem Tree(const char *id, const char *name, int number, float height, float spread)
{
    ScenicItem item{id, name, "A broad-leaved tree with a cut-out crown.", number, 0, {60, 120, 50, 255}, {}, {}, ""};
    const std::string bark = std::string(id) + "_bark", leaves = std::string(id) + "_leaves";
    item.textures.push_back({"TXT", bark, PlainTexture({95, 70, 45, 255}, {70, 52, 34, 255}, 5)});
    item.textures.push_back({"TXT", leaves, LeafTexture(true)});
    MeshBuilder mesh;
    const float trunkLo[3] = {-0.5f, -0.5f, -height * 0.45f}, trunkHi[3] = {0.5f, 0.5f, 0};
    mesh.Box(trunkLo, trunkHi, false);
    mesh.EndPart(bark.c_str());
    CrossedQuads(mesh, spread, -height * 0.25f, -height);
    mesh.EndPart(leaves.c_str());
    item.model = mesh.Image(kOrigin);
    return item;
}

ScenicItem Hedge()
{
    ScenicItem item{"HEDGE01", "Hedge", "A clipped hawthorn hedge, ten units long.", 7101, 0, {60, 120, 50, 255}, {}, {}, ""};
    item.textures.push_back({"TXT", "HEDGE01_leaves", LeafTexture(false)});
    MeshBuilder mesh;
    const float lo[3] = {-5.0f, -0.9f, -2.6f}, hi[3] = {5.0f, 0.9f, 0};
    mesh.Box(lo, hi, false);
    mesh.EndPart("HEDGE01_leaves");
    item.model = mesh.Image(kOrigin);
    item.snapText = "SNAP_DATA\n2\n-5 0 -1 0\n5 0 1 0\n";
    return item;
}

ScenicItem Fence()
{
    ScenicItem item{"FENCE01", "Fence panel", "A close-boarded fence panel; panels join end to end.", 7201, 0,
                    {150, 115, 75, 255}, {}, {}, ""};
    item.textures.push_back({"TXT", "FENCE01_boards", FenceTexture()});
    MeshBuilder mesh;
    mesh.Face({{-5.0f, 0, 0}, {5.0f, 0, 0}, {5.0f, 0, -2.2f}, {-5.0f, 0, -2.2f}}, {0, -1, 0});
    mesh.EndPart("FENCE01_boards");
    item.model = mesh.Image(kOrigin);
    item.snapText = "# panel ends\nSNAP_DATA\n2\n-5 0 -1 0\n5 0 1 0\n";
    return item;
}

} // namespace

int DatagenScenics(const char *root)
{
    const ScenicItem items[] = {
        Building("HOUSE01", "Cottage", "A two-storey brick cottage with a slate roof.", 6101, 7.0f, 5.0f, 9.0f,
                 {170, 90, 70, 255}, {70, 75, 85, 255}),
        Building("STATION1", "Country station", "A small station building with a booking hall.", 6201, 12.0f, 4.5f,
                 6.0f, {210, 190, 150, 255}, {110, 60, 50, 255}),
        Building("SIGBOX01", "Signal box", "A timber signal box with a lever frame.", 6301, 3.5f, 3.0f, 7.5f,
                 {200, 170, 110, 255}, {80, 80, 90, 255}),
        Tree("TREE01", "Oak", 7001, 16.0f, 6.0f),
        Tree("TREE02", "Beech", 7002, 13.0f, 5.0f),
        Tree("TREE03", "Young ash", 7003, 9.0f, 3.5f),
        Hedge(),
        Fence(),
    };
    for (const ScenicItem &item : items) {
        const std::string path = "scenics\\" + item.id + ".msf";
        if (!DatagenWriteFile(root, path.c_str(), BuildScenicScene(item)))
            return 0;
    }
    return 1;
}
