/** @file world_ui_local.h The program's pointer, picker, HUD, train screens, user cameras and reflection as the
 *  World calls them. */
#pragma once

#include "railway/world/world_ui.h"

/**
 * Each member is defined beside the code it reaches: the pointer and the picker in picker.cpp, the HUD in hud.cpp,
 * the cameras in user_camera.cpp (their pads and Home, handed the work the World chooses, in camera_input.cpp), the
 * train screens in train_screens_common.cpp and the reflection in reflection.cpp. The HUD's panel tree is built but
 * never drawn, so its message, question, tip and save entries do nothing.
 */
class WorldUiLocal : public WorldUi {
public:
    Pointer *CreatePointer() override;
    void ReleasePointer(Pointer *pointer) override;
    void PointerUpdate(Pointer *pointer) override;
    void PointerDraw(Pointer *pointer) override;
    void PointerSetVisible(Pointer *pointer, bool visible) override;
    void PointerOnLeftWindow(Pointer *pointer) override;
    void PointerSetOutside(Pointer *pointer, bool outside) override;
    Picker *CreatePicker() override;
    void ReleasePicker(Picker *picker) override;
    void PickUnderPointer(Picker *picker, uint32_t mask) override;
    void ReadInput(Pointer *pointer, Picker *picker, WorldInput &out) override;
    bool ViewTerrainPoint(Vector4 &out) override;
    Hud *CreateHud() override;
    void ReleaseHud(Hud *hud) override;
    void HudBuild(Hud *hud) override;
    bool HudHoldsPointer(Hud *hud) override;
    bool HudMessagePanel(Hud *hud) override;
    void SetPanelVisible(Hud *hud, uint32_t panel, bool visible) override;
    bool PanelVisible(Hud *hud, uint32_t panel) override;
    void ShowPanel(Hud *hud, uint32_t panel) override;
    void SetQuestion(Hud *hud, uint32_t panel, const char *message, UiQuestionHandler first,
                     UiQuestionHandler second) override;
    void ShowTip(Hud *hud, uint32_t panel, const char *caption) override;
    void SaveHook(Hud *hud, const char *name) override;
    void HudDraw(Hud *hud, const WorldInput &in) override;
    void SetTooltipsEnabled(bool enabled) override;
    bool HelpIsOpen() override;
    bool TextBeingTyped() override;
    UserCamera *CreateCamera() override;
    void ReleaseCamera(UserCamera *camera) override;
    void CameraSetMode(UserCamera *camera, uint32_t mode) override;
    void CameraApply(UserCamera *camera) override;
    void CameraUpdate(UserCamera *camera, const Vector4 &move, const Vector4 &rotation) override;
    void CameraSteer(UserCamera *camera, CameraPad pad, float dx, float dy, bool keepWork) override;
    void CameraZoomAt(UserCamera *camera, float factor, float x, float y) override;
    void CameraHome(UserCamera *camera) override;
    void CameraFollow(UserCamera *camera, uint32_t rake, uint32_t vehicle) override;
    void CameraWatch(UserCamera *camera, uint32_t rake, uint32_t vehicle) override;
    void CameraFrameNewTable(UserCamera *camera) override;
    void CamerasPlaceForTable() override;
    void CamerasPlaceThoseOffTheTable() override;
    void TrainManagerEditRake(uint32_t rake) override;
    void TrainManagerClearBuilder() override;
    void TrainManagerStatus(const char *text) override;
    void ControlCoupleDone() override;
    void ControlDecoupleDone() override;
    void ControlModeButtonsReset() override;
    void CreateReflectionTargets() override;
    void ReleaseReflectionTargets() override;
    void RenderReflection() override;
};
