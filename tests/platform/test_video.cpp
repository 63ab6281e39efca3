/** @file test_video.cpp The AVI writer: the file read back by a RIFF walker of our own. */
#include "platform/video/plat_video.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Checks the AVI writer by closing a file and parsing its bytes back independently of the writer.
// A synthetic bitmap header goes in at creation, frames follow, and the file is read only after
// the close. A recursive walk flattens the RIFF tree into paths, offsets and sizes, and the tests
// read little-endian fields at those offsets. The other tests cover the size limit and refused
// arguments.
uint32_t U32(const std::string &b, size_t at)
{
    return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) |
           ((uint32_t)(uint8_t)b[at + 3] << 24);
}

/** One chunk of the tree: its path of tags ("RIFF/AVI /LIST/hdrl/avih"), data offset and size. */
struct Chunk {
    std::string path;
    size_t data;
    uint32_t size;
};

/** Walks the chunks of [from, to), descending into RIFF and LIST; fails the test on a chunk that
 *  runs past its parent. */
void Walk(const std::string &b, size_t from, size_t to, const std::string &parent, std::vector<Chunk> &out)
{
    // Invariant: at stands on a chunk header at the start of each pass, and fewer than 8 bytes
    // left end the loop.
    size_t at = from;
    while (at + 8 <= to) {
        std::string tag = b.substr(at, 4);
        uint32_t size = U32(b, at + 4);
        // A failed ASSERT returns from this call only, so the enclosing walks carry on with their
        // own chunks.
        ASSERT_LE(at + 8 + size, to) << parent << "/" << tag;
        if (tag == "RIFF" || tag == "LIST") {
            std::string kind = b.substr(at + 8, 4);
            // A list's size counts its 4-byte kind, so the children start 12 bytes in and fill
            // size - 4 bytes.
            out.push_back({parent + tag + "/" + kind, at + 12, size - 4});
            Walk(b, at + 12, at + 8 + size, parent + tag + "/" + kind + "/", out);
        } else {
            out.push_back({parent + tag, at + 8, size});
        }
        // RIFF pads odd chunks to an even length without counting the pad: a size of 5 advances 14
        // bytes.
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(at, to) << "chunks fill " << parent;
}

// Builds a 40-byte header for 24-bit pixels. Rows carry no padding in the image size, so it fits
// widths whose width * 3 is a multiple of 4, such as 8 (24 bytes a row).
std::vector<uint8_t> BitmapHeader(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> h(40, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            h[at + i] = (uint8_t)(v >> (8 * i));
    };
    put(0, 40);
    put(4, width);
    put(8, height);
    // Planes and bit depth are 16-bit fields; their high bytes stay zero from the fill.
    h[12] = 1;
    h[14] = 24;
    put(20, width * 3 * height);
    return h;
}

TEST(PlatformVideo, ThreeFramesReadBackAsARiffTree)
{
    TempWorkingFolder folder;
    const uint32_t w = 8, h = 4, image = w * 3 * h;
    std::vector<uint8_t> header = BitmapHeader(w, h);
    PlatAviWriter *writer = PlatAviCreate("vv000.avi", 30, header.data());
    ASSERT_NE(writer, nullptr);
    for (int f = 0; f < 3; f++) {
        // Each frame has its own fill byte, so frames written in the wrong order would fail the
        // comparison below.
        std::vector<uint8_t> frame(image, (uint8_t)(0x10 + f));
        ASSERT_EQ(PlatAviWriteFrame(writer, frame.data(), image), PLAT_AVI_WRITTEN);
    }
    EXPECT_EQ(PlatAviFrameCount(writer), 3u);
    ASSERT_EQ(PlatAviClose(writer), 1);

    std::string b = folder.Read("vv000.avi");
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(U32(b, 4), b.size() - 8) << "RIFF size patched";
    std::vector<Chunk> chunks;
    Walk(b, 0, b.size(), "", chunks);
    std::map<std::string, Chunk> one;
    std::vector<Chunk> frames;
    for (const Chunk &c : chunks) {
        // The frames share one path, so a map would keep only the last; the vector keeps them in
        // file order.
        if (c.path == "RIFF/AVI /LIST/movi/00db")
            frames.push_back(c);
        else
            one[c.path] = c;
    }
    const std::string hdrl = "RIFF/AVI /LIST/hdrl/";
    // Checked first because operator[] on the map would insert an empty chunk for a missing path.
    ASSERT_TRUE(one.count(hdrl + "avih") && one.count(hdrl + "LIST/strl/strh") && one.count(hdrl + "LIST/strl/strf"));
    ASSERT_TRUE(one.count("RIFF/AVI /idx1"));

    const Chunk avih = one[hdrl + "avih"];
    EXPECT_EQ(avih.size, 56u);
    EXPECT_EQ(U32(b, avih.data + 16), 3u) << "total frames";
    EXPECT_EQ(U32(b, avih.data + 24), 1u) << "streams";
    EXPECT_EQ(U32(b, avih.data + 32), w);
    EXPECT_EQ(U32(b, avih.data + 36), h);

    const Chunk strh = one[hdrl + "LIST/strl/strh"];
    EXPECT_EQ(b.substr(strh.data, 4), "vids");
    EXPECT_EQ(b.substr(strh.data + 4, 4), "DIB ");
    EXPECT_EQ(U32(b, strh.data + 20), 1u) << "scale";
    EXPECT_EQ(U32(b, strh.data + 24), 30u) << "rate";
    EXPECT_EQ(U32(b, strh.data + 32), 3u) << "length";

    const Chunk strf = one[hdrl + "LIST/strl/strf"];
    ASSERT_EQ(strf.size, 40u);
    EXPECT_EQ(b.substr(strf.data, 40), std::string(header.begin(), header.end()));

    ASSERT_EQ(frames.size(), 3u);
    // The list's data begins after its kind, so 4 back is the movi tag, the base of the index
    // offsets. With 96-byte frames the entries hold 4, 108 and 212.
    size_t movi_tag = one["RIFF/AVI /LIST/movi"].data - 4;
    const Chunk idx = one["RIFF/AVI /idx1"];
    ASSERT_EQ(idx.size, 3u * 16);
    for (size_t f = 0; f < 3; f++) {
        EXPECT_EQ(frames[f].size, image);
        EXPECT_EQ(b.substr(frames[f].data, image), std::string(image, (char)(0x10 + f)));
        size_t e = idx.data + f * 16;
        EXPECT_EQ(b.substr(e, 4), "00db");
        EXPECT_EQ(U32(b, e + 4), 0x10u) << "key frame";
        EXPECT_EQ(movi_tag + U32(b, e + 8), frames[f].data - 8) << "index offset from the movi tag";
        EXPECT_EQ(U32(b, e + 12), image);
    }
}

TEST(PlatformVideo, AFrameThatWouldPassTheLimitIsRefusedAndTheFileStaysWhole)
{
    TempWorkingFolder folder;
    std::vector<uint8_t> header = BitmapHeader(4, 4);
    PlatAviWriter *writer = PlatAviCreate("full.avi", 30, header.data());
    ASSERT_NE(writer, nullptr);
    std::vector<uint8_t> frame(48, 7);
    // Room for exactly two frames: 224 bytes up to the first frame, 56 for each frame chunk, 8 for
    // the index header and 16 for each index entry, 376 in all. A third frame would need 72 more.
    PlatAviSetSizeLimit(writer, 224 + 2 * (8 + 48) + 8 + 2 * 16);
    EXPECT_EQ(PlatAviWriteFrame(writer, frame.data(), 48), PLAT_AVI_WRITTEN);
    EXPECT_EQ(PlatAviWriteFrame(writer, frame.data(), 48), PLAT_AVI_WRITTEN);
    EXPECT_EQ(PlatAviWriteFrame(writer, frame.data(), 48), PLAT_AVI_FULL);
    EXPECT_EQ(PlatAviClose(writer), 1);
    std::string b = folder.Read("full.avi");
    EXPECT_EQ(b.size(), 224u + 2 * 56 + 8 + 32) << "exactly at the limit";
    std::vector<Chunk> chunks;
    // The walk's own checks show that the refused frame left no partial chunk behind.
    Walk(b, 0, b.size(), "", chunks);
}

TEST(PlatformVideo, UnusableHeadersAndFoldersAreRefused)
{
    TempWorkingFolder folder;
    std::vector<uint8_t> header = BitmapHeader(4, 4);
    EXPECT_EQ(PlatAviCreate("missing\\vv000.avi", 30, header.data()), nullptr);
    EXPECT_EQ(PlatAviCreate("vv000.avi", 0, header.data()), nullptr);
    // A zero width also makes the header's image size zero.
    std::vector<uint8_t> empty = BitmapHeader(0, 4);
    EXPECT_EQ(PlatAviCreate("vv000.avi", 30, empty.data()), nullptr);
    // Closing null reports success, the same 1 as a completed file.
    EXPECT_EQ(PlatAviClose(nullptr), 1);
}

} // namespace
