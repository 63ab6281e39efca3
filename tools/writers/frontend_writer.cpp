/** @file frontend_writer.cpp The frontend scene: the controls' looks, painted here, and string table 1.
 *
 * Each look is painted in full colour with 4 x 4 supersampled edges, then stored as a palettised image:
 * the palette holds the colours in the order they first appear; an image with more than 256 colours
 * drops low colour bits until it fits. Everything is computed from fixed numbers, so the file is the
 * same on every run.
 */
#include "tools/writers/frontend_writer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/scene/mk_scene_format.h"
#include "railway/world/frontend_bank.h"
#include "tools/writers/scene_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

/** An RGBA colour, components 0 to 1. */
struct Colour {
    float r, g, b, a;
};

Colour Hex(uint32_t rgb, float a = 1)
{
    return {(float)(rgb >> 16 & 255) / 255, (float)(rgb >> 8 & 255) / 255, (float)(rgb & 255) / 255, a};
}

Colour Mix(Colour p, Colour q, float t)
{
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

/** A full-colour picture, row by row from the top. */
struct Picture {
    int w, h;
    std::vector<Colour> px;
    Picture(int width, int height) : w(width), h(height), px((size_t)(width * height), Colour{0, 0, 0, 0}) {}

    /** Lays a colour over a pixel with a coverage. */
    void Blend(int x, int y, Colour c, float coverage)
    {
        Colour &d = px[(size_t)(y * w + x)];
        float a = c.a * coverage;
        float out = a + d.a * (1 - a);
        if (out <= 0)
            return;
        d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
        d.a = out;
    }
};

/** Signed distance from a point to a rounded rectangle; negative inside. */
float RoundRectDistance(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::sqrt(std::fmax(qx, 0.0f) * std::fmax(qx, 0.0f) + std::fmax(qy, 0.0f) * std::fmax(qy, 0.0f));
    return outside + std::fmin(std::fmax(qx, qy), 0.0f) - radius;
}

/** Paints a shape given by a distance function: fill (shaded by row) inside, a border ring of width bw. */
template <typename Distance>
void PaintShape(Picture &p, Distance dist, Colour top, Colour bottom, Colour border, float bw)
{
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++) {
            int inside = 0, ring = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    float d = dist(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                    if (d < 0) {
                        inside++;
                        if (d > -bw)
                            ring++;
                    }
                }
            if (!inside)
                continue;
            Colour fill = Mix(top, bottom, (float)y / (float)(p.h - 1));
            p.Blend(x, y, Mix(fill, border, (float)ring / (float)inside), (float)inside / 16);
        }
}

void RoundRect(Picture &p, float x0, float y0, float x1, float y1, float radius, Colour top, Colour bottom,
               Colour border, float bw)
{
    PaintShape(p, [&](float x, float y) { return RoundRectDistance(x, y, x0, y0, x1, y1, radius); }, top, bottom,
               border, bw);
}

void Disc(Picture &p, float cx, float cy, float radius, Colour top, Colour bottom, Colour border, float bw)
{
    PaintShape(p, [&](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, top, bottom, border, bw);
}

/** A thin line from (x0, y0) to (x1, y1) of a width. */
void Line(Picture &p, float x0, float y0, float x1, float y1, float width, Colour c)
{
    auto dist = [&](float x, float y) {
        float dx = x1 - x0, dy = y1 - y0;
        float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - width / 2;
    };
    PaintShape(p, dist, c, c, c, 0);
}

/** The picture as a palettised image. */
std::vector<uint8_t> Palettise(const Picture &p)
{
    for (int drop = 0; drop < 8; drop++) {
        uint32_t mask = 0xFFu & ~((1u << drop) - 1);
        std::map<uint32_t, uint8_t> index;
        TexturePalette palette = {};
        std::vector<uint8_t> pixels(p.px.size());
        bool fits = true;
        for (size_t i = 0; i < p.px.size() && fits; i++) {
            const Colour &c = p.px[i];
            uint8_t rgba[4] = {(uint8_t)std::lround(c.r * 255), (uint8_t)std::lround(c.g * 255),
                               (uint8_t)std::lround(c.b * 255), (uint8_t)std::lround(c.a * 255)};
            if (!rgba[3])
                rgba[0] = rgba[1] = rgba[2] = 0;
            uint32_t key = 0;
            for (int k = 0; k < 4; k++) {
                rgba[k] = (uint8_t)(rgba[k] & mask);
                key = key << 8 | rgba[k];
            }
            auto found = index.find(key);
            if (found == index.end()) {
                if (index.size() == 256) {
                    fits = false;
                    break;
                }
                uint8_t n = (uint8_t)index.size();
                for (int k = 0; k < 4; k++)
                    palette.rgba[n * 4 + k] = rgba[k];
                found = index.emplace(key, n).first;
            }
            pixels[i] = found->second;
        }
        if (fits)
            return BuildP32(p.w, p.h, palette, pixels);
    }
    return {};
}

/* ---- The looks ---- */

Picture Button(uint32_t top, uint32_t bottom, uint32_t border, uint32_t shine)
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 31.5f, 8, Hex(top), Hex(bottom), Hex(border), 1.5f);
    Line(p, 8, 3, 120, 3, 1, Hex(shine, 0.5f));
    return p;
}

Picture TooltipBox()
{
    Picture p(64, 32);
    RoundRect(p, 0.5f, 0.5f, 63.5f, 31.5f, 6, Hex(0x2B2B33, 0.95f), Hex(0x18181E, 0.95f), Hex(0xD8D8E0), 1.2f);
    return p;
}

