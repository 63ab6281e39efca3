/** @file test_capture.cpp Screenshots and video capture on a fake pixel source in a temporary folder. */
#include "engine/core/mk_capture.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_tick.h"
#include "platform/video/plat_video.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Successful reads since SetUp. FakeScreen writes this number into the blue channel, so a test can
// tell from a file which read filled it.
int source_calls;
int source_fails_after = -1; ///< reads that succeed before every read fails (-1 never)

/** Pixel (x, y) of the fake screen: red x, green y, blue the read number. */
int FakeScreen(uint32_t width, uint32_t height, uint32_t *argb)
{
    // Tested before the count goes up, so a limit of 2 lets reads 1 and 2 through and fails from
    // the third on, with the count staying at 2.
    if (source_fails_after >= 0 && source_calls >= source_fails_after)
        return 0;
    // Counted before the pixels are filled, so the first read has blue 1, not 0.
    source_calls++;
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++)
            argb[y * width + x] = 0xFF000000u | ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | (uint32_t)source_calls;
    return 1;
}

// Reads four bytes at an offset as a little-endian number, the order both BMP and AVI use. The
// bytes go through uint8_t because a plain char may be signed and would spread its sign over the
// higher bits; the caller must keep at + 3 inside the string.
uint32_t U32(const std::string &b, size_t at)
{
    return (uint8_t)b[at] | ((uint8_t)b[at + 1] << 8) | ((uint8_t)b[at + 2] << 16) |
           ((uint32_t)(uint8_t)b[at + 3] << 24);
}

// Gives each test a temporary folder, a fake 10 x 3 screen and known capture settings. The capture
// state consists of globals, so SetUp and TearDown both reset it. No device is started: only the
// screen size in g_mkDevice is filled in.
class Capture : public ::testing::Test {
protected:
    TempWorkingFolder folder;
    void SetUp() override
    {
        MKScreenGrabReset();
        // Set after the reset, so that the fake source is in force whatever the reset does to the
        // source.
        MKScreenGrabSetPixelSource(FakeScreen);
        source_calls = 0;
        source_fails_after = -1;
        Screen(10, 3);
        snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "shots");
        snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), "video");
        std::filesystem::create_directories(folder.path + "/shots");
        std::filesystem::create_directories(folder.path + "/video");
        MKScreenGrabMode = 0;
        // An arbitrary starting tick, which later tests compare with to show that grabbing leaves
        // the game clock alone.
        MKSetGameTick(500);
    }
    void TearDown() override
    {
        MKScreenGrabReset();
        MKScreenGrabMode = 0;
        // The screen size and the folder names outlive the fixture, so the next test must not
        // inherit the fake screen or the temporary names.
        g_mkDevice.screenWidth = g_mkDevice.screenHeight = 0;
        snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "screenshots\\pc");
        snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), "c:");
    }
    void Screen(float w, float h)
    {
        g_mkDevice.screenWidth = w;
        g_mkDevice.screenHeight = h;
    }
};

TEST_F(Capture, IdleGrabAllocatesNothingAndTouchesNoFile)
{
    long live = XAllocLiveCount();
    MKScreenGrab();
    EXPECT_EQ(XAllocLiveCount(), live);
    EXPECT_EQ(source_calls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path + "/shots"));
}

