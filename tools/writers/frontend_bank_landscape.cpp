/** @file frontend_bank_landscape.cpp The frontend bank's strings for the landscape screen. Its buttons use the
 *  shared folder-3 and folder-15 looks, and its paint strip shows the terrain scene's own ground textures. */
#include "tools/writers/frontend_bank_parts.h"

namespace {

const FrontendText kTexts[] = {
    {45, "Show the next ground textures"},
    {46, "Show the previous ground textures"},
    {75, "HEIGHT"},
    {76, "PAINT"},
    {77, "Switch between shaping the ground and painting it"},
    {78, "RAISE"},
    {79, "Raise the ground: hold the left button over the landscape"},
    {80, "LOWER"},
    {81, "Lower the ground: hold the left button over the landscape"},
    {82, "FLATTEN"},
    {83, "Flatten the ground back towards the table top"},
    {84, "BIGGER"},
    {85, "Make the brush bigger (or turn the mouse wheel forward)"},
    {86, "SMALLER"},
    {87, "Make the brush smaller (or turn the mouse wheel back)"},
};

} // namespace

FrontendBankPart FrontendBankLandscape()
{
    return {"landscape", nullptr, 0, kTexts, sizeof kTexts / sizeof kTexts[0]};
}
