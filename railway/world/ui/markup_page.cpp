/** @file markup_page.cpp Mark-up pages.
 *
 * A help file is plain text with tags in angle brackets. The parser alternates between text segments (up to the
 * next "<") and tags (from "<" to ">"); each is copied into a bounded buffer with MarkupCopyText, which also folds
 * line ends away and runs of blanks to one, so a segment is one stream of words. A tag is searched for every
 * keyword it might hold (FONT, the three colours, BR, A HREF with TARGET, JUSTIFY, IMAGE), so their order does not
 * matter. A segment is cut into runs at the right edge: as many whole words as end strictly left of the edge make
 * one run (the segment's last word may end exactly on it), then the cursor drops a line and half. A word wider than the
 * page is placed alone on its line rather than retried for ever. Each new line justifies the runs of the line it
 * leaves. A page draws whole lines only, so none shows cut through by its edges; pictures are clipped to it.
 *
 * Positions are virtual units (640 x 480); text widths and line heights come through the controls' services, so
 * tests can lay out pages with fixed-advance metrics.
 */
#include "railway/world/ui/markup_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/mk_files.h"
#include "engine/core/mk_frame.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_sprite.h"
#include "railway/world/ui/ui_services.h"

namespace {

bool EngineReadFile(const char *name, std::string &out)
{
    uint32_t size = MKSFileOpen(name);
    if (size == 0)
        return false;
    if (size > kMarkupFileMax) {
        MKSFileClose();
        return false;
    }
    out.assign(size, '\0');
    uint32_t got = MKSFileRead(&out[0], size);
    MKSFileClose();
    out.resize(got);
    return got > 0;
}

int EngineTextureByKey(uint32_t key)
{
    return MKTextureFindByKey(key, 0);
}

int32_t EngineWheel()
{
    return gUiInput.wheel;
}

double EngineSeconds()
{
    const uint64_t frequency = MKCounterFrequency();
    return frequency ? (double)ReadPerformanceCounter() / (double)frequency : 0.0;
}

const MarkupServices kEngineMarkupServices = {
    EngineReadFile,     EngineTextureByKey, MKTextureGetSize, MKDrawSpriteClipped,
    MKDrawSpriteSimple, EngineWheel,        EngineSeconds,
};

/** A click on an arrow moves the text a line; held, the arrow moves it on a line at a time after a pause. */
constexpr double kArrowRepeatDelay = 0.4, kArrowRepeatStep = 0.1; ///< seconds
/** The window's wheel units of one notch, and the lines a notch moves the text, as a desktop's pages do. */
constexpr float kWheelNotchUnits = 120.0f, kLinesPerNotch = 3.0f;

MarkupServices sMarkupServices = kEngineMarkupServices;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** Reads hexadecimal digits (the value keeps the last eight); returns where they end. */
const char *ReadHex(const char *p, uint32_t *value)
{
    uint32_t v = 0;
    for (int d; (d = HexDigit(*p)) >= 0; p++)
        v = v << 4 | (uint32_t)d;
    *value = v;
    return p;
}

/** Reads a decimal count, held to 100000; returns where its digits end. */
const char *ReadDecimal(const char *p, int32_t *value)
{
    int32_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        v = std::min<int32_t>(v * 10 + (*p - '0'), 100000);
    *value = v;
    return p;
}

/** Copies the text between a keyword's quotes ("KEY=\"...\"") into out; false when the keyword is absent. */
bool QuotedValue(const char *from, const char *keyword, char *out, size_t capacity, const char **end)
{
    const char *k = std::strstr(from, keyword);
    if (!k)
        return false;
    const char *p = k + std::strlen(keyword);
    size_t n = 0;
    while (*p && *p != '"') {
        if (n + 1 < capacity)
            out[n++] = *p;
        p++;
    }
    out[n] = '\0';
    if (end)
        *end = p;
    return true;
}

/** Reads the hexadecimal after the first "0x" that follows a keyword; false when either is missing. */
bool ColourValue(const char *tag, const char *keyword, uint32_t *value)
{
    const char *k = std::strstr(tag, keyword);
    if (!k)
        return false;
    const char *hex = std::strstr(k + std::strlen(keyword), "0x");
    if (!hex)
        return false;
    ReadHex(hex + 2, value);
    return true;
}

} // namespace

