/** @file datagen_stock.cpp The rolling-stock catalogue: one scene per kind under "scenes\trains".
 *
 * Vehicles are modelled in the engine frame in world units: x across the track, y along it
 * (bogie group 0 at the -y end), z down with the rail tops at z = 0. A wheel is one side of an
 * axle (a thin disc standing at x = +-0.78), so a two-axle bogie has four wheels and a steam
 * loco's three coupled axles six. Each scene is named after its kind's catalogue code, which
 * is also string 1, because layout files reload kinds by that id.
 *
 * Far off a body is drawn from a far level: one box from the sole bar to the roof's top, its sides in the paint
 * with the roof's colour along their top, its top in the roof's texture; the steam engine's cab likewise, and its
 * boiler without the chimney. Each takes over where what it shows otherwise covers under a pixel or two at
 * 1024 x 768, and the chimney lights two pixels at most (DatagenFarDistance). Wheels, rods and bogies have no far
 * level: beyond the vehicle detail distance the rakes' drawing leaves each of them out, a bogie as a wheel, where it
 * would cover under two pixels.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/help_writer.h"
#include "tools/writers/mesh_builder.h"
#include "tools/writers/particle_writer.h"
#include "tools/writers/stock_scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

constexpr float kWheelSide = 0.78f; ///< x of a wheel's middle
constexpr float kWheelWidth = 0.14f;
constexpr float kStockLoadScale = 0.01f; ///< the model load scale Cmx2 reads stock scenes at

struct Rgb {
    uint8_t r, g, b;
};

const Rgb kRoof = {90, 92, 96};

/** A texture of one colour, or with a band of darker windows along the middle when windows is set; roofRows rows of
 *  the roof's colour above it make a far body's side, which reaches up to the roof's top. */
std::vector<uint8_t> BodyTexture(Rgb colour, bool windows, int roofRows = 0)
{
    TexturePalette palette = {};
    const uint8_t entries[4][4] = {
        {colour.r, colour.g, colour.b, 255},
        {(uint8_t)(colour.r / 4), (uint8_t)(colour.g / 4), (uint8_t)(colour.b / 3 + 30), 255},
        {(uint8_t)(colour.r * 3 / 4), (uint8_t)(colour.g * 3 / 4), (uint8_t)(colour.b * 3 / 4), 255},
        {kRoof.r, kRoof.g, kRoof.b, 255}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            palette.rgba[i * 4 + k] = entries[i][k];
    const int rows = 16 + roofRows;
    std::vector<uint8_t> pixels((size_t)(32 * rows), 0);
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < 32; x++) {
            uint8_t &p = pixels[(size_t)(y * 32 + x)];
            const int body = y - roofRows;
            if (body < 0)
                p = 3;
            else if (body == 15 || body == 0)
                p = 2; // a darker edge at the roof line and the sole bar
            if (windows && body >= 5 && body <= 9 && x % 4 != 0)
                p = 1;
        }
    return BuildP32(32, rows, palette, pixels);
}

/** The preview picture: the vehicle's side in its colour on a pale ground, wheels in black. */
std::vector<uint8_t> Thumbnail(Rgb colour, int wheels, bool chimney)
{
    TexturePalette palette = {};
    const uint8_t entries[4][4] = {
        {226, 230, 236, 255}, {colour.r, colour.g, colour.b, 255}, {30, 30, 34, 255}, {120, 120, 120, 255}};
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++)
            palette.rgba[i * 4 + k] = entries[i][k];
    std::vector<uint8_t> pixels(64 * 32, 0);
    auto put = [&](int x, int y, uint8_t v) {
        if (x >= 0 && x < 64 && y >= 0 && y < 32)
            pixels[(size_t)(y * 64 + x)] = v;
    };
    for (int y = 10; y < 23; y++)
        for (int x = 4; x < 60; x++)
            put(x, y, 1);
    if (chimney)
        for (int y = 5; y < 10; y++)
            for (int x = 12; x < 16; x++)
                put(x, y, 2);
    for (int x = 2; x < 62; x++)
        put(x, 28, 3); // the rail
    for (int w = 0; w < wheels; w++) {
        const float cx = 10.0f + 44.0f * (float)w / (float)(wheels > 1 ? wheels - 1 : 1);
        for (int y = 22; y < 28; y++)
            for (int x = (int)cx - 3; x <= (int)cx + 3; x++)
                if (std::hypot((float)x - cx, (float)y - 25.0f) <= 3.0f)
                    put(x, y, 2);
    }
    return BuildP32(64, 32, palette, pixels);
}

