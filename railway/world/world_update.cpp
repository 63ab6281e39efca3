/**
 * @file world_update.cpp The World's per-frame update: the rakes, the input of the current mode,
 * edge scrolling and the camera motion it asks for.
 */
#include <cmath>

#include "engine/core/mk_input.h"
#include "engine/core/mk_main.h"
#include "engine/scene/mk_particle.h"
#include "platform/input/plat_input.h"
#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/flex_edit.h"
#include "railway/track/track_catalogue.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_pick.h"
#include "railway/track/track_piece.h"
#include "railway/track/track_undo.h"
#include "railway/trains/world_trains.h"
#include "railway/world/app_hooks.h"
#include "railway/world/camera_input.h"
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/screens/train_screens.h"
#include "railway/world/track_laying.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_ui.h"

/** Engine scan codes of the keys the World reads, in WorldKey's order. */
// clang-format off
static const uint8_t kWorldKeyCodes[kWorldKeyCount] = {
    PLAT_KEY_A, PLAT_KEY_D, 0x21 /* F */, 0x17 /* I */, 0x31 /* N */, 0x2C /* Z */,
    PLAT_KEY_LCONTROL, PLAT_KEY_RCONTROL, PLAT_KEY_LSHIFT, PLAT_KEY_PRIOR, PLAT_KEY_NEXT,
    PLAT_KEY_DELETE, PLAT_KEY_HOME,
};
// clang-format on

WorldInput NoWorldInput()
{
    WorldInput in = {};
    in.piece = in.openEnd = in.scenic = -1;
    in.rake = in.vehicle = -1;
    in.decoupleRake = in.decoupleVehicle = -1;
    return in;
}

void ReadWorldInput()
{
    WorldInput in = NoWorldInput();
    GetWorldUi().ReadInput(gApp.pointer, gApp.picker, in);
    for (uint32_t key = 0; key < kWorldKeyCount; key++) {
        in.keyHeld[key] = MKKeyState[kWorldKeyCodes[key]] != 0;
        in.keyPressed[key] = MKKeyPressed[kWorldKeyCodes[key]] != 0;
    }
    gApp.input = in;
}

UiAnswers AskUi()
{
    WorldUi &ui = GetWorldUi();
    return UiAnswers{ui.HudHoldsPointer(gApp.hud), ui.HelpIsOpen(), ui.TextBeingTyped()};
}

/** The frame's input as the World's update reads it: the pointer, the keys and the pick, and what the user
 *  interface holds of them. */
struct FrameInput {
    WorldInput input; ///< read after the last pick
    UiAnswers ui;     ///< asked once, as the update starts
};

/** @return whether the key is down, and no text entry takes the keys: a name typed into the main menu's entry is
 *  no string of commands (its letter A would ask to follow a train, its N would choose another open end) */
static bool Held(const FrameInput &in, WorldKey key)
{
    return !in.ui.textBeingTyped && in.input.keyHeld[key];
}

static bool Pressed(const FrameInput &in, WorldKey key)
{
    return !in.ui.textBeingTyped && in.input.keyPressed[key];
}

static bool ControlHeld(const FrameInput &in)
{
    return Held(in, WORLD_KEY_LCONTROL) || Held(in, WORLD_KEY_RCONTROL);
}

static bool LeftPressed(const FrameInput &in)
{
    return in.input.pressed[UI_BUTTON_LEFT];
}

static bool LeftHeld(const FrameInput &in)
{
    return in.input.held[UI_BUTTON_LEFT];
}

static bool RightHeld(const FrameInput &in)
{
    return in.input.held[UI_BUTTON_RIGHT];
}

enum PickRequest { PICK_NONE, PICK_PENDING, PICK_RESOLVED };

/** @return whether a follow- or watch-pick request waits for a click on a vehicle */
static bool CameraPickWaits()
{
    return gApp.followPickRequest || gApp.watchPickRequest;
}

/**
 * The vehicle a click picks for a waiting camera pick: the one under the pointer, or, between two vehicles where
 * the ray meets no body, the one in front of the coupling there: a click on a train picks it wherever it lands.
 * @return false off the trains
 */
static bool VehicleToPick(const WorldInput &in, int32_t &rake, int32_t &vehicle)
{
    if (in.rake >= 0 && in.vehicle >= 0) {
        rake = in.rake;
        vehicle = in.vehicle;
        return true;
    }
    if (in.decoupleRake >= 0 && in.decoupleVehicle >= 0) {
        rake = in.decoupleRake;
        vehicle = in.decoupleVehicle;
        return true;
    }
    return false;
}

/** A pending follow- or watch-pick request resolved by a left click on a train in the view (a click on a control
 *  is the control's). @return PICK_RESOLVED when this frame's press resolved it, PICK_PENDING while one waits */
