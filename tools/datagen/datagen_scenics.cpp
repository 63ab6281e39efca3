/** @file datagen_scenics.cpp The scenic catalogue: one scene per item under "scenics".
 *
 * Items are modelled in world units in the engine frame (z down, the ground at z = 0, the pivot
 * at the origin, where the item stands). String 1 of each scene is the catalogue id, 2 the name,
 * 3 the description, 4 the number printed on the shopping list and 5 a second number; folder 1
 * holds the item's model and the browser's picture. Trees, hedges and fences carry cut-out
 * textures (alpha 0 or 255) and use the ids the catalogue draws alpha-tested; hedges, fences and
 * platform sections list a snap point at each end, so pieces join into a run. Every model carries
 * one collision box round it, which the pointer's ray picks it by, and every item has a help page
 * "help\\<id>.txt". Ids hold at most seven characters, as the catalogue keeps them.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene/mk_scene_format.h"
#include "railway/scenery/scenic.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/help_writer.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

/** A square texture (32 texels a side unless given) from a function giving each texel's palette entry, over a
 *  palette of up to 8 colours. */
template <typename Texel>
std::vector<uint8_t> PatternTexture(const std::vector<Rgba> &colours, Texel texel, int side = 32)
{
    TexturePalette palette = {};
    for (size_t i = 0; i < colours.size(); i++) {
        palette.rgba[i * 4] = colours[i].r;
        palette.rgba[i * 4 + 1] = colours[i].g;
        palette.rgba[i * 4 + 2] = colours[i].b;
        palette.rgba[i * 4 + 3] = colours[i].a;
    }
    std::vector<uint8_t> pixels((size_t)(side * side));
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++)
            pixels[(size_t)(y * side + x)] = (uint8_t)texel(x, y);
    return BuildP32(side, side, palette, pixels);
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

/** What an item's browser picture shows. */
enum PictureShape { PICTURE_HOUSE, PICTURE_TREE, PICTURE_PINE, PICTURE_HEDGE, PICTURE_FENCE, PICTURE_PLATFORM };

/** The silhouette's palette entry at (x, y) of a 64-texel tile: 0 sky, 1 main colour, 3 second colour. */
int Silhouette(PictureShape shape, int x, int y)
{
    const int dx = x - 32;
    switch (shape) {
    case PICTURE_HOUSE:
        if (y >= 32 && x >= 14 && x < 50)
            return (y >= 40 && y < 47 && (x % 12 == 2 || x % 12 == 3 || x % 12 == 4)) ? 2 : 1; // windows
        return y >= 12 && y < 32 && std::abs(dx) <= 22 - (32 - y) * 22 / 20 + 2 ? 3 : 0;      // roof
    case PICTURE_TREE:
        if ((x - 32) * (x - 32) + (y - 24) * (y - 24) <= 16 * 16) return 1;
        return y >= 30 && x >= 29 && x < 35 ? 3 : 0;
    case PICTURE_PINE:
        if (y >= 8 && y < 46 && std::abs(dx) * 38 <= (y - 8) * 15) return 1;
        return y >= 46 && x >= 30 && x < 34 ? 3 : 0;
    case PICTURE_HEDGE:
        return y >= 34 && x >= 6 && x < 58 && !(y < 37 && (x < 9 || x >= 55)) ? 1 : 0;
    case PICTURE_FENCE:
        if (y >= 34 && y < 48 && (y < 37 || y >= 44)) return 3; // rails
        return y >= 28 && (x - 4) % 8 < 3 && x >= 4 && x < 60 ? 1 : 0;
    case PICTURE_PLATFORM:
        if (y >= 38 && y < 41 && x >= 4 && x < 60) return 1;     // paving
        return y >= 41 && x >= 4 && x < 60 ? 3 : 0;             // brick face
    }
    return 0;
}

/** The browser's picture: a 64 x 64 tile with a darker frame, a strip of ground and the item's silhouette in
 *  its main and second colours. */
