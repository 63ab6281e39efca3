/** @file frontend_bank_track.cpp The frontend bank's pictures and strings for the track-laying screen.
 *
 * Each menu button shows its piece from above, drawn from the piece's own routes: the builder lays the piece
 * at the empty layout's start, its routes are sampled, and ballast, sleepers and rails are painted along them.
 * Lengths within a menu keep their order: a double straight shows longer than a straight, though not twice as
 * long, so that the short pieces stay readable; a piece too long for the button (the long bridge) is fitted.
 * Rails keep a gauge of a few pixels whatever the scale, so even a long piece reads as track. The plan is drawn
 * as the plan view shows the table, so a left-hand point turns up the picture when it runs to the right.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/mk_maths.h"
#include "railway/track/track_builders.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_route.h"
#include "tools/writers/frontend_bank_parts.h"

namespace {

constexpr int kTileW = 128, kTileH = 64; ///< a menu button's picture
constexpr float kEndMargin = 12.0f;      ///< pixels left free before and after the piece
constexpr float kSideMargin = 12.0f;     ///< pixels of its box left free above and below its middle line
constexpr float kSampleStep = 0.5f;      ///< world units between route samples

/**
 * The rows of a picture its box takes. A menu button is 54 pixels high, its middle 26 pixels below the tool bar's
 * top (the curves' 16), while the tool bar's buttons show down to a pixel below that top: each menu's box starts
 * 2 pixels below it, clear of those buttons, and ends a pixel above the button's own foot.
 */
struct Band {
    float top, bottom;
};
Band MenuBand(TrackMenu menu)
{
    const float quadHigh = 54, bandTop = 2;
    const float quadTop = (menu == TRACK_MENU_CURVES ? 16.0f : 26.0f) - quadHigh / 2;
    const float rows = (float)kTileH / quadHigh;
    return {(bandTop - quadTop) * rows, (quadHigh - 1) * rows};
}

/** A point of a piece's plan in world units, the piece running towards +u. */
struct PlanPoint {
    float u, v;
};
typedef std::vector<PlanPoint> PlanLine;

/** The plan of a piece: one line per pair of routes, and whether it is a bridge or the flexible track. */
struct Plan {
    std::vector<PlanLine> lines;
    bool bridge = false;
    bool flexible = false;
};

/** The flexible track as the user might bend it: an S between two straight ends. */
PlanLine FlexibleLine()
{
    const PlanPoint c[4] = {{0, 0}, {14, 0}, {16, -9}, {30, -9}};
    PlanLine line;
    for (int k = 0; k <= 40; k++) {
        float t = (float)k / 40, s = 1 - t;
        line.push_back({s * s * s * c[0].u + 3 * s * s * t * c[1].u + 3 * s * t * t * c[2].u + t * t * t * c[3].u,
                        s * s * s * c[0].v + 3 * s * s * t * c[1].v + 3 * s * t * t * c[2].v + t * t * t * c[3].v});
    }
    return line;
}

/** Lays a piece of the type at the empty layout's start and samples its routes. */
Plan PlanOf(uint32_t type)
{
    Plan plan;
    const TrackCatalogueEntry *entry = GetTrackCatalogueEntry(type);
    if (!entry)
        return plan;
    if (entry->builder == TRACK_BUILD_FLEX) {
        plan.flexible = true;
        plan.lines.push_back(FlexibleLine());
        return plan;
    }
    plan.bridge = entry->builder == TRACK_BUILD_BRIDGE;
    ClearLayout();
    BuildPieceOfType(type, 0, 0);
    TrackPiece &piece = PieceBeingLaid();
    ComputeRouteLengths(piece);
    for (uint32_t r = 0; r < piece.routeCount && r < kMaxPieceRoutes; r += 2) {
        const TrackRoute &route = piece.routes[r];
        int n = std::max(1, (int)std::ceil(route.length / kSampleStep));
        PlanLine line;
        for (int k = 0; k <= n; k++) {
            Vector4 p, frame[3];
            EvaluateRoute(route, route.length * (float)k / (float)n, p, frame);
            // As the plan view shows the table: x to the left and y down, so that the piece, which starts
            // facing -x, runs to the right with its left-hand side up.
            line.push_back({-p.x, p.y});
        }
        plan.lines.push_back(line);
    }
    ClearLayout();
    return plan;
}

void Bounds(const Plan &plan, float &u0, float &v0, float &u1, float &v1)
{
    MKBox box = MKBoxEmpty();
    for (const PlanLine &line : plan.lines)
        for (const PlanPoint &p : line)
            MKBoxGrow(box, Vector4(p.u, p.v, 0.0f));
    u0 = box.low.x, v0 = box.low.y, u1 = box.high.x, v1 = box.high.y;
}

