/** @file frontend_bank_track.cpp The frontend bank's pictures and strings for the track-laying screen. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankTrack()
{
    return {"track", nullptr, 0, nullptr, 0};
}
