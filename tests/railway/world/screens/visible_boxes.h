/** @file visible_boxes.h What a gadget shows on the screen: the part of its look's generated picture that is not
 *  transparent, placed where the gadget draws it. Gadgets whose quads overlap may still stand apart to the eye,
 *  so fit tests compare these boxes. Textures are the recording backend's (ui_fixture.h): folder * 1000 + user
 *  value + 1, and the pictures the data generator's bank paints for them. */
#pragma once

#include <algorithm>
#include <map>
#include <utility>

#include "railway/world/ui/ui_window.h"
#include "tools/writers/frontend_writer.h"

/** A box in screen pixels; empty when nothing shows. */
struct ScreenBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Overlaps(const ScreenBox &o) const
    {
        return !Empty() && !o.Empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

/** The covered part of a bank picture, as fractions of its width and height (a picture of no pixels: empty). */
inline const ScreenBox &PictureCover(int texture)
{
    static std::map<int, ScreenBox> covers;
    auto found = covers.find(texture);
    if (found != covers.end())
        return found->second;
    const Picture p = FrontendPicture((texture - 1) / 1000, (texture - 1) % 1000);
    int x0 = p.w, y0 = p.h, x1 = -1, y1 = -1;
    for (int y = 0; y < p.h; y++)
        for (int x = 0; x < p.w; x++)
            if (p.px[(size_t)(y * p.w + x)].a > 0.5f)
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ScreenBox cover;
    if (x1 >= 0)
        cover = {(float)x0 / (float)p.w, (float)y0 / (float)p.h, (float)(x1 + 1) / (float)p.w,
                 (float)(y1 + 1) / (float)p.h};
    return covers[texture] = cover;
}

/** The screen box a gadget's look shows, through its texture rectangle; empty for a hidden gadget or no picture. */
inline ScreenBox VisibleBox(const UiGadget *g, int look)
{
    ScreenBox box;
    if (!g || !g->IsVisible() || look < 0 || look >= kUiLooks || g->looks[look].texture <= 0)
        return box;
    const ScreenBox &cover = PictureCover(g->looks[look].texture);
    if (cover.Empty())
        return box;
    float left, top;
    g->ScreenRect(&left, &top, g->x, g->y, g->w, g->h);
    // A texture coordinate u lands at (u - u1) / (u2 - u1) of the quad's width, whichever way it runs.
    auto across = [&](float u) { return left + g->w * (u - g->uLeft) / (g->uRight - g->uLeft); };
    auto down = [&](float v) { return top + g->h * (v - g->vTop) / (g->vBottom - g->vTop); };
    const float a = across(cover.left), b = across(cover.right), c = down(cover.top), d = down(cover.bottom);
    box = {std::max(std::min(a, b), left), std::max(std::min(c, d), top), std::min(std::max(a, b), left + g->w),
           std::min(std::max(c, d), top + g->h)};
    return box;
}
