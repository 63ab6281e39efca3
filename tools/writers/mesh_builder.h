/** @file mesh_builder.h Simple solid models for generated scenes: boxes and prisms gathered into parts.
 *
 * Vertices stay in the engine frame and units they are given in (the scenes load at a scale that
 * leaves them as written); the image's header box is turned y-up in hundredths, as the loader
 * reads it. Every face is indexed both ways round, so the solids draw whatever the culling, unless
 * outwardOnly is set: then a face is indexed only the way round that the renderer shows from the side
 * its normal points to, which is all the outside of a closed solid needs.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/core/mk_maths.h"
#include "tools/writers/model_writer.h"

struct MeshBuilder {
    NgmModel model = {};
    uint32_t partVertex = 0, partIndex = 0;
    MKBox box = MKBoxEmpty(); ///< round every vertex made
    /** Faces made while set are seen only from the side their normal points to (see the file's comment). */
    bool outwardOnly = false;
    /** The part of its texture a face spans: the columns from its first corner to its second, the rows from its
     *  first two corners to its last two; all of it unless set. */
    float uFrom = 0.0f, uTo = 1.0f, vFrom = 0.0f, vTo = 1.0f;

    void Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v)
    {
        NgmVertex out = {};
        const float p[3] = {x, y, z}, n[3] = {nx, ny, nz};
        for (int k = 0; k < 3; k++) {
            out.position[k] = p[k];
            out.normal[k] = n[k];
        }
        MKBoxGrow(box, Vector4(x, y, z));
        out.uv1[0] = u;
        out.uv1[1] = v;
        model.vertices.push_back(out);
    }
    /** The last four vertices as a quad, both windings. */
    void Quad()
    {
        const uint16_t d = static_cast<uint16_t>(model.vertices.size() - 1 - partVertex);
        const uint16_t a = d - 3, b = d - 2, c = d - 1;
        model.indices.insert(model.indices.end(), {a, b, c, a, c, d, a, c, b, a, d, c});
    }
    /**
     * The last four vertices as an outward quad, indexed only the way round whose triangles turn anticlockwise
     * about the normal (by the right hand), which the renderer's culling keeps facing the camera. A triangle with two
     * corners in one place (a gable's apex) covers nothing and is left out.
     */
    void OutwardQuad(const float (&corners)[4][3], const float (&normal)[3])
    {
        // The diagonals' cross product points along the side the corners turn anticlockwise round.
        float d1[3], d2[3];
        for (int k = 0; k < 3; k++) {
            d1[k] = corners[2][k] - corners[0][k];
            d2[k] = corners[3][k] - corners[1][k];
        }
        const float turn = (d1[1] * d2[2] - d1[2] * d2[1]) * normal[0] + (d1[2] * d2[0] - d1[0] * d2[2]) * normal[1] +
                           (d1[0] * d2[1] - d1[1] * d2[0]) * normal[2];
        const uint16_t d = static_cast<uint16_t>(model.vertices.size() - 1 - partVertex);
        const uint16_t a = d - 3, b = d - 2, c = d - 1;
        auto same = [&corners](int i, int j) {
            return corners[i][0] == corners[j][0] && corners[i][1] == corners[j][1] && corners[i][2] == corners[j][2];
        };
        if (!same(0, 1) && !same(1, 2) && !same(0, 2))
            model.indices.insert(model.indices.end(), turn > 0 ? std::initializer_list<uint16_t>{a, b, c}
                                                               : std::initializer_list<uint16_t>{a, c, b});
        if (!same(0, 2) && !same(2, 3) && !same(0, 3))
            model.indices.insert(model.indices.end(), turn > 0 ? std::initializer_list<uint16_t>{a, c, d}
                                                               : std::initializer_list<uint16_t>{a, d, c});
    }
    /** One flat face of four corners with its normal. */
    void Face(const float (&corners)[4][3], const float (&normal)[3])
    {
        for (int c = 0; c < 4; c++)
            Vertex(corners[c][0], corners[c][1], corners[c][2], normal[0], normal[1], normal[2],
                   c == 1 || c == 2 ? uTo : uFrom, c >= 2 ? vTo : vFrom);
        if (outwardOnly)
            OutwardQuad(corners, normal);
        else
            Quad();
    }
    /** The top face of a box between two corners (the face at lo z: z runs down). */
    void BoxTop(const float lo[3], const float hi[3])
    {
        Face({{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]}}, {0, 0, -1});
    }
    /** The two long side faces of a box between two corners: those along x. */
    void BoxLongSides(const float lo[3], const float hi[3])
    {
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
        Face({{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, {0, -1, 0});
        Face({{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}, {0, 1, 0});
    }
    /** A box between two corners; bottom and top say whether the faces at hi z and at lo z are made too. */
    void Box(const float lo[3], const float hi[3], bool bottom = true, bool top = true)
    {
        const float x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
        if (top)
            BoxTop(lo, hi);
        BoxLongSides(lo, hi);
        Face({{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}, {-1, 0, 0});
        Face({{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, {1, 0, 0});
        if (bottom)
            Face({{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, {0, 0, 1});
    }
    /**
     * A closed prism of sides faces around an axis (0 = x, 1 = y) through the centre, of radius r,
     * from a to b along the axis: wheels and axles along x, boilers along y.
     */
    void Prism(int axis, const float centre[3], float r, float a, float b, int sides)
    {
        const int u = axis == 0 ? 1 : 0; // the other horizontal axis; z is the second of the section
        auto at = [&](int i, float along, float *p) {
            const float t = 6.2831853f * (float)i / (float)sides;
            p[axis] = along;
            p[u] = centre[u] + r * std::cos(t);
            p[2] = centre[2] + r * std::sin(t);
        };
        for (int i = 0; i < sides; i++) {
            float c[4][3];
            at(i, a, c[0]), at(i + 1, a, c[1]), at(i + 1, b, c[2]), at(i, b, c[3]);
            const float t = 6.2831853f * ((float)i + 0.5f) / (float)sides;
            float n[3] = {0, 0, std::sin(t)};
            n[u] = std::cos(t);
            Face(c, n);
        }
        for (float end : {a, b}) {
            // The end caps as fans around the centre.
            const uint16_t first = static_cast<uint16_t>(model.vertices.size() - partVertex);
            // Each cap faces away from the other end, whichever way round a and b are given.
            float n[3] = {0, 0, 0};
            n[axis] = end - (end == a ? b : a) > 0.0f ? 1.0f : -1.0f;
            float p[3] = {centre[0], centre[1], centre[2]};
            p[axis] = end;
            Vertex(p[0], p[1], p[2], n[0], n[1], n[2], 0.5f, 0.5f);
            for (int i = 0; i < sides; i++) {
                at(i, end, p);
                Vertex(p[0], p[1], p[2], n[0], n[1], n[2], 0.5f, 0.5f);
            }
            // The fan in the order of the section's angle, which runs from the other horizontal axis towards z,
            // turns anticlockwise about +x for a prism along x and about -y for one along y: kept so where the
            // cap's normal points that way, reversed where it points the other.
            const bool ahead = (n[axis] > 0.0f) != (axis == 1);
            for (int i = 0; i < sides; i++) {
                const uint16_t b0 = static_cast<uint16_t>(first + 1 + i),
                               b1 = static_cast<uint16_t>(first + 1 + (i + 1) % sides);
                if (!outwardOnly)
                    model.indices.insert(model.indices.end(), {first, b0, b1, first, b1, b0});
                else if (ahead)
                    model.indices.insert(model.indices.end(), {first, b0, b1});
                else
                    model.indices.insert(model.indices.end(), {first, b1, b0});
            }
        }
    }
    /** Closes the part begun after the previous one; second, when given, is the shine texture. */
    void EndPart(const char *texture, const char *second = nullptr, float shine = 0.3f)
    {
        const uint32_t vertices = static_cast<uint32_t>(model.vertices.size()) - partVertex;
        const uint32_t indices = static_cast<uint32_t>(model.indices.size()) - partIndex;
        NgmPart part = NgmPlainPart(partVertex, vertices, partIndex, static_cast<int32_t>(indices / 3), texture);
        if (second != nullptr) {
            part.chrome = second;
            part.chromeParam = shine;
        }
        model.parts.push_back(part);
        partVertex = static_cast<uint32_t>(model.vertices.size());
        partIndex = static_cast<uint32_t>(model.indices.size());
    }
    /** The finished image as a lower level of detail of another model, drawn in its place farther than distance
     *  units from its centre, for a scene loaded at loadScale (the engine scales the stored distance by it). */
    std::vector<uint8_t> LevelImage(const float pivot[3], float distance, float loadScale)
    {
        model.levelDistance = distance / loadScale;
        return Image(pivot);
    }
    /** The finished image, its box turned y-up in hundredths. */
    std::vector<uint8_t> Image(const float pivot[3])
    {
        model.lightGroups = 0xFFFFFFFFu;
        const Vector4 &low = box.low, &high = box.high;
        const float stored[6] = {low.x / 100, -high.z / 100, low.y / 100, high.x / 100, -low.z / 100, high.y / 100};
        for (int i = 0; i < 6; i++)
            model.box[i] = stored[i];
        for (int i = 0; i < 3; i++)
            model.pivot[i] = pivot[i];
        return BuildNgm(model);
    }
};
