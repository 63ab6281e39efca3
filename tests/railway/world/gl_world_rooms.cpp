/** @file gl_world_rooms.cpp The generated room scenes loaded through the scene loader with the railway's
 *  blocks and drawn from where a new user camera looks: each floor outline lies under its drawn floor,
 *  and the picture is a room all round (written as gl_world_room_<name>.png beside the test results). */
#include <algorithm>
#include <string>

#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_deferred.h"
#include "engine/render/mk_lights.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_scene.h"
#include "platform/files/files.h"
#include "railway/world/world_scene_blocks.h"
#include "tests/engine/render/gl_engine_reset.h"
#include "tests/platform/gfx_gl_fixture.h"
#include "tests/platform/test_png.h"

namespace {

/** A room as the program loads and draws it. */
struct RoomCase {
    const char *name;
    const char *scene;
    int32_t room;         ///< its floor record
    Vector4 roomOffset;   ///< added to its floor points while it loads
    Vector4 drawOffset;   ///< where its models are drawn
    uint32_t floorColour; ///< roughly the floor's colour straight below the view's centre
};

const RoomCase kRooms[] = {
    {"loft", "scenes\\loft.msf", 4, Vector4(0, 0, 0), Vector4(0, 0, 150), 0x8A6038},
    {"garage", "scenes\\garage.msf", 0, Vector4(0, 50, 0), Vector4(0, 50, -70), 0x7A7A76},
    {"bedroom", "scenes\\bedroom.msf", 1, Vector4(0, 0, 0), Vector4(0, 0, -30), 0x3A4C82},
    {"gamesroom", "scenes\\gamesroom_test.msf", 2, Vector4(0, 0, 0), Vector4(0, 0, 0), 0x8A6038},
};

class WorldRoomsGL : public GfxGLTest {
protected:
    WorldRoomsGL()
    {
        width_ = 320;
        height_ = 240;
    }
    void SetUp() override
    {
        GfxGLTest::SetUp();
        MKSetLogLevel(3);
        StartEngineTables(dev_, 64);
        MKTextureSetColourDepth(4);
        MKMaterialReset();
        MKLightsReset();
        WorldSceneReset();
        FilesSetWorkingFolder(CMX2_DATA_DIR);
    }
    void TearDown() override
    {
        WorldSceneReset();
        MKSetModelLoadOffset(0, 0, 0, 0);
        ReleaseEngineAfterTest();
        GfxGLTest::TearDown();
    }
    /** Draws a room's models at its draw offset, unlit, from the new camera's place; returns the picture. */
    std::vector<uint32_t> Draw(const MKScene *scene, const Vector4 &offset)
    {
        const Vector4 eye(0, 200, -130), forward(0, -0.9063078f, 0.4226183f), up(0, -0.4226183f, -0.9063078f);
        const Vector4 target = eye.Add(forward);
        MKSetCamera(&eye, &target, &up);
        dev_->Clear(0, nullptr, GFX_CLEAR_TARGET | GFX_CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        dev_->SetRenderState(GFX_RS_ZENABLE, 1);
        dev_->SetRenderState(GFX_RS_ZWRITEENABLE, 1);
        // Back faces culled, as the HUD's text leaves the frame: the rooms' parts apply no culling of
        // their own, so every surface seen from the camera must face it.
        dev_->SetRenderState(GFX_RS_CULLMODE, GFX_CULL_CCW);
        MKSetLighting(0);
        MKSetTextureFactorAlpha(1.0f);
        MKSetNoDefer(1);
        for (int i = 1; i <= scene->modelCount; i++) {
            const int h = MKSceneModelByIndex(scene, (uint32_t)i);
            MKModelSetPosition(h, &offset);
            EXPECT_EQ(MKRenderModel(h), 1);
        }
        MKSetNoDefer(0);
        return Picture();
    }
};

TEST_F(WorldRoomsGL, EachRoomLoadsWithItsFloorUnderItAndFillsTheView)
{
    WorldSceneBlocksInstall();
    for (const RoomCase &c : kRooms) {
        SCOPED_TRACE(c.name);
        MKSetModelLoadScale(0.02f);
        MKModelSetSharing(1);
        WorldSceneSetFloor(c.room, c.roomOffset);
        MKScene *scene = nullptr;
        ASSERT_EQ(MKSceneLoad(c.scene, &scene), 1);
        MKSetModelLoadOffset(0, 0, 0, 0);
        MKModelSetSharing(0);
        ASSERT_GE(scene->modelCount, 2);
        ASSERT_GE(scene->textureCount, 4);
        EXPECT_EQ(GetWorldSceneData().hasSceneOrigin, 1u);

        // The outline's bounds are the drawn room's bounds in plan, and the floor is where the table's legs end.
        const FloorOutline &floor = GetWorldSceneData().floors[c.room];
        ASSERT_GE(floor.count, 3u);
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (uint32_t i = 0; i < floor.count; i++) {
            lo[0] = std::min(lo[0], floor.points[i].x), hi[0] = std::max(hi[0], floor.points[i].x);
            lo[1] = std::min(lo[1], floor.points[i].y), hi[1] = std::max(hi[1], floor.points[i].y);
        }
        EXPECT_LT(lo[0], -500.0f);
        EXPECT_GT(hi[0], 500.0f);
        EXPECT_LT(lo[1], -400.0f);
        EXPECT_GT(hi[1], 400.0f) << "the new camera at y = 200 stands over the floor";
        const MKModel *room = MKModelGetRecord(MKSceneModelByIndex(scene, 1));
        EXPECT_NEAR(room->box1.x + c.drawOffset.x, lo[0], 1.0f);
        EXPECT_NEAR(room->box2.x + c.drawOffset.x, hi[0], 1.0f);
        EXPECT_NEAR(room->box1.y + c.drawOffset.y, lo[1], 1.0f);
        EXPECT_NEAR(room->box2.y + c.drawOffset.y, hi[1], 1.0f);
        EXPECT_NEAR(room->box2.z + c.drawOffset.z, 260.0f, 1.0f) << "the floor is the lowest surface";

        const std::vector<uint32_t> picture = Draw(scene, c.drawOffset);
        WritePng((std::string("gl_world_room_") + c.name + ".png").c_str(), picture, width_, height_);
        const size_t black = (size_t)std::count_if(picture.begin(), picture.end(),
                                                   [](uint32_t p) { return (p & 0xFFFFFF) == 0; });
        EXPECT_LT(black, picture.size() / 100) << "the room surrounds the camera";
        EXPECT_TRUE(RgbNear(picture[(size_t)(height_ - 8) * width_ + width_ / 2], c.floorColour, 60))
            << std::hex << picture[(size_t)(height_ - 8) * width_ + width_ / 2];
        MKSceneFree(scene);
    }
}

} // namespace
