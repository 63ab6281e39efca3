/** @file world_ui.cpp The user interface the World calls, and where a new user camera looks. */
#include "railway/world/world_ui_local.h"

#include "engine/render/mk_camera.h"

void PlaceDefaultCamera()
{
    // A new user camera stands at (0, 200, -130) looking along (0, -cos 25, sin 25) degrees.
    const Vector4 eye = {0.0f, 200.0f, -130.0f, 1.0f};
    const Vector4 target = {0.0f, 200.0f - 0.9063078f, -130.0f + 0.4226183f, 1.0f};
    MKSetCameraLookAt(&eye, &target);
}

namespace {
NoWorldUi sNoUi;
WorldUiLocal sLocalUi;
WorldUi *sUi = &sNoUi;
} // namespace

WorldUi &GetWorldUi()
{
    return *sUi;
}

void SetWorldUi(WorldUi *ui)
{
    sUi = ui != nullptr ? ui : &sNoUi;
}

WorldUi &LocalWorldUi()
{
    return sLocalUi;
}
