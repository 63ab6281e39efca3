/** @file mk_text.h Text drawing from bitmap fonts: one screen quad per glyph, one strip per page. */
#pragma once

#include <cstdint>

class GfxVertexBuffer;

/** Descriptor flags. */
enum : uint32_t {
    MK_TEXT_FONT = 0x1,
    MK_TEXT_ALIGN = 0x2,
    MK_TEXT_FIT = 0x4,
    MK_TEXT_XSIZE = 0x8,
    MK_TEXT_YSIZE = 0x10,
    MK_TEXT_COLOUR = 0x20,
    MK_TEXT_CLIP = 0x80,
    MK_TEXT_FADE = 0x100,
    MK_TEXT_DEPTH = 0x200,
    MK_TEXT_NO_COMMANDS = 0x400,
    MK_TEXT_FIXED_DIGITS = 0x800,
    MK_TEXT_NO_KERNING = 0x2000,
    MK_TEXT_WHITE_BADGE = 0x4000,
    MK_TEXT_SMALL_CAPS = 0x8000,
    MK_TEXT_NO_FIT = 0x10000,
    MK_TEXT_PIXELS = 0x20000,
    MK_TEXT_KEEP_COLOUR = 0x40000,
    MK_TEXT_COLOUR_EFFECT = 0x80000,
    MK_TEXT_POSITION_EFFECT = 0x100000,
    MK_TEXT_SIZE_EFFECT = 0x200000,
    MK_TEXT_WOBBLE = 0x400000,
};

/** Head shared by the four effect kinds, then the kind's parameters. */
struct MKTextEffect {
    int32_t duration;     ///< the wobble's period divisor
    int32_t stagger;      ///< 0 none, 1 first, 2 middle, 3 last, 4 edges
    uint32_t flags;       ///< bit 0 cycle, bit 1 fade with size, bit 2 reverse
    uint32_t colour;      ///< colour effect: target
    float x, y;           ///< position offsets, size factors or wobble amplitudes
    float xScale, yScale; ///< wobble size factors
};

struct MKTextDesc {
    const char *string;
    int32_t font;
    float x, y;
    float maxWidth;
    int32_t xSize, ySize;
    uint32_t flags;
    float clipX, clipY, clipWidth, clipHeight;
    uint32_t colour;
    uint32_t spare;
    float depth;
    uint8_t fade;
    uint8_t alignment;
    uint8_t spare2[2];
    int32_t time;
    const MKTextEffect *colourEffect, *positionEffect, *sizeEffect, *wobble;
};

constexpr int MK_TEXT_QUADS_MAX = 256;
constexpr int MK_TEXT_PAGE_QUADS_MAX = 171;
constexpr int MK_TEXT_VERTEX_SIZE = 28;

int MKTextDraw(MKTextDesc *desc);
int MKTextWidth(MKTextDesc *desc);
int MKTextAlignOffset(int mode, int time, int duration, int index, int length);
int MKTextDraw3D(const float *point, const char *string, uint32_t colour, int font, float size);
void MKFontCreateBuffers();
void MKFontReleaseBuffers();
/** The vertex buffer the last draw wrote and the quads it wrote (tests). */
GfxVertexBuffer *MKTextLastBuffer(int *quads);
/** The Latin-1 fold used for kerning. */
uint8_t MKTextFold(uint8_t code);
/** Stored words that nothing reads. */
void MKFontSetOption(uint32_t value);
void MKTextSetOption(uint32_t value);
void MKTextSetShadowOffset(int x, int y);
void MKFontSetGlyphRise(int font, int character, int value);
/** Points the device layer's text-buffer hooks at this module. */
void MKTextInstall();
/** Gives the save-media screens their text and background drawing (mk_savemedia_screens.cpp). */
void MKSaveMediaScreensInstall();
