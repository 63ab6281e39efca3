/** @file mk_camera.h The engine's one camera: view and projection, the camera's own frame and the
 *  view frustum. The camera setters come with the frustum; the record is declared here because
 *  the cull-mode and environment-map set-up of the materials read it. */
#pragma once

#include <cstdint>

#include "engine/core/mk_maths.h"

struct MKCamera {
    float depthTerm33, depthTerm43; ///< projection entries before the depth range is applied
    MKMatrix identity;              ///< also the renderer's default world matrix
    MKMatrix view;
    MKMatrix projection;
    Vector4 right, up, forward, eye; ///< the camera matrix: the inverse of the view
    float depthMin;
    float time;                     ///< engine time at the last camera set
    uint32_t mirror;                ///< projection x negated and culling inverted when not 0
    Vector4 corners[8];
    Vector4 planeNormals[6];
    Vector4 planePoints[6];
};
extern MKCamera g_mkCamera;

/** Settings the next camera set uses. */
struct MKCameraSettings {
    float aspect, nearDistance, farDistance, depthMax, fov;
    int planeOrientation;           ///< 1: plane normals point into the frustum
};
extern MKCameraSettings g_mkCameraSettings;

/** The camera matrix (rows right, up, forward, eye), the inverse of the view. */
void MKCameraGetInverseView(MKMatrix *out);
