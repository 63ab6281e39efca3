/** @file datagen.h The default data set: one writer step per kind of data, run in table order. */
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** One version of a sample file that the generator wrote. */
struct DatagenSampleVersion {
    const char *dataName; ///< the sample's data name, "saves\\demo loop.bin"
    const char *sha256;   ///< the SHA-256 of that version's bytes, lower-case hex
};

/** Writes bytes to a data name below root ("models\\arrow\\arrow000.ngm" is written as
 *  root/models/arrow/arrow000.ngm), making the folders on the way, unless the file already holds
 *  those bytes. A sample the user may have changed (a layout under "saves") is replaced only when
 *  it is a version this generator wrote earlier. Returns 1 on success, also when a file was kept. */
int DatagenWriteFile(const char *root, const char *data_name, const void *bytes, size_t size);

/** The same for a byte vector. */
int DatagenWriteFile(const char *root, const char *data_name, const std::vector<uint8_t> &bytes);

/** One step of the generator: writes its files below root, returns 1 on success. */
struct DatagenStep {
    const char *name;               ///< shown in the generator's log
    int (*write)(const char *root); ///< the step itself
};

/** DatagenWriteFile with a given list of earlier sample versions in place of the generator's own. */
int DatagenWriteFileAgainst(const char *root, const char *data_name, const void *bytes, size_t size,
                            const DatagenSampleVersion *versions, size_t count);

/** Removes the files earlier versions of the generator wrote and this one no longer does (a kind that took
 *  another catalogue code), so that no stale copy stands beside its successor. Returns 1 on success. */
int DatagenRemoveRetired(const char *root);

/** @return whether a data name is a sample the user may change */
int DatagenIsSample(const char *data_name);

/** @return the generator's list of earlier sample versions; count receives its length */
const DatagenSampleVersion *DatagenKnownSamples(size_t *count);

/** @return the SHA-256 of bytes in lower-case hex */
std::string DatagenChecksum(const void *bytes, size_t size);

/** Pixels one unit spans at unit distance in a 1024 x 768 picture through the program's 45-degree lens. */
constexpr float kDatagenPixelsPerUnit = 927.05f;
/** The most pixels a far level may change where it takes over: a pixel or two. */
constexpr float kDatagenFarPixels = 2.0f;

/**
 * The widest a box of these sides looks from afar, in units, over the ways the program's cameras look (any heading,
 * level to straight down, never rolled), as whole pixels go: the rectangle round its picture lights at most two
 * whole pixels while its shorter side spans under one pixel and its longer under two, so this is the larger of
 * the shorter side and half the longer, at the worst view. A part left out whole is too small to miss beyond
 * kDatagenPixelsPerUnit times this; its area under two pixels would let a block of a pixel and a half each way
 * go, which lights four.
 */
inline float DatagenProjectedBoxSpan(const float size[3])
{
    // Seen from afar the box projects along the view: each screen axis spans the sides' lengths along it.
    float most = 0.0f;
    for (int heading = 0; heading <= 90; heading++)
        for (int down = 0; down <= 90; down++) {
            const float h = (float)heading * 0.017453292f, d = (float)down * 0.017453292f;
            const float right[3] = {std::sin(h), std::cos(h), 0.0f};
            const float up[3] = {std::cos(h) * std::sin(d), std::sin(h) * std::sin(d), std::cos(d)};
            float across = 0.0f, upward = 0.0f;
            for (int k = 0; k < 3; k++) {
                across += size[k] * std::fabs(right[k]);
                upward += size[k] * std::fabs(up[k]);
            }
            most = std::fmax(most, std::fmax(std::fmin(across, upward), 0.5f * std::fmax(across, upward)));
        }
    return most;
}

/**
 * Where a model's far level takes over: from there on, what the far form shows otherwise, area square units of it
 * at most, covers under kDatagenFarPixels pixels at 1024 x 768, and a part it leaves out whole, span units across
 * as DatagenProjectedBoxSpan gives it, lights at most two whole pixels. Parts that stand apart (a building's
 * stacks, a canopy's posts) each change a spot of their own: the widest decides. The distance is the eye's from
 * the model's centre, so the radius of its box is added: its nearest surface may lie that much nearer.
 */
inline float DatagenFarDistance(float area, float span, const float low[3], const float high[3])
{
    const float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    return kDatagenPixelsPerUnit * std::fmax(std::sqrt(area / kDatagenFarPixels), span) +
           0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}