static PickRequest ResolvePickRequest(const FrameInput &in)
{
    if (!CameraPickWaits())
        return PICK_NONE;
    int32_t rake = -1, vehicle = -1;
    if (!LeftPressed(in) || in.ui.hudHoldsPointer || !VehicleToPick(in.input, rake, vehicle))
        return PICK_PENDING;
    WorldUi &ui = GetWorldUi();
    UserCamera *camera = gApp.cameras[gApp.currentCamera % kWorldUserCameras];
    if (gApp.followPickRequest) {
        gApp.followPickRequest = 0;
        ui.CameraFollow(camera, (uint32_t)rake, (uint32_t)vehicle);
        ui.ControlCoupleDone();
    } else {
        gApp.watchPickRequest = 0;
        ui.CameraWatch(camera, (uint32_t)rake, (uint32_t)vehicle);
        ui.ControlDecoupleDone();
    }
    return PICK_RESOLVED;
}

/** A piece index that is no laid piece: the pointer missed the track. */
static constexpr uint32_t kNoPiece = 0xFFFFFFFFu;

/** What each click tells once done. */
static const char *const kTrainPlaced = "Train placed";
static const char *const kTrainUncoupled = "Uncoupled: two trains now";
static const char *const kTrainRemoved = "Train deleted";
static const char *const kNoTrainThere = "Nothing deleted: no train there";

/** @return true when the click in the view belongs to the World's train input at all this frame */
static bool TrainClicksOpen(const World *world, const UiAnswers &ui)
{
    if (!world || (world->mode != WORLD_TRAIN_MANAGER && world->mode != WORLD_DYNACOR))
        return false;
    // A control takes any click over it.
    return !world->modalPanel && !ui.helpIsOpen && !ui.hudHoldsPointer;
}

TrainClickAim AimTrainClick(const World *world, const WorldInput &in, const UiAnswers &ui)
{
    TrainClickAim aim = {TRAIN_CLICK_NONE, -1, -1, -1, nullptr};
    if (!TrainClicksOpen(world, ui))
        return aim;
    if (CameraPickWaits()) {
        // The click picks the vehicle for the camera and does nothing else; off the trains it is the mode's.
        if (VehicleToPick(in, aim.rake, aim.vehicle))
            aim.action = gApp.followPickRequest ? TRAIN_CLICK_RIDE : TRAIN_CLICK_WATCH;
        return aim;
    }
    WorldTrains &trains = GetWorldTrains();
    if (world->mode == WORLD_TRAIN_MANAGER && gApp.trainManagerSubState == TRAIN_MANAGER_PLACING) {
        aim.action = TRAIN_CLICK_PLACE;
        aim.piece = in.piece;
        AddTrainResult fits = trains.CanAddTrainAt(aim.piece < 0 ? kNoPiece : (uint32_t)aim.piece);
        // A train under the pointer holds that place, whatever track the ray meets beyond it or misses under it.
        const bool onTrain = in.rake >= 0 || in.decoupleRake >= 0;
        if (onTrain && (fits == ADD_TRAIN_PLACED || fits == ADD_TRAIN_OFF_TRACK))
            fits = ADD_TRAIN_NO_ROOM;
        aim.refusal = AddTrainRefusal(fits);
        return aim;
    }
    if (in.decoupleRake >= 0) {
        aim.action = TRAIN_CLICK_UNCOUPLE;
        aim.rake = in.decoupleRake;
        aim.vehicle = in.decoupleVehicle;
        aim.refusal = DecoupleRefusal(trains.CanDecoupleAt((uint32_t)aim.rake, (uint32_t)aim.vehicle));
        return aim;
    }
    if (world->mode != WORLD_TRAIN_MANAGER || gApp.trainManagerSubState != TRAIN_MANAGER_DELETING) {
        // On the Control screen a click off the couplings is the points'. Over a train the aim names it all the
        // same, so that the pointer can say where to point to split it.
        if (in.rake >= 0)
            aim.rake = in.rake;
        return aim;
    }
    if (in.rake >= 0) {
        aim.action = TRAIN_CLICK_REMOVE;
        aim.rake = in.rake;
        return aim;
    }
    aim.action = TRAIN_CLICK_MISS;
    aim.refusal = kNoTrainThere;
    return aim;
}

void AimTrainPreview(const World *world, const WorldInput &in, const UiAnswers &ui)
{
    gApp.trainAim = AimTrainClick(world, in, ui);
    // The piece under the pointer lights only where a click would place the train: elsewhere the caption says why.
    if (world && world->mode == WORLD_TRAIN_MANAGER)
        SetTrackHighlight(gApp.trainAim.action == TRAIN_CLICK_PLACE && !gApp.trainAim.refusal ? 2 : 0);
}

/** Tells what a click did: on the Train Manager's status line, else in the banner by the pointer. */
static void TellTrainClick(const World *world, const char *text, bool refused)
{
    if (world->mode == WORLD_TRAIN_MANAGER)
        GetWorldUi().TrainManagerStatus(text);
    else if (refused)
        ShowError(text);
    else
        ShowNotice(text);
}

/** Does what the aim says. AddTrainAt and DecoupleRakeAt ask the question the aim asked, so that they refuse only
 *  where it did; their answers are told all the same. */
