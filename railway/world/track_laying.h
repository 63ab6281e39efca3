/** @file track_laying.h Laying track from the track screen: the piece chosen to lay next and the piece laid at
 *  the selected open end, with the banner saying why when it cannot be. */
#pragma once

#include <cstdint>

/** Makes a piece of the type the one being laid, shown at the selected open end. */
void ChooseTrackPiece(uint32_t type);
/** Lays the piece being laid at the selected open end and readies the next; a refusal says why in the banner. */
void AddTrackAtOpenEnd();
/** The refusal of a piece whose open end is out of view. */
extern const char *const kOpenEndOutOfView;
