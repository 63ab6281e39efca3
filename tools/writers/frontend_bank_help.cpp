/** @file frontend_bank_help.cpp The frontend bank's pictures and strings for the help pages and the info window. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankHelp()
{
    return {"help", nullptr, 0, nullptr, 0};
}
