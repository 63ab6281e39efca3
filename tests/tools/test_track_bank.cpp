/** @file test_track_bank.cpp The track-laying screen's part of the frontend bank: a picture for every menu button,
 *  drawn the way the plan view shows the piece, and the screen's texts. */
#include <gtest/gtest.h>

#include <algorithm>

#include "railway/track/track_catalogue.h"
#include "tools/writers/frontend_bank_parts.h"
#include "tools/writers/frontend_writer.h"

namespace {

const FrontendLook *FindLook(const FrontendBankPart &part, int32_t folder, int32_t user)
{
    for (size_t i = 0; i < part.lookCount; i++)
        if (part.looks[i].folder == folder && part.looks[i].user == user)
            return &part.looks[i];
    return nullptr;
}

/** The rows of the topmost and bottommost rail pixels (near white) in a band of columns; -1 when none. */
void RailRows(const Picture &p, int x0, int x1, int &top, int &bottom)
{
    top = bottom = -1;
    for (int y = 0; y < p.h; y++)
        for (int x = x0; x < x1; x++) {
            const Colour &c = p.px[(size_t)(y * p.w + x)];
            if (c.r > 0.8f && c.g > 0.8f && c.b > 0.8f) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
}

TEST(TrackBank, EveryMenuButtonHasAPieceAndTheScreenItsTexts)
{
    const FrontendBankPart part = FrontendBankTrack();
    const struct {
        TrackMenu menu;
        int32_t page;
    } kPages[] = {{TRACK_MENU_STRAIGHTS, 9}, {TRACK_MENU_CURVES, 8}, {TRACK_MENU_POINTS, 7}};
    for (const auto &m : kPages)
        for (uint32_t k = 0; k < TrackMenuButtonCount(m.menu); k++) {
            const FrontendLook *look = FindLook(part, m.page, (int32_t)k);
            ASSERT_NE(look, nullptr) << m.page << " " << k;
            Picture p = look->paint();
            int top, bottom;
            RailRows(p, 0, p.w, top, bottom);
            EXPECT_GE(top, 0) << "no rails on page " << m.page << " picture " << k;
        }
    // The scroll tips 59 and 60 are shared with the other strips, so the whole bank is asked for the texts.
    const std::vector<std::string> &strings = FrontendStrings();
    for (int32_t id = 49; id <= 73; id++)
        EXPECT_TRUE((size_t)id < strings.size() && !strings[(size_t)id].empty()) << id;
}

TEST(TrackBank, PointsTurnToTheirOwnSideAsThePlanViewShowsThem)
{
    // Running to the right, as the plan view shows a piece laid from the start, left is up the picture.
    const FrontendBankPart part = FrontendBankTrack();
    const struct {
        int32_t button;
        bool left;
    } kCases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {5, true}, {6, false}};
    for (const auto &c : kCases) {
        Picture p = FindLook(part, 7, c.button)->paint();
        int startTop, startBottom, endTop, endBottom;
        RailRows(p, p.w / 8, p.w / 4, startTop, startBottom);
        RailRows(p, p.w * 3 / 4, p.w * 7 / 8, endTop, endBottom);
        if (c.left) {
            EXPECT_LT(endTop, startTop - 3) << c.button;
            EXPECT_LE(endBottom, startBottom + 1) << c.button;
        } else {
            EXPECT_GT(endBottom, startBottom + 3) << c.button;
            EXPECT_GE(endTop, startTop - 1) << c.button;
        }
    }
}

} // namespace