std::vector<uint8_t> Picture(PictureShape shape, Rgba main, Rgba second)
{
    const std::vector<Rgba> colours = {{226, 230, 236, 255}, main, {60, 60, 66, 255}, second, {140, 185, 110, 255}};
    return PatternTexture(colours, [shape](int x, int y) {
        if (x < 2 || y < 2 || x > 61 || y > 61) return 2;
        const int part = Silhouette(shape, x, y);
        return part == 0 && y >= 54 ? 4 : part;
    }, 64);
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
    float low[3], high[3];  ///< the model's box, for its collision block
    std::string snapText;
    PictureShape shape = PICTURE_HOUSE;
    Rgba second = {80, 80, 90, 255};  ///< roof, bark or rails in the browser's picture
};

/** Stores the finished mesh as the item's model, with the box its collision block is made from. */
void SetModel(ScenicItem &item, const MeshBuilder &mesh)
{
    const float origin[3] = {0, 0, 0};
    item.model = MeshBuilder(mesh).Image(origin);
    for (int k = 0; k < 3; k++) {
        item.low[k] = mesh.low[k];
        item.high[k] = mesh.high[k];
    }
}

/** Snap points at x = -half and x = +half, pointing outwards along x: pieces join end to end. */
std::string EndSnaps(float half)
{
    char text[96];
    std::snprintf(text, sizeof text, "# piece ends\nSNAP_DATA\n2\n%g 0 -1 0\n%g 0 1 0\n", -half, half);
    return text;
}

std::vector<uint8_t> BuildScenicScene(const ScenicItem &item)
{
    std::vector<SceneBlock> blocks;
    blocks.push_back({"STR", "strings",
                      BuildStringTable({item.id + ".msf", item.id, item.name, item.description,
                                        std::to_string(item.printNumber), std::to_string(item.secondNumber)})});
    for (const SceneBlock &t : item.textures)
        blocks.push_back(t);
    SceneBlock picture{"TXT", item.id + "_picture", Picture(item.shape, item.colour, item.second)};
    picture.folder = 1;
    blocks.push_back(picture);
    SceneBlock model{"MDL", item.id + "_model", item.model};
    model.folder = 1;
    blocks.push_back(model);
    blocks.push_back(CollisionBlockAround(model.name, item.low, item.high, 1));
    if (!item.snapText.empty())
        blocks.push_back({"DAT", "snaps", std::vector<uint8_t>(item.snapText.begin(), item.snapText.end())});
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}

ScenicItem Building(const char *id, const char *name, const char *description, int number, float halfX, float halfY,
                    float height, Rgba wall, Rgba roof)
{
    ScenicItem item{id, name, description, number, 0, wall, {}, {}, {}, {}, ""};
    item.second = roof;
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
    SetModel(item, mesh);
    return item;
}

ScenicItem Tree(const char *id, const char *name, const char *description, int number, float height, float spread,
               PictureShape shape = PICTURE_TREE)
{
    ScenicItem item{id, name, description, number, 0, {60, 120, 50, 255}, {}, {}, {}, {}, ""};
    item.shape = shape;
    item.second = {95, 70, 45, 255};
    const std::string bark = std::string(id) + "_bark", leaves = std::string(id) + "_leaves";
    item.textures.push_back({"TXT", bark, PlainTexture({95, 70, 45, 255}, {70, 52, 34, 255}, 5)});
    item.textures.push_back({"TXT", leaves, LeafTexture(true)});
    MeshBuilder mesh;
    const float trunkLo[3] = {-0.5f, -0.5f, -height * 0.45f}, trunkHi[3] = {0.5f, 0.5f, 0};
    mesh.Box(trunkLo, trunkHi, false);
    mesh.EndPart(bark.c_str());
    CrossedQuads(mesh, spread, -height * 0.25f, -height);
    mesh.EndPart(leaves.c_str());
    SetModel(item, mesh);
    return item;
}

