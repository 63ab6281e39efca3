/** @file test_table_render.cpp The table's buffers on a recording device: creation, contents, the draw,
 *  the legs' visibility, release and restore. */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/mk_device.h"
#include "platform/gfx/gfx_common.h"
#include "railway/scenery/table/table_render.h"
#include "tests/railway/scenery/table/table_fixture.h"

namespace {

// Draws the table on a recording device and checks which buffers are created, what bytes they hold
// and which draws follow. The tests work through globals, namely the outlines, the render state
// and the device pointer, so each begins by resetting them. The usual path is an outline, then
// RenderTable, then a look at the device's recorded calls. Releasing and creating buffers again,
// and index buffers that fail at first, are followed by another RenderTable that must recover.
class TableRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTableOutlines();
        gTableRender = TableRenderState{};
        device_ = new GfxRecordingDevice(640, 480);
        g_pD3DDevice = device_;
        // The loader lambda below captures nothing, so its counter has to be static and therefore
        // outlives a test; it is zeroed here.
        textureAsked = 0;
        GetTableServices().loadTexture = [](const char *name) -> GfxTexture * {
            EXPECT_STREQ(name, "terrain\\table1");
            textureAsked++;
            return nullptr;
        };
    }
    void TearDown() override
    {
        // The buffers go before the device that made them, and the global pointer is cleared
        // before the device itself is let go.
        ReleaseTableBuffers();
        g_pD3DDevice = nullptr;
        device_->Release();
    }
    /** The recorded calls of one name, oldest first. */
    std::vector<GfxRecordedCall> Calls(const char *name) const
    {
        std::vector<GfxRecordedCall> out;
        // The name is turned into a std::string so that the text is compared and not the pointers.
        for (const GfxRecordedCall &c : device_->calls)
            if (std::string(c.name) == name)
                out.push_back(c);
        return out;
    }
    GfxRecordingDevice *device_ = nullptr;
    static int textureAsked;
};
int TableRender::textureAsked;

TEST_F(TableRender, FirstDrawMakesEveryBufferAndDrawsTheSidesWithTheLegs)
{
    AddRectangle(-300, -200, 300, 200);
    RenderTable();
    std::vector<GfxRecordedCall> vb = Calls("CreateVertexBuffer");
    ASSERT_EQ(vb.size(), 3u); // backdrop, overlay, sides
    // In a recorded CreateVertexBuffer call, a is the length in bytes and c the vertex format; the
    // backdrop takes 10 vertices of 24 bytes, 240 in all.
    EXPECT_EQ(vb[0].c, kTableBackdropFvf);
    EXPECT_EQ(vb[0].a, 10u * 24u);
    EXPECT_EQ(vb[1].c, kTableOverlayFvf);
    EXPECT_EQ(vb[1].a, uint32_t(kTableOverlayVertices) * 36u);
    EXPECT_EQ(vb[2].c, kTableSideFvf);
    EXPECT_EQ(vb[2].a, uint32_t(kTableSideVertices) * 32u);
    for (const GfxRecordedCall &c : Calls("CreateIndexBuffer"))
        EXPECT_EQ(c.c, uint32_t(GFX_FMT_INDEX16));
    // The loader returned null, yet the frame was still drawn, and the texture was asked for just
    // once.
    EXPECT_EQ(textureAsked, 1);
    EXPECT_EQ(gTableRender.changed, 0);
    std::vector<GfxRecordedCall> draws = Calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].a, uint32_t(GFX_PT_TRIANGLESTRIP));
    // A strip of n vertices makes n - 2 triangles, and c is that primitive count.
    EXPECT_EQ(draws[0].c, uint32_t(gTableSides.totalCount - 2));
    // The rectangle's four corners give one leg each, and their vertices follow the skirt's in the
    // same strip.
    EXPECT_EQ(gTableSides.totalCount, gTableSides.sideCount + 4 * kTableLegVertices);

    // The overlay: three vertices per triangle, above the table top, in the mesh's place.
    GfxVertexBuffer *vertices;
    GfxIndexBuffer *indices;
    int32_t count = 0;
    ASSERT_EQ(GetTableOverlay(vertices, indices, count), 1);
    EXPECT_EQ(count, 3 * gTableMesh.triangleCount);
    TableOverlayVertex first;
    std::memcpy(&first, vertices->bytes.data(), sizeof first);
    EXPECT_FLOAT_EQ(first.z, kTableOverlayZ);
    EXPECT_EQ(first.diffuse, kTableOverlayColour);
    // Up is negative z in this world, so a normal of -1 faces upwards.
    EXPECT_FLOAT_EQ(first.nz, -1.0f);
    // The overlay spreads u from 0 to 1 over x from -512 to 512; an x of -300 would give 212 /
    // 1024, about 0.207.
    EXPECT_FLOAT_EQ(first.u, (first.x + 512) / 1024);
    uint16_t lastIndex;
    // Indices take two bytes each. The last one equals its own position even though this table
    // uses fewer, so the buffer is filled to its full capacity.
    std::memcpy(&lastIndex, indices->bytes.data() + 2 * (kTableOverlayVertices - 1), 2);
    EXPECT_EQ(lastIndex, kTableOverlayVertices - 1);

    // A second frame rebuilds nothing and draws the same.
    size_t calls = device_->calls.size();
    RenderTable();
    EXPECT_EQ(device_->Count("CreateVertexBuffer"), 3);
    // The call list must still grow, or a second frame that skipped drawing altogether would pass
    // too.
    EXPECT_GT(device_->calls.size(), calls);
    EXPECT_EQ(textureAsked, 1);
}