MarkupServices &GetMarkupServices()
{
    return sMarkupServices;
}

void ResetMarkupServices()
{
    sMarkupServices = kEngineMarkupServices;
}

const char *MarkupCopyText(const char *source, char *destination, int max, const char *delimiters)
{
    int n = 0;
    const char *p = source;
    if (*p == '\0' || std::strchr(delimiters, *p)) {
        destination[0] = '\0';
        return p;
    }
    while (*p && !std::strchr(delimiters, *p) && n < max) {
        char c = *p++;
        if (c == '\r' || c == '\n')
            continue;
        if (IsBlank(c) && n > 0 && IsBlank(destination[n - 1]))
            continue;
        destination[n++] = c;
    }
    destination[n] = '\0';
    return p;
}

/* ---- Page set-up ---- */

void MarkupPage::Clear()
{
    runs.clear();
    images.clear();
    runLinks.clear();
    imageLinks.clear();
    currentLink.clear();
}

int MarkupPage::AddFont(const char *name, int32_t handle)
{
    if (fontCount >= kMarkupFontsMax)
        return 0;
    MarkupFont &f = fonts[fontCount++];
    std::snprintf(f.name, sizeof f.name, "%s", name ? name : "");
    f.handle = handle;
    return 1;
}

void MarkupPage::AddTarget(MarkupPage *page, const char *name)
{
    targets.push_back({page, name ? name : ""});
}

void MarkupPage::SetScrollArrows(int upTexture, int downTexture)
{
    up.texture = upTexture;
    down.texture = downTexture;
}

float MarkupPage::Width(const std::string &text) const
{
    MKTextDesc d = {};
    d.string = text.c_str();
    d.font = font;
    d.flags = MK_TEXT_FONT;
    return (float)GetUiServices().textWidth(&d);
}

float MarkupPage::LineHeight(int32_t fontHandle) const
{
    return (float)GetUiServices().lineHeight(fontHandle);
}

/* ---- Layout ---- */

void MarkupPage::Layout(float px, float py, float ph, float pw, const char *file, bool arrows)
{
    std::string text;
    if (!file || !sMarkupServices.readFile(file, text) || text.empty()) {
        char error[kMarkupLinkNameMax + 64];
        std::snprintf(error, sizeof error, "Error : File \"%s\" does not exist or contains no data", file ? file : "");
        text = error;
    }
    LayoutText(px, py, ph, pw, text.c_str(), arrows);
}

void MarkupPage::LayoutText(float px, float py, float ph, float pw, const char *text, bool arrows)
{
    Clear();
    int aw = 0, ah = 0;
    if (arrows && up.texture && sMarkupServices.textureSize(up.texture, &aw, &ah))
        pw -= (float)aw;
    justify = MARKUP_LEFT;
    x = px, y = py, w = pw, h = ph;
    cursorX = px, cursorY = py;
    char segment[kMarkupSegmentMax + 1];
    const char *p = text ? text : "";
    while (*p) {
        if (*p == '<') {
            p = MarkupCopyText(p, segment, kMarkupSegmentMax, ">");
            if (*p == '>')
                p++;
            ApplyTag(segment);
        } else {
            p = MarkupCopyText(p, segment, kMarkupSegmentMax, "<");
            if (segment[0])
                LayoutSegment(segment);
        }
    }
    Finish();
}

