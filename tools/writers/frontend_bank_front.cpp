/** @file frontend_bank_front.cpp The frontend bank's pictures and strings for mode select, main menu, location and shopping screens. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankFront()
{
    return {"front", nullptr, 0, nullptr, 0};
}
