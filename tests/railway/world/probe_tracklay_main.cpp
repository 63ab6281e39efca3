/** @file probe_tracklay_main.cpp probe_tracklay [LAYOUT]: Cmx2 as its run command starts it, which goes to the
 *  track-laying screen as soon as the World exists (after loading LAYOUT from the layout folder when given).
 *  Run in the data folder. It prints one line per event for the end-to-end script, which drives it with xdotool:
 *  "ready" once the screen shows, "laid COUNT TYPE" after each change of the piece count (TYPE of the last
 *  piece), "previewed TYPE" when the piece being laid changes type, "message TEXT" when the message window
 *  opens or its text changes (and "detail TEXT" when it shows a second line), "message closed" when it closes,
 *  "labels ON" when the labels change, "plan labels SHOWN INVIEW LABELLED" when the plan view's labels are placed
 *  anew (the labels shown, the pieces whose middle lies in the view and how many of those are labelled), and
 *  "stall MS" when a frame comes more than a second after the last. */
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/mk_main.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "platform/system/plat_system.h"
#include "railway/track/track_edit.h"
#include "railway/track/track_piece.h"
#include "railway/world/app_hooks.h"
#include "railway/world/hud.h"
#include "railway/world/layout_file.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/screens/track_screen.h"
#include "railway/world/track_labels.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"

namespace {

const char *probe_layout = nullptr;
bool probe_entered = false;
uint32_t probe_pieces = 0;
uint32_t probe_type = ~0u;
uint32_t probe_message = 0;
std::string probe_message_text;
uint32_t probe_labels = 0;
uint32_t probe_placings = 0;
uint64_t probe_frame_time = 0;

/** Says so when the frame loop was held: a frame more than a second after the last. */
void WatchFrameGap()
{
    const uint64_t now = PlatCounterNow();
    if (probe_frame_time != 0 && now - probe_frame_time > PLAT_COUNTER_FREQUENCY)
        printf("stall %llu\n", (unsigned long long)((now - probe_frame_time) / 1000));
    probe_frame_time = now;
}

void ProbeScreenUpdate(const WorldInput &)
{
    if (!gApp.world || !gApp.created)
        return;
    if (!probe_entered) {
        probe_entered = true;
        if (probe_layout && !LayoutLoad(probe_layout))
            printf("cannot load %s\n", probe_layout);
        // Chosen as its MODE SELECT button chooses it, so that the screen shown is the track-laying screen; the
        // World takes the screen's mode as the program's front hooks would give it, so that the plan view shows.
        UiGadget button(nullptr);
        button.SetId(SCREEN_TRACK_LAYING);
        ModeSelectHandler(&button);
        WorldSetMode(gApp.world, GetScreenTable()[SCREEN_TRACK_LAYING].worldMode);
        probe_pieces = gTrackLayout.pieceCount;
        printf("ready %u\n", probe_pieces);
        fflush(stdout);
    }
    WatchFrameGap();
    gUiInput.overControl = TrackMessageIsOpen() ? 1 : 0;
    TrackScreenUpdate();
    if (gTrackLayout.pieceCount != probe_pieces) {
        probe_pieces = gTrackLayout.pieceCount;
        printf("laid %u %u\n", probe_pieces, probe_pieces ? gTrackLayout.pieces[probe_pieces - 1].type : 0u);
    }
    if (PieceBeingLaid().type != probe_type) {
        probe_type = PieceBeingLaid().type;
        printf("previewed %u\n", probe_type);
    }
    UiWindow *w = gTrackScreen.windows[TRACK_WINDOW_MESSAGE];
    UiGadget *text = w ? w->FindById(TRACK_MESSAGE_TEXT) : nullptr;
    UiGadget *detail = w ? w->FindById(TRACK_MESSAGE_DETAIL) : nullptr;
    const std::string shown = std::string(text ? text->GetCaption() : "") + "\n" + (detail ? detail->GetCaption() : "");
    if (TrackMessageIsOpen() && (!probe_message || shown != probe_message_text)) {
        printf("message %s\n", text ? text->GetCaption() : "");
        if (detail && detail->GetCaption()[0])
            printf("detail %s\n", detail->GetCaption());
    }
    probe_message_text = shown;
    if (!TrackMessageIsOpen() && probe_message)
        printf("message closed\n");
    probe_message = TrackMessageIsOpen();
    if (gApp.world->labelWord != probe_labels) {
        probe_labels = gApp.world->labelWord;
        printf("labels %u\n", probe_labels);
    }
    const TrackLabelCounts counts = GetTrackLabelCounts();
    if (counts.placings != probe_placings) {
        probe_placings = counts.placings;
        printf("plan labels %u %u %u\n", counts.shown, counts.inView, counts.labelled);
    }
    fflush(stdout);
}

void ProbeScreenDraw()
{
    if (!probe_entered)
        return;
    TrackScreenDraw();
    if (!TrackMessageIsOpen())
        TrackScreenTooltips();
}

} // namespace

int main(int argc, char **argv)
{
    PlatGuardChildren("probe_tracklay");
    probe_layout = argc > 1 ? argv[1] : nullptr;
    InstallRailwayProgram();
    HudScreenHooks &h = GetHudScreenHooks();
    h.screenModeUpdate = ProbeScreenUpdate;
    h.screenModeDraw = ProbeScreenDraw;
    char command_line[] = "-marrik -win";
    int status = MKWinMain(command_line);
    return status ? status : AppExitStatus();
}