void MarkupPage::ApplyTag(const char *tag)
{
    char value[kMarkupLinkNameMax + 1];
    if (QuotedValue(tag, "FONT=\"", value, kMarkupFontNameMax + 1, nullptr)) {
        for (int i = 0; i < fontCount; i++)
            if (strcasecmp(fonts[i].name, value) == 0)
                font = fonts[i].handle;
    }
    ColourValue(tag, "COLOUR=", &textColour);
    ColourValue(tag, "LINKCOLOUR=", &linkColour);
    ColourValue(tag, "OVERLINKCOLOUR=", &overLinkColour);
    if (std::strstr(tag, "<BR"))
        NewLine(kMarkupBreakStep);
    const char *end = nullptr;
    if (QuotedValue(tag, "A HREF=\"", value, sizeof value, &end)) {
        currentLink = value;
        char name[kMarkupLinkNameMax + 1];
        if (QuotedValue(end, "TARGET=\"", name, sizeof name, nullptr)) {
            for (const MarkupTarget &t : targets)
                if (strcasecmp(t.name.c_str(), name) == 0)
                    targetPage = t.page;
        }
    } else if (std::strstr(tag, "</A")) {
        currentLink.clear();
    }
    if (std::strstr(tag, "JUSTIFY=LEFT"))
        justify = MARKUP_LEFT;
    if (std::strstr(tag, "JUSTIFY=CENTRE"))
        justify = MARKUP_CENTRE;
    if (std::strstr(tag, "JUSTIFY=RIGHT"))
        justify = MARKUP_RIGHT;
    if (const char *image = std::strstr(tag, "IMAGE=")) {
        const char *p = image + 6;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
            p += 2;
        uint32_t key = 0;
        p = ReadHex(p, &key);
        AddImage(tag, p, key);
    }
}

void MarkupPage::AddImage(const char *, const char *after, uint32_t key)
{
    int texture = sMarkupServices.textureByKey(key);
    if (!texture)
        return;
    int32_t iw = 0, ih = 0;
    const char *from = after;
    if (const char *k = std::strstr(after, "WIDTH=")) {
        from = ReadDecimal(k + 6, &iw);
    }
    if (const char *k = std::strstr(from, "HEIGHT="))
        ReadDecimal(k + 7, &ih);
    if (iw == 0 || ih == 0) {
        int tw = 0, th = 0;
        sMarkupServices.textureSize(texture, &tw, &th);
        iw = tw, ih = th;
    }
    if (cursorX != x)
        NewLine(kMarkupBreakStep);
    MarkupImage im = {x, cursorY, (float)iw, (float)ih, 0xFFFFFFFFu, texture, -1};
    if (justify == MARKUP_CENTRE)
        im.x = x + (w - im.w) / 2;
    else if (justify == MARKUP_RIGHT)
        im.x = x + w - im.w;
    if (!currentLink.empty()) {
        im.link = (int32_t)imageLinks.size();
        imageLinks.push_back({currentLink, targetPage, 0, 0, 0, 0});
    }
    images.push_back(im);
    cursorY += im.h;
}

void MarkupPage::AddRun(const std::string &text)
{
    if (text.empty())
        return;
    MarkupRun r;
    r.text = text;
    r.desc = MKTextDesc{};
    r.desc.font = font;
    r.desc.x = cursorX;
    r.desc.y = cursorY;
    r.desc.flags = kMarkupRunFlags;
    r.desc.clipX = x, r.desc.clipY = y, r.desc.clipWidth = w, r.desc.clipHeight = h;
    r.desc.colour = currentLink.empty() ? textColour : linkColour;
    r.desc.alignment = 0;
    r.link = -1;
    if (!currentLink.empty()) {
        r.link = (int32_t)runLinks.size();
        runLinks.push_back({currentLink, targetPage, 0, 0, 0, 0});
    }
    runs.push_back(r);
}

void MarkupPage::NewLine(float step)
{
    JustifyLine();
    cursorX = x;
    cursorY += step * LineHeight(font);
}

/* The runs of the line being left are those at the cursor's height: a second new line in a row finds none, so a
 * line is never moved twice. */
