/** @file shadow_writer.h Shadow proxy blocks ("MSP" data and proxy files) and occluder entries ("OCC" data). */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/** One proxy point: position and the number of the bone that moves it. */
struct ProxyPoint {
    float x, y, z;
    uint32_t bone = 0;
};
/** One proxy face: its plane and three point numbers. */
struct ProxyFace {
    float plane[4];
    uint32_t points[3];
};
/** One proxy edge: two point numbers and the faces on either side (0xFFFF for an open side). */
struct ProxyEdge {
    uint32_t points[2];
    uint32_t faces[2];
};

struct ShadowProxy {
    std::vector<ProxyPoint> points;
    std::vector<ProxyFace> faces;
    std::vector<ProxyEdge> edges;
    std::vector<std::string> bones; ///< bone names; a skinned proxy when not empty
    uint32_t identifier = 0;
    uint32_t owner = 0;
};

/** A proxy block: the 0x50-byte header, then points, faces, edges and bone entries. */
std::vector<uint8_t> BuildShadowProxy(const ShadowProxy &proxy);
/** A closed axis-aligned box from min to max as a proxy: 8 points, 12 triangle faces with
 *  outward planes, 18 edges. */
ShadowProxy BoxShadowProxy(const float min[3], const float max[3]);

/** One occluder entry. type 0 polygon, 1 box zone, 2 and 3 the other polygon kinds. */
struct OccluderEntry {
    int type = 0;
    std::vector<std::array<float, 3>> points; ///< polygon points; a zone's centre and three half axes
    uint32_t parent = 0;
    uint32_t model = 0;
    uint32_t pointCountOverride = 0xFFFFFFFFu; ///< written in place of the point count when set
};

/** An occluder entry: 0x338 bytes. */
std::vector<uint8_t> BuildOccluderEntry(const OccluderEntry &entry);
