/** @file world.cpp The global record and the World's fixed texts. */
#include "railway/world/world.h"

AppGlobals gApp;

static const char kModeNames[kWorldNamedModes][kWorldModeNameSize] = {
    "Frontend",       "Terraforming",  "Train Driver",   "Choose Furniture", "Place Furniture",
    "Train Manager",  "Track Laying",  "Track Editor",   "Track Chooser",    "Overhead View",
    "Design a Table", "Dynacor",       "Points",         "Choose location",
};

static const char kTips[kWorldTipCount][100] = {
    "Use the left mouse button to click on the room you would like to build your railway in.",
    "Get more help on choosing a location",
    "Design a new table",
    "Use an existing table",
    "Get more help on creating and using tables",
    "Choose where you would like to build your railway",
    "Choose, design or ambend the table that will be the foundation of your railway",
    "Lets you modify the landscape on the tabletop",
    "Create and modify track",
    "Create and modify trackside objects",
    "Create and modify the trains on the track",
    "Control your railway, including power, points and camera views",
    "Load and Save your creations. Quit.",
};

const char *WorldModeName(uint32_t mode)
{
    return mode < kWorldNamedModes ? kModeNames[mode] : "";
}

const char *WorldTipText(uint32_t index)
{
    return index < kWorldTipCount ? kTips[index] : "";
}
