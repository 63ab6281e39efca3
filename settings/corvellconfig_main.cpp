/** @file corvellconfig_main.cpp The settings program: repairs the stored settings, shows them in
 * a dialog and writes them back on OK, for Cmx2 to read at its next start.
 *
 * Ends with status 0 after OK or Cancel, and with status 1 when the store cannot be read or
 * written or there is no display to show the dialog on.
 *
 * A store too large to be read is neither read nor written over unasked: the program says so, the dialog shows
 * the default settings, and only OK replaces the file with them (Cancel leaves it as it is). Without a display
 * it is refused as any store that cannot be read. A store that could be read is always saved: when the settings would
 * take it over the limit, what they do not use is left out of it, and the program says what.
 */
#include "platform/registry/plat_registry.h"
#include "settings/settings_dialog.h"
#include "settings/settings_md5.h"
#include "settings/settings_store.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

/** "Cannot read (or write) the settings store PATH: REASON.", the reason in the system's words when there is one. */
static void StoreMessage(char *message, size_t size, const char *verb, const char *path)
{
    const char *reason = PlatRegistryFailureReason();
    snprintf(message, size, "Cannot %s the settings store %s%s%s.", verb, path, *reason ? ": " : "", reason);
}

/** Says what the last save dropped to make the store fit, if anything, and forgets it. */
static void SayDropped(int hasDisplay, const char *path, std::vector<std::string> &dropped)
{
    if (dropped.empty())
        return;
    SettingsDialogMessage(hasDisplay, 0, SettingsDroppedMessage(path, dropped).c_str());
    dropped.clear();
}

int main(int argc, char **argv)
{
    int hasDisplay = gtk_init_check(&argc, &argv) ? 1 : 0;
    char path[4096];
    char message[4200];
    PlatRegistry *store = SettingsOpenStore(path, sizeof(path));
    const bool replacing = !store && PlatRegistryTooLarge() && hasDisplay;
    if (replacing) {
        const std::string warning = std::string("The settings store ") + path +
                                    " is not read: " + PlatRegistryFailureReason() +
                                    ".\n\nThe settings shown are the defaults: OK replaces the file with them, "
                                    "Cancel leaves it as it is.";
        SettingsDialogMessage(hasDisplay, 0, warning.c_str());
        store = PlatRegistryOpenEmpty(path);
    }
    if (!store) {
        StoreMessage(message, sizeof(message), "read", path);
        SettingsDialogMessage(hasDisplay, 1, message);
        return 1;
    }

    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    SettingsValues settings;
    std::vector<std::string> dropped;
    if (replacing) {
        SettingsRepair(store, folder.c_str(), settings); // nothing is written before OK
    } else if (!SettingsStart(store, folder.c_str(), settings, &dropped)) {
        StoreMessage(message, sizeof(message), "write", path);
        SettingsDialogMessage(hasDisplay, 1, message);
        PlatRegistryClose(store);
        return 1;
    }
    SayDropped(hasDisplay, path, dropped);
    if (!hasDisplay) {
        fprintf(stderr, "corvellconfig: no display to show the settings on\n");
        PlatRegistryClose(store);
        return 1;
    }

    uint8_t digest[kMd5DigestSize];
    char checksum[kChecksumLineSize];
    SettingsChecksumLine(ComputeFileMD5(digest) ? digest : nullptr, checksum);

    int status = 0;
    if (SettingsDialogRun(settings, checksum)) {
        SavePathCheck check;
        if (!SettingsApply(store, settings, &check, &dropped)) {
            StoreMessage(message, sizeof(message), "write", path);
            SettingsDialogMessage(hasDisplay, 1, message);
            status = 1;
        } else {
            SayDropped(hasDisplay, path, dropped);
            if (const char *refusal = SettingsSavePathMessage(check))
                SettingsDialogMessage(hasDisplay, 0, refusal);
        }
    }
    PlatRegistryClose(store);
    return status;
}
