/** @file frontend_writer.h The frontend scene: the screens' texture bank and their strings. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/frontend_paint.h"

/** The strings of table 1, in index order. */
const std::vector<std::string> &FrontendStrings();
/** The bytes of "scenes\frontend.msf". */
std::vector<uint8_t> BuildFrontendScene();
/** @return the bank's picture of a folder and user value, as painted; 0 x 0 when no part paints one */
Picture FrontendPicture(int32_t folder, int32_t user);
