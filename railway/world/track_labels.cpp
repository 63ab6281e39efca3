/** @file track_labels.cpp The plan view's catalogue-number labels.
 *
 * The track drawing hands over every piece's label each frame, with where the piece runs on the screen. Here each
 * label is sized to its text in the label font, and the placer (piece_labels.cpp) puts it on its piece where the
 * piece is longer than the text, else beside the piece, apart from the other labels, off the track and inside the
 * rows the screen's bars leave free; a label with no such room is left out until a closer view spreads the
 * pieces; a label away from its piece is tied to it by a thin line. Placing is done again only when what it
 * depends on changed (the layout, the view, the window): a frame that hands over what the last one did keeps the
 * last placement, so a still plan costs the drawing of its text alone; and a plan so large that placing it takes
 * more than a share of a frame waits for the view to rest before its labels come back. A dark shadow keeps the
 * light text readable over light track.
 *
 * The labels are text in screen pixels, and the rakes, scenery and effects drawn after the track would cover
 * them, so the set is only marked ready there and drawn by the World once the 3-D world is finished, before the
 * HUD goes over it.
 */
#include "railway/world/track_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/mk_device.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_text.h"
#include "platform/system/plat_system.h"
#include "railway/track/piece_labels.h"
#include "railway/track/track_assets.h"
#include "railway/world/plan_framing.h"
#include "railway/world/ui/screen_labels.h"

