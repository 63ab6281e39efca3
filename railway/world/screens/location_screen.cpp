/** @file location_screen.cpp The location screen: the five rooms, each with its title, picture and description. */
#include "railway/world/screens/front_screens_internal.h"

#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_services.h"

namespace {

enum LocationId : int32_t { LOCATION_TITLE = 101, LOCATION_PICTURE = 102, LOCATION_NEXT = 103, LOCATION_PREV = 104 };

/** One row of the location table. */
struct Location {
    uint32_t room;       ///< room chosen
    int32_t title;       ///< text id
    int32_t picture;     ///< user value in folder 4
    int32_t description; ///< text id of the room's own line
};
const Location kLocationTable[kLocations] = {
    {3, 28, 2, 212}, {0, 24, 0, 213}, {2, 26, 3, 214}, {1, 25, 4, 215}, {4, 27, 1, 216},
};
/** The description's line sits in the bottom frame (the window's top 86 + the frame's centre 314), its
 *  letters centred on the frame's middle. */
constexpr float kDescriptionBaseline = 86 + 314 + 4;
/** The title and description frames: as wide as the picture's frame between them, and centred with it. */
constexpr float kFrameMiddle = 320, kFrameWidth = 256;

int32_t sLocationIndex = 4;
UiWindow *sLocationWindow = nullptr;

/** The caption offset that centres a line of text in a gadget so high, in the units its text is laid out in.
 *  The letters' middle lies an eighth of a line below the line's, which holds room for descenders too. */
int32_t CaptionOffsetToCentre(float height)
{
    const int32_t line = GetUiServices().lineHeight(kUiDefaultFont);
    return (int32_t)(height / 2) - line - line / 8;
}

/** The card shows a location: its title, picture and description. */
void ShowLocation(int32_t index)
{
    sLocationIndex = index;
    const Location &l = kLocationTable[index];
    if (!sLocationWindow)
        return;
    if (UiGadget *title = sLocationWindow->FindById(LOCATION_TITLE))
        title->GetStateLook(0)->textId = l.title;
    if (UiGadget *picture = sLocationWindow->FindById(LOCATION_PICTURE))
        picture->LoadStateTexture(0, 4, l.picture);
}

/** The card shows the room the table stands in, which a loaded layout brings with it. */
void ShowCurrentRoom()
{
    const uint32_t room = gFrontHooks.currentRoom();
    for (int32_t i = 0; i < kLocations; i++)
        if (kLocationTable[i].room == room && i != sLocationIndex)
            ShowLocation(i);
}

} // namespace

void LocationScreenBuild(MKScene *bank)
{
    UiWindow *w = new UiWindow(0, 86, 640, 400);
    ScreenStyleWindow(w, bank, "LOCATION", LocationScreenHandler);
    ScreenReplaceWindow(sLocationWindow, w);
    const struct {
        float x, y, w, h;
        int32_t texture;
    } kFrames[] = {
        {kFrameMiddle, 26, kFrameWidth, 32, 18},
        {320, 170, 256, 256, 18},
        {kFrameMiddle, 314, kFrameWidth, 32, 18},
    };
    for (const auto &f : kFrames)
        if (UiOptionGroup *g = ScreenAddGroup(w, -1, f.x, f.y, f.w, f.h))
            g->LoadStateTexture(0, 3, f.texture);
    // The title fills the top frame, its text in the frame's middle: captions sit by the gadget's top edge. The
    // frame grows with the screen, and so does the text, as the description's does.
    if (UiOptionGroup *title = ScreenAddGroup(w, LOCATION_TITLE, kFrameMiddle, 26, kFrameWidth, 32)) {
        title->SetLookAll(211, UI_ALIGN_CENTRE, 0xFFFFFFFFu, 2);
        title->SetScaledCaption(true);
        title->SetCaptionOffsetY(CaptionOffsetToCentre(32));
    }
    if (UiOptionGroup *picture = ScreenAddGroup(w, LOCATION_PICTURE, 320, 170, 240, 240))
        picture->LoadStateTexture(0, 4, 19);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t texture, tooltip;
    } kArrows[] = {{"NEXT", LOCATION_NEXT, 176, 8, 29}, {"PREV", LOCATION_PREV, 464, 9, 30}};
    // Texts 29 and 30 name the way each arrow points: "Previous room" on the left, "Next room" on the right. The
    // order in which the rooms come round is the table's own and shows nowhere.
    for (const auto &a : kArrows) {
        UiButton *b = ScreenAdd(w, new UiButton(w));
        if (!b)
            continue;
        b->SetName(a.name);
        b->SetId(a.id);
        b->SetPosition(a.x, 32, false);
        b->SetSize(32, 32, false);
        b->SetHitRect(0, 0, 32, 32);
        for (int look = 0; look < 3; look++)
            b->LoadStateTexture(look, 3, a.texture);
        b->SetStateTint(0, 0xFF808080u);
        b->SetTooltipId(a.tooltip);
        b->SetPressValue(0.1f);
    }
    LocationSelect(4, false);
}

void LocationSelect(int32_t index, bool resetCameras)
{
    if (index < 0 || index >= kLocations)
        return;
    ShowLocation(index);
    gFrontHooks.setRoom(kLocationTable[index].room);
    if (resetCameras)
        gFrontHooks.resetCameras();
}

void LocationScreenHandler(UiGadget *gadget)
{
    int32_t id = gadget ? gadget->GetId() : -1;
    if (id == LOCATION_NEXT)
        LocationSelect((sLocationIndex + 1) % kLocations, true);
    else if (id == LOCATION_PREV)
        LocationSelect((sLocationIndex + kLocations - 1) % kLocations, true);
}

void LocationScreenUpdate(const WorldInput &)
{
    ShowCurrentRoom();
    ScreenUpdateWindow(sLocationWindow);
}

void LocationScreenDraw()
{
    if (!sLocationWindow)
        return;
    sLocationWindow->Render(kWindowColour);
    const char *text = GetUiServices().getString(sLocationWindow->GetTextureBank(), kUiStringTable,
                                                 kLocationTable[sLocationIndex].description);
    // Half a line of air at each end keeps the words off the frame's rounded ends.
    if (text)
        gFrontHooks.drawWrappedText(text, kFrameMiddle, kDescriptionBaseline, kFrameWidth - 24);
}

bool LocationScreenTooltips()
{
    return ScreenDrawTooltip({sLocationWindow});
}

int32_t GetLocationIndex()
{
    return sLocationIndex;
}
uint32_t LocationRoom(int32_t index)
{
    return kLocationTable[index >= 0 && index < kLocations ? index : 0].room;
}
UiWindow *LocationWindow()
{
    return sLocationWindow;
}

void LocationScreenRelease()
{
    ScreenReplaceWindow(sLocationWindow, nullptr);
    sLocationIndex = 4;
}
