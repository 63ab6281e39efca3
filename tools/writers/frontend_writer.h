/** @file frontend_writer.h The frontend scene: the screens' texture bank and their strings. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** The strings of table 1, in index order. */
const std::vector<std::string> &FrontendStrings();
/** The bytes of "scenes\frontend.msf". */
std::vector<uint8_t> BuildFrontendScene();
