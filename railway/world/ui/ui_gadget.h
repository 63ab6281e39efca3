/** @file ui_gadget.h Screen controls: the base gadget, buttons, dial buttons, text entries, list boxes,
 *  option groups and option buttons. */
#pragma once

#include <cstddef>
#include <cstdint>

struct MKKeyPress;
struct MKTextDesc;

class UiWindow;

constexpr int kUiLooks = 5;                         ///< looks of a gadget, one per state index
constexpr int kUiNameSize = 32;                     ///< gadget and window names, terminator included
constexpr int kUiCaptionSize = 128;                 ///< captions, terminator included: a message line and a file name
constexpr int kUiTooltipTextSize = 1024;            ///< literal tooltip texts, terminator included
constexpr int kUiTextEntryMax = 30;                 ///< characters a text entry takes
constexpr int kUiListRows = 10;                     ///< rows of a list box
constexpr int kUiGroupMembersMax = 10;              ///< options an option group collects
constexpr int kUiDefaultFont = 2;                   ///< the font captions are measured with
constexpr int32_t kUiListRowGroup = 1000;           ///< group id of list rows
constexpr int32_t kUiListRowId = -10;               ///< gadget id of list rows
constexpr uint32_t kUiGreyColour = 0xFF7F7F7Fu;     ///< text colour of greyed gadgets
constexpr uint32_t kUiChosenBackdrop = 0xFF3C64B4u; ///< the box behind a chosen text
constexpr uint32_t kUiChosenColour = 0xFFFFFFFFu;   ///< a chosen text's colour on its box
constexpr const char *kUiChosenMark = "\xBB";       ///< before the text of the chosen row of a list

/** Gadget types. */
enum UiGadgetType : uint32_t {
    UI_OPTION_GROUP = 0,
    UI_BUTTON = 1, ///< also the dial button
    UI_OPTION_BUTTON = 2,
    UI_LIST_BOX = 3,
    UI_TEXT_ENTRY = 4,
};

/** Button states; option buttons use 0 for selected and 1 for not selected. */
enum UiGadgetState : uint32_t {
    UI_STATE_NORMAL = 0,
    UI_STATE_HOVER = 1,
    UI_STATE_PRESSED = 2,
};

/** Text alignments of a look. */
enum UiAlign : uint32_t {
    UI_ALIGN_FROM_CENTRE = 0, ///< starts at the gadget's centre
    UI_ALIGN_CENTRE = 1,      ///< centred on the gadget
    UI_ALIGN_TO_CENTRE = 2,   ///< ends at the gadget's centre
    UI_ALIGN_LEFT = 4,        ///< starts at the gadget's left edge
};

/** How a gadget draws in one state. */
struct UiLook {
    int32_t texture = -1;                 ///< texture handle, -1 none; the model or stock index in a preview
    uint32_t tint = 0xFFFFFFFFu;          ///< ARGB colour of the quad
    int32_t textId = -1;                  ///< string of table 1 of the bank, -1 no text, 0 with a caption
    uint32_t alignment = UI_ALIGN_CENTRE; ///< a UiAlign
    uint32_t colour = 0;                  ///< ARGB text colour
    uint32_t secondColour = 0;            ///< ARGB second text colour
    int32_t font = kUiDefaultFont;        ///< font handle
};

/** @return a + (b - a) x t */
float UiLerp(float a, float b, float t);
/** @return the distance between (x0, y0) and (x1, y1) */
float UiDistance2D(float x0, float y0, float x1, float y1);

/**
 * Fits a caption to a width as desc would draw it (its font and flags; its string is ignored): a caption wider
 * than room keeps as much of its start as fits with "..." after it, cut between characters; one that fits is
 * copied unchanged. @return 1 when the caption was shortened
 */
int UiFitCaption(const char *text, const MKTextDesc &desc, float room, char *out, size_t outSize);

/**
 * Fits a name to a width and to outSize bytes as desc would draw it: a name wider than room (or longer) keeps as
 * much of its start and of its end as fits with "..." between them, cut between characters, so that names that
 * differ only at their ends stay apart; one that fits is copied unchanged. @return 1 when the name was shortened
 */
int UiFitName(const char *text, const MKTextDesc &desc, float room, char *out, size_t outSize);

