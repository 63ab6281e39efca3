/** @file settings_dialog.cpp The settings dialog: frames of radio buttons, check boxes, the gamma
 * scale and the save path, built from the settings table.
 *
 * The dialog keeps no settings of its own. It sets its controls from a SettingsValues record
 * when it opens and reads them back into the record when OK ends it; the gamma label follows
 * the scale as it moves. The window icon is drawn here with cairo, so the program needs no
 * image file beside it.
 */
#include "settings/settings_dialog.h"

#include "platform/system/plat_system.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Builds the window from the settings table, runs it and takes it down again, all inside
// SettingsDialogRun. One SettingsControls record on that function's stack links the steps:
// BuildDialog stores the widget pointers in it, then ShowSettings and, after OK, TakeSettings walk
// the table and find each widget by setting index. The signal handlers get the record's address as
// their data, so it has to outlive the window. Messages take a separate path through
// SettingsDialogMessage, which needs no settings dialog, and share ShowMessage with the folder
// chooser.
static const char kAboutTitle[] = "About CMX2 Config";
static const char kAboutText[] = "Corvell Miniverse 2 Configurator\nVersion 1.4";
static const char kAboutButton[] = "_About corvellconfig...";
// DrawIcon's coordinates are written out for this size and do not scale with it: the tile runs
// from 2 to 46, which leaves a margin of 2 pixels all round.
static constexpr int kIconSize = 48;

/** The controls that carry values. */
struct SettingsControls {
    GtkWidget *dialog;                                     ///< the settings dialog
    // Slots without a control stay null, among them the whole row of the gamma value, so a row may
    // be read only as its SettingKey's kind and choiceCount allow. kMaxSettingChoices must be no
    // less than the largest choiceCount, the 8 resolutions.
    GtkWidget *buttons[kSettingCount][kMaxSettingChoices]; ///< radio buttons by value and number; [i][0] is a check box
    GtkWidget *gamma;                                      ///< the gamma scale
    GtkWidget *gammaLabel;                                 ///< the gamma text beside it
    GtkWidget *savePath;                                   ///< the save-path entry
    // SettingsDialogRun holds this reference and drops it after the window is destroyed; the About
    // box borrows the picture in between.
    GdkPixbuf *icon;                                       ///< the window icon
};

/** Draws the program's icon: a small tank engine on a green tile. */
static GdkPixbuf *DrawIcon()
{
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kIconSize, kIconSize);
    cairo_t *cr = cairo_create(surface);
    // Later fills cover earlier ones, so the parts are drawn from back to front. What lies outside
    // the tile stays transparent, as a new ARGB32 surface starts out clear.
    cairo_set_source_rgb(cr, 0.16, 0.45, 0.25);
    cairo_rectangle(cr, 2, 2, 44, 44);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_rectangle(cr, 8, 18, 24, 12);  /* boiler */
    cairo_rectangle(cr, 30, 12, 10, 18); /* cab */
    cairo_rectangle(cr, 11, 11, 5, 8);   /* chimney */
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.85, 0.2, 0.15);
    // The wheels are centred at height 34 with radius 4.5, so they end at 38.5, just above the
    // rail that starts at 39.
    for (int x : {14, 25, 36}) {
        cairo_arc(cr, x, 34, 4.5, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.85);
    cairo_rectangle(cr, 4, 39, 40, 2); /* rail */
    cairo_fill(cr);
    cairo_destroy(cr);
    // The pixels are copied into the pixbuf, so the surface can be released straight after.
    GdkPixbuf *icon = gdk_pixbuf_get_from_surface(surface, 0, 0, kIconSize, kIconSize);
    cairo_surface_destroy(surface);
    return icon;
}

/** A framed box of controls stacked downwards; title may be null for an unnamed frame. */
static GtkWidget *AddFrame(GtkWidget *parent, const char *title)
{
    GtkWidget *frame = gtk_frame_new(title);
    GtkWidget *box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 2);
    gtk_container_set_border_width(GTK_CONTAINER(box), 6);
    gtk_container_add(GTK_CONTAINER(frame), box);
    gtk_box_pack_start(GTK_BOX(parent), frame, FALSE, FALSE, 0);
    // The caller gets the inner box, not the frame, because a GTK frame takes a single child.
    return box;
}

