/** @file frontend_bank.h Folders and user values of the controls' textures in the frontend scene, and its
 *  caption strings. A texture's index in its folder equals its user value. */
#pragma once

#include <cstdint>

/** Folders of "scenes\frontend.msf" holding the generic control looks; the screens' own pictures use the folders
 *  below them. */
enum FrontendFolder : int32_t {
    FRONTEND_BUTTONS = 27, ///< push buttons: normal, hover, pressed
    FRONTEND_BOXES = 28,   ///< tooltip box, window panel, text field
    FRONTEND_LISTS = 29,   ///< list rows: plain, selected
    FRONTEND_OPTIONS = 30, ///< option buttons: selected, not selected, hover
    FRONTEND_DIALS = 31,   ///< dial face and its two markers
};

/** User values within the folders. */
enum FrontendTexture : int32_t {
    FRONTEND_BUTTON_NORMAL = 0,
    FRONTEND_BUTTON_HOVER = 1,
    FRONTEND_BUTTON_PRESSED = 2,
    FRONTEND_TOOLTIP_BOX = 0,
    FRONTEND_PANEL = 1,
    FRONTEND_TEXT_FIELD = 2,
    FRONTEND_ROW = 0,
    FRONTEND_ROW_SELECTED = 1,
    FRONTEND_OPTION_SELECTED = 0,
    FRONTEND_OPTION_CLEAR = 1,
    FRONTEND_OPTION_HOVER = 2,
    FRONTEND_DIAL = 0,
    FRONTEND_MARKER_A = 1,
    FRONTEND_MARKER_B = 2,
};

/** Where the face of the bank's button and chooser pictures lies in their 32 rows: inside the top 20, which the
 *  screens' hit areas take, and with a gap between buttons stacked 18 apart in lists and open choosers, so that a
 *  button shows only where it answers and the rows of a list stand clear of each other. */
constexpr float kFrontendFaceTop = 1.5f, kFrontendFaceBottom = 18.5f, kFrontendButtonRows = 32.0f;

/** The chosen look of a list row or an option marks its left end with a triangle that spans these columns of
 *  the picture's 128, stretched with the control. A caption fitted to the row keeps clear of the mark at both
 *  ends, so that it stays centred: kFrontendMarkRoom is that share of the control's width. */
constexpr float kFrontendButtonColumns = 128.0f, kFrontendMarkLeft = 8.0f;
constexpr float kFrontendMarkEnd = kFrontendMarkLeft + 1.2f * (kFrontendFaceBottom - kFrontendFaceTop) / 4;
constexpr float kFrontendMarkRoom = (kFrontendMarkEnd + 3.0f) / kFrontendButtonColumns;

/** The name field: a picture 200 units wide and 32 rows high that answers over its left 128 units and its top 28
 *  rows; the text field picture shows the field only there. */
constexpr float kFrontendFieldWide = 200.0f, kFrontendFieldHitWide = 128.0f, kFrontendFieldHitRows = 28.0f;

/** Strings of table 1 the generic controls use, after the screens' own strings. */
enum FrontendString : int32_t {
    FRONTEND_STR_OK = 1000,
    FRONTEND_STR_CANCEL = 1001,
    FRONTEND_STR_BACK = 1002,
    FRONTEND_STR_NEXT = 1003,
    FRONTEND_STR_HELP = 1004,
    FRONTEND_STR_OPTIONS = 1005,
    FRONTEND_STR_NAME = 1006,
    FRONTEND_STR_TIP_CLICK = 1007,
    FRONTEND_STR_TIP_HOLD = 1008,
    FRONTEND_STR_TIP_TYPE = 1009,
    FRONTEND_STR_TIP_CHOOSE = 1010,
    FRONTEND_STR_TIP_DRAG = 1011,
    FRONTEND_STR_SMALL = 1012,
    FRONTEND_STR_MEDIUM = 1013,
    FRONTEND_STR_LARGE = 1014,
};