/** @return the largest scale (pixels per world unit) at which the plan fits a box of the band's height */
float FitScale(const Plan &plan, const Band &band)
{
    float u0, v0, u1, v1;
    Bounds(plan, u0, v0, u1, v1);
    float su = (kTileW - 2 * kEndMargin) / std::max(u1 - u0, 1e-3f);
    float sv = (band.bottom - band.top - 2 * kSideMargin) / std::max(v1 - v0, 1e-3f);
    return std::min(su, sv);
}

/** A line of the plan in pixels, with the unit normal at each point. */
struct PixelLine {
    std::vector<PlanPoint> at, normal;
};

/** The line in pixels about a middle point, thinned to points about 2.5 pixels apart (finer adds nothing but
 *  work). */
PixelLine ToPixels(const PlanLine &line, float scale, float cu, float cv, float middle)
{
    PixelLine out;
    for (size_t i = 0; i < line.size(); i++) {
        PlanPoint q = {kTileW / 2.0f + (line[i].u - cu) * scale, middle + (line[i].v - cv) * scale};
        if (!out.at.empty() && i + 1 < line.size() && std::hypot(q.u - out.at.back().u, q.v - out.at.back().v) < 2.5f)
            continue;
        out.at.push_back(q);
    }
    for (size_t i = 0; i < out.at.size(); i++) {
        const PlanPoint &a = out.at[i > 0 ? i - 1 : i], &b = out.at[i + 1 < out.at.size() ? i + 1 : i];
        float du = b.u - a.u, dv = b.v - a.v, len = std::hypot(du, dv);
        out.normal.push_back(len > 0 ? PlanPoint{-dv / len, du / len} : PlanPoint{0, 1});
    }
    return out;
}

/** Strokes a line offset sideways by a number of pixels. */
void Stroke(Picture &p, const PixelLine &line, float offset, float width, Colour c)
{
    for (size_t i = 0; i + 1 < line.at.size(); i++) {
        const PlanPoint &a = line.at[i], &b = line.at[i + 1], &na = line.normal[i], &nb = line.normal[i + 1];
        Line(p, a.u + na.u * offset, a.v + na.v * offset, b.u + nb.u * offset, b.v + nb.v * offset, width, c);
    }
}

/** Sleepers across the line every pitch pixels. */
void Sleepers(Picture &p, const PixelLine &line, float halfLength, float pitch, Colour c)
{
    float run = pitch / 2;
    for (size_t i = 0; i + 1 < line.at.size(); i++) {
        const PlanPoint &a = line.at[i], &b = line.at[i + 1], &n = line.normal[i];
        float len = std::hypot(b.u - a.u, b.v - a.v);
        for (; run < len; run += pitch) {
            float t = run / len, x = a.u + (b.u - a.u) * t, y = a.v + (b.v - a.v) * t;
            Line(p, x - n.u * halfLength, y - n.v * halfLength, x + n.u * halfLength, y + n.v * halfLength, 1.6f, c);
        }
        run -= len;
    }
}

Picture PiecePicture(const Plan &plan, float scale, const Band &box)
{
    Picture p(kTileW, kTileH);
    RoundRect(p, 0.5f, box.top + 0.5f, kTileW - 0.5f, box.bottom - 0.5f, 8, Hex(0x3C5A46), Hex(0x26402E), Hex(0x9CB8A4),
              1.5f);
    float u0, v0, u1, v1;
    Bounds(plan, u0, v0, u1, v1);
    const float gauge = std::clamp(0.875f * scale, 2.2f, 5.0f), band = gauge + 3.5f;
    std::vector<PixelLine> lines;
    for (const PlanLine &line : plan.lines)
        lines.push_back(ToPixels(line, scale, (u0 + u1) / 2, (v0 + v1) / 2, (box.top + box.bottom) / 2));
    for (const PixelLine &l : lines) {
        if (plan.bridge) {
            Stroke(p, l, -band - 1.5f, 2.6f, Hex(0xC05A3C));
            Stroke(p, l, band + 1.5f, 2.6f, Hex(0xC05A3C));
            Sleepers(p, l, band + 2.5f, 9, Hex(0x8A3A28));
        }
        Stroke(p, l, 0, 2 * band, plan.bridge ? Hex(0x5C5C64) : Hex(0xA49C8C));
    }
    for (const PixelLine &l : lines)
        Sleepers(p, l, gauge + 2.2f, std::max(3.5f, 0.7f * scale), Hex(0x6E4A30));
    for (const PixelLine &l : lines) {
        Stroke(p, l, -gauge, 1.4f, Hex(0xE6EAF0));
        Stroke(p, l, gauge, 1.4f, Hex(0xE6EAF0));
    }
    if (plan.flexible && !lines.empty()) {
        // The flexible track's handles: it is bent by dragging them.
        const PixelLine &l = lines[0];
        for (size_t i : {(size_t)0, l.at.size() / 2, l.at.size() - 1})
            Disc(p, l.at[i].u, l.at[i].v, 3.2f, Hex(0xFFE070), Hex(0xE0A020), Hex(0x604010), 1);
    }
    return p;
}