/** Adds the radio buttons of a value to box; a label goes over the button numbered labelAt. */
static void AddRadioGroup(SettingsControls &controls, GtkWidget *box, uint32_t index, uint32_t labelAt = 0,
                          const char *label = nullptr)
{
    // Null for the first button, which makes it start a new group. Each later button joins the
    // group of the one before it, and GTK then keeps one button of the group active.
    GtkWidget *previous = nullptr;
    for (uint32_t i = 0; i < GetSettingKey(index).choiceCount; i++) {
        // For the resolutions labelAt is 5, so the caption goes in just before 1280x800, the first
        // wide size. The caption is no button and does not break the group.
        if (label && i == labelAt) {
            GtkWidget *caption = gtk_label_new(label);
            gtk_widget_set_halign(caption, GTK_ALIGN_START);
            gtk_widget_set_margin_top(caption, 6);
            gtk_box_pack_start(GTK_BOX(box), caption, FALSE, FALSE, 0);
        }
        GtkWidget *button = previous ? gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(previous),
                                                                                   SettingChoiceText(index, i))
                                     : gtk_radio_button_new_with_label(nullptr, SettingChoiceText(index, i));
        gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
        // The column is the number that gets stored, so the buttons must be added in the order of
        // their numbers.
        controls.buttons[index][i] = button;
        previous = button;
    }
}

// Adds the check box of a value to box. It goes into column 0 of the value's row, where
// ShowSettings and TakeSettings look for it.
static void AddCheck(SettingsControls &controls, GtkWidget *box, uint32_t index)
{
    GtkWidget *button = gtk_check_button_new_with_label(GetSettingInfo(index).label);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
    controls.buttons[index][0] = button;
}

// The scale keeps its value as a double, so it is rounded to the nearest whole step, where a plain
// cast would turn 49.9 into 49. The scale starts at 0, so the result is never negative.
static uint32_t GammaPosition(GtkWidget *scale)
{
    return (uint32_t)lround(gtk_range_get_value(GTK_RANGE(scale)));
}

// Puts the text for the scale's position into the label. It reads the scale from the record and
// not from range, so controls.gamma and controls.gammaLabel must both be set before the first
// call.
static void OnGammaChanged(GtkRange *range, gpointer data)
{
    SettingsControls &controls = *static_cast<SettingsControls *>(data);
    char text[kGammaTextSize];
    SettingsGammaText(GammaPosition(controls.gamma), text);
    gtk_label_set_text(GTK_LABEL(controls.gammaLabel), text);
}

/** Shows a message box over parent and waits for it to be closed. */
static void ShowMessage(GtkWidget *parent, GtkMessageType type, const char *text)
{
    // The text is passed as an argument to "%s" and not as the format, so a percent sign in a path
    // is shown as it is.
    GtkWidget *box = gtk_message_dialog_new(parent ? GTK_WINDOW(parent) : nullptr, GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_OK, "%s", text);
    gtk_window_set_title(GTK_WINDOW(box), kSettingsDialogTitle);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

// Lets the user pick a folder and copies it into the save-path entry if SettingsCheckSavePath
// raises no objection. A refused folder leaves the entry unchanged, and the chooser closes after
// the warning, so another try starts from the button again.
static void OnBrowse(GtkButton *button, gpointer data)
{
    SettingsControls &controls = *static_cast<SettingsControls *>(data);
    GtkWidget *chooser = gtk_file_chooser_dialog_new("", GTK_WINDOW(controls.dialog),
                                                     GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                     GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
    const char *current = gtk_entry_get_text(GTK_ENTRY(controls.savePath));
    // With an empty entry there is no folder to start from, and the chooser opens wherever GTK
    // puts it.
    if (*current)
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), current);
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        char *folder = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        // GTK returns null when the selection has no local file name; the entry then keeps its
        // text.
        if (folder) {
            const char *refusal = SettingsSavePathMessage(SettingsCheckSavePath(folder));
            if (refusal)
                ShowMessage(chooser, GTK_MESSAGE_WARNING, refusal);
            else
                gtk_entry_set_text(GTK_ENTRY(controls.savePath), folder);
            // The name was allocated for the caller. The entry has made its own copy by now, so it
            // can be freed.
            g_free(folder);
        }
    }
    gtk_widget_destroy(chooser);
}

/** Response of the About button: it shows the About box and the settings dialog runs on. */
static constexpr int kResponseAbout = 1;

// Shows the About box and returns once it is closed. The settings dialog stays open beneath it
// with its controls untouched, and the loop in SettingsDialogRun then runs that dialog again.
static void ShowAbout(SettingsControls &controls)
{
    GtkWidget *about = gtk_dialog_new_with_buttons(kAboutTitle, GTK_WINDOW(controls.dialog), GTK_DIALOG_MODAL, "OK",
                                                   GTK_RESPONSE_OK, nullptr);
    gtk_window_set_resizable(GTK_WINDOW(about), FALSE);
    gtk_window_set_position(GTK_WINDOW(about), GTK_WIN_POS_CENTER_ON_PARENT);
    GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(row), 12);
    // The image takes its own reference to the icon, so destroying the box leaves controls.icon
    // usable for the next time.
    gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_pixbuf(controls.icon), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new(kAboutText), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(about))), row);
    gtk_widget_show_all(about);
    gtk_dialog_run(GTK_DIALOG(about));
    gtk_widget_destroy(about);
}