/** Builds one stock kind's models and rig as it goes: bodies, bogies, wheels, rods. */
struct StockBuilder {
    StockSceneSpec spec;

    StockBuilder(const char *code, const char *type, const char *name, const char *description)
    {
        spec.code = code;
        spec.type = type;
        spec.name = name;
        spec.description = description;
    }
    void Texture(const std::string &name, const std::vector<uint8_t> &image)
    {
        spec.textures.push_back({"TXT", name, image});
    }
    /** Adds a finished model and returns its id word: the key of its name, which the kind's code makes unique
     *  among all the kinds, as the engine keys every loaded model. */
    uint32_t Model(const std::string &name, MeshBuilder &mesh, const float pivot[3])
    {
        const std::string full = spec.code + "_" + name;
        StockModelSpec model{full, SceneNameKey(full), mesh.Image(pivot), {}, {}, {}};
        const Vector4 &low = mesh.box.low, &high = mesh.box.high;
        model.low[0] = low.x, model.low[1] = low.y, model.low[2] = low.z;
        model.high[0] = high.x, model.high[1] = high.y, model.high[2] = high.z;
        spec.models.push_back(model);
        return model.id;
    }
    uint32_t Body(const std::string &name, MeshBuilder &mesh)
    {
        const float pivot[3] = {0, 0, 0};
        uint32_t id = Model(name, mesh, pivot);
        spec.rig.bodyIds.push_back(id);
        return id;
    }
    /** Gives the body part added last a far level, made in its frame, that takes over where what it shows
     *  otherwise, area square units of it at most, covers under a pixel or two, and a part it leaves out, span
     *  across (DatagenProjectedBoxSpan), lights two pixels at most. */
    void FarBody(MeshBuilder &far, float area, float span = 0.0f)
    {
        StockModelSpec &model = spec.models.back();
        const float pivot[3] = {0, 0, 0};
        model.far = far.LevelImage(pivot, DatagenFarDistance(area, span, model.low, model.high), kStockLoadScale);
    }
    /**
     * Gives the body part added last, a box lo..hi in paint (16 rows of BodyTexture from top to bottom) under a roof
     * roofDepth deep and overhanging it by roofOverhang (negative: set in), a far level of one box from the sole bar
     * to the roof's top: its sides in a texture named name of the paint's rows under as many rows of the roof's
     * colour as the roof's depth takes at the paint's rows a unit, its top in the roof's texture.
     */
    void FarPaintedBox(const std::string &name, const float lo[3], const float hi[3], float roofDepth,
                       float roofOverhang, Rgb paint, bool windows)
    {
        const float rowsPerUnit = 16.0f / (hi[2] - lo[2]);
        const int roofRows = std::max(1, (int)std::lround(roofDepth * rowsPerUnit));
        Texture(name, BodyTexture(paint, windows, roofRows));
        MeshBuilder far;
        const float top[3] = {lo[0], lo[1], lo[2] - (float)roofRows / rowsPerUnit};
        far.outwardOnly = true;
        far.Box(top, hi, true, false);
        far.EndPart(name.c_str());
        far.BoxTop(top, hi);
        far.EndPart("stock_roof");
        // What shows otherwise: the rim the roof leaves bare or overhangs, and the roof's depth rounded to whole
        // rows, all round (seen from above, the whole rim shows at once).
        const float round = 2.0f * (hi[0] - lo[0] + hi[1] - lo[1]);
        FarBody(far, round * (std::fabs(roofOverhang) + std::fabs((float)roofRows / rowsPerUnit - roofDepth)));
    }
    /** One wheel (an axle's side) of radius r at y. */
    uint32_t Wheel(float side, float y, float r)
    {
        MeshBuilder mesh;
        const float centre[3] = {side * kWheelSide, y, -r};
        mesh.Prism(0, centre, r, side * (kWheelSide - kWheelWidth / 2), side * (kWheelSide + kWheelWidth / 2), 12);
        mesh.EndPart("stock_wheel");
        return Model("wheel" + std::to_string(spec.models.size()), mesh, centre);
    }
    /** A bogie frame centred at y with its axles at y +- half wheelbase, and its wheels. */
    RigWriterGroup Bogie(float y, float halfBase, float r)
    {
        MeshBuilder mesh;
        const float lo[3] = {-1.0f, y - halfBase - 0.6f, -r - 0.35f}, hi[3] = {1.0f, y + halfBase + 0.6f, -r + 0.15f};
        mesh.Box(lo, hi);
        mesh.EndPart("stock_frame");
        const float pivot[3] = {0, y, -r};
        RigWriterGroup group{Model("bogie" + std::to_string(spec.models.size()), mesh, pivot), {}, 0};
        for (float axle : {y - halfBase, y + halfBase})
            for (float side : {-1.0f, 1.0f})
                group.wheelIds.push_back(Wheel(side, axle, r));
        return group;
    }
    /** A group without a bogie frame: wheels at the given axles, the group sitting at their centre. */
    RigWriterGroup Axles(const std::vector<float> &ys, float r)
    {
        RigWriterGroup group{0, {}, 1};
        for (float y : ys)
            for (float side : {-1.0f, 1.0f})
                group.wheelIds.push_back(Wheel(side, y, r));
        return group;
    }
    /** A plain vehicle body: sole bar to cant rail, with a roof, between y0 and y1, in its paint (the texture of the
     *  colour and windows given). */
    void BoxBody(float y0, float y1, float halfWidth, float height, const char *texture, const char *roof, Rgb paint,
                 bool windows)
    {
        MeshBuilder mesh;
        const float lo[3] = {-halfWidth, y0, -height}, hi[3] = {halfWidth, y1, -1.1f};
        mesh.Box(lo, hi);
        mesh.EndPart(texture);
        const float roofLo[3] = {-halfWidth + 0.1f, y0 + 0.1f, -height - 0.35f},
                    roofHi[3] = {halfWidth - 0.1f, y1 - 0.1f, -height};
        mesh.Box(roofLo, roofHi);
        mesh.EndPart(roof);
        Body("body", mesh);
        FarPaintedBox(spec.code + "_far", lo, hi, roofHi[2] - roofLo[2], -0.1f, paint, windows);
    }
};