/** A screen control. Positions and sizes are stored in pixels; setters take virtual units. */
class UiGadget {
public:
    char name[kUiNameSize];                         ///< found by UiWindow::FindByName
    float x = 0, y = 0;                             ///< centre relative to the window corner (top-left in a preview)
    float w = 0, h = 0;                             ///< size, magnitudes
    UiWindow *parent = nullptr;                     ///< owning window
    int32_t id = 0;                                 ///< the screen's id for its click handler
    uint32_t state = UI_STATE_NORMAL;               ///< a UiGadgetState
    uint32_t type = UI_BUTTON;                      ///< a UiGadgetType
    float hitX = 0, hitY = 0, hitW = 0, hitH = 0;   ///< clickable area from the top-left corner
    int32_t tooltipId = -1;                         ///< -1 none, -2 the literal text, else a string index
    bool visible = true;                            ///< drawn and updated
    UiLook looks[kUiLooks];                         ///< one per state index
    bool modelPreview = false;                      ///< draws the look's model in the preview square
    bool stockPreview = false;                      ///< draws the look's stock item in the preview square
    float angle = 0;                                ///< degrees
    char caption[kUiCaptionSize];                   ///< drawn instead of the looks' strings when hasCaption
    bool hasCaption = false;                        ///< the caption is drawn
    bool mirrorX = false, mirrorY = false;          ///< a negative size was given
    char tooltipText[kUiTooltipTextSize];           ///< literal tooltip
    int32_t captionOffsetY = 0, captionOffsetX = 0; ///< pixels
    bool greyed = false;                            ///< text drawn grey
    bool scaledCaption = false;   ///< the text grows with the screen, as a gadget sized in virtual units does
    bool fitCaption = false;      ///< a caption wider than the gadget is shortened to its width, ending "..."
    bool fitMiddle = false;       ///< a fitted caption is a name: its middle is shortened instead (UiFitName)
    float captionInset = 0;       ///< share of the width at each end a fitted caption keeps clear (a mark)
    uint32_t captionBackdrop = 0; ///< ARGB box drawn behind the caption's text, 0 none (a chosen text)
    bool chosenMark = false;      ///< its text is drawn after kUiChosenMark: the chosen row of a list
    float uLeft = 0, vTop = 0, uRight = 1, vBottom = 1; ///< texture rectangle
    bool autoRepeat = false;                            ///< a held button also fires on frames 11, 13, 15 ...
    uint32_t repeatCounter = 0;                         ///< frames held inside
    bool steersByDrag = false; ///< a press on it keeps the pointer over it until released (pads, dials)

    /** A gadget of the window; the base appends nothing. */
    explicit UiGadget(UiWindow *window);
    virtual ~UiGadget();
    /** Draws the gadget. */
    virtual void Render() {}
    /** One frame of pointer input. */
    virtual void Update() {}

    void SetName(const char *text);
    const char *GetName() const { return name; }
    /** Stores the centre; virtual units unless absolute. */
    void SetPosition(float px, float py, bool absolute);
    void GetPosition(float *outX, float *outY) const;
    /** Stores the size; a negative value mirrors that axis. Virtual units unless absolute. */
    void SetSize(float pw, float ph, bool absolute);
    void GetSize(float *outW, float *outH) const;
    void SetId(int32_t value) { id = value; }
    int32_t GetId() const { return id; }
    void SetParent(UiWindow *window) { parent = window; }
    UiWindow *GetParent() const { return parent; }
    uint32_t SetState(uint32_t value) { return state = value; }
    uint32_t GetState() const { return state; }
    void SetType(uint32_t value) { type = value; }
    uint32_t GetType() const { return type; }
    bool IsMirroredX() const { return mirrorX; }
    /** The clickable area from the top-left corner, virtual units. */
    void SetHitRect(float hx, float hy, float hw, float hh);
    void SetTooltipId(int32_t value) { tooltipId = value; }
    int32_t GetTooltipId() const { return tooltipId; }
    /** A literal tooltip (copied bounded); the tooltip id becomes -2. */
    void SetTooltipText(const char *text);
    const char *GetTooltipText() const { return tooltipText; }
    /** Tells the window that the pointer is over this gadget. */
    void NotifyHover();
    void SetVisible(bool value) { visible = value; }
    bool IsVisible() const { return visible; }
    void SetStateTexture(int look, int32_t texture);
    int32_t GetStateTexture(int look) const;
    /** The bank's texture of a folder and user value; -1 when either is -1, there is no bank or no texture. */
    void LoadStateTexture(int look, int32_t folder, int32_t value);
    /** Sets a look's text id (-1 none). */
    void SetStateFont(int look, int32_t textId);
    UiLook *GetStateLook(int look);
    void SetStateAlign(int look, uint32_t alignment);
    void SetAlignAll(uint32_t alignment);
    /** Both text colours of a look. */
    void SetStateColours(int look, uint32_t colour);
    /** Text id, alignment, both colours and font of all five looks. */
    void SetLookAll(int32_t textId, uint32_t alignment, uint32_t colour, int32_t font);
    void SetStateTint(int look, uint32_t tint);
    void SetModelPreview(bool value) { modelPreview = value; }
    void SetAngle(float degrees) { angle = degrees; }
    /** The caption (at most 127 bytes) drawn by every look. */
    void SetCaption(const char *text);
    void SetCaptionStyled(const char *text, uint32_t alignment, uint32_t colour);
    /** The caption before + name + after, the name shortened in its middle (UiFitName) so that all of it fits the
     *  gadget as a fitted caption and the caption's bytes: the words round a long name stay whole. */
    void SetCaptionAround(const char *before, const char *name, const char *after);
    void SetHasCaption(bool value) { hasCaption = value; }
    const char *GetCaption() const { return caption; }
    void SetCaptionOffsetY(int32_t value);
    void SetCaptionOffsetX(int32_t value);
    void SetUvRect(float u0, float v0, float u1, float v1);
    void SetGreyed(bool value) { greyed = value; }
    /** Text drawn in virtual units, so that it keeps its size against a gadget that grows with the screen (a
     *  frame whose height is not in pixels); by default captions keep their size in pixels. */
    void SetScaledCaption(bool value) { scaledCaption = value; }
    void SetAutoRepeat(bool value) { autoRepeat = value; }
    /** A control steered by dragging: while a press that began on it is held, the pointer counts as over it
     *  wherever it goes. */
    void SetSteersByDrag(bool value) { steersByDrag = value; }
    /** The top-left corner on the screen, pixels, for a position and size. */
    void ScreenRect(float *outX, float *outY, float px, float py, float pw, float ph) const;
    /** @return true when the pointer lies strictly inside the hit rectangle and the held press, if any, is this
     *  control's; always while it steers a press of its own */
    bool HitTest() const;
    /** @return true when the pointer lies strictly inside the hit rectangle, whoever holds the press */
    bool PointerInside() const;
    /** Draws a look's quad (or the preview) at a pixel rectangle. */
    void DrawQuad(float left, float top, float width, float height, int look);
    /** Draws a look's text. */
    void DrawCaption(int look);
    /** @return the width a fitted caption may take (in virtual units when the caption is scaled) */
    float FittedCaptionRoom() const;
    /** Draws look 0 and its text. */
    void RenderPlain();

protected:
    /** The bank's texture, -1 when there is none. */
    int32_t FindBankTexture(int32_t folder, int32_t value) const;
};

