/** @file frontend_bank.h Folders and user values of the controls' textures in the frontend scene, and its
 *  caption strings. A texture's index in its folder equals its user value. */
#pragma once

#include <cstdint>

/** Texture folders of "scenes\frontend.msf". */
enum FrontendFolder : int32_t {
    FRONTEND_BUTTONS = 1,  ///< push buttons: normal, hover, pressed
    FRONTEND_BOXES = 2,    ///< tooltip box, window panel, text field
    FRONTEND_LISTS = 3,    ///< list rows: plain, selected
    FRONTEND_OPTIONS = 4,  ///< option buttons: selected, not selected, hover
    FRONTEND_DIALS = 5,    ///< dial face and its two markers
};

/** User values within the folders. */
enum FrontendTexture : int32_t {
    FRONTEND_BUTTON_NORMAL = 0, FRONTEND_BUTTON_HOVER = 1, FRONTEND_BUTTON_PRESSED = 2,
    FRONTEND_TOOLTIP_BOX = 0, FRONTEND_PANEL = 1, FRONTEND_TEXT_FIELD = 2,
    FRONTEND_ROW = 0, FRONTEND_ROW_SELECTED = 1,
    FRONTEND_OPTION_SELECTED = 0, FRONTEND_OPTION_CLEAR = 1, FRONTEND_OPTION_HOVER = 2,
    FRONTEND_DIAL = 0, FRONTEND_MARKER_A = 1, FRONTEND_MARKER_B = 2,
};

/** Strings of table 1 the controls use; index 0 is the caption slot. */
enum FrontendString : int32_t {
    FRONTEND_STR_OK = 1,
    FRONTEND_STR_CANCEL = 2,
    FRONTEND_STR_BACK = 3,
    FRONTEND_STR_NEXT = 4,
    FRONTEND_STR_HELP = 5,
    FRONTEND_STR_OPTIONS = 6,
    FRONTEND_STR_NAME = 7,
    FRONTEND_STR_TIP_CLICK = 8,
    FRONTEND_STR_TIP_HOLD = 9,
    FRONTEND_STR_TIP_TYPE = 10,
    FRONTEND_STR_TIP_CHOOSE = 11,
    FRONTEND_STR_TIP_DRAG = 12,
    FRONTEND_STR_SMALL = 13,
    FRONTEND_STR_MEDIUM = 14,
    FRONTEND_STR_LARGE = 15,
};
