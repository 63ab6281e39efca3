/** @file frontend_bank_furniture.cpp The frontend bank's strings for the furniture screen: the four tool
 *  buttons' captions and tips. Its button, panel, arrow and camera-pad looks are the shared ones of folders 3
 *  and 15. */
#include "tools/writers/frontend_bank_parts.h"

namespace {

const FrontendText kTexts[] = {
    {89, "ADD"},    {90, "Choose an item below, then click on the table or the floor to place it"},
    {91, "DELETE"}, {92, "Click an item to remove it"},
    {93, "ROTATE"}, {94, "Hold the button on an item and drag sideways to turn it"},
    {95, "MOVE"},   {96, "Drag an item to a new place on the table; it joins a matching piece brought near"},
};

} // namespace

FrontendBankPart FrontendBankFurniture()
{
    return {"furniture", nullptr, 0, kTexts, sizeof kTexts / sizeof kTexts[0]};
}