/** A push button (type 1). */
class UiButton : public UiGadget {
public:
    float pressCounter = 0;     ///< loaded on a press, a release needs it above 0
    bool fireWhileHeld = false; ///< fires every other frame while held over it
    float pressValue = 0.01f;   ///< loaded into the press counter on a press
    bool rightClick = false;    ///< the right button also fires
    uint32_t firedByRight = 0;  ///< 0 left, 1 right

    explicit UiButton(UiWindow *window);
    void Render() override;
    void Update() override;
    /** Pointer tracking in states 0 and 1. */
    void Track();
    /** Fires a pressed button. */
    void Release();
    void SetRightClick(bool value) { rightClick = value; }
    void SetFireOnPress(bool value) { fireWhileHeld = value; }
    void SetPressValue(float value) { pressValue = value; }
};

/** A button drawn as a dial with two markers; it is turned by dragging, so it keeps its press. */
class UiDialButton : public UiButton {
public:
    int32_t markerA = 0, markerB = 0; ///< marker textures, 0 none

    explicit UiDialButton(UiWindow *window);
    void Render() override;
};

/** A one-line text entry (type 4); the caption holds the text. It takes every key press of the frame in the
 *  order typed, and only letters, digits and space: the text names a file. */
class UiTextEntry : public UiGadget {
public:
    bool editing = false;    ///< keys are read
    bool textChosen = false; ///< the whole text is chosen: a typed character replaces it, Backspace empties it

    explicit UiTextEntry(UiWindow *window);
    ~UiTextEntry() override;
    void Render() override;
    void Update() override;
    /** Starts editing as a click in the entry does; with chooseText the whole text is chosen, so that what is
     *  typed at once replaces it. */
    void StartEditing(bool chooseText);
    /** Ends editing as Return does. */
    void StopEditing();
    /** @return the character a press types (upper case with Shift), 0 for a key that types nothing */
    static int ReadKey(const MKKeyPress &press);
    /** @return how many text entries are editing; while any is, typed letters are not commands */
    static int EditingCount();

private:
    void SetEditing(bool value);
    /** @return the first character of the caption that shows: all of it fits the field between its insets */
    size_t FirstShownCharacter(int look) const;
};

class UiOptionButton;

/** A list of ten option rows (type 3). */
class UiListBox : public UiGadget {
public:
    UiOptionButton *rows[kUiListRows] = {}; ///< made by CreateRows
    uint32_t rowCount = 0;                  ///< rows in use
    float rowHeight = 0;                    ///< as given to SetRowSize

