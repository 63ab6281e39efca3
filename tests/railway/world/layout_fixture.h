/** @file layout_fixture.h A stand-in world and a layout of every piece type for the layout-file tests. */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "railway/scenery/table/table_polygon.h"
#include "railway/track/track_edit.h"
#include "railway/trains/rake_file.h"
#include "railway/world/layout_file.h"
#include "tests/railway/trains/trains_test.h"

/** What the world would hold: the room, the cameras and what the hooks were asked. */
struct FakeWorld {
    uint32_t room = 0;                    ///< the chosen room
    uint32_t loadedRooms = 0x1F;          ///< bit r when room r's scene is loaded
    LayoutCameras cameras = {};           ///< the live cameras
    uint32_t resets = 0;                  ///< resetLayout calls
    uint32_t afterLoads = 0;              ///< afterLoad calls
    std::vector<std::string> messages;    ///< messages shown
    std::vector<std::string> cameraSteps; ///< camera set-ups (with the room they found) and applies, in order
};

inline FakeWorld gFakeWorld;

/** Points the layout file's world hooks at the fake world. */
inline void InstallFakeWorld()
{
    gFakeWorld = FakeWorld{};
    LayoutWorldHooks &hooks = GetLayoutWorldHooks();
    hooks.resetLayout = [] { gFakeWorld.resets++; };
    hooks.afterLoad = [] { gFakeWorld.afterLoads++; };
    hooks.currentRoom = [] { return gFakeWorld.room; };
    hooks.roomLoaded = [](uint32_t r) -> uint32_t { return (gFakeWorld.loadedRooms >> r) & 1u; };
    hooks.setRoom = [](uint32_t r) { gFakeWorld.room = r; };
    hooks.readCameras = [](LayoutCameras &out) { out = gFakeWorld.cameras; };
    hooks.setUpRoomCameras = [] { gFakeWorld.cameraSteps.push_back("set up " + std::to_string(gFakeWorld.room)); };
    hooks.applyCameras = [](const LayoutCameras &in) {
        gFakeWorld.cameras = in;
        gFakeWorld.cameraSteps.push_back("apply");
    };
    hooks.message = [](const char *text) { gFakeWorld.messages.push_back(text); };
}

/** A camera with distinct numbers in every field. */
inline LayoutCamera SampleCamera(uint32_t mode, int32_t rake, int32_t vehicle, float seed)
{
    LayoutCamera c = {};
    c.mode = mode;
    c.eye = Vector4(seed, seed + 1, seed + 2, 0);
    c.requested = Vector4(seed + 3, seed + 4, seed + 5, 0);
    c.followOffset = Vector4(0, -20, 8, 0);
    c.forward = Vector4(0, 1, 0, 0);
    c.right = Vector4(1, 0, 0, 0);
    c.up = Vector4(0, 0, 1, 0);
    c.followForward = Vector4(0, 0.6f, 0.8f, 0);
    c.followRight = Vector4(1, 0, 0, 0);
    c.followUp = Vector4(0, -0.8f, 0.6f, 0);
    c.overhead = Vector4(seed, -seed, 300, 0);
    c.rake = rake;
    c.vehicle = vehicle;
    return c;
}

/** Saves the live layout into memory. */
inline std::vector<uint8_t> SavedLayout()
{
    LayoutBufferSink sink;
    EXPECT_EQ(LayoutWrite(sink), 1u);
    return sink.bytes;
}

/** Fresh track, rakes, hooks and section table; a folder of its own for the files. */
class LayoutTest : public TrainsTest {
protected:
    std::filesystem::path folder;

    void SetUp() override
    {
        TrainsTest::SetUp();
        ResetLayoutSections();
        ResetLayoutWorldHooks();
        InstallFakeWorld();
        folder = std::filesystem::temp_directory_path() /
                 ("cmx2_layout_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder); // a folder the settings name is never made by the program
        SetLayoutFolder(folder.c_str());
        SetLayoutName("");
        gTablePolygons.count = 0;
    }

    void TearDown() override
    {
        gTablePolygons.count = 0;
        std::filesystem::remove_all(folder);
        ResetLayoutWorldHooks();
        TrainsTest::TearDown();
    }

    /** Lays a line to put trains on and then one piece of every type, a rake, room and cameras. */
    void BuildEveryKind()
    {
        LayStraightLine(6);
        ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH, FIXTURE_COACH}, 2), ADD_TRAIN_PLACED);

        for (uint32_t type = 0; type < kTrackTypeCount; type++)
            if (CreatePreviewPiece(type))
                CommitPiece();
        // A square table outline with one curved edge.
        TablePolygon &outline = gTablePolygons.outlines[0];
        outline = TablePolygon{};
        const Vector4 corners[4] = {Vector4(-400, -200, 0), Vector4(400, -200, 0), Vector4(400, 200, 0),
                                    Vector4(-400, 200, 0)};
        for (int32_t k = 0; k < 4; k++)
            outline.points[k] = corners[k];
        outline.count = 4;
        outline.closed = 1;
        outline.curved[1] = 1;
        gTablePolygons.count = 1;
        gFakeWorld.room = 2;
        gFakeWorld.cameras.current = 4;
        for (uint32_t k = 0; k < kUserCameraCount; k++)
            gFakeWorld.cameras.cameras[k] = SampleCamera(0, -1, -1, 10.0f * k);
        gFakeWorld.cameras.cameras[3] = SampleCamera(2, 0, 2, 7);
        gFakeWorld.cameras.cameras[5] = SampleCamera(3, 0, 0, 9);
        gFakeWorld.cameras.cameras[1] = SampleCamera(1, 0, 1, 5);
    }

    /** Writes bytes as a file of the layout folder. */
    void WriteFile(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::filesystem::create_directories(folder);
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    }

    /** @return the bytes of a file of the layout folder */
    std::vector<uint8_t> ReadFile(const std::string &name)
    {
        std::ifstream in(folder / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};
