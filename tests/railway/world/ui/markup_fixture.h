/** @file markup_fixture.h Mark-up pages with fixed-advance metrics: files from a table in memory, textures by key
 *  from a small list, sprite draws and the wheel recorded or scripted. */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "railway/world/ui/markup_page.h"
#include "tests/railway/world/ui/ui_fixture.h"

/** One recorded sprite of a page. */
struct MarkupSprite {
    float x, y, w, h;
    int texture;
    uint32_t colour;
    bool clipped;
    float clip[4];
};

/** What the page services saw and answer. */
struct MarkupWorld {
    std::map<std::string, std::string> files; ///< name -> contents
    std::vector<std::string> reads;           ///< names asked for, in order
    std::vector<MarkupSprite> sprites;
    int32_t wheel = 0;
    double seconds = 100.0; ///< the clock
};

inline MarkupWorld g_markup;

constexpr int kMarkupTestKey = 0xAB;                      ///< the one name key that finds a texture
constexpr int kMarkupTestTexture = 7;                     ///< its handle
constexpr int kMarkupArrowUp = 8, kMarkupArrowDown = 9;   ///< arrow textures; every other texture is 16 x 16
constexpr int kMarkupPictureW = 32, kMarkupPictureH = 24; ///< the keyed texture's own size

class MarkupTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_markup = MarkupWorld();
        MarkupServices &m = GetMarkupServices();
        m.readFile = [](const char *name, std::string &out) {
            g_markup.reads.push_back(name);
            auto f = g_markup.files.find(name);
            if (f == g_markup.files.end() || f->second.empty())
                return false;
            out = f->second;
            return true;
        };
        m.textureByKey = [](uint32_t key) { return key == (uint32_t)kMarkupTestKey ? kMarkupTestTexture : 0; };
        m.textureSize = [](int texture, int *w, int *h) {
            if (texture == kMarkupTestTexture)
                *w = kMarkupPictureW, *h = kMarkupPictureH;
            else if (texture > 0) // the arrows, and the controls' bank textures
                *w = 16, *h = 16;
            else
                return 0;
            return 1;
        };
        m.drawSpriteClipped = [](float x, float y, float w, float h, float, int texture, uint32_t colour, float l,
                                 float t, float r, float b, uint32_t) {
            g_markup.sprites.push_back({x, y, w, h, texture, colour, true, {l, t, r, b}});
            return 1;
        };
        m.drawSpriteSimple = [](float x, float y, float w, float h, float, int texture, uint32_t colour, uint32_t) {
            g_markup.sprites.push_back({x, y, w, h, texture, colour, false, {0, 0, 0, 0}});
            return 1;
        };
        m.wheelDelta = [] { return g_markup.wheel; };
        m.seconds = [] { return g_markup.seconds; };
    }

    void TearDown() override
    {
        ResetMarkupServices();
        UiTest::TearDown();
    }

    /** The texts of a page's runs joined with "|". */
    static std::string RunTexts(const MarkupPage &page)
    {
        std::string s;
        for (const MarkupRun &r : page.runs)
            s += (s.empty() ? "" : "|") + r.text;
        return s;
    }
};
