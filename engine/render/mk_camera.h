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
    float time;      ///< engine time at the last camera set
    uint32_t mirror; ///< projection x negated and culling inverted when not 0
    Vector4 corners[8];
    Vector4 planeNormals[6];
    Vector4 planePoints[6];
};
extern MKCamera g_mkCamera;

/** Settings the next camera set uses. */
struct MKCameraSettings {
    float aspect, nearDistance, farDistance, depthMax, fov;
    int planeOrientation; ///< 1: plane normals point into the frustum
};
extern MKCameraSettings g_mkCameraSettings;

/** The camera matrix (rows right, up, forward, eye), the inverse of the view. */
void MKCameraGetInverseView(MKMatrix *out);

/* ---- Placing the camera and testing against its frustum ---- */
int MKSetCamera(const Vector4 *eye, const Vector4 *target, const Vector4 *up);
/** MKSetCamera with the world's up direction (0, 0, -1). */
int MKSetCameraLookAt(const Vector4 *eye, const Vector4 *target);
int MKGetCameraPosition(float *out);
/** 1 unless the sphere lies wholly outside the near, left, right, top or bottom plane; touching
 *  counts as visible and the far plane is never tested. */
int MKSphereInFrustum(const Vector4 *centre, float radius);
/** 1 when the sphere lies wholly inside the near, left, right, top and bottom planes. */
int MKSphereInFrustumInner(const Vector4 *centre, float radius);
/** Bits of the planes the sphere lies wholly outside: 1 near, 2 left, 8 right, 16 top, 32 bottom. */
uint32_t MKClassifySphere(const Vector4 *centre, float radius);
/** box[0] the minimum corner, box[1] the maximum; 1 unless it lies wholly outside one of the six planes. */
int MKBoxInFrustum(const Vector4 *box);
int MKGetFrustumPlanes(float *points, float *normals);
int MKSetFov(float radians);
int MKSetClipRange(float nearDistance, float farDistance);
int MKSetDepthRange(float minimum, float maximum);
void MKBuildProjection(MKMatrix *out, float fov, float aspect, float nearDistance, float farDistance);
void MKBuildLookAt(MKMatrix *out, const Vector4 *eye, const Vector4 *target, const Vector4 *up);
void MKBuildFrustum(const Vector4 *eye, const Vector4 *forward, const Vector4 *up, const Vector4 *right,
                    float nearDistance, float farDistance, float tw, float th, int orientation);
/** Identity view, everything else rebuilt as a camera set does. */
int MKCameraRebuild();
/** Flips the camera through its own third axis (a mirrored view); returns 1. */
int MKCameraMirrorToggle();
int MKCameraCopyMatrix(float *out);
/** Debug drawing of the frustum's twelve edges. */
int MKDrawFrustum();
/** The engine's frustum-debug switch: the frame draws the frustum after each view when set. */
extern int g_mkFrustumDebug;
/** Depth range maximum last stored by MKSetDepthRange. */
float MKGetDepthMax();
