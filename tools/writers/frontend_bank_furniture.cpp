/** @file frontend_bank_furniture.cpp The frontend bank's pictures and strings for the furniture screen. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankFurniture()
{
    return {"furniture", nullptr, 0, nullptr, 0};
}
