/** @file layout_changes.h Whether the open layout changed since it was loaded, saved or made: what the QUIT, LOAD
 *  and NEW questions warn of. */
#pragma once

#include <cstdint>

/** The layout as it is now is the one loaded, saved or made: nothing of it would be lost. */
void LayoutMarkUnchanged();

/** @return true when the layout changed since LayoutMarkUnchanged: its track, the stock on it, its table, terrain,
 *  scenery or room (running the trains, setting the points and moving the cameras change none of them) */
bool LayoutChangedSinceSave();

/** @return the digest of what an edit changes in the layout as it is now (running the railway is no edit) */
uint64_t LayoutEditDigest();

/** The words a question adds when the layout changed since its last save. */
constexpr const char *kLayoutChangesLost = "Your changes since the last save will be lost.";