static void DoTrainClick(const World *world, const TrainClickAim &aim)
{
    if (aim.refusal) {
        TellTrainClick(world, aim.refusal, true);
        return;
    }
    WorldTrains &trains = GetWorldTrains();
    switch (aim.action) {
        case TRAIN_CLICK_PLACE: {
            const AddTrainResult result = trains.AddTrainAt((uint32_t)aim.piece);
            if (result == ADD_TRAIN_PLACED)
                GetWorldUi().TrainManagerClearBuilder();
            TellTrainClick(world, result == ADD_TRAIN_PLACED ? kTrainPlaced : AddTrainRefusal(result),
                           result != ADD_TRAIN_PLACED);
            break;
        }
        case TRAIN_CLICK_UNCOUPLE: {
            const DecoupleResult result = trains.DecoupleRakeAt((uint32_t)aim.rake, (uint32_t)aim.vehicle);
            TellTrainClick(world, result == DECOUPLE_DONE ? kTrainUncoupled : DecoupleRefusal(result),
                           result != DECOUPLE_DONE);
            break;
        }
        case TRAIN_CLICK_REMOVE:
            trains.RemoveRake((uint32_t)aim.rake);
            trains.FreeRakeStock((uint32_t)aim.rake);
            TellTrainClick(world, kTrainRemoved, false);
            break;
        default:
            break;
    }
}

/** @return 1 when the press went to the trains (placing, uncoupling, deleting, or a vehicle a follow or watch pick
 *  waited for): the mode's own click must not act on it as well */
static uint32_t TrainClickInput(const World *world, const FrameInput &in)
{
    if (const PickRequest pick = ResolvePickRequest(in))
        return pick == PICK_RESOLVED;
    if (!LeftPressed(in))
        return 0;
    // The pointer showed this press as a camera pick (the aim of the pick it was made on). The screens see a press
    // before the World does: when one of them answered the pick first, the press is spent, and the train it was
    // meant to pick is neither split nor deleted.
    if (IsCameraPick(gApp.trainAim.action))
        return 1;
    const TrainClickAim aim = AimTrainClick(world, in.input, in.ui);
    if (aim.action == TRAIN_CLICK_NONE)
        return 0;
    DoTrainClick(world, aim);
    return 1;
}

static void TerraformKeys(World *world, const FrameInput &in)
{
    WorldScenery &scenery = GetWorldScenery();
    TerraformCursor *tool = scenery.ToolCursor(gApp.terraformTool);
    if (!tool)
        return;
    if (Held(in, WORLD_KEY_PAGE_UP)) {
        if (tool->size < 100.0f)
            tool->size += 1.0f;
    } else if (Held(in, WORLD_KEY_PAGE_DOWN)) {
        if (tool->size > 2.0f)
            tool->size -= 1.0f;
    }
    if (!LeftHeld(in) || in.ui.helpIsOpen)
        return;
    switch (gApp.terraformMode) {
        case 0:
            scenery.TerrainHeightBrush(tool->x, tool->y, tool->size, 1);
            break;
        case 1:
            scenery.TerrainHeightBrush(tool->x, tool->y, tool->size, -1);
            break;
        case 2:
            scenery.TerrainHeightBrush(tool->x, tool->y, tool->size, -2);
            break;
        case 3:
            scenery.TerrainPaintBrush(tool->x, tool->y, tool->size, (uint8_t)world->paintMaterial);
            break;
        default:
            break;
    }
}

static void ChooseFurnitureInput(World *world, const FrameInput &in)
{
    if (Pressed(in, WORLD_KEY_LCONTROL) || Pressed(in, WORLD_KEY_RCONTROL))
        WorldSetMode(world, WORLD_PLACE_FURNITURE);
}

static const char *const kNothingDeleted = "Nothing deleted: no item there";
static const char *const kNothingMoved = "Nothing moved: no item there";
static const char *const kNothingTurned = "Nothing turned: no item there";

void AimFurniturePreview(const World *world, const WorldInput &in, const UiAnswers &ui)
{
    FurnitureAim &aim = gApp.furnitureAim;
    aim = FurnitureAim{false, false, Vector4(0.0f, 0.0f, 0.0f, 0.0f), nullptr, -1};
    if (!world || world->mode != WORLD_PLACE_FURNITURE || world->modalPanel || ui.helpIsOpen || ui.hudHoldsPointer)
        return;
    aim.item = in.scenic;
    if (GetScenicCategory() != SCENIC_TOOL_PLACE)
        return;
    aim.shown = true;
    aim.onGround = in.onGround;
    aim.position = in.ground;
    // Where the pointer meets no ground (past the terrain, over a wall) there is no table either.
    aim.refusal = aim.onGround ? PlaceScenicRefusal(aim.position) : kScenicOffTablePlaceMessage;
}

/** Pointer travel from the press, in pixels, that makes a press a drag; less is a click. */
static constexpr int64_t kDragStartPixels = 3;
static constexpr float kFurnitureTurnPerPixel = 0.1f; ///< turn steps (kScenicTurnStep) a pixel of drag across

