/** @file frontend_bank_table.cpp The frontend bank's pictures and strings for the table designer screen. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankTable()
{
    return {"table", nullptr, 0, nullptr, 0};
}