const Rgb kGreen = {40, 110, 60}, kMaroon = {120, 30, 35}, kBlue = {40, 70, 150}, kYellow = {220, 180, 40},
          kGrey = {110, 112, 118}, kBrown = {120, 80, 50}, kCream = {225, 215, 180};

void CommonTextures(StockBuilder &b, Rgb body, bool windows)
{
    b.Texture("stock_wheel", BodyTexture({50, 50, 55}, false));
    b.Texture("stock_frame", BodyTexture({35, 35, 38}, false));
    b.Texture("stock_roof", BodyTexture(kRoof, false));
    b.Texture(b.spec.code + "_paint", BodyTexture(body, windows));
}

StockSceneSpec SteamLoco()
{
    StockBuilder b("Q1901", "STEAM", "Express steam locomotive",
                   "A 4-6-0 express passenger engine with outside valve gear.");
    CommonTextures(b, kGreen, false);
    const std::string paint = b.spec.code + "_paint";
    MeshBuilder frames;
    const float fLo[3] = {-1.25f, -11.0f, -1.9f}, fHi[3] = {1.25f, 11.0f, -1.3f};
    frames.Box(fLo, fHi);
    frames.EndPart("stock_frame");
    b.Body("frames", frames);
    MeshBuilder boiler;
    const float boilerCentre[3] = {0, 0, -3.0f};
    boiler.Prism(1, boilerCentre, 1.05f, -10.5f, 3.5f, 14);
    boiler.EndPart(paint.c_str());
    const float chimneyLo[3] = {-0.3f, -8.8f, -4.6f}, chimneyHi[3] = {0.3f, -8.2f, -3.9f};
    boiler.Box(chimneyLo, chimneyHi);
    boiler.EndPart("stock_frame");
    b.Body("boiler", boiler);
    // Far off: no chimney.
    MeshBuilder farBoiler;
    farBoiler.outwardOnly = true;
    farBoiler.Prism(1, boilerCentre, 1.05f, -10.5f, 3.5f, 14);
    farBoiler.EndPart(paint.c_str());
    const float chimneySize[3] = {chimneyHi[0] - chimneyLo[0], chimneyHi[1] - chimneyLo[1],
                                  chimneyHi[2] - chimneyLo[2]};
    b.FarBody(farBoiler, 0.0f, DatagenProjectedBoxSpan(chimneySize));
    MeshBuilder cab;
    const float cabLo[3] = {-1.3f, 3.5f, -4.6f}, cabHi[3] = {1.3f, 8.0f, -1.9f};
    cab.Box(cabLo, cabHi);
    cab.EndPart(paint.c_str());
    const float cabRoofLo[3] = {-1.4f, 3.3f, -4.8f}, cabRoofHi[3] = {1.4f, 8.2f, -4.6f};
    cab.Box(cabRoofLo, cabRoofHi);
    cab.EndPart("stock_roof");
    b.Body("cab", cab);
    b.FarPaintedBox(b.spec.code + "_cab_far", cabLo, cabHi, cabRoofHi[2] - cabRoofLo[2], 0.2f, kGreen, false);
    // Valve gear, a pair of each: coupling rods over the driving crank pins, connecting rods, crossheads.
    const float crankZ = -0.8f;
    const struct {
        const char *name;
        float x, halfWidth, y0, y1, z0, z1;
        const char *texture;
    } gear[] = {{"coupling", 0.9f, 0.05f, -3.0f, 4.0f, crankZ - 0.1f, crankZ + 0.1f, "stock_wheel"},
                {"connecting", 1.0f, 0.05f, -6.0f, 0.5f, crankZ - 0.1f, crankZ + 0.1f, "stock_wheel"},
                {"crosshead", 1.05f, 0.1f, -6.6f, -5.6f, -1.2f, -0.6f, "stock_frame"}};
    for (const auto &part : gear)
        for (float side : {-1.0f, 1.0f}) {
            MeshBuilder mesh;
            const float lo[3] = {side * part.x - part.halfWidth, part.y0, part.z0},
                        hi[3] = {side * part.x + part.halfWidth, part.y1, part.z1};
            mesh.Box(lo, hi);
            mesh.EndPart(part.texture);
            b.Body(std::string(part.name) + (side < 0 ? "L" : "R"), mesh);
        }
    b.spec.rig.groups.push_back(b.Bogie(-8.0f, 1.0f, 0.45f));
    b.spec.rig.groups.push_back(b.Axles({-2.0f, 1.0f, 4.0f}, 0.85f));
    b.spec.rig.motion = {{1, 3}, {1, 4}, {2, 5}, {2, 6}, {3, 7}, {3, 8}};
    // Steam from the chimney: the template's texture is a TXT block earlier in the scene; the block's
    // word names the boiler (model 2), and the offset runs from the boiler's centre to the chimney top.
    b.Texture("steam", SteamTexture(32));
    const float chimney[3] = {0.0f, -5.0f, -1.6f};
    SceneBlock steam{
        "PTL", "steam",
        BuildPtlBlock(PtlBlockAtLoadScale(SteamBlock("textures\\effects\\steam.p32", chimney), kStockLoadScale))};
    steam.word = 2;
    b.spec.extra.push_back(steam);
    b.spec.thumbnail = Thumbnail(kGreen, 5, true);
    return b.spec;
}

