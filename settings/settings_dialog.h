/** @file settings_dialog.h The settings dialog of corvellconfig, in GTK 3. */
#pragma once

#include "settings/settings_model.h"

/**
 * Shows the settings dialog modally. GTK must be initialised.
 * @param settings The settings to show (see SettingsClampToShown); on OK they receive what the
 *        dialog shows.
 * @param checksumLine The checksum line shown under the controls.
 * @return 1 when the dialog ended with OK, 0 when it was cancelled or closed.
 */
int SettingsDialogRun(SettingsValues &settings, const char *checksumLine);

/**
 * Tells the user something went wrong: on standard error, and in a message box when a display
 * is open.
 * @param hasDisplay 1 when GTK was initialised on a display.
 * @param isError 1 for an error, 0 for a warning.
 * @param text The message.
 */
void SettingsDialogMessage(int hasDisplay, int isError, const char *text);