/** The scale every piece of a menu is drawn at: the largest at which all but the bridges fit. */
float MenuScale(TrackMenu menu)
{
    float scale = 1e30f;
    for (uint32_t k = 0; k < TrackMenuButtonCount(menu); k++) {
        uint32_t type = TrackMenuType(menu, k);
        const TrackCatalogueEntry *e = GetTrackCatalogueEntry(type);
        if (e && e->builder != TRACK_BUILD_BRIDGE)
            scale = std::min(scale, FitScale(PlanOf(type), MenuBand(menu)));
    }
    return scale;
}

/** Between the menu's common scale and the piece's own fit: a piece twice as long shows about 1.4 times as long,
 *  so the short ones stay large enough to read while the order of lengths stays plain. */
Picture MenuPicture(TrackMenu menu, uint32_t button)
{
    Plan plan = PlanOf(TrackMenuType(menu, button));
    const Band box = MenuBand(menu);
    float fit = FitScale(plan, box);
    return PiecePicture(plan, std::min(fit, std::sqrt(MenuScale(menu) * fit)), box);
}

template <TrackMenu Menu, uint32_t Index>
Picture Button()
{
    return MenuPicture(Menu, Index);
}

/** The band behind the menus: a yellow strip that lets the table show through. */
Picture YellowBar()
{
    Picture p(128, 32);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 31.5f, 2, Hex(0xF4D060, 0.5f), Hex(0xD8A828, 0.5f), Hex(0x8A6A18, 0.7f), 0.8f);
    return p;
}

const FrontendLook kLooks[] = {
    {9, 0, "straight", Button<TRACK_MENU_STRAIGHTS, 0>},
    {9, 1, "double_straight", Button<TRACK_MENU_STRAIGHTS, 1>},
    {9, 2, "long_straight", Button<TRACK_MENU_STRAIGHTS, 2>},
    {9, 3, "short_straight", Button<TRACK_MENU_STRAIGHTS, 3>},
    {9, 4, "girder_bridge", Button<TRACK_MENU_STRAIGHTS, 4>},
    {9, 5, "long_bridge", Button<TRACK_MENU_STRAIGHTS, 5>},
    {9, 6, "yellow_bar", YellowBar},
    {8, 0, "curve_r1", Button<TRACK_MENU_CURVES, 0>},
    {8, 1, "double_curve_r1", Button<TRACK_MENU_CURVES, 1>},
    {8, 2, "curve_r2", Button<TRACK_MENU_CURVES, 2>},
    {8, 3, "double_curve_r2", Button<TRACK_MENU_CURVES, 3>},
    {8, 4, "curve_r3", Button<TRACK_MENU_CURVES, 4>},
    {8, 5, "double_curve_r3", Button<TRACK_MENU_CURVES, 5>},
    {8, 6, "flexible", Button<TRACK_MENU_CURVES, 6>},
    {8, 7, "large_radius_curve", Button<TRACK_MENU_CURVES, 7>},
    {8, 8, "half_curve", Button<TRACK_MENU_CURVES, 8>},
    {7, 0, "left_standard_point", Button<TRACK_MENU_POINTS, 0>},
    {7, 1, "right_standard_point", Button<TRACK_MENU_POINTS, 1>},
    {7, 2, "left_curved_point", Button<TRACK_MENU_POINTS, 2>},
    {7, 3, "right_curved_point", Button<TRACK_MENU_POINTS, 3>},
    {7, 4, "y_point", Button<TRACK_MENU_POINTS, 4>},
    {7, 5, "left_long_point", Button<TRACK_MENU_POINTS, 5>},
    {7, 6, "right_long_point", Button<TRACK_MENU_POINTS, 6>},
    {7, 7, "left_diamond_crossing", Button<TRACK_MENU_POINTS, 7>},
    {7, 8, "right_diamond_crossing", Button<TRACK_MENU_POINTS, 8>},
};

const FrontendText kTexts[] = {
    {49, "Straights"},
    {50, "Choose from the straights and the bridges"},
    {51, "Curves"},
    {52, "Choose from the curves and the flexible track"},
    {53, "Points"},
    {54, "Choose from the points and the crossings"},
    {55, "Level"},
    {56, "Rising"},
    {57, "Falling"},
    {58, "The incline of the next piece: level, rising or falling"},
    {61, "Rotate"},
    {62, "Turn the piece round at the open end"},
    {63, "Undo"},
    {64, "Take back the last change to the track"},
    {65, "Normal"},
    {66, "Plan"},
    {67, "Switch between the plan view and the normal view"},
    {68, "Labels off"},
    {69, "Labels on"},
    {70, "Print"},
    {71, "Print the track schematic"},
    {72, "Rest the pointer to see the piece, click to lay it, right click to turn it"},
    {73, "Show or hide the catalogue numbers"},
};

} // namespace

FrontendBankPart FrontendBankTrack()
{
    return MakeFrontendBankPart("track", kLooks, kTexts);
}
