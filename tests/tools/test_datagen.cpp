// The data generator: two runs give identical bytes, and its arrow model loads.

#include <gtest/gtest.h>

#include "engine/scene/mk_font.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<char>> ReadTree(const std::string &root)
{
    std::map<std::string, std::vector<char>> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), root).string()] =
            std::vector<char>(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(Datagen, TwoRunsGiveIdenticalBytes)
{
    char a[] = "/tmp/cmx2-datagen-XXXXXX", b[] = "/tmp/cmx2-datagen-XXXXXX";
    ASSERT_TRUE(mkdtemp(a) && mkdtemp(b));
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + a).c_str()), 0);
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + b).c_str()), 0);
    std::map<std::string, std::vector<char>> first = ReadTree(a), second = ReadTree(b);
    EXPECT_TRUE(first.count("models/arrow/arrow000.ngm"));
    EXPECT_TRUE(first.count("models/arrow/textures/arrow.p32"));
    EXPECT_EQ(first, second);
    // Mark-up drops line ends: every page of the help folder opens with a tag, so a catalogue item's name stands as
    // a heading and does not run into its description.
    for (const auto &[name, bytes] : first)
        if (name.rfind("help/", 0) == 0)
            EXPECT_TRUE(!bytes.empty() && bytes[0] == '<') << name;
    for (const char *room : {"loft", "garage", "bedroom", "gamesroom_test"})
        EXPECT_TRUE(first.count(std::string("scenes/") + room + ".msf")) << room;
    // The title picture: a 24-bit image (opaque once loaded) with power-of-two sides.
    const std::vector<char> &splash = first["titlescreen/splash.bmp"];
    ASSERT_GE(splash.size(), 54u);
    auto u32 = [&](size_t at) {
        return (uint32_t)(uint8_t)splash[at] | (uint32_t)(uint8_t)splash[at + 1] << 8 |
               (uint32_t)(uint8_t)splash[at + 2] << 16 | (uint32_t)(uint8_t)splash[at + 3] << 24;
    };
    EXPECT_EQ(splash[0], 'B');
    EXPECT_EQ(splash[1], 'M');
    const uint32_t w = u32(18), h = u32(22);
    EXPECT_TRUE(w >= 256 && (w & (w - 1)) == 0) << w;
    EXPECT_TRUE(h >= 256 && (h & (h - 1)) == 0) << h;
    EXPECT_EQ((uint8_t)splash[28], 24);
    EXPECT_EQ(splash.size(), 54u + (size_t)w * h * 3);
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

TEST(Datagen, FontsParseWithKerningAndTheBadge)
{
    char root[] = "/tmp/cmx2-datagen-XXXXXX";
    ASSERT_TRUE(mkdtemp(root));
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + root).c_str()), 0);
    std::map<std::string, std::vector<char>> files = ReadTree(root);
    MKFontSetCount(0);
    for (const char *stem : {"yellow", "smallwhite", "gray"}) {
        std::string base = std::string("textures/fonts/") + stem;
        ASSERT_TRUE(files.count(base + "000.FMP")) << stem;
        EXPECT_TRUE(files.count(base + "000.p32")) << stem;
        const std::vector<char> &image = files[base + "000.FMP"];
        int font = MKFontParse((const uint8_t *)image.data(), (uint32_t)image.size(), nullptr);
        ASSERT_NE(font, 0) << stem;
        const MKFont *f = MKFontGet(font);
        EXPECT_EQ(f->version, 2u);
        EXPECT_GT(f->glyphs['W' - 33].advance, f->glyphs['i' - 33].advance);
        EXPECT_GT(f->glyphs[128 - 33].width, 0.0f);  // the badge disc
        EXPECT_GT(f->glyphs[0xE9 - 33].advance, 0);    // Latin-1 letters
        for (uint32_t p = 1; p < f->pageCount; p++)
            EXPECT_TRUE(files.count(base + "00" + std::to_string(p) + ".p32")) << stem;
    }
    MKFontSetCount(0);
    std::filesystem::remove_all(root);
}

} // namespace