void MarkupPage::JustifyLine()
{
    if (justify == MARKUP_LEFT || runs.empty())
        return;
    float total = 0;
    size_t first = runs.size();
    while (first > 0 && runs[first - 1].desc.y == cursorY) {
        first--;
        MKTextDesc d = runs[first].desc;
        d.string = runs[first].text.c_str();
        total += (float)GetUiServices().textWidth(&d);
    }
    float shift = w - total;
    if (justify == MARKUP_CENTRE)
        shift = (float)(int)(shift / 2);
    for (size_t i = first; i < runs.size(); i++)
        runs[i].desc.x += shift;
}

void MarkupPage::LayoutSegment(const char *segment)
{
    std::string rest = segment;
    const float right = x + w;
    while (rest.find(' ') != std::string::npos) {
        // The longest front of whole words that ends strictly left of the edge; the segment's last word may end on it.
        size_t fit = std::string::npos;
        for (size_t end = 0;; end++) {
            if (end < rest.size() && rest[end] != ' ')
                continue;
            float reach = cursorX + Width(rest.substr(0, end));
            if (reach < right || (end == rest.size() && reach <= right))
                fit = end;
            else
                break;
            if (end == rest.size())
                break;
        }
        if (fit == rest.size()) {
            float width = Width(rest);
            AddRun(rest);
            cursorX += width;
            return;
        }
        if (fit == std::string::npos && cursorX != x) {
            NewLine(kMarkupLineStep);
            continue;
        }
        if (fit == std::string::npos) // wider than the page even at its left edge: alone on its line
            fit = rest.find(' ');
        AddRun(rest.substr(0, fit));
        NewLine(kMarkupLineStep);
        rest.erase(0, fit + 1);
    }
    if (rest.empty())
        return;
    float width = Width(rest);
    if (cursorX + width > right && cursorX != x)
        NewLine(kMarkupLineStep);
    AddRun(rest);
    if (cursorX + width > right)
        NewLine(kMarkupLineStep);
    else
        cursorX += width;
}

void MarkupPage::Finish()
{
    JustifyLine();
    for (const MarkupRun &r : runs) {
        if (r.link < 0)
            continue;
        MarkupLink &l = runLinks[(size_t)r.link];
        MKTextDesc d = r.desc;
        d.string = r.text.c_str();
        l.x = r.desc.x - x;
        l.y = r.desc.y - y;
        l.w = (float)GetUiServices().textWidth(&d);
        l.h = kMarkupLineStep * LineHeight(r.desc.font);
    }
    for (const MarkupImage &im : images) {
        if (im.link < 0)
            continue;
        MarkupLink &l = imageLinks[(size_t)im.link];
        l.x = im.x - x, l.y = im.y - y, l.w = im.w, l.h = im.h;
    }
    int aw = 0, ah = 0;
    up.x = x + w, up.y = y;
    if (up.texture && sMarkupServices.textureSize(up.texture, &aw, &ah))
        up.w = (float)aw, up.h = (float)ah;
    aw = ah = 0;
    if (down.texture && sMarkupServices.textureSize(down.texture, &aw, &ah))
        down.w = (float)aw, down.h = (float)ah;
    down.x = x + w, down.y = y + h - down.h;
}

/* ---- Drawing and input ---- */

void MarkupPage::Draw()
{
    if (runs.empty())
        return;
    UiServices &s = GetUiServices();
    // Only whole lines: a line the page's top or bottom edge would cut through is left out until a scroll
    // brings all of it in. A line takes its step of the layout, the height its link rectangle has too.
    for (MarkupRun &r : runs) {
        if (r.desc.y < y)
            continue;
        if (r.desc.y + kMarkupLineStep * LineHeight(r.desc.font) > y + h)
            break;
        MKTextDesc d = r.desc;
        d.string = r.text.c_str();
        // The pen stands on the baseline and glyphs rise above it: a run hangs one line below its layout y, so
        // the first line stays inside the clip box and each link rectangle covers its text.
        d.y += LineHeight(r.desc.font);
        s.drawText(&d);
    }
    for (const MarkupImage &im : images)
        sMarkupServices.drawSpriteClipped(im.x, im.y, im.w, im.h, 0, im.texture, im.colour, x, y, x + w, y + h, 0);
    for (const MarkupArrow *a : {&up, &down})
        if (a->texture)
            sMarkupServices.drawSpriteSimple(a->x, a->y, a->w, a->h, 0, a->texture, a->colour, 0);
}