/** @return true when the pointer stands more than a click's travel from a press point */
static bool LeftPoint(const FrameInput &in, int64_t pressX, int64_t pressY)
{
    const int64_t dx = in.input.x - pressX, dy = in.input.y - pressY;
    return dx * dx + dy * dy >= kDragStartPixels * kDragStartPixels;
}

/**
 * ROTATE: a click on an item (the button down and up on the spot) turns it a fixed step, enough to see; a drag
 * turns it as far as the pointer goes across, from the press. The item is the one pressed, whatever the pointer
 * passes over on the way.
 */
static void TurnFurniture(World *world, const FrameInput &in)
{
    FurnitureTurn &turn = world->furnitureTurn;
    if (LeftPressed(in)) {
        turn = FurnitureTurn{world->hoveredScenic >= 0, false, world->hoveredScenic, in.input.x, in.input.y};
        return;
    }
    if (!turn.pressed)
        return;
    const uint32_t item = static_cast<uint32_t>(turn.item);
    if (!LeftHeld(in)) {
        if (!turn.dragging && !LeftPoint(in, turn.pressX, turn.pressY))
            RotateScenicInstance(item, static_cast<float>(kFurnitureClickTurn) / kScenicTurnStep);
        turn.pressed = false;
        return;
    }
    GetWorldUi().PointerSetVisible(gApp.pointer, false);
    if (!turn.dragging && !LeftPoint(in, turn.pressX, turn.pressY))
        return;
    // The travel that made the press a drag turns the item too, so that it follows the pointer from the press.
    const int64_t across = turn.dragging ? in.input.moveX : in.input.x - turn.pressX;
    turn.dragging = true;
    if (across != 0)
        RotateScenicInstance(item, kFurnitureTurnPerPixel * static_cast<float>(across));
}

/** Tells that a click of DELETE, MOVE or ROTATE met no item: the bare table or the floor. */
static void TellNothingThere(const FrameInput &in, const char *words)
{
    if (LeftPressed(in) && !in.ui.hudHoldsPointer)
        ShowRefusal(words, kScenicRefusalColour);
}

static void PlaceFurnitureInput(World *world, const FrameInput &in)
{
    GetWorldUi().PointerSetVisible(gApp.pointer, true);
    uint32_t tool = GetScenicCategory();
    const Vector4 &ground = in.input.ground;
    const bool onGround = in.input.onGround;
    if (!LeftHeld(in) && !RightHeld(in)) {
        world->hoveredScenic = in.input.scenic;
        bool hit = world->hoveredScenic >= 0;
        SelectScenicInstance((tool >= 2 && tool <= 4) || (tool == 1 && hit) ? world->hoveredScenic : -1);
        world->grabOffset = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        if (hit) {
            Vector4 at;
            GetScenicInstancePosition(at, (uint32_t)world->hoveredScenic);
            world->grabOffset = Vector4(at.x - ground.x, at.y - ground.y, at.z - ground.z, 0.0f);
        }
    }
    switch (tool) {
        case 0:
            if (LeftPressed(in) && !in.ui.hudHoldsPointer) {
                // Where the pointer meets no ground (past the terrain, over a wall) there is no table either.
                int32_t placed = onGround ? PlaceScenicInstance(ground) : -1;
                if (placed >= 0)
                    SelectScenicInstance(placed);
                else if (!onGround)
                    ShowRefusal(kScenicOffTablePlaceMessage, kScenicRefusalColour);
            }
            break;
        case 1:
            if (LeftPressed(in) && world->hoveredScenic >= 0)
                DeleteScenicInstance((uint32_t)world->hoveredScenic);
            else if (world->hoveredScenic < 0)
                TellNothingThere(in, kNothingDeleted);
            break;
        case 3:
            if (world->hoveredScenic < 0)
                TellNothingThere(in, kNothingMoved);
            // Where the pointer leaves the ground (over a wall) the picker has no point: the item waits there.
            if (LeftHeld(in) && onGround && world->hoveredScenic >= 0) {
                Vector4 target(ground.x + world->grabOffset.x, ground.y + world->grabOffset.y,
                               ground.z + world->grabOffset.z, 0.0f);
                // Off the table the item stays where it was, and the user is told why.
                MoveScenicInstance((uint32_t)world->hoveredScenic, target);
            }
            break;
        case 4:
            if (world->hoveredScenic < 0)
                TellNothingThere(in, kNothingTurned);
            TurnFurniture(world, in);
            break;
        default:
            break;
    }
}

/** A right click on a rake while deleting makes it the rake being built again; left clicks are TrainClickInput's. */
static void TrainManagerInput(const FrameInput &in)
{
    if (gApp.trainManagerSubState == TRAIN_MANAGER_DELETING && in.input.pressed[UI_BUTTON_RIGHT] && in.input.rake >= 0)
        GetWorldUi().TrainManagerEditRake((uint32_t)in.input.rake);
}

