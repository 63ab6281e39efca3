/** @file mk_camera.cpp The camera record with its start values. */
#include "engine/render/mk_camera.h"

// Supplies the one camera record and its settings with start values, so that both can be read
// before a first camera set, and hands out the camera's frame as a matrix.
static MKCamera MKCameraStart()
{
    MKCamera c{};
    c.identity = MKIdentityMatrix;
    c.view = MKIdentityMatrix;
    c.projection = MKIdentityMatrix;
    c.right = Vector4(1, 0, 0, 0);
    c.up = Vector4(0, 1, 0, 0);
    c.forward = Vector4(0, 0, 1, 0);
    c.eye = Vector4(0, 0, 0, 1);
    return c;
}

MKCamera g_mkCamera = MKCameraStart();
// The field of view is 45 degrees in radians, at an aspect of 4:3.
MKCameraSettings g_mkCameraSettings = {1.3333334f, 1.0f, 50000.0f, 1.0f, 0.7853982f, 1};

void MKCameraGetInverseView(MKMatrix *out)
{
    const Vector4 *rows[4] = {&g_mkCamera.right, &g_mkCamera.up, &g_mkCamera.forward, &g_mkCamera.eye};
    for (int r = 0; r < 4; r++) {
        out->m[r * 4] = rows[r]->x;
        out->m[r * 4 + 1] = rows[r]->y;
        out->m[r * 4 + 2] = rows[r]->z;
        out->m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}
