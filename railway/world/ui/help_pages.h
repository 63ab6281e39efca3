/** @file help_pages.h The F1 help screen, the info window of catalogue items, and centred, wrapped text. */
#pragma once

#include <cstdint>
#include <string>

#include "railway/world/ui/markup_page.h"
#include "railway/world/ui/ui_gadget.h"

struct MKScene;
class UiWindow;

constexpr int32_t kHelpBackgroundId = 0xFADE0; ///< the help screen's dimmed backdrop
constexpr int32_t kHelpContentId = 0xFADE1;    ///< the content view
constexpr int32_t kHelpNavigationId = 0xFADE2; ///< the navigation bar view
constexpr int32_t kHelpCloseId = 0xFADE3;      ///< the CLOSE button
constexpr int32_t kInfoCloseId = 0;            ///< the info window's CLOSE button
constexpr int32_t kInfoPictureId = 3;          ///< the info window's turning picture
constexpr int32_t kTextFont = 2;               ///< the font of centred and wrapped text
constexpr float kInfoPictureMin = 64;          ///< smallest side of the info picture, virtual units
constexpr float kInfoPictureMax = 600;         ///< largest side
constexpr float kInfoTurnStep = 0.7f;          ///< degrees the info picture turns a frame

/** An option group (it only reports the pointer) holding a mark-up page. */
class HelpTextView : public UiOptionGroup {
public:
    MarkupPage page;

    explicit HelpTextView(UiWindow *window) : UiOptionGroup(window) {}
    /** Look 0, then the page. */
    void Render() override;
    /** The group's update, then the page's. */
    void Update() override;
    /** Lays a file out in the gadget's rectangle inset by 10 virtual units on every side, with arrows. */
    void LayoutFile(const char *file);
    /** The arrows: textures of the window's bank by folder and index. */
    void SetArrows(int32_t folder, int32_t upIndex, int32_t downIndex);
};

/** Where F1 finds the content file of the screen showing (null: none, an empty page); null puts back none. */
void HelpSetScreenFileSource(const char *(*currentFile)());

void HelpScreenBuild(MKScene *bank);
void HelpScreenHandler(UiGadget *gadget);
/** F1 opens help with the current screen's file, Escape closes it. @return true while help is open */
bool HelpScreenUpdate();
void HelpScreenDraw();
bool HelpIsOpen();
/** A CLOSE button with looks 0 to 2 of one folder-3 picture. @return the button, null when the window refuses it */
UiButton *HelpAddCloseButton(UiWindow *window, const char *name, float x, float y, float w, float h, int32_t texture,
                             int32_t id, int32_t textId);
/** The help screen's views, null before the build. */
HelpTextView *HelpContentView();
HelpTextView *HelpNavigationView();
UiWindow *HelpWindow();

void InfoWindowBuild(MKScene *bank);
/**
 * Opens the info window on a catalogue item.
 * @param handle model handle, or stock index when isStock
 * @param file description file laid out beside the picture, null for none
 */
void InfoShow(int32_t handle, const char *file, bool isStock);
/**
 * The help page of a catalogue id, "help/<id>.txt".
 * @return 1 with the name; 0 for an empty id or one holding anything but letters, digits, '_' and '-',
 *         so that no catalogue file chooses a path, or when the name does not fit
 */
int32_t CatalogueHelpName(const char *id, char *out, size_t size);
bool InfoIsOpen();
void InfoWindowUpdate();
void InfoWindowDraw();
void InfoWindowHandler(UiGadget *gadget);
/** Scales the picture by a factor, each side held to 64 ... 600. */
void InfoZoomPicture(float factor);
UiButton *InfoAddCloseButton(UiWindow *window, const char *name, float x, float y, float w, float h, int32_t texture,
                             int32_t id, int32_t textId);
/** A picture piece of a frame (folder 3); mirrored flips it left to right. */
UiOptionGroup *InfoAddFramePiece(float x, float y, float w, float h, int32_t texture, bool mirrored);
/** The frame around the description page and the one around the picture. */
void InfoAddRightFrame(float x, float y, float w, float h);
void InfoAddLeftFrame(float x, float y, float w, float h);
UiWindow *InfoWindow();
MarkupPage &InfoPage();
/** The picture's angle, degrees. */
float InfoPictureAngle();

/** Draws a text in font 2, white, centred on x with its top at y (virtual units). */
void DrawTextCentred(float x, float y, const char *text);
/**
 * Cuts the longest front of whole words no wider than a width; the rest starts at the space after it. The front
 * holds at least one word even when that word alone is wider.
 * @return 1 when the text was cut, 0 when it fits whole (line = text, rest empty)
 */
int SplitTextAtWidth(std::string &line, std::string &rest, const char *text, float width);
/** Draws a text centred on x, wrapped at a width; a wrapped text starts one and a half lines below y. */
void DrawTextWrapped(const char *text, float x, float y, float width);

/** Destroys the windows and puts the help and info state back to its start. */
void HelpPagesRelease();
