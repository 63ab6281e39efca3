/** @file track_labels.cpp The plan view's catalogue-number labels.
 *
 * The track drawing empties one label set, adds a label per piece and resolves their overlaps while it
 * draws the layout. Each label is as large as its text in the label font, so that the placer keeps whole texts
 * apart and none has to be squeezed into a box too small to read, and a label whose text is longer than its
 * piece on the screen is left out, so that zoomed out the labels never bury the track; a dark shadow keeps the
 * light text readable over light track. The labels are text in screen
 * pixels, and the rakes, scenery and effects drawn after the track would cover them, so the set is only
 * marked ready there and drawn by the World once the 3-D world is finished, before the HUD goes over it.
 * Where pieces crowd closer than their labels, only the labels that stay apart are drawn; zooming in
 * spreads the pieces and brings the others back.
 */
#include "railway/world/track_labels.h"

#include "engine/core/mk_device.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_text.h"
#include "railway/track/track_assets.h"
#include "railway/world/ui/screen_labels.h"

namespace {

constexpr int32_t kLabelFont = 2;               ///< the small white font
constexpr float kLabelMargin = 4.0f;            ///< pixels round a label's text
constexpr float kLabelLeastHeight = 14.0f;      ///< pixels a label's box is high at least
constexpr uint32_t kShadowColour = 0xC0000000u; ///< behind the text, one pixel down and right

ScreenLabelSet sLabels;
bool sReady = false; ///< placed this frame and not drawn yet

void Clear()
{
    sLabels.count = 0;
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

uint32_t Add(float x, float y, float room, const char *text)
{
    MKTextDesc d = LabelText(text, 0, 0);
    const float textWidth = static_cast<float>(MKTextWidth(&d));
    if (textWidth > room)
        return 0; // larger than its piece: it would hide the track it names
    const float textHeight = static_cast<float>(MKFontGetHeight(kLabelFont));
    return sLabels.Add(x, y, textWidth + kLabelMargin, textHeight > kLabelLeastHeight ? textHeight : kLabelLeastHeight,
                       text);
}

void Resolve()
{
    sLabels.ResolveOverlaps();
    sReady = true;
}

/** The text within [x, x + width], aligned there (the label fits its text, so nothing is squeezed). */
void DrawLabelText(float x, float y, float width, int32_t align, uint32_t colour, const char *text)
{
    MKTextDesc d = LabelText(text, x, y);
    const float textWidth = static_cast<float>(MKTextWidth(&d));
    d.x = align == LABEL_ALIGN_RIGHT    ? x + width - textWidth
          : align == LABEL_ALIGN_CENTRE ? x + (width - textWidth) / 2
                                        : x;
    d.flags |= MK_TEXT_COLOUR;
    const float left = d.x;
    d.x = left + 1;
    d.y = y + 1;
    d.colour = d.spare = kShadowColour;
    MKTextDraw(&d);
    d.x = left;
    d.y = y;
    d.colour = d.spare = colour;
    MKTextDraw(&d);
}

} // namespace

void InstallTrackLabels()
{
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
    sLabels.DrawUncovered(g_mkDevice.screenWidth, g_mkDevice.screenHeight);
    MKPopRenderStates();
}