static void TogglePointsAt(const FrameInput &in)
{
    const int32_t index = in.input.piece;
    if (index < 0 || !LeftPressed(in))
        return;
    TrackPiece *piece = GetTrackPiece((uint32_t)index);
    // A point with a rake standing on it keeps its setting.
    if (piece && (uint32_t)index < gTrackLayout.pieceCount && piece->endCount == 3 && piece->occupancyMask == 0)
        piece->pointsState ^= 1;
}

/** @return 1 when the pointer has travelled far enough from the press for a move or a turn of a piece to start */
static uint32_t LeftThePressPoint(const FrameInput &in, const WorldTrackDrag &d)
{
    return LeftPoint(in, d.pressX, d.pressY) ? 1u : 0u;
}

/**
 * Remembers what a press landed on: a selected piece, the pointer's place and, on the ground, the
 * offset from the piece to the ground point that keeps the grabbed spot under the pointer.
 */
static void TakePress(World *world, const FrameInput &in, uint32_t button, bool useDragVector)
{
    WorldTrackDrag &d = gApp.drag;
    d.pressButton = button;
    d.pressedPiece = -1;
    d.movingPiece = -1;
    if (!in.input.pressed[button == 1 ? UI_BUTTON_LEFT : UI_BUTTON_RIGHT])
        return; // held since before this input saw it: the hold is not the track's
    const int32_t piece = in.input.piece;
    TrackPiece *p = piece >= 0 ? GetTrackPiece((uint32_t)piece) : nullptr;
    const Vector4 &ground = in.input.ground;
    const bool onGround = in.input.onGround;
    // Dragging a piece that is not selected would carry the selection away from under the pointer.
    if (!p || !gTrackLayout.selection.flags[piece] || (button == 1 && !onGround))
        return;
    d.pressedPiece = piece;
    d.pressX = in.input.x;
    d.pressY = in.input.y;
    Vector4 offset(p->position.x - ground.x, p->position.y - ground.y, 0.0f, 0.0f);
    if (useDragVector)
        world->dragVector = offset;
    else
        d.moveOffset = offset;
}

/**
 * The left-held move and right-held turn of a selection, shared by sub-states 0 and 3. A press
 * and release that barely moves is a click: it changes no piece and leaves the undo list alone.
 * A drag whose every step is refused (off the table) changes nothing either: its undo step is
 * pushed with the first step taken.
 */
static void MoveAndTurn(World *world, const FrameInput &in, bool useDragVector)
{
    WorldTrackDrag &d = gApp.drag;
    const bool left = LeftHeld(in), right = !left && RightHeld(in);
    if (!left && !right) {
        if (d.runOnClick && d.pressButton == 1 && d.movingPiece < 0 && d.pressedPiece >= 0)
            SelectPiece(d.pressedPiece, 0);
        d.runOnClick = 0;
        d.pressButton = 0;
        d.movingPiece = -1;
        return;
    }
    const uint32_t button = left ? 1u : 2u;
    if (d.pressButton != button) {
        TakePress(world, in, button, useDragVector);
        return;
    }
    if (d.pressedPiece < 0)
        return;
    int64_t turnPixels = in.input.moveX;
    if (d.movingPiece < 0) {
        if (!LeftThePressPoint(in, d))
            return;
        d.movingPiece = d.pressedPiece;
        HoldUndo();
        turnPixels = in.input.x - d.pressX; // the travel that started the turn counts too
    }
    if (right) {
        if (turnPixels != 0 && RotateSelection(d.movingPiece, 0.1f * (float)turnPixels, 0) == TRACK_EDIT_DONE)
            PushHeldUndo();
        return;
    }
    const Vector4 &ground = in.input.ground;
    TrackPiece *p = GetTrackPiece((uint32_t)d.movingPiece);
    if (!p || !in.input.onGround)
        return;
    const Vector4 &offset = useDragVector ? world->dragVector : d.moveOffset;
    if (MoveSelection(d.movingPiece, ground.x - p->position.x + offset.x, ground.y - p->position.y + offset.y, 0.0f,
                      0.0f) == TRACK_EDIT_DONE)
        PushHeldUndo();
}

/**
 * A left press that is not on a control point selects the piece under the pointer. A press without Control on
 * the only selected piece leaves the selection as it shows: a drag from there moves that piece alone, and only a
 * click, released where it was pressed, selects the run of pieces joined to it.
 */
static void PressSelects(const FrameInput &in)
{
    const TrackSelection &selection = gTrackLayout.selection;
    const int32_t piece = in.input.piece;
    const uint32_t modifier = ControlHeld(in) ? 1u : 0u;
    gApp.drag.runOnClick = !modifier && piece >= 0 && selection.count == 1 && selection.list[0] == (uint32_t)piece &&
                           selection.flags[piece];
    if (!gApp.drag.runOnClick)
        SelectPiece(piece, modifier);
}

/**
 * @return 1 when the pointer is on the flexible piece being laid as the user sees it: its picked piece, or its
 * ground point near its curve or one of its control points, near by some pixels however far the view, so that a
 * double-click on what the user sees lays it.
 */
