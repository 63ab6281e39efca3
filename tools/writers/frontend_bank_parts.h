/** @file frontend_bank_parts.h The frontend scene is written from parts, one for each group of screens. Each part
 *  lists the pictures it paints by folder and user value, and the strings of table 1 it needs by index. The writer
 *  merges the parts; two parts naming one picture, or one string index with different texts, stop it. */
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/writers/frontend_paint.h"

/** One picture of the bank. */
struct FrontendLook {
    int32_t folder;   ///< texture folder, 1 to 31
    int32_t user;     ///< user value, which is also the index in the folder
    const char *name; ///< block name
    Picture (*paint)();
};

/** One string of table 1. */
struct FrontendText {
    int32_t id; ///< string index
    const char *text;
};

/** What one part adds to the bank. */
struct FrontendBankPart {
    const char *owner; ///< named in clash messages
    const FrontendLook *looks;
    size_t lookCount;
    const FrontendText *texts;
    size_t textCount;
};

/* Each part lives in its own file, frontend_bank_<part>.cpp. */
FrontendBankPart FrontendBankControls();  ///< generic control looks (folders 27 to 31, strings from 1000)
FrontendBankPart FrontendBankShared();    ///< folders 2, 3 and 15 and the texts every screen shares
FrontendBankPart FrontendBankFront();     ///< mode select, main menu, location and shopping screens
FrontendBankPart FrontendBankHelp();      ///< the help pages and the info window
FrontendBankPart FrontendBankTrack();     ///< the track-laying screen
FrontendBankPart FrontendBankTable();     ///< the table designer screen
FrontendBankPart FrontendBankLandscape(); ///< the landscape screen
FrontendBankPart FrontendBankFurniture(); ///< the furniture screen
FrontendBankPart FrontendBankTrains();    ///< the Train Manager and Control screens

/** Builds a part from two static arrays. */
template <size_t L, size_t T>
FrontendBankPart MakeFrontendBankPart(const char *owner, const FrontendLook (&looks)[L], const FrontendText (&texts)[T])
{
    return {owner, looks, L, texts, T};
}
