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
 *
 * A table may hold thousands of items, and the software rasteriser pays for every triangle sent, so the
 * closed solids (walls under their roof, boxes, trunks, hedges) are made of outward faces only and
 * without the faces that rest on the ground or lie inside another solid; only sheets seen from both sides
 * (roofs with their eaves, canopies, crowns, fence panels, the signal box's cabin over its open ring) keep
 * both sides. Far off, most items are drawn from a far level in the same textures: the chapel, the station and
 * the signal box as their walls, gables and doors seen from outside under their whole roof, without chimneys and
 * small trim; a tree as its crown's crossed pair of cut-out quads; a hedge as a strip of its long sides and top.
 * Each takes over where what it leaves out or shows otherwise covers under a pixel or two at 1024 x 768, and a
 * part it leaves out whole (a chimney) lights two pixels at most (DatagenFarDistance); where a model's slender
 * parts cost many triangles (the station's canopy posts), a level without them comes first. A plain block (a
 * house, the shop, the barn, the goods shed) has no far level, since only its stacks could go; nor has a fence
 * panel, one strip already, or a platform section, which needs its ends (a run of them shows one at each end).
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene/mk_scene_format.h"
#include "railway/scenery/scenic/scenic.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/help_writer.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

constexpr float kScenicLoadScale = 0.01f; ///< the catalogue loads scenic scenes at hundredths

/** A texture of width x height texels from a function giving each texel's palette entry, over a palette of up to
 *  8 colours. */
template <typename Texel>
std::vector<uint8_t> PatternImage(const std::vector<Rgba> &colours, Texel texel, int width, int height)
{
    TexturePalette palette = {};
    for (size_t i = 0; i < colours.size(); i++) {
        palette.rgba[i * 4] = colours[i].r;
        palette.rgba[i * 4 + 1] = colours[i].g;
        palette.rgba[i * 4 + 2] = colours[i].b;
        palette.rgba[i * 4 + 3] = colours[i].a;
    }
    std::vector<uint8_t> pixels((size_t)(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[(size_t)(y * width + x)] = (uint8_t)texel(x, y);
    return BuildP32(width, height, palette, pixels);
}

/** A square texture, 32 texels a side unless given. */
template <typename Texel>
std::vector<uint8_t> PatternTexture(const std::vector<Rgba> &colours, Texel texel, int side = 32)
{
    return PatternImage(colours, texel, side, side);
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
    return PatternTexture({base, line},
                          [every](int x, int y) { return every > 0 && (y % every == 0 || x == 0) ? 1 : 0; });
}

/** What an item's browser picture shows. */
enum PictureShape {
    PICTURE_HOUSE,
    PICTURE_TREE,
    PICTURE_PINE,
    PICTURE_HEDGE,
    PICTURE_FENCE,
    PICTURE_PLATFORM,
    PICTURE_CHAPEL,
    PICTURE_STATION,
};

/** The silhouette's palette entry at (x, y) of a 64-texel tile: 0 sky, 1 main colour, 3 second colour. */
int Silhouette(PictureShape shape, int x, int y)
{
    const int dx = x - 32;
    switch (shape) {
        case PICTURE_CHAPEL:
            if (x >= 12 && x < 17 && y >= 10 && y < 22)
                return 1; // bell-cote
            if (y >= 30 && x >= 10 && x < 54)
                return (y >= 36 && y < 48 && x % 10 == 4 && y >= 36 + std::abs(x % 10 - 4)) ? 2 : 1; // lancets
            return y >= 14 && y < 30 && std::abs(dx) <= 22 - (30 - y) * 18 / 16 + 4 ? 3 : 0;         // steep roof
        case PICTURE_STATION:
            if (y >= 28 && y < 31 && x >= 2 && x < 62)
                return 3; // canopy
            if (y >= 31 && y < 54 && (x == 6 || x == 32 || x == 57))
                return 3; // posts
            if (y >= 22 && x >= 16 && x < 48)
                return (y >= 36 && y < 44 && x % 8 < 3) ? 2 : 1;               // building
            return y >= 14 && y < 22 && std::abs(dx) <= 18 - (22 - y) ? 3 : 0; // roof
        case PICTURE_HOUSE:
            if (y >= 32 && x >= 14 && x < 50)
                return (y >= 40 && y < 47 && (x % 12 == 2 || x % 12 == 3 || x % 12 == 4)) ? 2 : 1; // windows
            return y >= 12 && y < 32 && std::abs(dx) <= 22 - (32 - y) * 22 / 20 + 2 ? 3 : 0;       // roof
        case PICTURE_TREE:
            if ((x - 32) * (x - 32) + (y - 24) * (y - 24) <= 16 * 16)
                return 1;
            return y >= 30 && x >= 29 && x < 35 ? 3 : 0;
        case PICTURE_PINE:
            if (y >= 8 && y < 46 && std::abs(dx) * 38 <= (y - 8) * 15)
                return 1;
            return y >= 46 && x >= 30 && x < 34 ? 3 : 0;
        case PICTURE_HEDGE:
            return y >= 34 && x >= 6 && x < 58 && !(y < 37 && (x < 9 || x >= 55)) ? 1 : 0;
        case PICTURE_FENCE:
            if (y >= 34 && y < 48 && (y < 37 || y >= 44))
                return 3; // rails
            return y >= 28 && (x - 4) % 8 < 3 && x >= 4 && x < 60 ? 1 : 0;
        case PICTURE_PLATFORM:
            if (y >= 38 && y < 41 && x >= 4 && x < 60)
                return 1;                               // paving
            return y >= 41 && x >= 4 && x < 60 ? 3 : 0; // brick face
    }
    return 0;
}

/** The browser's picture: a 64 x 64 tile with a darker frame, a strip of ground and the item's silhouette in
 *  its main and second colours. */
std::vector<uint8_t> Picture(PictureShape shape, Rgba main, Rgba second)
{
    const std::vector<Rgba> colours = {{226, 230, 236, 255}, main, {60, 60, 66, 255}, second, {140, 185, 110, 255}};
    return PatternTexture(
        colours,
        [shape](int x, int y) {
            if (x < 2 || y < 2 || x > 61 || y > 61)
                return 2;
            const int part = Silhouette(shape, x, y);
            return part == 0 && y >= 54 ? 4 : part;
        },
        64);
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
    std::vector<std::vector<uint8_t>> levels; ///< the further levels' images, nearest first; none for no far level
    float low[3], high[3];                    ///< the model's box, for its collision block
    std::string snapText;
    PictureShape shape = PICTURE_HOUSE;
    Rgba second = {80, 80, 90, 255}; ///< roof, bark or rails in the browser's picture
};

/** Stores the finished mesh as the item's model, with the box its collision block is made from. */
void SetModel(ScenicItem &item, const MeshBuilder &mesh)
{
    const float origin[3] = {0, 0, 0};
    item.model = MeshBuilder(mesh).Image(origin);
    const Vector4 &low = mesh.box.low, &high = mesh.box.high;
    item.low[0] = low.x, item.low[1] = low.y, item.low[2] = low.z;
    item.high[0] = high.x, item.high[1] = high.y, item.high[2] = high.z;
}

/** The most a far eye looks up at the underside of an item, as the sine of the angle: about three degrees. The
 *  camera keeps above the table top, and an item's eaves stand within a few units of it. */
constexpr float kUpwardSight = 0.05f;

/** Adds a far form as the item's next level, taking over where what it leaves out of the full model or shows
 *  otherwise, area square units of it at most, covers under a pixel or two, and the widest part it leaves out
 *  whole, span across (DatagenProjectedBoxSpan), lights two pixels at most (the model's box set first). Each
 *  level leaves out more than the one before it, and so takes over further off. */
void SetFarModel(ScenicItem &item, MeshBuilder &far, float area, float span = 0.0f)
{
    const float origin[3] = {0, 0, 0};
    item.levels.push_back(
        far.LevelImage(origin, DatagenFarDistance(area, span, item.low, item.high), kScenicLoadScale));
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
    for (size_t k = 0; k < item.levels.size(); k++) {
        SceneBlock far{"LOD", item.id + "_far" + (k ? std::to_string(k + 1) : std::string()), item.levels[k]};
        far.word = 1; // a level of the scene's first model, after those before it
        blocks.push_back(far);
    }
    if (!item.snapText.empty())
        blocks.push_back({"DAT", "snaps", std::vector<uint8_t>(item.snapText.begin(), item.snapText.end())});
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}

/** What a wall is built of. */
enum Masonry { MASONRY_BRICK, MASONRY_STONE, MASONRY_BOARDS, MASONRY_RENDER };
/** The window each bay of a wall shows. */
enum WindowShape { WINDOW_NONE, WINDOW_SASH, WINDOW_LANCET, WINDOW_WIDE, WINDOW_DOOR, WINDOW_BARN_DOOR };

/** Units one wall texture tile spans: a bay across and a storey up. */
constexpr float kBay = 4.0f, kStorey = 4.5f;

/** Darker or lighter by a factor, alpha kept. */
Rgba Shade(Rgba c, float f)
{
    auto ch = [f](uint8_t v) { return (uint8_t)std::fmin(255.0f, (float)v * f); };
    return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

/** Mortar or board joints of a masonry at a texel of a 32 x 32 tile: 0 joint, 1 face, 2 a darker face. */
int MasonryTexel(Masonry masonry, int x, int y)
{
    switch (masonry) {
        case MASONRY_BRICK: {
            const int course = y / 4, offset = (course % 2) * 4;
            if (y % 4 == 3 || (x + offset) % 8 == 7)
                return 0;
            return Speckle((x + offset) / 8, course) == 0 ? 2 : 1;
        }
        case MASONRY_STONE: {
            const int course = y / 6, offset = (course * 7) % 11;
            if (y % 6 == 5 || (x + offset) % 11 == 10)
                return 0;
            return Speckle((x + offset) / 11, course) < 2 ? 2 : 1;
        }
        case MASONRY_BOARDS:
            return x % 6 == 5 ? 0 : (Speckle(x / 6, 0) == 0 ? 2 : 1);
        case MASONRY_RENDER:
            return Speckle(x, y) == 0 ? 2 : 1;
    }
    return 1;
}

/** Whether a texel of a tile lies in the window (or door) of a bay: 3 frame, 4 glass or door, -1 outside. */
int WindowTexel(WindowShape shape, int x, int y)
{
    auto box = [x, y](int x0, int y0, int x1, int y1, int bars) {
        if (x < x0 || x > x1 || y < y0 || y > y1)
            return -1;
        if (x == x0 || x == x1 || y == y0 || y == y1)
            return 3;
        return bars && (x == (x0 + x1) / 2 || y == (y0 + y1) / 2) ? 3 : 4;
    };
    switch (shape) {
        case WINDOW_SASH:
            return box(10, 8, 21, 22, 1);
        case WINDOW_WIDE:
            return box(2, 6, 29, 21, 1);
        case WINDOW_DOOR:
            return box(11, 9, 20, 31, 0);
        case WINDOW_BARN_DOOR:
            return box(3, 4, 28, 31, 0);
        case WINDOW_LANCET: {
            // A tall window with a pointed head.
            if (y < 4 || y > 25 || x < 12 || x > 19)
                return -1;
            const int head = y < 10 ? (10 - y) * 2 / 3 : 0;
            if (x < 12 + head || x > 19 - head)
                return -1;
            return x == 12 + head || x == 19 - head || y == 25 ? 3 : 4;
        }
        case WINDOW_NONE:
            break;
    }
    return -1;
}

/** Texels a unit of wall or roof: a bay is 32 texels across, a storey 36 up. */
constexpr float kTexelsPerUnit = 8.0f;
constexpr int kTileW = 32, kTileH = 36;

/** What one wall is made of and what its bays show. */
struct WallLook {
    Masonry masonry;
    Rgba wall;
    WindowShape window;
    Rgba frame, glass;
};

/**
 * A whole wall's texel at (x, y), as a palette entry of WallColours, so that no texture needs to repeat across a
 * face: a window in the middle of each bay of every whole storey from the ground, plain masonry in the part storey
 * under the eaves. Brick joints are only a little lighter than the bricks, so that walls read as brick from afar.
 */
int WallTexel(const WallLook &look, int height, int whole, int x, int y)
{
    const int fromGround = height - 1 - y, storey = fromGround / kTileH;
    const int row = kTileH - 1 - fromGround % kTileH - (kTileH - 32);
    if (storey < whole && row >= 0) {
        const int w = WindowTexel(look.window, x % kTileW, row);
        if (w >= 0)
            return w;
    }
    return MasonryTexel(look.masonry, x, y);
}

/** A wall texture's height in texels, and its whole storeys. */
int WallHeight(float storeys)
{
    return std::max(8, (int)std::lround(kTileH * storeys));
}

int WholeStoreys(float storeys)
{
    return (int)(storeys + 0.01f);
}

/** A wall's palette: joints, face, darker face, then the window's frame and glass. */
std::vector<Rgba> WallColours(const WallLook &look)
{
    const Rgba joint = look.masonry == MASONRY_BRICK ? Shade(look.wall, 1.25f) : Shade(look.wall, 0.72f);
    return {joint, look.wall, Shade(look.wall, 0.9f), look.frame, look.glass};
}

/** The texture of a wall so many bays across and storeys up (WallTexel). */
std::vector<uint8_t> WallTexture(const WallLook &look, int bays, float storeys)
{
    const int height = WallHeight(storeys), whole = WholeStoreys(storeys);
    return PatternImage(
        WallColours(look), [&look, height, whole](int x, int y) { return WallTexel(look, height, whole, x, y); },
        kTileW * std::max(1, bays), height);
}

/** One bay of wall with a door (or a window) filling its ground storey. */
std::vector<uint8_t> BayTexture(const WallLook &look)
{
    return WallTexture(look, 1, 1.0f);
}

/** Roofing for a slope so many units long and down: slates or tiles in courses, or corrugated sheet. */
std::vector<uint8_t> RoofTexture(Rgba roof, bool corrugated, float length, float slope)
{
    const int width = std::min(256, (int)(length * kTexelsPerUnit)),
              height = std::min(128, (int)(slope * kTexelsPerUnit));
    return PatternImage(
        {Shade(roof, 0.6f), roof, Shade(roof, 0.85f)},
        [corrugated](int x, int y) {
            if (corrugated)
                return x % 4 == 0 ? 0 : (x % 4 == 2 ? 2 : 1);
            const int course = y / 4, offset = (course % 2) * 3;
            if (y % 4 == 3 || (x + offset) % 6 == 5)
                return 0;
            return Speckle((x + offset) / 6, course) == 0 ? 2 : 1;
        },
        std::max(8, width), std::max(8, height));
}

/** The two long walls (along x, one texture) and the two end walls (another) of a block from the ground up to the
 *  eaves, each face showing its whole texture. */
void LongWalls(MeshBuilder &mesh, float x0, float y0, float x1, float y1, float z0, float z1)
{
    mesh.Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0});
    mesh.Face({{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, {0, 1, 0});
}

void EndWalls(MeshBuilder &mesh, float x0, float y0, float x1, float y1, float z0, float z1)
{
    mesh.Face({{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}, {-1, 0, 0});
    mesh.Face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0});
}

/** A pitched roof along x over a block: two slopes from the eaves (z, negative up) to a ridge rise above, with
 *  an overhang all round. */
void PitchedRoof(MeshBuilder &mesh, float halfX, float halfY, float eaves, float rise, float overhang)
{
    const float x0 = -halfX - overhang, x1 = halfX + overhang, ridge = eaves - rise;
    const float lip = eaves + overhang * rise / halfY; // the slope carried on past the wall
    const float slope = std::hypot(halfY + overhang, rise + overhang * rise / halfY);
    const float ny = rise / slope, nz = -halfY / slope;
    mesh.Face({{x0, 0, ridge}, {x1, 0, ridge}, {x1, -halfY - overhang, lip}, {x0, -halfY - overhang, lip}},
              {0, -ny, nz});
    mesh.Face({{x1, 0, ridge}, {x0, 0, ridge}, {x0, halfY + overhang, lip}, {x1, halfY + overhang, lip}}, {0, ny, nz});
}

/** The slope's length from ridge to lip, for its texture. */
float RoofSlope(float halfY, float rise, float overhang)
{
    return std::hypot(halfY + overhang, rise + overhang * rise / halfY);
}

/** The gable ends of a pitched roof: triangles filling the walls' ends up to the ridge. */
void Gables(MeshBuilder &mesh, float halfX, float halfY, float eaves, float rise)
{
    const float ridge = eaves - rise;
    for (float x : {-halfX, halfX}) {
        const float n = x < 0 ? -1.0f : 1.0f;
        mesh.Face({{x, 0, ridge}, {x, 0, ridge}, {x, halfY, eaves}, {x, -halfY, eaves}}, {n, 0, 0});
    }
}

/** How a generated building looks. */
struct BuildingLook {
    Masonry masonry;
    Rgba wall, roof;
    WindowShape window;
    float storeys; ///< eaves height in storeys
    float pitch;   ///< ridge rise over the half depth
    bool corrugated = false;
    int chimneys = 1; ///< on the ridge, spread along it
    WindowShape frontDoor = WINDOW_DOOR;
    int doors = 1; ///< along the front (the -y side)
    Rgba frame = {236, 232, 220, 255};
    Rgba glass = {52, 66, 84, 255};
};

/** The sections of the one texture a block's walls, gables and stacks share, one under another. */
enum BlockSection { SECTION_FRONT, SECTION_BACK, SECTION_END, SECTION_GABLE, SECTION_STACK, SECTION_COUNT };

/** Where each section lies in a block's texture: at its left edge, so many texels across, from a row down. */
struct BlockSections {
    int width, height;
    int across[SECTION_COUNT], top[SECTION_COUNT], rows[SECTION_COUNT];
};

/** Bays a wall of a length shows: whole tiles, at least one. */
int Bays(float length)
{
    return std::max(1, (int)std::lround(length / kBay));
}

/**
 * The sections of a block's texture, each as WallTexture would draw it on its own: the front wall (the -y side,
 * with its doors) and the back wall so many bays along, the end walls and the gables so many across, and one bay of
 * a stack half a storey high. One texture lets the walls, gables and stacks draw as one part.
 */
BlockSections SectionsOf(const BuildingLook &look, float halfX, float halfY)
{
    const int bays[SECTION_COUNT] = {Bays(2 * halfX), Bays(2 * halfX), Bays(2 * halfY), Bays(2 * halfY), 1};
    const float storeys[SECTION_COUNT] = {look.storeys, look.storeys, look.storeys, halfY * look.pitch / kStorey, 0.5f};
    BlockSections s{};
    for (int k = 0; k < SECTION_COUNT; k++) {
        s.across[k] = kTileW * bays[k];
        s.top[k] = s.height;
        s.rows[k] = WallHeight(storeys[k]);
        s.height += s.rows[k];
        s.width = std::max(s.width, s.across[k]);
    }
    return s;
}

/** Makes the faces a mesh makes next span one section of a block's texture, or (SECTION_COUNT) all of it. */
void UseSection(MeshBuilder &mesh, const BlockSections &s, int k)
{
    const int whole = k == SECTION_COUNT;
    mesh.uFrom = 0.0f;
    mesh.uTo = whole ? 1.0f : (float)s.across[k] / (float)s.width;
    mesh.vFrom = whole ? 0.0f : (float)s.top[k] / (float)s.height;
    mesh.vTo = whole ? 1.0f : (float)(s.top[k] + s.rows[k]) / (float)s.height;
}

/**
 * A block's texture (SectionsOf): each section as WallTexture draws its wall, in one palette, the rest of each row
 * plain masonry. The front's doors, each a bay wide on the ground storey and spread along it, are painted over the
 * wall as a door's bay (BayTexture) shows, rather than given faces of their own.
 */
std::vector<uint8_t> BlockTexture(const BuildingLook &look, float halfX, const BlockSections &s)
{
    const WallLook walls{look.masonry, look.wall, look.window, look.frame, look.glass};
    const WallLook plain{look.masonry, look.wall, WINDOW_NONE, look.frame, look.glass};
    const WallLook door{look.masonry, look.wall, look.frontDoor, Shade(look.frame, 0.9f), {70, 50, 40, 255}};
    std::vector<Rgba> colours = WallColours(walls);
    colours.push_back(door.frame);
    colours.push_back(door.glass);
    const int whole = WholeStoreys(look.storeys);
    const float unitsPerTexel = 2 * halfX / (float)s.across[SECTION_FRONT], doorTexelsPerUnit = (float)kTileW / kBay;
    auto front = [&](int x, int y) {
        const float along = ((float)x + 0.5f) * unitsPerTexel - halfX;
        const int fromGround = s.rows[SECTION_FRONT] - 1 - y;
        for (int d = 0; d < look.doors && fromGround < kTileH; d++) {
            const float from = -halfX + 2 * halfX * (float)(2 * d + 1) / (float)(2 * look.doors) - kBay / 2;
            if (along < from || along >= from + kBay)
                continue;
            const int t = WallTexel(door, kTileH, 1, (int)((along - from) * doorTexelsPerUnit),
                                    kTileH - 1 - fromGround);
            return t >= 3 ? t + 2 : t; // the door's frame and leaf take the palette's last two entries
        }
        return WallTexel(walls, s.rows[SECTION_FRONT], whole, x, y);
    };
    return PatternImage(
        colours,
        [&](int x, int y) {
            for (int k = 0; k < SECTION_COUNT; k++) {
                const int row = y - s.top[k];
                if (row < 0 || row >= s.rows[k] || x >= s.across[k])
                    continue;
                if (k == SECTION_FRONT)
                    return front(x, row);
                return k <= SECTION_END ? WallTexel(walls, s.rows[k], whole, x, row)
                                        : WallTexel(plain, s.rows[k], 0, x, row);
            }
            return MasonryTexel(look.masonry, x, y);
        },
        s.width, s.height);
}

/** A block's walls from the ground up to the eaves and its gables, each face on its section of the block's
 *  texture. */
void BlockWalls(MeshBuilder &mesh, const BlockSections &s, float halfX, float halfY, float eaves, float rise)
{
    UseSection(mesh, s, SECTION_FRONT);
    mesh.Face({{-halfX, -halfY, eaves}, {halfX, -halfY, eaves}, {halfX, -halfY, 0}, {-halfX, -halfY, 0}}, {0, -1, 0});
    UseSection(mesh, s, SECTION_BACK);
    mesh.Face({{halfX, halfY, eaves}, {-halfX, halfY, eaves}, {-halfX, halfY, 0}, {halfX, halfY, 0}}, {0, 1, 0});
    UseSection(mesh, s, SECTION_END);
    EndWalls(mesh, -halfX, -halfY, halfX, halfY, eaves, 0);
    UseSection(mesh, s, SECTION_GABLE);
    Gables(mesh, halfX, halfY, eaves, rise);
    UseSection(mesh, s, SECTION_COUNT);
}

/** Adds a texture block to the item and returns its name. */
std::string AddTexture(ScenicItem &item, const char *suffix, std::vector<uint8_t> image)
{
    const std::string name = item.id + suffix;
    item.textures.push_back({"TXT", name, std::move(image)});
    return name;
}

/** A chimney stack's sides: its foot lies in the roof space, under the slopes, 0.8 under the ridge. */
constexpr float kStackSize[3] = {1.4f, 1.4f, 2.4f};

/** @return how wide a block's stacks, which its far form leaves out, look (DatagenProjectedBoxSpan); 0 for none */
float StackSpan(const BuildingLook &look)
{
    return look.chimneys > 0 ? DatagenProjectedBoxSpan(kStackSize) : 0.0f;
}

/** A block of walls under a pitched roof, with chimneys and doors on its front; returns the eaves height. */
float BuildBlock(ScenicItem &item, MeshBuilder &mesh, float halfX, float halfY, const BuildingLook &look)
{
    const float eaves = -look.storeys * kStorey, rise = halfY * look.pitch, overhang = 0.6f;
    const BlockSections sections = SectionsOf(look, halfX, halfY);
    // Walls, gables and chimneys close under the roof: their inner side never shows.
    mesh.outwardOnly = true;
    BlockWalls(mesh, sections, halfX, halfY, eaves, rise);
    UseSection(mesh, sections, SECTION_STACK);
    for (int c = 0; c < look.chimneys; c++) {
        const float at = -halfX + 2 * halfX * (float)(c + 1) / (float)(look.chimneys + 1);
        const float side = 0.5f * kStackSize[0], foot = eaves - rise + 0.8f;
        const float lo[3] = {at - side, -side, foot - kStackSize[2]}, hi[3] = {at + side, side, foot};
        mesh.Box(lo, hi, false);
    }
    UseSection(mesh, sections, SECTION_COUNT);
    mesh.EndPart(AddTexture(item, "_walls", BlockTexture(look, halfX, sections)).c_str());
    // The eaves' underside shows from below.
    mesh.outwardOnly = false;
    PitchedRoof(mesh, halfX, halfY, eaves, rise, overhang);
    mesh.EndPart(
        AddTexture(item, "_roof",
                   RoofTexture(look.roof, look.corrugated, 2 * (halfX + overhang), RoofSlope(halfY, rise, overhang)))
            .c_str());
    mesh.outwardOnly = false;
    return eaves;
}

/**
 * The far form of a block BuildBlock made, in its textures: the walls with their doors and gables, seen from
 * outside only, without the chimneys (StackSpan), and the roof as the near form has it. The roof keeps both sides:
 * its overhangs' undersides show from below the eaves and, over a gable, wherever the eye stands lower than the
 * slope that turns away from it rises; drawn as one-way faces without culling, that costs no triangle more.
 */
void FarBlock(const ScenicItem &item, MeshBuilder &far, float halfX, float halfY, const BuildingLook &look)
{
    const float eaves = -look.storeys * kStorey, rise = halfY * look.pitch, overhang = 0.6f;
    far.outwardOnly = true;
    BlockWalls(far, SectionsOf(look, halfX, halfY), halfX, halfY, eaves, rise);
    far.EndPart((item.id + "_walls").c_str());
    far.outwardOnly = false;
    PitchedRoof(far, halfX, halfY, eaves, rise, overhang);
    far.EndPart((item.id + "_roof").c_str());
}

/** A building's catalogue entry: its walls' and roof's colours make its browser picture. */
ScenicItem BuildingItem(const char *id, const char *name, const char *description, int number, const BuildingLook &look,
                        PictureShape shape = PICTURE_HOUSE)
{
    ScenicItem item{id, name, description, number, 0, look.wall, {}, {}, {}, {}, {}, ""};
    item.second = look.roof;
    item.shape = shape;
    return item;
}

ScenicItem Building(const char *id, const char *name, const char *description, int number, float halfX, float halfY,
                    const BuildingLook &look)
{
    ScenicItem item = BuildingItem(id, name, description, number, look);
    MeshBuilder mesh;
    BuildBlock(item, mesh, halfX, halfY, look);
    SetModel(item, mesh);
    // No far level: what a block's far form could leave out is its stacks alone, which light pixels out to some
    // 1,900 units; a switch there runs through the whole table seen from afar, splitting its cells' draws in two,
    // which costs more than the stacks' triangles.
    return item;
}

/** A stone chapel: tall lancet windows under a steep slate roof, a bell-cote on its west gable and the door below. */
ScenicItem Chapel()
{
    const BuildingLook look{
        MASONRY_STONE, {168, 166, 158, 255}, {74, 78, 88, 255}, WINDOW_LANCET, 1.6f, 1.1f, false, 0, WINDOW_DOOR, 0};
    ScenicItem item = BuildingItem("CHAPEL1", "Chapel", "A small stone chapel with a slate roof and a bell-cote.", 6105,
                                   look, PICTURE_CHAPEL);
    MeshBuilder mesh;
    const float halfX = 9.0f, halfY = 4.5f;
    const float eaves = BuildBlock(item, mesh, halfX, halfY, look), ridge = eaves - halfY * look.pitch;
    const WallLook stone{look.masonry, look.wall, WINDOW_NONE, look.frame, look.glass};
    mesh.outwardOnly = true;
    // The pier's top lies under the cap, where no eye sees it.
    const float pierLo[3] = {-halfX - 0.2f, -1.0f, ridge - 3.2f}, pierHi[3] = {-halfX + 1.2f, 1.0f, ridge + 1.0f};
    mesh.Box(pierLo, pierHi, true, false);
    mesh.EndPart(AddTexture(item, "_pier", WallTexture(stone, 1, 1.0f)).c_str());
    const float capLo[3] = {-halfX - 0.5f, -1.4f, ridge - 3.8f}, capHi[3] = {-halfX + 1.5f, 1.4f, ridge - 3.2f};
    mesh.Box(capLo, capHi);
    mesh.EndPart(AddTexture(item, "_cap", RoofTexture(look.roof, false, 2, 2)).c_str());
    mesh.Face({{-halfX - 0.05f, 2.0f, -kStorey},
               {-halfX - 0.05f, -2.0f, -kStorey},
               {-halfX - 0.05f, -2.0f, 0},
               {-halfX - 0.05f, 2.0f, 0}},
              {-1, 0, 0});
    mesh.EndPart(AddTexture(item, "_door",
                            BayTexture({look.masonry, look.wall, WINDOW_DOOR, {96, 74, 52, 255}, {74, 52, 40, 255}}))
                     .c_str());
    mesh.outwardOnly = false;
    SetModel(item, mesh);
    // Far off: the block, the bell-cote's pier and cap without the faces under them, seen only from below, and
    // the west door.
    MeshBuilder far;
    const float undersides = 2.0f * 2.8f - 1.4f * 2.0f + 0.2f * 2.0f; // the cap's rim round the pier, the pier's foot
    FarBlock(item, far, halfX, halfY, look);
    const float area = undersides * kUpwardSight;
    far.outwardOnly = true;
    far.Box(pierLo, pierHi, false, false);
    far.EndPart((item.id + "_pier").c_str());
    far.Box(capLo, capHi, false);
    far.EndPart((item.id + "_cap").c_str());
    far.Face({{-halfX - 0.05f, 2.0f, -kStorey},
              {-halfX - 0.05f, -2.0f, -kStorey},
              {-halfX - 0.05f, -2.0f, 0},
              {-halfX - 0.05f, 2.0f, 0}},
             {-1, 0, 0});
    far.EndPart((item.id + "_door").c_str());
    SetFarModel(item, far, area, StackSpan(look));
    return item;
}

/** Moves a mesh up (z down) by so many units. */
void Lift(MeshBuilder &mesh, float by)
{
    for (NgmVertex &v : mesh.model.vertices)
        v.position[2] -= by;
    mesh.box.low.z -= by;
    mesh.box.high.z -= by;
}

/** A country station: the booking hall's building on its platform, with a canopy on posts over the platform's
 *  edge along the front. */
ScenicItem Station()
{
    const BuildingLook look{
        MASONRY_BRICK, {196, 170, 128, 255}, {104, 60, 50, 255}, WINDOW_SASH, 1.0f, 0.6f, false, 2, WINDOW_DOOR, 2};
    ScenicItem item = BuildingItem("STATN01", "Country station",
                                   "A small station building with a booking hall, on its own platform under a canopy.",
                                   6201, look, PICTURE_STATION);
    item.second = {64, 96, 72, 255};
    MeshBuilder mesh, far;
    const float halfX = 10.0f, halfY = 3.5f, platform = 1.1f, reach = 5.5f;
    // The building stands on the platform: it is lifted by the platform's height.
    BuildBlock(item, mesh, halfX, halfY, look);
    Lift(mesh, platform);
    FarBlock(item, far, halfX, halfY, look);
    Lift(far, platform);
    const float padLo[3] = {-halfX - 4.0f, -halfY - reach - 2.0f, -platform},
                padHi[3] = {halfX + 4.0f, halfY + 1.0f, 0};
    mesh.outwardOnly = true;
    mesh.Box(padLo, padHi, false);
    mesh.outwardOnly = false;
    mesh.EndPart(AddTexture(item, "_paving",
                            PatternTexture({{172, 166, 152, 255}, {236, 234, 224, 255}},
                                           [](int x, int y) { return y < 2 || x % 8 == 0 ? 1 : 0; }))
                     .c_str());
    // The canopy: a shallow roof from the wall out over the platform, on a row of posts, with a valance board.
    const float eaves = -look.storeys * kStorey - platform, wallY = -halfY, edgeY = -halfY - reach;
    const float high = eaves + 0.3f, low = eaves + 1.2f;
    mesh.Face({{-halfX - 2.0f, wallY, high},
               {halfX + 2.0f, wallY, high},
               {halfX + 2.0f, edgeY, low},
               {-halfX - 2.0f, edgeY, low}},
              {0, -0.2f, -0.98f});
    mesh.EndPart(AddTexture(item, "_canopy", RoofTexture({150, 154, 160, 255}, true, 24, 6)).c_str());
    const float valLo[3] = {-halfX - 2.0f, edgeY - 0.1f, low}, valHi[3] = {halfX + 2.0f, edgeY + 0.1f, low + 0.8f};
    mesh.outwardOnly = true;
    mesh.Box(valLo, valHi);
    MeshBuilder middle = mesh; // the whole station but its posts
    for (float x = -halfX; x <= halfX + 0.1f; x += halfX / 2) {
        // A post's foot stands on the platform, its top just under the canopy, where no eye sees it.
        const float postLo[3] = {x - 0.15f, edgeY + 0.4f, low}, postHi[3] = {x + 0.15f, edgeY + 0.7f, -platform};
        mesh.Box(postLo, postHi, false, false);
    }
    mesh.outwardOnly = false;
    const std::string posts = AddTexture(
        item, "_posts",
        PatternTexture({{64, 96, 72, 255}, {226, 222, 204, 255}}, [](int x, int) { return x % 8 < 6 ? 0 : 1; }));
    mesh.EndPart(posts.c_str());
    SetModel(item, mesh);
    // Further off, first the posts go: five slender ones, nearly half of the full model's triangles.
    middle.outwardOnly = false;
    middle.EndPart(posts.c_str());
    const float post[3] = {0.3f, 0.3f, -platform - low};
    const float postSpan = DatagenProjectedBoxSpan(post);
    SetFarModel(item, middle, 0.0f, postSpan);
    // Furthest off: the building without its chimneys, the platform, the canopy and its valance.
    far.outwardOnly = true;
    far.Box(padLo, padHi, false);
    far.EndPart((item.id + "_paving").c_str());
    far.outwardOnly = false;
    far.Face({{-halfX - 2.0f, wallY, high},
              {halfX + 2.0f, wallY, high},
              {halfX + 2.0f, edgeY, low},
              {-halfX - 2.0f, edgeY, low}},
             {0, -0.2f, -0.98f});
    far.EndPart((item.id + "_canopy").c_str());
    far.outwardOnly = true;
    far.Box(valLo, valHi);
    far.EndPart((item.id + "_posts").c_str());
    SetFarModel(item, far, 0.0f, std::fmax(StackSpan(look), postSpan));
    return item;
}

/** A signal box: a brick base and a glazed timber cabin above it, under a slate roof. */
ScenicItem SignalBox()
{
    const Rgba brick = {164, 84, 62, 255}, timber = {206, 176, 116, 255}, slate = {80, 80, 90, 255};
    ScenicItem item{"SIGBOX1",
                    "Signal box",
                    "A signal box: a brick base and a glazed timber cabin with the levers.",
                    6301,
                    0,
                    timber,
                    {},
                    {},
                    {},
                    {},
                    {},
                    ""};
    item.second = slate;
    const float halfX = 3.5f, halfY = 3.0f, cabinX = halfX + 0.3f, cabinY = halfY + 0.3f, rise = cabinY * 0.45f;
    const WallLook base{MASONRY_BRICK, brick, WINDOW_NONE, {236, 232, 220, 255}, {52, 66, 84, 255}};
    const WallLook cabin{MASONRY_BOARDS, timber, WINDOW_WIDE, {240, 236, 224, 255}, {52, 66, 84, 255}};
    MeshBuilder mesh;
    // The base is closed by the cabin above it; the cabin, wider than the base, shows its inside through the
    // ring under it.
    mesh.outwardOnly = true;
    LongWalls(mesh, -halfX, -halfY, halfX, halfY, -kStorey, 0);
    EndWalls(mesh, -halfX, -halfY, halfX, halfY, -kStorey, 0);
    mesh.EndPart(AddTexture(item, "_base", WallTexture(base, 2, 1.0f)).c_str());
    mesh.outwardOnly = false;
    LongWalls(mesh, -cabinX, -cabinY, cabinX, cabinY, -2 * kStorey, -kStorey);
    EndWalls(mesh, -cabinX, -cabinY, cabinX, cabinY, -2 * kStorey, -kStorey);
    mesh.EndPart(AddTexture(item, "_cabin", WallTexture(cabin, 2, 1.0f)).c_str());
    Gables(mesh, cabinX, cabinY, -2 * kStorey, rise);
    mesh.EndPart(
        AddTexture(item, "_gable", WallTexture({MASONRY_BOARDS, timber, WINDOW_NONE, {}, {}}, 2, 0.4f)).c_str());
    PitchedRoof(mesh, cabinX, cabinY, -2 * kStorey, rise, 0.6f);
    mesh.EndPart(
        AddTexture(item, "_roof", RoofTexture(slate, false, 2 * cabinX + 1.2f, RoofSlope(cabinY, rise, 0.6f))).c_str());
    SetModel(item, mesh);
    // Far off every face but the roof's is seen from outside only: the cabin's inside showed only from below,
    // through the ring that the cabin stands out over the base by.
    MeshBuilder far;
    far.outwardOnly = true;
    LongWalls(far, -halfX, -halfY, halfX, halfY, -kStorey, 0);
    EndWalls(far, -halfX, -halfY, halfX, halfY, -kStorey, 0);
    far.EndPart((item.id + "_base").c_str());
    LongWalls(far, -cabinX, -cabinY, cabinX, cabinY, -2 * kStorey, -kStorey);
    EndWalls(far, -cabinX, -cabinY, cabinX, cabinY, -2 * kStorey, -kStorey);
    far.EndPart((item.id + "_cabin").c_str());
    Gables(far, cabinX, cabinY, -2 * kStorey, rise);
    far.EndPart((item.id + "_gable").c_str());
    far.outwardOnly = false; // the roof's overhangs show their undersides, as a block's do (FarBlock)
    PitchedRoof(far, cabinX, cabinY, -2 * kStorey, rise, 0.6f);
    far.EndPart((item.id + "_roof").c_str());
    SetFarModel(item, far, (cabinY - halfY) * 4 * (cabinX + cabinY) * kUpwardSight);
    return item;
}

/** The crown of a tree spans the top of its height down to this share of it; the trunk rises to kTrunkTop. */
constexpr float kCrownFoot = 0.25f, kTrunkTop = 0.45f;

ScenicItem Tree(const char *id, const char *name, const char *description, int number, float height, float spread,
                PictureShape shape = PICTURE_TREE)
{
    ScenicItem item{id, name, description, number, 0, {60, 120, 50, 255}, {}, {}, {}, {}, {}, ""};
    item.shape = shape;
    item.second = {95, 70, 45, 255};
    const std::string bark = std::string(id) + "_bark", leaves = std::string(id) + "_leaves";
    item.textures.push_back({"TXT", bark, PlainTexture({95, 70, 45, 255}, {70, 52, 34, 255}, 5)});
    item.textures.push_back({"TXT", leaves, LeafTexture(true)});
    MeshBuilder mesh;
    const float trunkLo[3] = {-0.5f, -0.5f, -height * kTrunkTop}, trunkHi[3] = {0.5f, 0.5f, 0};
    mesh.outwardOnly = true;
    mesh.Box(trunkLo, trunkHi, false);
    mesh.EndPart(bark.c_str());
    mesh.outwardOnly = false;
    CrossedQuads(mesh, spread, -height * kCrownFoot, -height);
    mesh.EndPart(leaves.c_str());
    SetModel(item, mesh);
    // Far off: the crown's crossed pair alone. The trunk goes: a unit wide, under the crown and in glimpses
    // through it. (Painted into the crown's texture it would not last: the texture's smaller levels average it
    // with the clear texels beside it, and the cut-out drops what is not wholly covered.)
    MeshBuilder far;
    CrossedQuads(far, spread, -height * kCrownFoot, -height);
    far.EndPart(leaves.c_str());
    const float underCrown[3] = {1.0f, 1.0f, kCrownFoot * height};
    SetFarModel(item, far, 1.0f * 0.1f * height, DatagenProjectedBoxSpan(underCrown));
    return item;
}

ScenicItem Hedge(const char *id, const char *name, const char *description, int number, float length, float height)
{
    ScenicItem item{id, name, description, number, 0, {60, 120, 50, 255}, {}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_HEDGE;
    const std::string leaves = std::string(id) + "_leaves";
    item.textures.push_back({"TXT", leaves, LeafTexture(false)});
    MeshBuilder mesh;
    const float lo[3] = {-length / 2, -0.9f, -height}, hi[3] = {length / 2, 0.9f, 0};
    mesh.outwardOnly = true;
    mesh.Box(lo, hi, false);
    mesh.EndPart(leaves.c_str());
    SetModel(item, mesh);
    // Far off the ends go: hedges stand in runs, and an end seen on its own is the hedge's thickness across.
    MeshBuilder far;
    far.outwardOnly = true;
    far.BoxTop(lo, hi);
    far.BoxLongSides(lo, hi);
    far.EndPart(leaves.c_str());
    SetFarModel(item, far, (hi[1] - lo[1]) * height);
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

ScenicItem Fence(const char *id, const char *name, const char *description, int number, FenceStyle style, float height)
{
    ScenicItem item{id, name, description, number, 0, {150, 115, 75, 255}, {}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_FENCE;
    if (style == FENCE_PICKET)
        item.colour = {226, 226, 218, 255};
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
    ScenicItem item{id, name, description, number, 0, {200, 195, 180, 255}, {}, {}, {}, {}, {}, ""};
    item.shape = PICTURE_PLATFORM;
    item.second = {150, 80, 60, 255};
    const std::string top = std::string(id) + "_top", face = std::string(id) + "_face";
    item.textures.push_back({"TXT", top, PatternTexture({{170, 165, 150, 255}, {235, 235, 225, 255}}, [](int, int y) {
                                 return y >= 28 ? 1 : 0;
                             })});
    item.textures.push_back({"TXT", face, PlainTexture({150, 80, 60, 255}, {110, 105, 100, 255}, 4)});
    MeshBuilder mesh;
    const float lo[3] = {-length / 2, -4.0f, -1.1f}, hi[3] = {length / 2, 4.0f, 0};
    mesh.outwardOnly = true;
    mesh.BoxTop(lo, hi);
    mesh.EndPart(top.c_str());
    // The sides only: the paved top is the part above.
    mesh.Box(lo, hi, false, false);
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
        Building("HOUSE01", "Cottage", "A two-storey brick cottage with a slate roof.", 6101, 5.0f, 3.5f,
                 {MASONRY_BRICK, {170, 90, 70, 255}, {70, 75, 85, 255}, WINDOW_SASH, 2.0f, 0.9f}),
        Building(
            "HOUSE02", "Terrace", "A row of four terraced houses in red brick.", 6102, 16.0f, 4.0f,
            {MASONRY_BRICK, {160, 70, 55, 255}, {60, 62, 70, 255}, WINDOW_SASH, 2.0f, 0.8f, false, 4, WINDOW_DOOR, 4}),
        Building("HOUSE03", "Farmhouse", "A stone farmhouse with a tiled roof.", 6103, 8.0f, 4.5f,
                 {MASONRY_STONE, {190, 180, 160, 255}, {150, 70, 50, 255}, WINDOW_SASH, 2.0f, 0.9f, false, 2}),
        Building("SHOP01", "Village shop", "A corner shop with a flat above.", 6104, 5.0f, 4.0f,
                 {MASONRY_RENDER,
                  {225, 215, 185, 255},
                  {70, 75, 85, 255},
                  WINDOW_WIDE,
                  2.0f,
                  0.8f,
                  false,
                  1,
                  WINDOW_DOOR,
                  1,
                  {40, 80, 60, 255}}),
        Chapel(),
        Building("BARN01", "Barn", "A timber barn with a corrugated roof.", 6106, 9.0f, 5.0f,
                 {MASONRY_BOARDS,
                  {130, 58, 44, 255},
                  {120, 125, 130, 255},
                  WINDOW_NONE,
                  1.5f,
                  0.7f,
                  true,
                  0,
                  WINDOW_BARN_DOOR,
                  1}),
        Station(),
        Building("GOODS01", "Goods shed", "A brick goods shed for a single siding.", 6202, 10.0f, 5.5f,
                 {MASONRY_BRICK,
                  {165, 85, 65, 255},
                  {90, 90, 95, 255},
                  WINDOW_SASH,
                  1.6f,
                  0.5f,
                  false,
                  0,
                  WINDOW_BARN_DOOR,
                  2}),
        SignalBox(),
        Platform("PLAT01", "Platform", "A platform section twenty units long; sections join end to end.", 6401, 20.0f),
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
            ReadSnapData(reinterpret_cast<const uint8_t *>(item.snapText.data()),
                         static_cast<uint32_t>(item.snapText.size()));
        ScenicKind kind = {};
        std::snprintf(kind.id, sizeof kind.id, "%s", item.id.c_str());
        AddScenicKind(kind);
    }
    return GetScenicKindCount();
}
