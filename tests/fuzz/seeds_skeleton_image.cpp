/** @file seeds_skeleton_image.cpp Writes the seed corpus of the skeleton-image fuzzer: an image holds
 *  the same bytes as a skeleton file, so the file fuzzer's seeds serve. */
#include "tests/fuzz/seeds_skeleton_file.cpp"