namespace {

constexpr int32_t kLabelFont = 2;               ///< the small white font
constexpr float kLabelMargin = 4.0f;            ///< pixels round a label's text
constexpr float kLabelLeastHeight = 14.0f;      ///< pixels a label's box is high at least
constexpr float kLabelGap = 2.0f;               ///< pixels kept between labels, and between a label and the track
constexpr uint32_t kLabelRows = 3;              ///< rows of places beside a piece: further out a label is lost
constexpr uint32_t kShadowColour = 0xC0000000u; ///< behind the text, one pixel down and right
constexpr uint32_t kPlacingBudget = 4000;       ///< microseconds a placing may take on every frame of a move

constexpr uint32_t kLeaderColour = 0xFFF0F0F0u; ///< the line from a piece to its label, as light as the text

/** A point of a leader line, in screen pixels. */
struct LeaderVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

PieceLabelPlacer sPlacer;                    ///< this frame's labels
ScreenLabelSet sLabels;                      ///< the labels placed, as drawn
LeaderVertex sLeaders[4 * kMaxScreenLabels]; ///< each leader twice: its shadow, then the line
uint32_t sLeaderLines = 0;                   ///< lines in sLeaders
uint64_t sPlacement = 0;                     ///< the fingerprint of what sLabels was placed from
uint64_t sHandedOver = 0;                    ///< the fingerprint of the last frame's labels
TrackLabelCounts sCounts = {};               ///< what the last placing came to
bool sReady = false;                         ///< placed this frame and not drawn yet

void Clear()
{
    sPlacer.Clear();
    sReady = false;
}

/** A text descriptor of the label font at a pixel position. */
MKTextDesc LabelText(const char *text, float x, float y)
{
    MKTextDesc d = {};
    d.string = text;
    d.font = kLabelFont;
    d.x = x;
    d.y = y;
    d.flags = MK_TEXT_PIXELS | MK_TEXT_FADE | MK_TEXT_FONT;
    return d;
}

/** A label's box is as high as a line of the label font. */
float LabelHeight()
{
    const float textHeight = static_cast<float>(MKFontGetHeight(kLabelFont));
    return textHeight > kLabelLeastHeight ? textHeight : kLabelLeastHeight;
}

/** Sizes the label's box to its text, so that the placer keeps whole texts apart. */
uint32_t Add(PieceLabelSpot &spot)
{
    MKTextDesc d = LabelText(spot.text, 0, 0);
    spot.width = static_cast<float>(MKTextWidth(&d)) + kLabelMargin;
    spot.height = LabelHeight();
    return sPlacer.Add(spot) ? 0 : 1;
}

/** Between the screens' top bars and the camera pads, across the whole window. */
PieceLabelRules PlanLabelRules()
{
    const PlanViewport view = CurrentPlanViewport();
    return {{0.0f, view.freeTop, view.width, view.freeBottom}, kLabelGap, true, false, kLabelRows};
}

/** Adds the line that ties a label placed away from its piece to the piece, over a shadow as the text has. */
void AddLeader(uint32_t i)
{
    float line[4];
    if (!sPlacer.Leader(i, line))
        return;
    for (float offset : {1.0f, 0.0f}) {
        const uint32_t colour = offset > 0.0f ? kShadowColour : kLeaderColour;
        sLeaders[2 * sLeaderLines] = {line[0] + offset, line[1] + offset, 0.0f, 1.0f, colour};
        sLeaders[2 * sLeaderLines + 1] = {line[2] + offset, line[3] + offset, 0.0f, 1.0f, colour};
        sLeaderLines++;
    }
}

/** Takes the placed labels into the set that draws them, centred in their boxes on whole pixels, with their
 *  leader lines. */
void TakePlacement()
{
    sLabels.count = 0;
    sLeaderLines = 0;
    for (uint32_t i = 0; i < sPlacer.Count() && sLabels.count < kMaxScreenLabels; i++) {
        if (sPlacer.Placed(i) == PIECE_LABEL_LEFT_OUT)
            continue;
        const PieceLabelBox &box = sPlacer.Box(i);
        ScreenLabel &label = sLabels.labels[sLabels.count++];
        label.x = std::round(0.5f * (box.left + box.right));
        label.y = std::round(0.5f * (box.top + box.bottom));
        label.width = box.right - box.left;
        label.height = box.bottom - box.top;
        label.anchor = LABEL_CENTRED; // the placer kept the boxes apart
        std::snprintf(label.text, sizeof label.text, "%s", sPlacer.Spot(i).text);
        AddLeader(i);
    }
}

/** Draws the leader lines in their vertex colour, untextured. */
void DrawLeaders()
{
    if (sLeaderLines == 0)
        return;
    MKSetTexture(0, 0);
    MKSetMaterialStates(MK_MAP_VERTEX_COLOUR, 0.0f, 1);
    MKSetVertexShader(GFX_FVF_XYZRHW | GFX_FVF_DIFFUSE);
    MKDrawPrimitiveUP(GFX_PT_LINELIST, sLeaderLines, sLeaders, sizeof(LeaderVertex));
}

/**
 * Places the labels when what was handed over changed since they were last placed. A plan whose placing costs more
 * than its share of a frame is not placed while it moves: its labels wait until the first frame the view rests,
 * rather than hold every frame of a zoom or a pan.
 */
void Resolve()
{
    const PieceLabelRules rules = PlanLabelRules();
    const uint64_t placement = sPlacer.Fingerprint(rules);
    const bool moving = placement != sHandedOver;
    sHandedOver = placement;
    sReady = true;
    if (placement == sPlacement)
        return;
    if (moving && sCounts.lastPlacingMicros > kPlacingBudget) {
        sLabels.count = 0;
        sLeaderLines = 0;
        sPlacement = 0; // nothing placed: the first still frame places
        return;
    }
    const uint64_t start = PlatCounterNow();
    sPlacer.Place(rules);
    TakePlacement();
    sPlacement = placement;
    sCounts.lastPlacingMicros = static_cast<uint32_t>(std::min<uint64_t>(PlatCounterNow() - start, UINT32_MAX));
    sCounts.placings++;
    sCounts.shown = sLabels.count;
    sCounts.inView = sCounts.labelled = 0;
    for (uint32_t i = 0; i < sPlacer.Count(); i++) {
        const PieceLabelSpot &s = sPlacer.Spot(i);
        const bool seen = s.x >= rules.bounds.left && s.x <= rules.bounds.right && s.y >= rules.bounds.top &&
                          s.y <= rules.bounds.bottom;
        sCounts.inView += seen;
        sCounts.labelled += seen && sPlacer.Placed(i) != PIECE_LABEL_LEFT_OUT;
    }
}

/** How far the letters of a text reach above and below their baseline in the label font, pixels. */
void TextReach(const char *text, float &above, float &below)
{
    above = below = 0.0f;
    const MKFont *font = MKFontGet(kLabelFont);
    if (font == nullptr)
        return;
    const int glyphs = font->version == 2 ? MK_FONT_GLYPHS : MK_FONT_GLYPHS_OLD;
    for (const char *c = text; *c != '\0'; c++) {
        const int k = static_cast<uint8_t>(*c) - 33;
        if (k < 0 || k >= glyphs)
            continue;
        const MKFontGlyph &glyph = font->glyphs[k];
        above = std::max(above, static_cast<float>(glyph.rise));
        below = std::max(below, static_cast<float>(glyph.pixelHeight - glyph.rise));
    }
}

/**
 * The text within [x, x + width], aligned there (the label fits its text, so nothing is squeezed), and centred
 * down the label's box, whose top is 2 pixels under y: the font draws from the baseline, and the placer kept the
 * box, not the pen's line, apart from the other labels and the track.
 */
void DrawLabelText(float x, float y, float width, int32_t align, uint32_t colour, const char *text)
{
    MKTextDesc d = LabelText(text, x, y);
    const float textWidth = static_cast<float>(MKTextWidth(&d));
    float above, below;
    TextReach(text, above, below);
    const float baseline = std::round(y + 2.0f + 0.5f * (LabelHeight() - above - below) + above);
    d.x = align == LABEL_ALIGN_RIGHT    ? x + width - textWidth
          : align == LABEL_ALIGN_CENTRE ? x + (width - textWidth) / 2
                                        : x;
    d.flags |= MK_TEXT_COLOUR;
    const float left = d.x;
    d.x = left + 1;
    d.y = baseline + 1;
    d.colour = d.spare = kShadowColour;
    MKTextDraw(&d);
    d.x = left;
    d.y = baseline;
    d.colour = d.spare = colour;
    MKTextDraw(&d);
}

} // namespace

void InstallTrackLabels()
{
    // Nothing is carried over from an earlier plan: in particular a costly one's placing time, which would hide
    // a small plan's labels on its first frame.
    sPlacer.Clear();
    sLabels.count = 0;
    sLeaderLines = 0;
    sPlacement = sHandedOver = 0;
    sCounts = {};
    sReady = false;
    TrackDrawHooks &hooks = GetTrackDrawHooks();
    hooks.clearLabels = Clear;
    hooks.addLabel = Add;
    hooks.drawLabels = Resolve;
    GetScreenLabelHooks().drawText = DrawLabelText;
}

void DrawTrackLabels()
{
    if (!sReady)
        return;
    sReady = false;
    MKPushRenderStates();
    MKSetRenderState(GFX_RS_ZENABLE, 0);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    MKSetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    MKSetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    DrawLeaders();
    sLabels.DrawAll();
    MKPopRenderStates();
}

TrackLabelCounts GetTrackLabelCounts()
{
    return sCounts;
}