// Each row of 24-bit pixels is padded to a multiple of four bytes: 10 pixels take 30 bytes and
// become 32, 3 pixels take 9 and become 12, and 640 pixels take 1920 and need none. The file is 54
// header bytes plus the rows.
TEST_F(Capture, ScreenshotIsABottomUpBmpWithRowsPaddedToFourBytes)
{
    struct {
        float w, h;
        uint32_t row, size;
    } cases[] = {
        {10, 3, 32, 54 + 32 * 3}, // 30 bytes of pixels padded to 32
        {640, 480, 1920, 921654},
        {3, 2, 12, 54 + 12 * 2},
    };
    int n = 0;
    for (auto c : cases) {
        MKScreenGrabReset();
        MKScreenGrabSetPixelSource(FakeScreen);
        Screen(c.w, c.h);
        MKScreenGrabMode = 1;
        MKScreenGrab();
        EXPECT_EQ(MKScreenGrabMode, 0) << "a single request is served once";
        // n runs from 0 to 2, so five zeros and one digit make the six-digit number of the file
        // name.
        std::string b = folder.Read("shots/ss" + std::string(5, '0') + std::to_string(n) + ".bmp");
        MKScreenshotCounter = ++n; // keep the files of earlier cases apart
        ASSERT_EQ(b.size(), c.size) << c.w;
        EXPECT_EQ(b.substr(0, 2), "BM");
        // The header offsets follow the BMP format: file size at 2, start of the pixels at 10,
        // info header size at 14, then width and height. A positive height means that the bottom
        // row is stored first.
        EXPECT_EQ(U32(b, 2), c.size);
        EXPECT_EQ(U32(b, 10), 54u);
        EXPECT_EQ(U32(b, 14), 40u);
        EXPECT_EQ(U32(b, 18), (uint32_t)c.w);
        EXPECT_EQ(U32(b, 22), (uint32_t)c.h);
        // Two 16-bit fields read as one number: the plane count 1 in the low half and 24 bits per
        // pixel in the high half.
        EXPECT_EQ(U32(b, 26), 1u | (24u << 16));
        EXPECT_EQ(U32(b, 34), c.row * (uint32_t)c.h);
        EXPECT_EQ(U32(b, 38), 3780u);
        // The top screen row (y 0) is the last row of the file; pixels are blue, green, red.
        size_t last = 54 + (size_t)c.row * ((uint32_t)c.h - 1);
        EXPECT_EQ((uint8_t)b[last + 3 * 2 + 2], 2) << "red of x 2";
        EXPECT_EQ((uint8_t)b[last + 3 * 2 + 1], 0) << "green of row 0";
        // FakeScreen puts y in green modulo 256, so for 480 rows the bottom row 479 gives 223.
        EXPECT_EQ((uint8_t)b[54 + 1], (uint8_t)((uint32_t)c.h - 1) & 0xFF) << "the first file row is the bottom";
        for (uint32_t pad = (uint32_t)c.w * 3; pad < c.row; pad++)
            EXPECT_EQ(b[54 + pad], 0);
    }
}

// The number is found by looking for a name that is not taken, starting from the counter. With 0
// and 1 present the three grabs write 2, 3 and 4, and the planted files keep their text.
TEST_F(Capture, ContinuousScreenshotsAreNumberedAfterTheFilesPresent)
{
    folder.WriteText("shots/ss000000.bmp", "x");
    folder.WriteText("shots/ss000001.bmp", "x");
    MKScreenGrabMode = 2;
    MKScreenGrab();
    // The first grab writes number 2 and leaves the counter there; the second finds that file
    // present and moves on to 3.
    EXPECT_EQ(MKScreenshotCounter, 2u) << "the counter stays at the free number until that file exists";
    MKScreenGrab();
    MKScreenGrab();
    EXPECT_EQ(MKScreenGrabMode, 2);
    // 150 bytes is the whole 10 x 3 picture: 54 + 32 * 3.
    for (const char *name : {"ss000002.bmp", "ss000003.bmp", "ss000004.bmp"})
        EXPECT_EQ(folder.Read(std::string("shots/") + name).size(), 150u) << name;
    EXPECT_EQ(folder.Read("shots/ss000000.bmp"), "x");
    EXPECT_EQ(MKGameTick(), 500u) << "grabs do not advance the game";
}

TEST_F(Capture, MissingFoldersAndOverlongNamesWriteNothingAndLogAttempts)
{
    snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "missing");
    // Mode 2 stays on after a failed grab, so the second call tries again. No file was made, so
    // both attempts use number 0.
    MKScreenGrabMode = 2;
    ::testing::internal::CaptureStderr();
    MKScreenGrab();
    MKScreenGrab();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Can't open screen grab file missing\\ss000000.bmp for writing!!\n"
                   "Can't open screen grab file missing\\ss000000.bmp for writing!!\n");
    EXPECT_EQ(MKGameTick(), 500u);

    // 120 characters of folder leave no room for "\ss000000.bmp" in 127.
    std::string long_folder(120, 'a');
    // The folder does exist, so only the length can stop the grab: 120 characters and the 13 of
    // "\ss000000.bmp" make 133.
    std::filesystem::create_directories(folder.path + "/" + long_folder);
    snprintf(MKScreenshotFolderName, sizeof(MKScreenshotFolderName), "%s", long_folder.c_str());
    ::testing::internal::CaptureStderr();
    MKScreenGrab();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("name too long"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path + "/" + long_folder));
    snprintf(MKVideoFolderName, sizeof(MKVideoFolderName), "%s", long_folder.c_str());
    ::testing::internal::CaptureStderr();
    MKVideoCaptureToggle();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(MKVideoCaptureRunning(), 0);
}