static uint32_t OnFlexPieceBeingLaid(const FrameInput &in, const TrackPiece &laid)
{
    if (in.input.piece == (int32_t)gTrackLayout.pieceCount) // the pick takes its control points too
        return 1;
    const Vector4 &ground = in.input.ground;
    if (!in.input.onGround)
        return 0;
    const float pixels = PixelsPerUnitAt(ground);
    const float reach = pixels > 0.0f ? std::fmax(kFlexLayReach, kFlexLayPixels / pixels) : kFlexLayReach;
    return FlexPieceUnder(laid.curve, ground.x, ground.y, reach) ? 1u : 0u;
}

/** Deletes what is selected and tells the user when more than one piece went, or when a train kept some. */
static void DeleteSelectionAndSay()
{
    char text[kWorldTextSize];
    switch (DescribeDeletion(DeleteSelection(), text, sizeof text)) {
        case TRACK_DELETION_NOTICE:
            ShowNotice(text);
            break;
        case TRACK_DELETION_REFUSED:
            ShowTrackRefusal(text);
            break;
        case TRACK_DELETION_QUIET:
            break;
    }
}

static void TrackLayingInput(World *world, const FrameInput &in)
{
    WorldTrackDrag &d = gApp.drag;
    if (Pressed(in, WORLD_KEY_I))
        ToggleIncline();
    if (Held(in, WORLD_KEY_LCONTROL) && Pressed(in, WORLD_KEY_Z))
        Undo();

    TrackPiece &laid = PieceBeingLaid();
    bool modifiedFlex = laid.flexible && laid.curve.modified;
    // A left press on a control point of the flexible piece being laid is that point's, whatever else lies
    // under the pointer: an open end the ray passes further on must not carry the piece away from under it.
    const bool pressOnPoint = gApp.trackSubState == 0 && LeftPressed(in) && laid.flexible &&
                              laid.curve.GetSelectedPoint() >= 0;
    const int32_t end = in.input.openEnd;
    if (end >= 0 && !pressOnPoint && (!(d.dragging || modifiedFlex) || gTrackLayout.selectedOpenEnd < 0))
        SelectOpenEnd(end);

    const Vector4 &ground = in.input.ground;
    const bool onGround = in.input.onGround;
    if (d.dragging) {
        if (!LeftHeld(in)) {
            d.dragging = 0;
        } else if (onGround && (ground.x != d.dragStart.x || ground.y != d.dragStart.y)) {
            TrackPiece *p = GetTrackPiece((uint32_t)d.piece);
            if (!p)
                p = &laid;
            Vector4 target(ground.x - d.grabOffset.x, ground.y - d.grabOffset.y, ground.z - d.grabOffset.z, 0.0f);
            // Flexible track bends no tighter than the tightest curve of the catalogue: a drag past that stops
            // the point where the curve reaches it, and an open end that would need a tighter bend is not taken.
            const float tightest = TightestCurveRadius();
            p->curve.DragControlPoint(d.point, target, tightest);
            UpdateFlexPieceEnds(*p);
            Vector4 at, frame[3];
            p->curve.FrameAt(p->curve.Length(), at, frame);
            Vector4 endAt, endDirection;
            if (FindOpenEndNear(at.x, at.y, at.z, at.w, endAt, endDirection) &&
                p->curve.SnapToOpenEndWithin(&endAt, &endDirection, (uint32_t)d.point, tightest))
                UpdateFlexPieceEnds(*p);
            if (TerraformCursor *cursor = GetWorldScenery().ToolCursor(gApp.terraformTool)) {
                cursor->x = target.x;
                cursor->y = target.y;
            }
        }
    }

    switch (gApp.trackSubState) {
        case 0:
            if (in.input.doubleClick && laid.flexible && OnFlexPieceBeingLaid(in, laid)) {
                d.dragging = 0; // the first click may have taken a control point: the piece is laid as it stands
                AddTrackAtOpenEnd();
                break;
            }
            if (LeftPressed(in)) {
                if (pressOnPoint) {
                    // The hold is the point's alone: no piece beneath is selected, moved or turned by it.
                    d.pressButton = 1;
                    d.pressedPiece = -1;
                    d.movingPiece = -1;
                    d.runOnClick = 0;
                    if (onGround) {
                        ClearSelectionFlags();
                        d.dragging = 1;
                        d.piece = (int32_t)gTrackLayout.pieceCount;
                        d.point = laid.curve.GetSelectedPoint();
                        Vector4 cp;
                        laid.curve.ControlPoint(cp, d.point);
                        d.grabOffset = Vector4(ground.x - cp.x, ground.y - cp.y, ground.z - cp.z, 0.0f);
                        d.dragStart = ground;
                    }
                } else {
                    PressSelects(in);
                }
            }
            if (!d.dragging)
                MoveAndTurn(world, in, false);
            if ((Pressed(in, WORLD_KEY_DELETE) || (ControlHeld(in) && Pressed(in, WORLD_KEY_D))) &&
                gTrackLayout.selection.count)
                DeleteSelectionAndSay();
            break;
        case 1: {
            const int32_t piece = in.input.piece;
            if (LeftPressed(in) && piece >= 0 && (uint32_t)piece < gTrackLayout.pieceCount)
                DeletePiece((uint32_t)piece);
            break;
        }
        case 3:
            MoveAndTurn(world, in, true);
            break;
        case 4:
            if (LeftPressed(in))
                CycleVariant();
            break;
        default:
            break;
    }
    if (Pressed(in, WORLD_KEY_N))
        SelectNextOpenEnd();
    d.editing = d.dragging || d.movingPiece >= 0;
}