Picture Panel()
{
    Picture p(128, 128);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 127.5f, 10, Hex(0x1E283A, 0.9f), Hex(0x121A28, 0.9f), Hex(0x6A7D9E), 2);
    Line(p, 10, 20, 118, 20, 1, Hex(0x6A7D9E, 0.6f));
    return p;
}

Picture TextField()
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 31.5f, 4, Hex(0xDCE2EA), Hex(0xF6F8FB), Hex(0x4A5A75), 1.5f);
    return p;
}

Picture Row(bool selected)
{
    Picture p(128, 16);
    if (selected)
        RoundRect(p, 0.5f, 0.5f, 127.5f, 15.5f, 3, Hex(0x4A82C8), Hex(0x2C5A98), Hex(0x9CC4F0), 1);
    else
        RoundRect(p, 0.5f, 0.5f, 127.5f, 15.5f, 3, Hex(0x2E3A4E), Hex(0x253042), Hex(0x3E4C64), 1);
    return p;
}

Picture Option(int kind)
{
    Picture p(32, 32);
    const uint32_t ring[3] = {0x9CC4F0, 0x7A8AA4, 0xD0E4FF};
    Disc(p, 16, 16, 14, Hex(0x2E3A4E), Hex(0x1E2838), Hex(ring[kind]), 2.5f);
    if (kind == FRONTEND_OPTION_SELECTED)
        Disc(p, 16, 16, 7, Hex(0x8CD0FF), Hex(0x3A8AE0), Hex(0x3A8AE0), 0);
    if (kind == FRONTEND_OPTION_HOVER)
        Disc(p, 16, 16, 5, Hex(0x8CA4C8, 0.6f), Hex(0x8CA4C8, 0.6f), Hex(0x8CA4C8, 0.6f), 0);
    return p;
}

Picture Dial()
{
    Picture p(64, 64);
    Disc(p, 32, 32, 30, Hex(0x46566E), Hex(0x222C3C), Hex(0xB8C8E0), 2.5f);
    for (int i = 0; i < 12; i++) {
        float a = (float)i * 3.14159265f / 6;
        Line(p, 32 + 22 * std::sin(a), 32 - 22 * std::cos(a), 32 + 26 * std::sin(a), 32 - 26 * std::cos(a),
             i % 3 ? 1.0f : 2.0f, Hex(0xE0E8F4));
    }
    Disc(p, 32, 32, 4, Hex(0xE0E8F4), Hex(0xA0B0C8), Hex(0x606C80), 1);
    return p;
}

Picture Marker(uint32_t colour)
{
    Picture p(16, 16);
    Disc(p, 8, 8, 6.5f, Hex(colour), Mix(Hex(colour), Hex(0), 0.4f), Hex(0xFFFFFF), 1.2f);
    return p;
}

struct Look {
    const char *name;
    int32_t folder, user;
    Picture (*paint)();
};

const Look kLooks[] = {
    {"button_normal", FRONTEND_BUTTONS, FRONTEND_BUTTON_NORMAL, [] { return Button(0x3E5070, 0x243248, 0x8FA4C4, 0xFFFFFF); }},
    {"button_hover", FRONTEND_BUTTONS, FRONTEND_BUTTON_HOVER, [] { return Button(0x5878A8, 0x34507C, 0xD0E0F8, 0xFFFFFF); }},
    {"button_pressed", FRONTEND_BUTTONS, FRONTEND_BUTTON_PRESSED, [] { return Button(0x1C2536, 0x34455F, 0x6F83A3, 0x1C2536); }},
    {"tooltip_box", FRONTEND_BOXES, FRONTEND_TOOLTIP_BOX, TooltipBox},
    {"panel", FRONTEND_BOXES, FRONTEND_PANEL, Panel},
    {"text_field", FRONTEND_BOXES, FRONTEND_TEXT_FIELD, TextField},
    {"row", FRONTEND_LISTS, FRONTEND_ROW, [] { return Row(false); }},
    {"row_selected", FRONTEND_LISTS, FRONTEND_ROW_SELECTED, [] { return Row(true); }},
    {"option_on", FRONTEND_OPTIONS, FRONTEND_OPTION_SELECTED, [] { return Option(FRONTEND_OPTION_SELECTED); }},
    {"option_off", FRONTEND_OPTIONS, FRONTEND_OPTION_CLEAR, [] { return Option(FRONTEND_OPTION_CLEAR); }},
    {"option_hover", FRONTEND_OPTIONS, FRONTEND_OPTION_HOVER, [] { return Option(FRONTEND_OPTION_HOVER); }},
    {"dial", FRONTEND_DIALS, FRONTEND_DIAL, Dial},
    {"marker_a", FRONTEND_DIALS, FRONTEND_MARKER_A, [] { return Marker(0xF0C040); }},
    {"marker_b", FRONTEND_DIALS, FRONTEND_MARKER_B, [] { return Marker(0xE05050); }},
};

} // namespace

const std::vector<std::string> &FrontendStrings()
{
    static const std::vector<std::string> strings = {
        "", "OK", "Cancel", "Back", "Next", "Help", "Options", "Name",
        "Click to go on", "Hold to repeat", "Type a name here", "Choose one", "Drag the window by its frame",
        "Small", "Medium", "Large",
    };
    return strings;
}

std::vector<uint8_t> BuildFrontendScene()
{
    std::vector<SceneBlock> blocks;
    blocks.push_back({"STR", "frontend_text", BuildStringTable(FrontendStrings())});
    // Blocks go folder by folder in user-value order: a texture's index in its folder is its user value.
    for (const Look &look : kLooks) {
        SceneBlock b{"TXT", look.name, Palettise(look.paint())};
        b.folder = (uint16_t)look.folder;
        b.user = (uint16_t)look.user;
        blocks.push_back(b);
    }
    return BuildScene(blocks, MK_SCENE_FOLDERS);
}
