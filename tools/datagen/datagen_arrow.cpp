/** @file datagen_arrow.cpp The arrow model that marks open track ends, and its texture.
 *
 * Two parts in the engine frame (z down): a shaft from the origin to 4 units along -y and a head
 * from there to the tip 6 units along -y, each a flat plate made twice, once facing up and once
 * facing down. The parts are not double-sided: culling shows the plate that faces the viewer, lit
 * from its own side. Drawn double-sided, the plate facing away won the tie in depth and an arrow
 * seen from above showed only the ambient light, grey rather than its colour.
 */
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/model_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

/** An 8 x 8 texture: white with a light grey rim. */
std::vector<uint8_t> ArrowTexture()
{
    TexturePalette palette = {};
    const uint8_t colours[2][4] = {{255, 255, 255, 255}, {200, 200, 200, 255}};
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 4; k++)
            palette.rgba[i * 4 + k] = colours[i][k];
    std::vector<uint8_t> pixels(64);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            pixels[(size_t)(y * 8 + x)] = (x == 0 || y == 0 || x == 7 || y == 7) ? 1 : 0;
    return BuildP32(8, 8, palette, pixels);
}

/**
 * Adds a flat polygon twice (facing up, then down) as a triangle fan to the part whose vertices start at
 * partVertex; returns its triangles. A part's indices count from its own first vertex, as the renderer
 * draws each part from its base vertex.
 */
int AddPlate(NgmModel &m, uint32_t partVertex, const float (*corners)[2], int count, float z)
{
    for (int side = 0; side < 2; side++) {
        uint16_t first = (uint16_t)(m.vertices.size() - partVertex);
        for (int i = 0; i < count; i++) {
            NgmVertex v = {};
            v.position[0] = corners[i][0];
            v.position[1] = corners[i][1];
            v.position[2] = z;
            v.normal[2] = side == 0 ? -1.0f : 1.0f;
            v.uv1[0] = (corners[i][0] + 1.5f) / 3.0f;
            v.uv1[1] = -corners[i][1] / 6.0f;
            m.vertices.push_back(v);
        }
        for (int i = 1; i + 1 < count; i++) {
            const uint16_t a = first, b = (uint16_t)(first + i), c = (uint16_t)(first + i + 1);
            if (side == 0)
                m.indices.insert(m.indices.end(), {a, b, c});
            else
                m.indices.insert(m.indices.end(), {a, c, b});
        }
    }
    return 2 * (count - 2);
}

} // namespace

std::vector<uint8_t> DatagenArrowModel()
{
    NgmModel m = {};
    m.lightGroups = 0xFFFFFFFFu;
    const float shaft[4][2] = {{-0.4f, 0.0f}, {0.4f, 0.0f}, {0.4f, -4.0f}, {-0.4f, -4.0f}};
    const float head[3][2] = {{-1.5f, -4.0f}, {1.5f, -4.0f}, {0.0f, -6.0f}};
    const float z = -0.2f;
    uint32_t v0 = (uint32_t)m.vertices.size(), i0 = (uint32_t)m.indices.size();
    int t0 = AddPlate(m, v0, shaft, 4, z);
    m.parts.push_back(NgmPlainPart(v0, (uint32_t)m.vertices.size() - v0, i0, t0, "arrow"));
    uint32_t v1 = (uint32_t)m.vertices.size(), i1 = (uint32_t)m.indices.size();
    int t1 = AddPlate(m, v1, head, 3, z);
    m.parts.push_back(NgmPlainPart(v1, (uint32_t)m.vertices.size() - v1, i1, t1, "arrow"));
    // The header box is y-up in units of 100: engine x, y, z of -1.5..1.5, -6..0, z..0.
    const float engineMin[3] = {-1.5f, -6.0f, z}, engineMax[3] = {1.5f, 0.0f, 0.0f};
    const float box[6] = {engineMin[0] / 100, -engineMax[2] / 100, engineMin[1] / 100,
                          engineMax[0] / 100, -engineMin[2] / 100, engineMax[1] / 100};
    for (int i = 0; i < 6; i++)
        m.box[i] = box[i];
    m.pivot[1] = -6.0f;
    return BuildNgm(m);
}

int DatagenArrow(const char *root)
{
    return DatagenWriteFile(root, "models\\arrow\\arrow000.ngm", DatagenArrowModel()) &&
           DatagenWriteFile(root, "models\\arrow\\textures\\arrow.p32", ArrowTexture());
}