// Both sides are cut to a multiple of four: 1050 becomes 1048 and 10 becomes 8. A height of 3
// becomes 0, which gives an image size of 0 rather than an error.
TEST_F(Capture, FrameSizesRoundDownToMultiplesOfFour)
{
    struct {
        int w, h;
        uint32_t fw, fh, image;
    } cases[] = {
        {1680, 1050, 1680, 1048, 1680 * 3 * 1048},
        {640, 480, 640, 480, 921600},
        {10, 3, 8, 0, 0},
    };
    for (auto c : cases) {
        MKAviWriter *writer = MKAviWriterCreate();
        EXPECT_STREQ(writer->fileName, "Untitled.avi");
        EXPECT_EQ(writer->frameRate, 30u);
        MKAviSetFrameSize(writer, c.w, c.h);
        EXPECT_EQ(MKAviFrameWidth(writer), c.fw) << c.w;
        EXPECT_EQ(MKAviFrameHeight(writer), c.fh) << c.h;
        EXPECT_EQ(MKAviImageSize(writer), c.image) << c.w;
        MKAviWriterDestroy(writer);
    }
}

TEST_F(Capture, CaptureWritesFramesOfTheBottomRowsAndClosesWhole)
{
    Screen(10, 6); // frames of 8 x 4: the two top rows and two right columns are dropped
    // Number 0 is taken, so the capture goes to vv001.avi, and the counter is 1 at the end.
    folder.WriteText("video/vv000.avi", "taken");
    MKVideoCaptureToggle();
    ASSERT_EQ(MKVideoCaptureRunning(), 1);
    MKScreenGrab();
    MKScreenGrab();
    // Four grabs give three video frames, because the one that serves the screenshot is not added
    // to the video.
    MKScreenGrabMode = 1;
    MKScreenGrab(); // a screenshot request takes the frame instead
    MKScreenGrab();
    MKVideoCaptureToggle();
    EXPECT_EQ(MKVideoCaptureRunning(), 0);
    EXPECT_EQ(MKVideoCounter, 1u);
    std::string b = folder.Read("video/vv001.avi");
    const size_t frame = 8 * 3 * 4, header = 224;
    // Each frame is a chunk of 8 header bytes and 96 pixel bytes; the index has 8 header bytes and
    // 16 for each frame. So 224 + 3 * 104 + 8 + 48 = 592.
    ASSERT_EQ(b.size(), header + 3 * (8 + frame) + 8 + 3 * 16);
    // The RIFF size leaves out its own first 8 bytes, so it is 584 here. It can be known only when
    // the file is closed.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    // The first frame: bottom row first, its screen y is 5; blue is the read number.
    size_t p = header + 8;
    EXPECT_EQ((uint8_t)b[p + 0], 1);
    EXPECT_EQ((uint8_t)b[p + 1], 5);
    EXPECT_EQ((uint8_t)b[p + 3 * 7 + 2], 7) << "red of the last kept column";
    // Three rows of 24 bytes are skipped. The rows start at screen y 5 and go up, so the fourth is
    // y 2, the highest one kept.
    EXPECT_EQ((uint8_t)b[p + 3 * 8 * 3 + 1], 2) << "the fourth row is screen row 2";
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/shots/ss000000.bmp"));
}

TEST_F(Capture, CaptureEndsLoggedWhenAFrameFailsOrTheFileIsFull)
{
    Screen(8, 4);
    MKVideoCaptureToggle();
    ASSERT_EQ(MKVideoCaptureRunning(), 1);
    // The third read fails and ends the capture. The fourth grab then finds nothing running, which
    // is why the message is expected just once.
    source_fails_after = 2;
    MKScreenGrab();
    MKScreenGrab();
    ::testing::internal::CaptureStderr();
    MKScreenGrab();
    MKScreenGrab();
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Unable to write data to stream video\\vv000.avi: the capture ends\n") << "reported once";
    EXPECT_EQ(MKVideoCaptureRunning(), 0);
    std::string b = folder.Read("video/vv000.avi");
    EXPECT_EQ(U32(b, 4), b.size() - 8) << "the file was closed with its sizes";
    // The main AVI header's data starts at byte 32, and its total frame count is 16 bytes into it.
    EXPECT_EQ(U32(b, 32 + 16), 2u) << "two frames";

    source_fails_after = -1;
    MKVideoCaptureToggle();
    ASSERT_EQ(MKVideoCaptureRunning(), 1);
    // The limit is exactly the size of a closed file with two frames, 224 + 208 + 8 + 32 = 472. A
    // third frame would need another 104 bytes and a 16-byte index entry, so it must be refused
    // while the index still fits.
    PlatAviSetSizeLimit(MKVideoCaptureWriter()->file, 224 + 2 * (8 + 96) + 8 + 2 * 16);
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 4; i++)
        MKScreenGrab();
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("vv001.avi ends"), std::string::npos) << log;
    EXPECT_EQ(MKVideoCaptureRunning(), 0);
    b = folder.Read("video/vv001.avi");
    EXPECT_EQ(b.size(), 224u + 2 * 104 + 8 + 32);
    EXPECT_EQ(U32(b, 32 + 16), 2u);
}

} // namespace
