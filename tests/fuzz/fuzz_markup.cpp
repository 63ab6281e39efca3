/** @file fuzz_markup.cpp Fuzzes the mark-up reader: the input is a help file laid out into a page with two link
 *  targets, then drawn, clicked, scrolled and wheeled. Runs must stay bounded and in layout order. */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/mk_device.h"
#include "railway/world/ui/markup_page.h"
#include "railway/world/ui/ui_services.h"

namespace {

std::string fuzz_file;

bool ReadFuzzFile(const char *name, std::string &out)
{
    if (std::strcmp(name, "fuzz.txt") != 0 || fuzz_file.empty())
        return false;
    out = fuzz_file;
    return true;
}

int TextWidth(MKTextDesc *d)
{
    // Wider letters for higher codes, so words of one length still differ in width.
    int w = 0;
    for (const char *p = d->string; *p; p++)
        w += 4 + ((unsigned char)*p & 7);
    return w * (d->font == 1 ? 2 : 1);
}

int LineHeight(int font)
{
    return font == 1 ? 22 : 14;
}
int DrawText(MKTextDesc *)
{
    return 1;
}
int TextureByKey(uint32_t key)
{
    return (key & 3) ? 0 : (int)(key >> 2 & 15) + 1;
}
int TextureSize(int texture, int *w, int *h)
{
    *w = 8 * texture;
    *h = 4 * texture;
    return 1;
}
int Clipped(float, float, float, float, float, int, uint32_t, float, float, float, float, uint32_t)
{
    return 1;
}
int Simple(float, float, float, float, float, int, uint32_t, uint32_t)
{
    return 1;
}
int32_t wheel = 0;
int32_t Wheel()
{
    return wheel;
}

void Check(const MarkupPage &page, size_t size)
{
    float y = -1e30f;
    for (const MarkupRun &r : page.runs) {
        if (r.text.empty() || r.text.size() > (size_t)kMarkupSegmentMax ||
            r.text.find_first_of("\r\n") != std::string::npos || r.desc.y < y)
            abort();
        y = r.desc.y;
        if (r.link >= (int32_t)page.runLinks.size())
            abort();
    }
    if (page.runs.size() > size + 128)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0;
    (void)quiet;
    g_mkDevice.screenWidth = 640;
    g_mkDevice.screenHeight = 480;
    UiServices &ui = GetUiServices();
    ui.textWidth = TextWidth;
    ui.lineHeight = LineHeight;
    ui.drawText = DrawText;
    MarkupServices &m = GetMarkupServices();
    m.readFile = ReadFuzzFile;
    m.textureByKey = TextureByKey;
    m.textureSize = TextureSize;
    m.drawSpriteClipped = Clipped;
    m.drawSpriteSimple = Simple;
    m.wheelDelta = Wheel;

    fuzz_file.assign((const char *)data, size);
    MarkupPage page, other;
    for (MarkupPage *p : {&page, &other}) {
        p->AddTarget(&page, "PAGE");
        p->AddTarget(&other, "OTHER");
        p->AddFont("Big Yellow", 1);
        p->AddFont("Small White", 2);
        p->SetScrollArrows(3, 4);
    }
    page.Layout(64, 130, 220, 492, "fuzz.txt", true);
    Check(page, size);
    page.Draw();
    // Click over the page's first lines: a link may lay the file out again into either page.
    for (int i = 0; i < 8; i++) {
        gUiInput.x = (float)(64 + 60 * i);
        gUiInput.y = (float)(130 + 12 * (i & 3));
        gUiInput.leftPressed = gUiInput.leftHeld = 1;
        wheel = (i & 1) ? -160 : 48;
        page.Update();
        other.Update();
        Check(page, size);
        Check(other, size);
    }
    page.Scroll(-100000);
    page.Scroll(100000);
    page.Draw();
    other.Draw();
    gUiInput = UiInput();
    return 0;
}