/** Builds the dialog's controls into controls.dialog. */
static void BuildDialog(SettingsControls &controls, const char *checksumLine)
{
    GtkWidget *content = gtk_dialog_get_content_area(GTK_DIALOG(controls.dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);
    GtkWidget *columns = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(content), columns, FALSE, FALSE, 0);

    GtkWidget *first = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget *second = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    GtkWidget *third = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    for (GtkWidget *column : {first, second, third})
        gtk_box_pack_start(GTK_BOX(columns), column, FALSE, FALSE, 0);

    // The caption goes over button number kWidescreenFirst, so the split follows the resolution
    // table.
    AddRadioGroup(controls, AddFrame(first, "Screen Resolution"), SETTING_GRAPH_RES, kWidescreenFirst, "Widescreen");

    AddRadioGroup(controls, AddFrame(second, "Screen configuration"), SETTING_WINDOWED);
    AddRadioGroup(controls, AddFrame(second, "Graphical Quality"), SETTING_GRAPH_QUALITY);
    AddRadioGroup(controls, AddFrame(second, "Dynamic steam"), SETTING_STEAM);

    AddCheck(controls, AddFrame(third, "Graphics Features"), SETTING_GRAPH_REFLECT);
    GtkWidget *gammaRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(AddFrame(third, "Gamma Correction")), gammaRow, FALSE, FALSE, 0);
    controls.gamma = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, kGammaMaximum, 1);
    // The scale's own number would show the raw position, 0 to 100; the label beside it shows the
    // gamma text instead.
    gtk_scale_set_draw_value(GTK_SCALE(controls.gamma), FALSE);
    gtk_range_set_increments(GTK_RANGE(controls.gamma), 1, 10);
    gtk_widget_set_size_request(controls.gamma, 140, -1);
    controls.gammaLabel = gtk_label_new("");
    // Four characters are enough for the top value, 2.00, so the row keeps its width while the
    // scale moves.
    gtk_label_set_width_chars(GTK_LABEL(controls.gammaLabel), 4);
    gtk_box_pack_start(GTK_BOX(gammaRow), controls.gamma, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gammaRow), controls.gammaLabel, FALSE, FALSE, 0);
    GtkWidget *advanced = AddFrame(third, "Advanced");
    AddCheck(controls, advanced, SETTING_16_BIT);
    AddCheck(controls, advanced, SETTING_SOFTWARE_TL);
    AddCheck(controls, advanced, SETTING_COMPRESSED_TEXTURES);
    GtkWidget *other = AddFrame(third, nullptr);
    AddCheck(controls, other, SETTING_VIDEO);
    AddCheck(controls, other, SETTING_AUTO_SCROLL);
    AddCheck(controls, other, SETTING_BIG_CONTROLLERS);
    AddCheck(controls, other, SETTING_SOUND_ON);

    GtkWidget *pathFrame = gtk_frame_new(nullptr);
    GtkWidget *pathRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_container_set_border_width(GTK_CONTAINER(pathRow), 6);
    gtk_container_add(GTK_CONTAINER(pathFrame), pathRow);
    gtk_widget_set_margin_top(pathFrame, 6);
    gtk_box_pack_start(GTK_BOX(content), pathFrame, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(pathRow), gtk_label_new("Save Path"), FALSE, FALSE, 0);
    controls.savePath = gtk_entry_new();
    // Enter in this field presses the default button, which is set to OK below.
    gtk_entry_set_activates_default(GTK_ENTRY(controls.savePath), TRUE);
    gtk_box_pack_start(GTK_BOX(pathRow), controls.savePath, TRUE, TRUE, 0);
    GtkWidget *browse = gtk_button_new_with_label("...");
    g_signal_connect(browse, "clicked", G_CALLBACK(OnBrowse), &controls);
    gtk_box_pack_start(GTK_BOX(pathRow), browse, FALSE, FALSE, 0);

    for (const char *line : {kSettingsVersionLine, checksumLine}) {
        GtkWidget *label = gtk_label_new(line);
        gtk_widget_set_halign(label, GTK_ALIGN_START);
        gtk_widget_set_margin_top(label, 4);
        gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
    }

    /* There is no system menu to hold the About entry, so it is a button at the far end. */
    GtkWidget *about = gtk_dialog_add_button(GTK_DIALOG(controls.dialog), kAboutButton, kResponseAbout);
    // The button's parent is the dialog's button box, which sets a secondary child apart from
    // Cancel and OK.
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(gtk_widget_get_parent(about)), about, TRUE);
    gtk_dialog_add_button(GTK_DIALOG(controls.dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(controls.dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_set_default_response(GTK_DIALOG(controls.dialog), GTK_RESPONSE_OK);
}

/** Sets the controls from the settings. */
static void ShowSettings(SettingsControls &controls, const SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++) {
        // The number is brought into range first because it picks a button: a stored resolution of
        // 9 would point past the row's 8 buttons, and is shown as 1 instead.
        uint32_t value = SettingsShownValue(i, settings.values[i]);
        switch (GetSettingKey(i).kind) {
            case SETTING_RADIO:
                // Switching one button on switches off the others of its group, so nothing has to
                // be cleared first.
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.buttons[i][value]), TRUE);
                break;
            case SETTING_CHECK:
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(controls.buttons[i][0]), value != 0);
                break;
            case SETTING_SLIDER:
                gtk_range_set_value(GTK_RANGE(controls.gamma), value);
                break;
        }
    }
    // The label starts out empty and the scale's signal is not connected yet, so the text is set
    // by hand. GTK would not signal a gamma of 0 anyway, as the scale already stands there.
    OnGammaChanged(GTK_RANGE(controls.gamma), &controls);
    gtk_entry_set_text(GTK_ENTRY(controls.savePath), settings.savePath.c_str());
}