StockSceneSpec BogieVehicle(const char *code, const char *type, const char *name, const char *description, Rgb colour,
                            float halfLength, float bogieY, bool windows, float wheelRadius)
{
    StockBuilder b(code, type, name, description);
    CommonTextures(b, colour, windows);
    b.BoxBody(-halfLength, halfLength, 1.35f, 4.3f, (b.spec.code + "_paint").c_str(), "stock_roof", colour, windows);
    b.spec.rig.groups.push_back(b.Bogie(-bogieY, 1.1f, wheelRadius));
    b.spec.rig.groups.push_back(b.Bogie(bogieY, 1.1f, wheelRadius));
    b.spec.thumbnail = Thumbnail(colour, 4, false);
    return b.spec;
}

StockSceneSpec FourWheeler(const char *code, const char *name, const char *description, Rgb colour, float height,
                           bool countShifted)
{
    StockBuilder b(code, "FREIGHT", name, description);
    CommonTextures(b, colour, false);
    b.BoxBody(-5.0f, 5.0f, 1.3f, height, (b.spec.code + "_paint").c_str(), "stock_roof", colour, false);
    b.spec.rig.groups.push_back(b.Axles({-3.0f}, 0.55f));
    b.spec.rig.groups.push_back(b.Axles({3.0f}, 0.55f));
    b.spec.rig.countShifted = countShifted ? 1 : 0;
    b.spec.thumbnail = Thumbnail(colour, 2, false);
    return b.spec;
}

} // namespace

