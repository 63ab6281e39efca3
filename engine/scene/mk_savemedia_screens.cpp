/** @file mk_savemedia_screens.cpp The save-media screens' text and background, drawn by this module's
 *  text and sprite code for the engine core's save service, which sits below it. */
#include "engine/core/mk_savemedia.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_sprite.h"
#include "engine/scene/mk_text.h"

static void MKSaveMediaSprite(int texture, float x, float y, float width, float height, uint32_t colour)
{
    MKDrawSpriteSimple(x, y, width, height, 0, texture, colour, 0);
}

// Fields not set here stay zero. The descriptor holds the text pointer itself, so the string must
// last until the draw or measurement is done.
static MKTextDesc MKSaveMediaDesc(int font, const char *text, float x, float y, float max_width, uint32_t flags,
                                  uint32_t colour, int centred)
{
    MKTextDesc desc = {};
    desc.string = text;
    desc.font = font;
    desc.x = x;
    desc.y = y;
    desc.maxWidth = max_width;
    desc.flags = flags;
    desc.colour = colour;
    desc.alignment = centred ? 1 : 0;
    return desc;
}

static void MKSaveMediaText(int font, const char *text, float x, float y, float max_width, uint32_t flags,
                            uint32_t colour, int centred)
{
    MKTextDesc desc = MKSaveMediaDesc(font, text, x, y, max_width, flags, colour, centred);
    MKTextDraw(&desc);
}

// Measures with a maximum width of 0 and MK_TEXT_FONT as the only flag, so the flags and width
// limit given to MKSaveMediaText have no part in the result.
static float MKSaveMediaTextWidth(int font, const char *text)
{
    MKTextDesc desc = MKSaveMediaDesc(font, text, 0, 0, 0, MK_TEXT_FONT, 0, 0);
    return (float)MKTextWidth(&desc);
}

static float MKSaveMediaLineHeight(int font)
{
    return (float)MKFontGetHeight(font);
}

// The save service reaches the drawing code only through these pointers, which keeps the core from
// depending on the scene layer. MKSceneLayerInstall calls this last among its install functions.
void MKSaveMediaScreensInstall()
{
    g_mkSaveMediaServices.drawSprite = MKSaveMediaSprite;
    g_mkSaveMediaServices.drawText = MKSaveMediaText;
    g_mkSaveMediaServices.textWidth = MKSaveMediaTextWidth;
    g_mkSaveMediaServices.lineHeight = MKSaveMediaLineHeight;
}
