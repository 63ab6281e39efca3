/** @file mk_text_debug.h The statistics lines of the frame's overlay pass, and the text module's
 *  debug screens (nothing in the program opens them). */
#pragma once

#include <cstdint>

constexpr int MK_TEXT_EFFECT_NAMES = 20;
constexpr int MK_TEXT_EFFECT_NAME_CHARS = 8;
constexpr int MK_TEXT_DEBUG_PARAMS = 30;

/** Copies up to twenty names of up to 8 characters (null entries and a null list are skipped). */
void MKTextSetEffectNames(const char *const *names);
const char *MKTextGetEffectName(int index);
/** The full set of 2D states the debug screens draw with. */
void MKTextBeginRender();
/** Edits the effect parameters with pad 0: up and down choose, left and right change. */
void MKTextEffectEditor();
/** Prints a test line with the edited effects and lists the parameters. */
void MKTextEffectTest();
float MKTextDebugParam(int index);
/** Draws the statistics and frame-rate lines that are switched on; the frame calls it. */
void MKTextDrawStatistics();
/** Formats the statistics line (tests). */
int MKTextFormatStatistics(char *out, int size);
/** Points the frame's overlay hook at the statistics lines. */
void MKTextDebugInstall();