std::vector<StockSceneSpec> DatagenStockKinds()
{
    return {
        SteamLoco(),
        BogieVehicle("Q2001", "DIESEL", "Mainline diesel", "A Co-Co diesel-electric for mixed traffic.", kBlue, 11.5f,
                     7.5f, false, 0.55f),
        BogieVehicle("Q3001", "ELECTRIC", "Electric locomotive", "A Bo-Bo electric from the overhead line.", kYellow,
                     9.5f, 6.0f, false, 0.6f),
        BogieVehicle("Q5001", "COACH", "Corridor coach", "A first and second class corridor coach.", kMaroon, 13.0f,
                     9.5f, true, 0.5f),
        BogieVehicle("Q5002", "PASSENGER", "Brake coach", "A second class coach with the guard's compartment.", kCream,
                     13.0f, 9.5f, true, 0.5f),
        FourWheeler("Q6001", "Covered van", "A four-wheeled goods van.", kBrown, 3.9f, false),
        FourWheeler("Q6002", "Open wagon", "A low-sided open wagon; its rig gives the group count a line late.", kGrey,
                    2.6f, true),
        BogieVehicle("Q9012", "COACH", "Inspection saloon",
                     "A saloon with driving cabs at both ends: it may lead a train on its own.", kGreen, 10.0f, 6.5f,
                     true, 0.5f),
    };
}

int DatagenStock(const char *root)
{
    for (const StockSceneSpec &kind : DatagenStockKinds()) {
        const std::string path = "scenes\\trains\\" + kind.code + ".msf";
        if (!DatagenWriteFile(root, path.c_str(), BuildStockScene(kind)))
            return 0;
    }
    return 1;
}

int DatagenStockHelp(const char *root)
{
    for (const StockSceneSpec &kind : DatagenStockKinds()) {
        const std::string path = "help\\" + kind.code + ".txt";
        // Mark-up drops line ends: the name is a heading so that it does not run into the description.
        HelpPageWriter page;
        page.Heading(kind.name).Text(kind.description);
        const std::string &text = page.Page();
        if (!DatagenWriteFile(root, path.c_str(), text.data(), text.size()))
            return 0;
    }
    return 1;
}
