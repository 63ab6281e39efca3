/** @file test_frontend_bank.cpp The generated frontend scene as the screens' texture bank. */
#include "engine/scene/mk_scene.h"
#include "railway/world/frontend_bank.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/frontend_writer.h"

namespace {

// Builds the frontend scene in memory, writes it to the fixture's folder and loads it back, then
// checks that textures and strings are found by the numbers the screens use.
class FrontendBankTest : public RenderTest {
protected:
    void TearDown() override
    {
        // The test releases no scene itself, so this runs while the render fixture still stands.
        MKScenesReset();
        RenderTest::TearDown();
    }
};

TEST_F(FrontendBankTest, IndexInFolderIsTheUserValueAndStringsAreTableOne)
{
    const std::vector<uint8_t> bytes = BuildFrontendScene();
    ASSERT_FALSE(bytes.empty()) << "two bank parts name one picture or one string";
    EXPECT_EQ(bytes, BuildFrontendScene());
    folder_.Write("scenes/frontend.msf", bytes);
    MKScene *s = nullptr;
    // Written with a forward slash but asked for with a backslash: the loader must accept both.
    ASSERT_EQ(MKSceneLoad("scenes\\frontend.msf", &s), 1);
    const std::pair<int, int> folders[] = {{FRONTEND_BUTTONS, 3}, {FRONTEND_BOXES, 3}, {FRONTEND_LISTS, 2},
                                           {FRONTEND_OPTIONS, 3}, {FRONTEND_DIALS, 3}};
    for (auto &f : folders) {
        for (int i = 0; i < f.second; i++) {
            int t = MKSceneGetTexture(s, f.first, i);
            EXPECT_NE(t, 0) << f.first << " " << i;
            EXPECT_EQ(MKSceneFindTexture(s, f.first, (uint32_t)i), t) << f.first << " " << i;
        }
        // One past the end gives 0, which pins the folder's size: FRONTEND_LISTS answers 0 and 1,
        // not 2.
        EXPECT_EQ(MKSceneGetTexture(s, f.first, f.second), 0);
    }
    EXPECT_STREQ(MKSceneGetString(s, 1, FRONTEND_STR_OK), "OK");
    EXPECT_STREQ(MKSceneGetString(s, 1, FRONTEND_STR_TIP_DRAG), FrontendStrings()[FRONTEND_STR_TIP_DRAG].c_str());
}

} // namespace
