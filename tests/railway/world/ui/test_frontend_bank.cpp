/** @file test_frontend_bank.cpp The generated frontend scene as the screens' texture bank. */
#include <cstring>

#include "engine/scene/mk_scene.h"
#include "railway/world/ui/frontend_bank.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/frontend_writer.h"

namespace {

// Each test builds the scene bytes, writes them into the fixture's folder and reads them back
// through MKSceneLoad, so writer and loader are checked against each other.
class FrontendBankTest : public RenderTest {
protected:
    void TearDown() override
    {
        // The scenes are reset first, while what the base fixture set up still stands.
        MKScenesReset();
        RenderTest::TearDown();
    }
};

TEST_F(FrontendBankTest, IndexInFolderIsTheUserValueAndStringsAreTableOne)
{
    const std::vector<uint8_t> bytes = BuildFrontendScene();
    ASSERT_FALSE(bytes.empty()) << "two bank parts name one picture or one string";
    // A second build must give the same bytes, so the output may depend on nothing that changes
    // between calls.
    EXPECT_EQ(bytes, BuildFrontendScene());
    folder_.Write("scenes/frontend.msf", bytes);
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &s), 1);
    // Each pair is a folder and its number of pictures: a count of 3 means indexes 0, 1 and 2
    // exist and index 3 gives 0.
    const std::pair<int, int> folders[] = {
        {FRONTEND_BUTTONS, 3}, {FRONTEND_BOXES, 3}, {FRONTEND_LISTS, 2}, {FRONTEND_OPTIONS, 3}, {FRONTEND_DIALS, 3}};
    for (auto &f : folders) {
        for (int i = 0; i < f.second; i++) {
            int t = MKSceneGetTexture(s, f.first, i);
            EXPECT_NE(t, 0) << f.first << " " << i;
            // Finding by user value i and getting by index i must give the same texture, so a
            // picture put in out of order fails here.
            EXPECT_EQ(MKSceneFindTexture(s, f.first, (uint32_t)i), t) << f.first << " " << i;
        }
        EXPECT_EQ(MKSceneGetTexture(s, f.first, f.second), 0);
    }
    EXPECT_STREQ(MKSceneGetString(s, 1, FRONTEND_STR_OK), "OK");
    EXPECT_STREQ(MKSceneGetString(s, 1, FRONTEND_STR_TIP_DRAG), FrontendStrings()[FRONTEND_STR_TIP_DRAG].c_str());
}

/** Every picture and string the mode bar, the main menu, the location and shopping screens and the camera pads
 *  name is in the bank, at its user value. */
TEST_F(FrontendBankTest, TheScreensFindEveryPictureAndStringTheyName)
{
    folder_.Write("scenes/frontend.msf", BuildFrontendScene());
    MKScene *s = nullptr;
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &s), 1);
    // Both ends are included: {1, 0, 17} and {1, 27, 30} leave out 18 to 26 of folder 1, and {2,
    // 0, 0} is a single picture.
    const struct {
        int folder, first, last;
    } kRanges[] = {{1, 0, 17},  {1, 27, 30}, {2, 0, 0},   {3, 4, 12}, {3, 17, 20}, {3, 25, 25},
                   {3, 27, 30}, {3, 32, 33}, {3, 36, 37}, {4, 0, 4},  {4, 19, 19}, {15, 0, 20}};
    for (const auto &r : kRanges)
        for (int i = r.first; i <= r.last; i++) {
            int t = MKSceneFindTexture(s, r.folder, (uint32_t)i);
            EXPECT_NE(t, 0) << r.folder << " " << i;
            EXPECT_EQ(MKSceneGetTexture(s, r.folder, i), t) << r.folder << " " << i;
        }
    const struct {
        int first, last;
    } kStrings[] = {{1, 30}, {42, 42}, {120, 131}, {211, 211}, {306, 308}};
    for (const auto &r : kStrings)
        for (int i = r.first; i <= r.last; i++) {
            const char *text = MKSceneGetString(s, 1, i);
            // This has to stop the test, because strlen below can't take a null pointer.
            ASSERT_NE(text, nullptr) << i;
            EXPECT_GT(strlen(text), 0u) << i;
        }
}

} // namespace
