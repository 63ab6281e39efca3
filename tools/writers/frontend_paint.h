/** @file frontend_paint.h Painting the frontend scene's pictures: full-colour pictures with 4 x 4 supersampled
 *  shapes, stored as palettised images. Everything is computed from fixed numbers, so the output is the same
 *  on every run. */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** An RGBA colour, components 0 to 1. */
struct Colour {
    float r, g, b, a;
};

/** @return a colour from 0xRRGGBB and an alpha */
Colour Hex(uint32_t rgb, float a = 1);
/** @return p blended towards q by t */
Colour Mix(Colour p, Colour q, float t);

/** A full-colour picture, row by row from the top. */
struct Picture {
    int w, h;
    std::vector<Colour> px;
    Picture(int width, int height) : w(width), h(height), px((size_t)(width * height), Colour{0, 0, 0, 0}) {}

    /** Lays a colour over a pixel with a coverage. */
    void Blend(int x, int y, Colour c, float coverage);
};

/** A rounded rectangle: fill shaded from top to bottom colour, a border ring of width bw. */
void RoundRect(Picture &p, float x0, float y0, float x1, float y1, float radius, Colour top, Colour bottom,
               Colour border, float bw);
/** A disc, filled and bordered like RoundRect. */
void Disc(Picture &p, float cx, float cy, float radius, Colour top, Colour bottom, Colour border, float bw);
/** A thin line from (x0, y0) to (x1, y1) of a width. */
void Line(Picture &p, float x0, float y0, float x1, float y1, float width, Colour c);
/** A filled triangle. */
void Triangle(Picture &p, float x0, float y0, float x1, float y1, float x2, float y2, Colour c);

/** @return the picture as a palettised image; more than 256 colours drop low colour bits until it fits */
std::vector<uint8_t> Palettise(const Picture &p);