ScenicItem Hedge(const char *id, const char *name, const char *description, int number, float length, float height)
{
    ScenicItem item{id, name, description, number, 0, {60, 120, 50, 255}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_HEDGE;
    const std::string leaves = std::string(id) + "_leaves";
    item.textures.push_back({"TXT", leaves, LeafTexture(false)});
    MeshBuilder mesh;
    const float lo[3] = {-length / 2, -0.9f, -height}, hi[3] = {length / 2, 0.9f, 0};
    mesh.Box(lo, hi, false);
    mesh.EndPart(leaves.c_str());
    SetModel(item, mesh);
    item.snapText = EndSnaps(length / 2);
    return item;
}

/** Fence boards: close boarding, a picket (wide gaps, pointed tops) or two rails between posts. */
enum FenceStyle { FENCE_CLOSE, FENCE_PICKET, FENCE_RAILS };

std::vector<uint8_t> FenceTexture(FenceStyle style)
{
    const std::vector<Rgba> colours = {{0, 0, 0, 0}, {150, 115, 75, 255}, {120, 90, 58, 255}, {226, 226, 218, 255}};
    switch (style) {
    case FENCE_PICKET:
        return PatternTexture(colours, [](int x, int y) {
            const int board = x % 8;
            return board >= 5 || (y < 4 && (board == 0 || board == 4)) ? 0 : 3;
        });
    case FENCE_RAILS:
        return PatternTexture(colours, [](int x, int y) {
            return x < 3 || x > 28 || (y >= 5 && y < 9) || (y >= 18 && y < 22) ? 1 : 0;
        });
    default:
        // Vertical boards with gaps: the gaps are cut out.
        return PatternTexture(colours, [](int x, int y) { return x % 8 == 7 ? 0 : (y == 6 || y == 25) ? 2 : 1; });
    }
}

ScenicItem Fence(const char *id, const char *name, const char *description, int number, FenceStyle style,
                 float height)
{
    ScenicItem item{id, name, description, number, 0, {150, 115, 75, 255}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_FENCE;
    if (style == FENCE_PICKET) item.colour = {226, 226, 218, 255};
    item.second = {120, 90, 58, 255};
    const std::string boards = std::string(id) + "_boards";
    item.textures.push_back({"TXT", boards, FenceTexture(style)});
    MeshBuilder mesh;
    mesh.Face({{-5.0f, 0, 0}, {5.0f, 0, 0}, {5.0f, 0, -height}, {-5.0f, 0, -height}}, {0, -1, 0});
    mesh.EndPart(boards.c_str());
    SetModel(item, mesh);
    item.snapText = EndSnaps(5.0f);
    return item;
}

/** A platform section of the given length with a paved top and a white edge line along the track side. */
ScenicItem Platform(const char *id, const char *name, const char *description, int number, float length)
{
    ScenicItem item{id, name, description, number, 0, {200, 195, 180, 255}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_PLATFORM;
    item.second = {150, 80, 60, 255};
    const std::string top = std::string(id) + "_top", face = std::string(id) + "_face";
    item.textures.push_back({"TXT", top, PatternTexture({{170, 165, 150, 255}, {235, 235, 225, 255}},
                                                        [](int, int y) { return y >= 28 ? 1 : 0; })});
    item.textures.push_back({"TXT", face, PlainTexture({150, 80, 60, 255}, {110, 105, 100, 255}, 4)});
    MeshBuilder mesh;
    const float lo[3] = {-length / 2, -4.0f, -1.1f}, hi[3] = {length / 2, 4.0f, 0};
    mesh.Face({{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]}}, {0, 0, -1});
    mesh.EndPart(top.c_str());
    mesh.Box(lo, hi, false);
    mesh.EndPart(face.c_str());
    SetModel(item, mesh);
    item.snapText = EndSnaps(length / 2);
    return item;
}

/** The item's help page: its name, its description and the number to order it by. */
std::string HelpPage(const ScenicItem &item)
{
    HelpPageWriter page;
    page.Heading(item.name).Text(item.description).Break().Break();
    page.Text("Shopping list number " + std::to_string(item.printNumber) + ".").Break();
    if (!item.snapText.empty())
        page.Text("Pieces of this kind join end to end when one is moved close to another.").Break();
    return page.Page();
}

std::vector<ScenicItem> Catalogue()
{
    return {
        Building("HOUSE01", "Cottage", "A two-storey brick cottage with a slate roof.", 6101, 7.0f, 5.0f, 9.0f,
                 {170, 90, 70, 255}, {70, 75, 85, 255}),
        Building("HOUSE02", "Terrace", "A row of four terraced houses in red brick.", 6102, 16.0f, 4.5f, 8.5f,
                 {160, 70, 55, 255}, {60, 62, 70, 255}),
        Building("HOUSE03", "Farmhouse", "A stone farmhouse with a tiled roof.", 6103, 9.0f, 6.0f, 8.0f,
                 {190, 180, 160, 255}, {150, 70, 50, 255}),
        Building("SHOP01", "Village shop", "A corner shop with a flat above.", 6104, 6.0f, 5.0f, 8.0f,
                 {225, 215, 185, 255}, {70, 75, 85, 255}),
        Building("CHAPEL1", "Chapel", "A small stone chapel.", 6105, 6.0f, 11.0f, 11.0f, {175, 170, 160, 255},
                 {70, 75, 85, 255}),
        Building("BARN01", "Barn", "A timber barn with a corrugated roof.", 6106, 10.0f, 6.0f, 7.0f,
                 {120, 60, 45, 255}, {120, 125, 130, 255}),
        Building("STATN01", "Country station", "A small station building with a booking hall.", 6201, 12.0f, 4.5f,
                 6.0f, {210, 190, 150, 255}, {110, 60, 50, 255}),
        Building("GOODS01", "Goods shed", "A brick goods shed for a single siding.", 6202, 10.0f, 6.5f, 7.0f,
                 {165, 85, 65, 255}, {90, 90, 95, 255}),
        Building("SIGBOX1", "Signal box", "A timber signal box with a lever frame.", 6301, 3.5f, 3.0f, 7.5f,
                 {200, 170, 110, 255}, {80, 80, 90, 255}),
        Platform("PLAT01", "Platform", "A platform section twenty units long; sections join end to end.", 6401,
                 20.0f),
        Platform("PLAT02", "Short platform", "A platform section ten units long.", 6402, 10.0f),
        Tree("TREE01", "Oak", "A broad oak with a cut-out crown.", 7001, 16.0f, 6.0f),
        Tree("TREE02", "Beech", "A tall beech with a cut-out crown.", 7002, 13.0f, 5.0f),
        Tree("TREE03", "Young ash", "A young ash tree.", 7003, 9.0f, 3.5f),
        Tree("TREE04", "Birch", "A slender silver birch.", 7004, 12.0f, 2.5f),
        Tree("TREE05", "Pine", "A tall Scots pine.", 7005, 18.0f, 3.0f, PICTURE_PINE),
        Tree("TREE06", "Bush", "A low bush for filling corners.", 7006, 4.0f, 2.5f),
        Hedge("HEDGE01", "Hedge", "A clipped hawthorn hedge, ten units long.", 7101, 10.0f, 2.6f),
        Hedge("HEDGE02", "Short hedge", "A clipped hedge, five units long.", 7102, 5.0f, 2.6f),
        Hedge("HEDGE03", "Tall hedge", "A tall privet hedge, ten units long.", 7103, 10.0f, 4.5f),
        Hedge("HEDGE04", "Low hedge", "A low box hedge, ten units long.", 7104, 10.0f, 1.2f),
        Fence("FENCE01", "Fence panel", "A close-boarded fence panel; panels join end to end.", 7201, FENCE_CLOSE,
              2.2f),
        Fence("FENCE02", "Picket fence", "A white picket fence panel.", 7202, FENCE_PICKET, 1.4f),
        Fence("FENCE03", "Post and rail", "A post-and-rail fence panel.", 7203, FENCE_RAILS, 1.6f),
    };
}

} // namespace

int DatagenScenics(const char *root)
{
    for (const ScenicItem &item : Catalogue()) {
        const std::string path = "scenics\\" + item.id + ".msf", help = "help\\" + item.id + ".txt";
        const std::string page = HelpPage(item);
        if (!DatagenWriteFile(root, path.c_str(), BuildScenicScene(item)) ||
            !DatagenWriteFile(root, help.c_str(), page.data(), page.size()))
            return 0;
    }
    return 1;
}

uint32_t DatagenScenicCatalogue()
{
    const std::vector<ScenicItem> items = Catalogue();
    BeginScenicCatalogue(static_cast<uint32_t>(items.size()));
    for (const ScenicItem &item : items) {
        ClearScenicSnapScratch();
        if (!item.snapText.empty())
            ReadSnapData(reinterpret_cast<const uint8_t *>(item.snapText.data()), static_cast<uint32_t>(item.snapText.size()));
        ScenicKind kind = {};
        std::snprintf(kind.id, sizeof kind.id, "%s", item.id.c_str());
        AddScenicKind(kind);
    }
    return GetScenicKindCount();
}
