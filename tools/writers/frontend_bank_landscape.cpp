/** @file frontend_bank_landscape.cpp The frontend bank's pictures and strings for the landscape screen. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankLandscape()
{
    return {"landscape", nullptr, 0, nullptr, 0};
}