/** Reads the controls back into the settings. */
static void TakeSettings(const SettingsControls &controls, SettingsValues &settings)
{
    for (uint32_t i = 0; i < kSettingCount; i++) {
        const SettingKey &key = GetSettingKey(i);
        switch (key.kind) {
            case SETTING_RADIO:
                // One button of the group is active, and its column is the value: the third
                // quality button gives 2.
                for (uint32_t c = 0; c < key.choiceCount; c++)
                    if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(controls.buttons[i][c])))
                        settings.values[i] = c;
                break;
            case SETTING_CHECK:
                settings.values[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(controls.buttons[i][0])) ? 1 : 0;
                break;
            case SETTING_SLIDER:
                settings.values[i] = GammaPosition(controls.gamma);
                break;
        }
    }
    // The entry owns this text, so it must be copied before the window is destroyed.
    settings.savePath = gtk_entry_get_text(GTK_ENTRY(controls.savePath));
}

int SettingsDialogRun(SettingsValues &settings, const char *checksumLine)
{
    // Clearing the record makes the slots that BuildDialog does not fill null.
    SettingsControls controls = {};
    controls.icon = DrawIcon();
    // Windows that set no icon of their own, such as the message boxes, take this one from here
    // on.
    gtk_window_set_default_icon(controls.icon);
    controls.dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(controls.dialog), kSettingsDialogTitle);
    gtk_window_set_resizable(GTK_WINDOW(controls.dialog), FALSE);
    gtk_window_set_icon(GTK_WINDOW(controls.dialog), controls.icon);
    BuildDialog(controls, checksumLine);
    ShowSettings(controls, settings);
    g_signal_connect(controls.gamma, "value-changed", G_CALLBACK(OnGammaChanged), &controls);
    gtk_widget_show_all(controls.dialog);
    /* Focus starts on the chosen screen resolution, the first control. */
    uint32_t resolution = SettingsShownValue(SETTING_GRAPH_RES, settings.values[SETTING_GRAPH_RES]);
    gtk_widget_grab_focus(controls.buttons[SETTING_GRAPH_RES][resolution]);

    int response;
    // The About button also ends gtk_dialog_run, so the dialog is run again until some other
    // response comes. The window is not destroyed in between, and what the user has changed so far
    // is kept.
    while ((response = gtk_dialog_run(GTK_DIALOG(controls.dialog))) == kResponseAbout)
        ShowAbout(controls);
    // Cancel and closing the window give other responses, and settings then stays as the caller
    // passed it.
    int ok = response == GTK_RESPONSE_OK;
    if (ok)
        TakeSettings(controls, settings);
    // gtk_dialog_run leaves the window in place whatever the response, so it is destroyed here,
    // after TakeSettings has read the controls.
    gtk_widget_destroy(controls.dialog);
    g_object_unref(controls.icon);
    return ok;
}

// Standard error gets the text first, with or without a display, since the box holds the program
// up until it is closed. The box has no parent, so this can be called before the settings dialog
// exists and after it is gone.
void SettingsDialogMessage(int hasDisplay, int isError, const char *text)
{
    fprintf(stderr, "corvellconfig: %s\n", PlatShownLines(text).c_str()); // it may name the store's path
    if (hasDisplay)
        ShowMessage(nullptr, isError ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING, text);
}
