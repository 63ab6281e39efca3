/** @file datagen_frontend.cpp The frontend scene, the screens' texture bank, and the picture printed at the top
 *  of every printed page. */
#include <cmath>

#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/frontend_paint.h"
#include "tools/writers/frontend_writer.h"
#include "tools/writers/texture_writer.h"

int DatagenFrontend(const char *root)
{
    return DatagenWriteFile(root, "scenes\\frontend.msf", BuildFrontendScene());
}

std::vector<uint8_t> DatagenPrintHeaderImage()
{
    // A gold band with a little engine on a line of track, laid on white paper.
    Picture p(256, 28);
    RoundRect(p, 0.5f, 0.5f, 255.5f, 27.5f, 8, Hex(0xF6C858), Hex(0xC88A20), Hex(0x6A4A10), 1.5f);
    const Colour ink = Hex(0x3A2406);
    Line(p, 16, 23, 240, 23, 1.5f, ink);
    for (int k = 0; k < 28; k++)
        Line(p, 18.0f + 8 * (float)k, 21, 18.0f + 8 * (float)k, 25, 1.5f, ink);
    RoundRect(p, 104, 9, 134, 19, 1.5f, ink, ink, ink, 0);
    RoundRect(p, 132, 4, 148, 19, 1.5f, ink, ink, ink, 0);
    RoundRect(p, 108, 3, 113, 9, 1, ink, ink, ink, 0);
    for (float x : {112.0f, 126.0f, 141.0f})
        Disc(p, x, 20, 3, ink, ink, ink, 0);
    std::vector<uint32_t> rgb(p.px.size());
    for (size_t i = 0; i < p.px.size(); i++) {
        const Colour &c = p.px[i];
        auto channel = [&](float v) { return (uint32_t)std::lround((v * c.a + (1 - c.a)) * 255); };
        rgb[i] = channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
    }
    return BuildBmp24(p.w, p.h, rgb);
}

int DatagenPrintHeader(const char *root)
{
    return DatagenWriteFile(root, "textures\\corvell.bmp", DatagenPrintHeaderImage());
}
