/** @file frontend_paint.cpp Painting the frontend scene's pictures. */
#include "tools/writers/frontend_paint.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/writers/texture_writer.h"

// Paints shapes with soft edges into a picture of float colours and turns the finished picture
// into a palette image. Each shape is a signed distance, negative inside, which PaintShape samples
// over a box of pixels; the colour and coverage it finds go through Picture::Blend into the shared
// pixel array. Later shapes lie over earlier ones, so the order of calls decides what shows.
// Palettise reads the pixels without changing them and belongs after the last shape.
Colour Hex(uint32_t rgb, float a)
{
    return {(float)(rgb >> 16 & 255) / 255, (float)(rgb >> 8 & 255) / 255, (float)(rgb & 255) / 255, a};
}

Colour Mix(Colour p, Colour q, float t)
{
    return {p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t, p.a + (q.a - p.a) * t};
}

// Lays a colour over the pixel with unpremultiplied alpha. The caller keeps x and y inside the
// picture, since the index is not checked.
void Picture::Blend(int x, int y, Colour c, float coverage)
{
    Colour &d = px[(size_t)(y * w + x)];
    float a = c.a * coverage;
    float out = a + d.a * (1 - a);
    // Two fully transparent layers have no colour to weigh, and the divisions below would be by
    // zero.
    if (out <= 0)
        return;
    // Dividing by the joint alpha keeps edges from darkening: white at coverage 0.5 over an empty
    // pixel stays white, with alpha 0.5.
    d.r = (c.r * a + d.r * d.a * (1 - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / out;
    d.a = out;
}

namespace {

/** Signed distance from a point to a rounded rectangle; negative inside. */
float RoundRectDistance(float x, float y, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Half extents of the inner box that holds the corner centres; a 40 by 20 box with radius 5
    // gives 15 and 5, and its centre then comes out at -10, the distance to the nearest side.
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    float outside = std::sqrt(std::fmax(qx, 0.0f) * std::fmax(qx, 0.0f) + std::fmax(qy, 0.0f) * std::fmax(qy, 0.0f));
    return outside + std::fmin(std::fmax(qx, qy), 0.0f) - radius;
}

/** A rectangle of pixels, last row and column excluded. */
struct PixelBox {
    int x0, y0, x1, y1;
};

/** @return the pixels a box of the picture touches, widened by a margin and kept inside the picture */
PixelBox Touched(const Picture &p, float x0, float y0, float x1, float y1, float margin)
{
    // The far ends are exclusive, hence the + 1. A shape wholly outside the picture gives an empty
    // range, so nothing is visited.
    return {std::max(0, (int)std::floor(std::fmin(x0, x1) - margin)),
            std::max(0, (int)std::floor(std::fmin(y0, y1) - margin)),
            std::min(p.w, (int)std::ceil(std::fmax(x0, x1) + margin) + 1),
            std::min(p.h, (int)std::ceil(std::fmax(y0, y1) + margin) + 1)};
}

/** Paints a shape given by a distance function: fill (shaded by row) inside, a border ring of width bw. Only the
 *  pixels of the box are visited; the shape must lie inside it. */
template <typename Distance>
void PaintShape(Picture &p, Distance dist, Colour top, Colour bottom, Colour border, float bw, PixelBox box)
{
    for (int y = box.y0; y < box.y1; y++)
        for (int x = box.x0; x < box.x1; x++) {
            int inside = 0, ring = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++) {
                    // Sixteen samples at the centres of a 4 by 4 grid in the pixel.
                    float d = dist(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4);
                    if (d < 0) {
                        inside++;
                        // The border grows inwards from the outline; with bw 0 no sample passes,
                        // which leaves lines and triangles without a ring.
                        if (d > -bw)
                            ring++;
                    }
                }
            if (!inside)
                continue;
            // The shading runs over the picture's full height, not the shape's, so a small shape
            // shows only its own rows' part of the gradient.
            Colour fill = Mix(top, bottom, (float)y / (float)(p.h - 1));
            // With 8 samples inside, 4 of them in the ring, the pixel gets a colour midway between
            // fill and border at coverage 0.5.
            p.Blend(x, y, Mix(fill, border, (float)ring / (float)inside), (float)inside / 16);
        }
}

} // namespace

void RoundRect(Picture &p, float x0, float y0, float x1, float y1, float radius, Colour top, Colour bottom,
               Colour border, float bw)
{
    PaintShape(
        p, [&](float x, float y) { return RoundRectDistance(x, y, x0, y0, x1, y1, radius); }, top, bottom, border, bw,
        PixelBox{0, 0, p.w, p.h});
}

void Disc(Picture &p, float cx, float cy, float radius, Colour top, Colour bottom, Colour border, float bw)
{
    PaintShape(
        p, [&](float x, float y) { return std::hypot(x - cx, y - cy) - radius; }, top, bottom, border, bw,
        PixelBox{0, 0, p.w, p.h});
}

void Line(Picture &p, float x0, float y0, float x1, float y1, float width, Colour c)
{
    auto dist = [&](float x, float y) {
        float dx = x1 - x0, dy = y1 - y0;
        // Clamping t to the segment measures points beyond an end from that end, which rounds the
        // line's caps.
        float t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - width / 2;
    };
    PaintShape(p, dist, c, c, c, 0, Touched(p, x0, y0, x1, y1, width / 2 + 1));
}

// Tries exact colours first, then drops one more low bit per channel, alpha included, until 256
// entries are enough.
std::vector<uint8_t> Palettise(const Picture &p)
{
    for (int drop = 0; drop < 8; drop++) {
        // A drop of 2 gives mask 0xFC. At 7 each channel keeps a single bit, so at most 16 colours
        // remain and the palette must fit.
        uint32_t mask = 0xFFu & ~((1u << drop) - 1);
        std::map<uint32_t, uint8_t> index;
        TexturePalette palette = {};
        std::vector<uint8_t> pixels(p.px.size());
        bool fits = true;
        for (size_t i = 0; i < p.px.size() && fits; i++) {
            const Colour &c = p.px[i];
            uint8_t rgba[4] = {(uint8_t)std::lround(c.r * 255), (uint8_t)std::lround(c.g * 255),
                               (uint8_t)std::lround(c.b * 255), (uint8_t)std::lround(c.a * 255)};
            // Invisible pixels share one entry whatever colour they hold.
            if (!rgba[3])
                rgba[0] = rgba[1] = rgba[2] = 0;
            uint32_t key = 0;
            for (int k = 0; k < 4; k++) {
                rgba[k] = (uint8_t)(rgba[k] & mask);
                key = key << 8 | rgba[k];
            }
            auto found = index.find(key);
            if (found == index.end()) {
                // Only a 257th distinct colour fails the pass, so the index n below stays within a
                // byte.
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

void Triangle(Picture &p, float x0, float y0, float x1, float y1, float x2, float y2, Colour c)
{
    auto edge = [](float ax, float ay, float bx, float by, float x, float y) {
        float dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
        return len > 0 ? ((x - ax) * dy - (y - ay) * dx) / len : 0.0f;
    };
    // The third corner's side of the first edge sets the sign, so the corners may come in either
    // winding order.
    float sign = edge(x0, y0, x1, y1, x2, y2) > 0 ? 1.0f : -1.0f;
    auto dist = [&](float x, float y) {
        // Inside, every edge sees the point on the side of the opposite corner; negative distance inside.
        return -std::fmin(std::fmin(sign * edge(x0, y0, x1, y1, x, y), sign * edge(x1, y1, x2, y2, x, y)),
                          sign * edge(x2, y2, x0, y0, x, y));
    };
    PaintShape(p, dist, c, c, c, 0, PixelBox{0, 0, p.w, p.h});
}
