/** @file frontend_bank_shared.cpp The frontend bank's shared pictures (folders 2, 3 and 15) and the texts every
 *  screen shares. */
#include "tools/writers/frontend_bank_parts.h"

namespace {

const FrontendText kTexts[] = {
    {306, "Move the camera: hold and drag"},
    {307, "Turn the camera: hold and drag"},
    {308, "Zoom the camera: hold and drag up or down"},
};

} // namespace

FrontendBankPart FrontendBankShared()
{
    return {"shared", nullptr, 0, kTexts, sizeof kTexts / sizeof kTexts[0]};
}
