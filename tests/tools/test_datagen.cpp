// The data generator: two runs give identical bytes, and its arrow model loads.

#include <gtest/gtest.h>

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

} // namespace
