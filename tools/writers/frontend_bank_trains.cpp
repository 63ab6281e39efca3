/** @file frontend_bank_trains.cpp The frontend bank's pictures and strings for the Train Manager and Control screens. */
#include "tools/writers/frontend_bank_parts.h"

FrontendBankPart FrontendBankTrains()
{
    return {"trains", nullptr, 0, nullptr, 0};
}
