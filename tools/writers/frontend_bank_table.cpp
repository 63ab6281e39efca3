/** @file frontend_bank_table.cpp The frontend bank's strings for the table designer screen: the preset
 *  pop-out and its six tables, the clear and units buttons with their tips, and the status line. Its
 *  button looks are the shared ones of folder 3. */
#include "tools/writers/frontend_bank_parts.h"

namespace {

const FrontendText kTexts[] = {
    {31, "TABLES"},
    {32, "BOARD"},
    {33, "L-SHAPE"},
    {34, "OVAL"},
    {35, "TWIN"},
    {36, "ROUNDED"},
    {37, "FRAME"},
    {38, "CLEAR"},
    {39, "Remove every table outline and start again"},
    {40, "UNITS"},
    {41, "Show lengths in feet and inches or in metres (Space does the same)"},
    {300, "Click to add a point; click the first point again to close the outline"},
    {301, "Dragging the point: hold Shift to move the whole outline"},
    {302, "Point deleted"},
    {303, "Click to close the outline; drag to move the point, right click to delete it"},
    {304, "Drag to move the point (Shift moves the outline); right click deletes it"},
    {305, "Click to add a point here; right click to make the edge curved or straight"},
    {320, "The outline is closed: drag its points, or CLEAR to draw a new table"},
};

} // namespace

FrontendBankPart FrontendBankTable()
{
    return {"table", nullptr, 0, kTexts, sizeof kTexts / sizeof kTexts[0]};
}