    explicit UiListBox(UiWindow *window);
    void Render() override { RenderPlain(); }
    void Update() override;
    /** Width in virtual units, row height, row count: the box becomes count x 24 pixels high. */
    void SetRowSize(float width, float height, uint32_t count);
    void SetRowTexture(int look, int32_t folder, int32_t value);
    void CreateRows();
    /** Sets the visibility of every row not captioned "UNUSED". */
    void HideUnused(bool show);
    UiOptionButton *GetRow(int index) const;
    /** @return the first row in state 0, or null */
    UiOptionButton *FirstUnselectedRow() const;
};

/** A drop-down of option buttons sharing its group id (type 0). */
class UiOptionGroup : public UiGadget {
public:
    int32_t groupId = -1;                             ///< -1 none
    UiOptionButton *members[kUiGroupMembersMax] = {}; ///< collected options
    float memberX[kUiGroupMembersMax] = {};           ///< their positions when collected
    float memberY[kUiGroupMembersMax] = {};
    uint32_t memberCount = 0;
    bool open = false;      ///< the members are spread out
    bool shut = false;      ///< closed by a choice: stays closed while the pointer rests on the group's button
    bool headAsked = false; ///< the open list was asked for: a click on its head now closes it
    UiOptionButton *chosen = nullptr; ///< drawn through the group's looks
    /** The chosen option keeps its place in the open list, marked (UiGadget::chosenMark), so that the rows never
     *  move with a choice. */
    bool keepsChosenInList = false;

    explicit UiOptionGroup(UiWindow *window);
    ~UiOptionGroup() override = default;
    void Render() override { RenderPlain(); }
    void Update() override;
    void SetGroupId(int32_t value);
    int32_t GetGroupId() const { return groupId; }
    void CollectMembers();
    void Choose(UiOptionButton *option);
    /** Chooses nothing: every option stands in the list unmarked, and the group keeps the looks it has. */
    void ChooseNone();
    /** Opens or closes with the pointer and moves the members; takes the click the members leave on the list. */
    void UpdateOpen();
    /** @return true while the list is open and the pointer lies within the rectangle spanning the group's and its
     *  shown members' hit rectangles, the gaps between them included */
    bool OverOpenList() const;
    /** Closes the list on the user's choice of one of its options, as a desktop menu closes. */
    void CloseOnChoice();

private:
    /** Takes this frame's click from every control after it. */
    void TakeClick();
    /** Spreads the members out on their places while open and gathers them under the group while closed. */
    void PlaceMembers();
    /** Marks the chosen option's row, and only that row, in a list that keeps it in its place. */
    void MarkChosen();
};

/** A selectable option (type 2); state 0 selected, 1 not. */
class UiOptionButton : public UiGadget {
public:
    int32_t groupId = -1;       ///< -1 a toggle
    bool hovered = false;       ///< pointer inside this frame
    bool slidOnto = false;      ///< the pointer came onto it holding a press that began on its group
    float scale = 1.0f;         ///< animated size factor
    float baseW = 0, baseH = 0; ///< virtual units
    uint32_t animation = 0;     ///< 0 none, 1 grow and shrink, 2 spin, 3 pulse
    float minScale = 0.5f, maxScale = 1.0f;
    bool clickable = true;
    float pulseStep = 0.01f;
    bool canDeselect = false;
    bool lightsWhenChosen = false; ///< shows the hover look under the pointer while chosen too

    explicit UiOptionButton(UiWindow *window);
    void Render() override;
    void Update() override;
    void SetGroup(int32_t value) { groupId = value; }
    int32_t GetGroup() const { return groupId; }
    /** Stored and applied as the size, virtual units. */
    void SetBaseSize(float bw, float bh);
    void SetAnimation(uint32_t kind) { animation = kind; }
    void SetScaleRange(float minimum, float maximum);
    void SetCanDeselect(bool value) { canDeselect = value; }
    void SetClickable(bool value) { clickable = value; }
    void Select();
    void Track();
    /** Deselects this option when it shares the selecting option's group. */
    static void DeselectSibling(UiGadget *gadget);
    /** Makes a group of the selecting option's group choose it. */
    static void SelectInGroup(UiGadget *gadget);
    /** Closes the list of the selecting option's group after the user's choice. */
    static void CloseGroupOnChoice(UiGadget *gadget);

private:
    /** @return true when the gadget is the option group of this window that gathers this option */
    bool IsMyGroup(const UiGadget *gadget) const;
    /** @return true when the pointer is over this option for this frame's input; notes a slide onto it */
    bool PointerOver();
};
