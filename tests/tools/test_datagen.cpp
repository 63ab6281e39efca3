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