namespace {

bool Inside(const MarkupLink &l, float ox, float oy, float px, float py)
{
    return px >= ox + l.x && px <= ox + l.x + l.w && py >= oy + l.y && py <= oy + l.y + l.h;
}

/** Lays a link's file out into its target; the name and target are copied first, as the target may be the page
 *  that holds the link. */
void FollowLink(const MarkupLink &link)
{
    std::string file = link.file;
    MarkupPage *target = link.target;
    if (!target)
        return;
    target->Clear();
    target->Layout(target->x, target->y, target->h, target->w, file.c_str(), false);
    gUiInput.leftPressed = 0;
}

} // namespace

void MarkupPage::Update()
{
    if (runs.empty())
        return;
    float px = gUiInput.x * 640.0f / UiScreenWidth(), py = gUiInput.y * 480.0f / UiScreenHeight();
    const float steps[2] = {1, -1};
    MarkupArrow *arrows[2] = {&up, &down};
    const float line = LineStep();
    for (int i = 0; i < 2; i++) {
        MarkupArrow &a = *arrows[i];
        if (!a.texture)
            continue;
        if (px > a.x && px < a.x + a.w && py > a.y && py < a.y + a.h) {
            a.colour = 0xFFFFFFFFu;
            const double now = sMarkupServices.seconds();
            if (gUiInput.leftPressed) {
                Scroll(steps[i] * line);
                a.nextStep = now + kArrowRepeatDelay;
            } else if (gUiInput.leftHeld && now >= a.nextStep) {
                Scroll(steps[i] * line);
                a.nextStep = now + kArrowRepeatStep;
            }
        } else {
            a.colour = 0xFF808080u;
        }
    }
    if (px < x || px > x + w || py < y || py > y + h)
        return;
    Scroll((float)sMarkupServices.wheelDelta() / kWheelNotchUnits * kLinesPerNotch * line);
    for (MarkupRun &r : runs) {
        if (r.link < 0)
            continue;
        const MarkupLink &l = runLinks[(size_t)r.link];
        bool over = Inside(l, x, y, px, py);
        r.desc.colour = over ? overLinkColour : linkColour;
        if (over && gUiInput.leftPressed) {
            FollowLink(l);
            return;
        }
    }
    for (const MarkupLink &l : imageLinks) {
        if (Inside(l, x, y, px, py) && gUiInput.leftPressed) {
            FollowLink(l);
            return;
        }
    }
}

float MarkupPage::LineStep() const
{
    // The page's body text: the heading stands at the top, the text and the way back below it.
    return runs.empty() ? 0.0f : kMarkupLineStep * LineHeight(runs.back().desc.font);
}

void MarkupPage::Scroll(float delta)
{
    if (runs.empty())
        return;
    const MarkupRun &last = runs.back();
    float top = runs.front().desc.y;
    float bottom = last.desc.y + kMarkupLineStep * LineHeight(last.desc.font);
    float lowest = std::min(0.0f, y + h - bottom), highest = std::max(0.0f, y - top);
    delta = std::max(lowest, std::min(highest, delta));
    if (delta == 0)
        return;
    for (MarkupRun &r : runs)
        r.desc.y += delta;
    for (MarkupLink &l : runLinks)
        l.y += delta;
    for (MarkupImage &im : images)
        im.y += delta;
    for (MarkupLink &l : imageLinks)
        l.y += delta;
}