TEST_F(TableRender, HiddenLegsLeaveOnlyTheSkirt)
{
    AddRectangle(-300, -200, 300, 200);
    SetTableLegsVisible(0);
    RenderTable();
    // With the legs hidden the strip stops after the skirt's vertices, so the primitive count
    // falls to sideCount - 2.
    EXPECT_EQ(Calls("DrawIndexedPrimitive").back().c, uint32_t(gTableSides.sideCount - 2));
    SetTableLegsVisible(1);
    // The mode's answer hides the legs even though the setting has just been switched back on.
    GetTableServices().legsHiddenByMode = [] { return int32_t(1); };
    RenderTable();
    EXPECT_EQ(Calls("DrawIndexedPrimitive").back().c, uint32_t(gTableSides.sideCount - 2));
}

TEST_F(TableRender, NoTableDrawsNothing)
{
    RenderTable();
    // Only the indexed draw is ruled out; other device calls are left open.
    EXPECT_EQ(device_->Count("DrawIndexedPrimitive"), 0);
}

TEST_F(TableRender, ReleaseOnceAndRestoreWithTheSameSizes)
{
    AddRectangle(-300, -200, 300, 200);
    RenderTable();
    std::vector<GfxRecordedCall> before = Calls("CreateVertexBuffer");
    EXPECT_EQ(ReleaseTableBuffers(), 1);
    EXPECT_EQ(gTableRender.overlayVertices, nullptr);
    EXPECT_EQ(gTableRender.sideIndices, nullptr);
    EXPECT_EQ(ReleaseTableBuffers(), 1); // finds nothing to release
    GfxVertexBuffer *vertices;
    GfxIndexBuffer *indices;
    int32_t count;
    EXPECT_EQ(GetTableOverlay(vertices, indices, count), 0);
    EXPECT_EQ(CreateTableBuffers(), 1);
    // Creating the buffers marks the table as changed, and the next RenderTable sets the mark back
    // to 0.
    EXPECT_EQ(gTableRender.changed, 1);
    std::vector<GfxRecordedCall> after = Calls("CreateVertexBuffer");
    // The device keeps its whole history, so the list now holds the first round followed by the
    // second.
    ASSERT_EQ(after.size(), 2 * before.size());
    for (size_t k = 0; k < before.size(); k++) {
        bool found = false;
        // Size and format are matched anywhere in the second round, because the order of creation
        // may differ after a restore.
        for (size_t j = before.size(); j < after.size(); j++)
            found |= after[j].a == before[k].a && after[j].c == before[k].c;
        EXPECT_TRUE(found) << k;
    }
    RenderTable();
    EXPECT_EQ(textureAsked, 2); // asked again after the release
    EXPECT_EQ(gTableRender.changed, 0);
    EXPECT_EQ(GetTableOverlay(vertices, indices, count), 1);
    EXPECT_EQ(count, 3 * gTableMesh.triangleCount);
}

/** A recording device whose index buffers fail for a while, as when video memory runs out. */
class IndexFailingDevice : public GfxRecordingDevice {
public:
    using GfxRecordingDevice::GfxRecordingDevice;
    GfxResult CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                GfxIndexBuffer **buffer) override
    {
        // A refused call returns before the base class sees it, so it leaves the caller's buffer
        // pointer unwritten.
        if (failures > 0) {
            failures--;
            return GFX_ERR_OUTOFVIDEOMEMORY;
        }
        return GfxRecordingDevice::CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    int failures = 0;
};

TEST(TableRenderFailure, MissingIndexBuffersAreTriedAgainAndTheFrameGoesOn)
{
    ResetTableOutlines();
    gTableRender = TableRenderState{};
    IndexFailingDevice *device = new IndexFailingDevice(640, 480);
    // The count is meant to outlast every index buffer request of the first frame.
    device->failures = 100;
    g_pD3DDevice = device;
    AddRectangle(-300, -200, 300, 200);
    RenderTable();
    GfxVertexBuffer *vertices;
    GfxIndexBuffer *indices;
    int32_t count;
    EXPECT_EQ(GetTableOverlay(vertices, indices, count), 0);
    EXPECT_EQ(device->Count("DrawIndexedPrimitive"), 0);
    device->failures = 0;
    RenderTable(); // nothing changed since, yet the overlay and the sides now exist and are drawn
    ASSERT_EQ(GetTableOverlay(vertices, indices, count), 1);
    EXPECT_EQ(count, 3 * gTableMesh.triangleCount);
    // The count covers both frames, so the one draw belongs to the second.
    EXPECT_EQ(device->Count("DrawIndexedPrimitive"), 1);
    // There is no fixture here, so the test tidies up itself in the same order as TearDown.
    ReleaseTableBuffers();
    g_pD3DDevice = nullptr;
    device->Release();
}

} // namespace