void EdgeScrollDecide(const EdgeScrollInput &in, int32_t &h, int32_t &v)
{
    h = 0;
    v = 0;
    const int64_t band = 64;
    if (in.windowed) {
        bool resting = std::fabs((double)in.moveX) < 0.1 && std::fabs((double)in.moveY) < 0.1;
        if (!resting || in.dragging)
            return;
        if (in.x < band) {
            if (!in.hudHolds)
                h = -1;
        } else if (in.x > (int64_t)in.width - band) {
            if (!in.hudHolds)
                h = 1;
        } else if (in.y > (int64_t)in.height - band) {
            if (!in.hudHolds)
                v = -1;
        } else if (in.y > (int64_t)in.margin && in.y < (int64_t)in.margin + band) {
            // The band under the top bars holds the screens' buttons (HEIGHT and PAINT among them): a pointer
            // resting on one to choose it must not carry the view away.
            if (!in.hudHolds)
                v = 1;
        }
    } else {
        if (in.x <= 1)
            h = -1;
        else if (in.x >= (int64_t)in.width - 2)
            h = 1;
        if (in.y <= 1)
            v = 1;
        else if (in.y >= (int64_t)in.height - 2)
            v = -1;
    }
}

static void MoveCamera(World *world, bool tableCamera)
{
    WorldUi &ui = GetWorldUi();
    const float *s = world->scroll.speeds;
    if (tableCamera) {
        float x = s[0] != 0.0f ? 0.05f * s[0] : 0.05f * s[1];
        float y = s[2] != 0.0f ? -0.05f * s[2] : -0.05f * s[3];
        float length2 = x * x + y * y;
        if (length2 >= 4.0f) {
            float k = 2.0f / std::sqrt(length2);
            x *= k;
            y *= k;
        }
        // A negative zoom speed pitches the 3-D view down onto the table; the plan view comes down to it too.
        ui.CameraUpdate(gApp.tableCamera, Vector4(x, y, s[4], 0.0f), Vector4(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    Vector4 move(-0.025f * s[3], 0.025f * s[0], -0.05f * s[2], 0.0f);
    float length2 = move.x * move.x + move.y * move.y + move.z * move.z;
    if (length2 >= 2500.0f) {
        float k = 50.0f / std::sqrt(length2);
        move = Vector4(move.x * k, move.y * k, move.z * k, 0.0f);
    }
    ui.CameraUpdate(gApp.cameras[gApp.currentCamera % kWorldUserCameras], move,
                    Vector4(0.0125f * s[1], -0.05f * s[4], 0.0f, 0.0f));
}

/** Steers the camera in use by all of the pad drag that came since the last update. */
static void SteerCamera(World *world)
{
    WorldPadDrag &drag = world->padDrag;
    if (drag.dx == 0.0f && drag.dy == 0.0f)
        return;
    const float dx = drag.dx, dy = drag.dy;
    drag.dx = drag.dy = 0.0f;
    GetWorldUi().CameraSteer(CameraInUse(world), drag.pad, dx, dy, world->mode == WORLD_TRACK_LAYING);
}

/** The wheel zooms the camera in use towards what lies under the pointer, by a fixed factor a notch. Over the
 *  interface the wheel is the interface's; with Ctrl held on the landscape it sizes the brush. */
static void WheelZoom(const World *world, const FrameInput &in)
{
    const int32_t wheel = in.input.wheel;
    if (wheel == 0 || in.ui.hudHoldsPointer || world->modalPanel != 0 || world->mode == WORLD_DESIGN_TABLE)
        return;
    if (world->mode == WORLD_TERRAFORMING && ControlHeld(in))
        return;
    const float factor = std::pow(kWheelNotchFactor, -static_cast<float>(wheel) / kWheelNotch);
    GetWorldUi().CameraZoomAt(CameraInUse(world), factor, static_cast<float>(in.input.x),
                              static_cast<float>(in.input.y));
}

/** The frame's pick was made before the rakes moved: a train that has coupled to another since has left its slot,
 *  and a click must neither delete, split nor follow the slot it left. */
static void ForgetPicksOfGoneTrains(WorldInput &input)
{
    WorldTrains &trains = GetWorldTrains();
    if (input.rake >= 0 && !trains.RakeInUse(static_cast<uint32_t>(input.rake)))
        input.rake = input.vehicle = -1;
    if (input.decoupleRake >= 0 && !trains.RakeInUse(static_cast<uint32_t>(input.decoupleRake)))
        input.decoupleRake = input.decoupleVehicle = -1;
}

void WorldUpdate(World *world)
{
    WorldUi &ui = GetWorldUi();
    WorldScenery &scenery = GetWorldScenery();
    const UiAnswers asked = AskUi();
    GetWorldTrains().UpdateRakes();
    ForgetPicksOfGoneTrains(gApp.input);
    const FrameInput in = {gApp.input, asked};
    MKParticlesUpdateAll();

    if (in.input.pressed[UI_BUTTON_LEFT])
        gApp.hudLeftPress = in.ui.hudHoldsPointer;
    if (in.input.pressed[UI_BUTTON_RIGHT])
        gApp.hudRightPress = in.ui.hudHoldsPointer;

    // The Train Manager's piece lights once the frame's pick says a train fits there (AimTrainPreview).
    uint32_t highlight = 0;
    if (world->mode == WORLD_TRACK_LAYING)
        highlight = 3;
    else if (world->mode == WORLD_DYNACOR)
        highlight = 4;
    SetTrackHighlight(highlight);

    if (Pressed(in, WORLD_KEY_A))
        gApp.followPickRequest = 1;
    if (Pressed(in, WORLD_KEY_F))
        gApp.watchPickRequest = 1;
    uint32_t pressTaken = 0;
    if (world->mode == WORLD_TRAIN_MANAGER || world->mode == WORLD_DYNACOR)
        pressTaken = TrainClickInput(world, in);
    else
        ResolvePickRequest(in);

    ui.PointerSetVisible(gApp.pointer, true);
    TerraformCursor *tool = scenery.ToolCursor(gApp.terraformTool);
    if (tool)
        tool->draw = 1;

    if (world->modalPanel == 0) {
        if (tool) {
            if (tool->size < 1.0f)
                tool->size = 1.0f;
            if (!Held(in, WORLD_KEY_LCONTROL) && !Held(in, WORLD_KEY_LSHIFT)) {
                Vector4 p = in.input.ground;
                bool got = false;
                if (in.input.y < 81)
                    got = ui.ViewTerrainPoint(p);
                else if (in.input.moveX != 0 || in.input.moveY != 0)
                    got = in.input.onGround;
                if (got) {
                    tool->x = p.x;
                    tool->y = p.y;
                }
            }
        }
        if (!in.ui.hudHoldsPointer) {
            switch (world->mode) {
                case WORLD_TERRAFORMING:
                    TerraformKeys(world, in);
                    break;
                case WORLD_CHOOSE_FURNITURE:
                    ChooseFurnitureInput(world, in);
                    break;
                case WORLD_PLACE_FURNITURE:
                    PlaceFurnitureInput(world, in);
                    break;
                case WORLD_TRAIN_MANAGER:
                    if (!pressTaken)
                        TrainManagerInput(in);
                    break;
                case WORLD_TRACK_LAYING:
                    TrackLayingInput(world, in);
                    break;
                case WORLD_DYNACOR:
                    if (!pressTaken)
                        TogglePointsAt(in);
                    break;
                default:
                    break;
            }
        } else if (world->mode == WORLD_TRACK_LAYING && !in.ui.helpIsOpen && Pressed(in, WORLD_KEY_N)) {
            // A key has no place on the screen: N chooses the next open end with the pointer on the piece strip
            // too, and the piece resting there shows at once at the end it chose.
            SelectNextOpenEnd();
        }
    }

    const bool tableCamera = UsesTableCamera(world->mode, world->viewWord, FurnitureOverhead());
    if (gApp.settings.autoScroll && world->mode != WORLD_FRONTEND && world->mode != WORLD_DESIGN_TABLE &&
        !tableCamera) {
        EdgeScrollInput e;
        e.windowed = (uint32_t)MKWindowed;
        e.x = in.input.x;
        e.y = in.input.y;
        e.moveX = in.input.moveX;
        e.moveY = in.input.moveY;
        e.width = MKScreenWidth;
        e.height = MKScreenHeight;
        e.margin = (world->mode == WORLD_TERRAFORMING && gApp.terraformMode != 3) ? 64 : 128;
        e.dragging = gApp.drag.dragging || gApp.drag.movingPiece >= 0;
        e.hudHolds = in.ui.hudHoldsPointer;
        int32_t h, v;
        EdgeScrollDecide(e, h, v);
        if (h || v)
            SetScrollSpeeds(world, 0.0f, 0.0f, 40.0f * (float)h, -40.0f * (float)v, 0.0f);
    }

    if (tableCamera)
        ui.CameraFrameNewTable(gApp.tableCamera);
    if (world->scroll.flag) {
        world->scroll.copy = world->scroll.flag;
        world->scroll.flag = 0;
        MoveCamera(world, tableCamera);
    }
    SteerCamera(world);
    WheelZoom(world, in);
    if (Pressed(in, WORLD_KEY_HOME) && world->modalPanel == 0)
        TakeCameraHome(world);
}

int UpdatePointerAndKeyboard()
{
    GetWorldUi().PointerUpdate(gApp.pointer);
    MKKeyboardRead();
    return 1;
}
