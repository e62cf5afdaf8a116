// Dialog templates 1 (main dialog), 2 (log window), 4 (nodelist browser) and 5 (node viewer).
#include <iterator>

#include "pm/pm.h"
#include "resources/resources.h"

namespace {

constexpr ULONG kVisible = WS_VISIBLE;
// WS_GROUP makes each control with this style start a new group, which also ends the group before
// it.
constexpr ULONG kTabGroup = WS_VISIBLE | WS_TABSTOP | WS_GROUP;
constexpr ULONG kFrameStyle = WS_VISIBLE | WS_CLIPSIBLINGS | WS_SAVEBITS;
// The low 16 bits of a window style belong to the window class, so 0x8002 is for 3DLine to
// interpret. The lines reach or pass both edges of their dialog: in the main dialog, 250 wide, the
// line runs from -1 to 253.
constexpr ULONG kLine3D = WS_VISIBLE | WS_GROUP | 0x8002;
constexpr ULONG kText3D = WS_VISIBLE | WS_GROUP | 0x2401;
constexpr ULONG kEntry = kTabGroup | ES_MARGIN | ES_AUTOSCROLL;
// In the tables each label stands directly before the field it names. Keep the pairs together when
// adding rows, since item order is also the Tab order.
constexpr ULONG kLabel = kVisible | SS_TEXT | DT_RIGHT | DT_VCENTER | DT_MNEMONIC;
constexpr ULONG kPush = kTabGroup | BS_PUSHBUTTON;
// WS_GROUP is left out on purpose: an auto radio button clears the others of its own group, so
// with a group each, two could be on at once.
constexpr ULONG kRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// Several items of one dialog share this id, so it cannot be used to find a particular control.
constexpr USHORT kNoId = 0xFFFF;

// After the style come x, y, width and height in dialog units, with y counted from the bottom,
// then the id and an optional font. The ids must match main_dialog_ids.h, and 5555 is
// kStatusLineId. Ok is the default button, so Enter sends 106, kCmdExecute. The height of the
// drop-down box includes its opened list: it spans y 0 to 41, with its entry line at the top, just
// under the outbound list at y 43.
const DlgItemTemplate kMainItems[] = {
    {WC_LISTBOX, "Outbound list", kTabGroup | LS_OWNERDRAW | LS_NOADJUSTPOS, 4, 43, 243, 49, 101, "10.Helv"},
    {WC_BUTTON, "~View", kPush, 47, 17, 40, 12, 102},
    {WC_BUTTON, "~Nodelist", kPush, 89, 17, 40, 12, 105},
    {"3DLine", "", kLine3D, -1, 14, 254, 2, kNoId},
    {"3DText", "", kText3D, 2, 1, 246, 12, 5555},
    {WC_STATIC, "", kVisible | WS_GROUP | SS_TEXT | DT_MNEMONIC, 5, 94, 229, 10, 109, "10.Helv"},
    {WC_BUTTON, "~Ok", kPush | BS_DEFAULT, 5, 17, 40, 12, 106},
    {WC_COMBOBOX, "", kTabGroup | CBS_DROPDOWN, 4, 0, 243, 41, 110},
};

// Find opens the group that Fwd and Bwd belong to, and the 3DLine after them ends it. Another
// control with WS_GROUP between the two buttons would stop them from excluding each other.
const DlgItemTemplate kLogItems[] = {
    {WC_LISTBOX, "Log", kTabGroup | LS_NOADJUSTPOS | LS_HORZSCROLL, 6, 32, 253, 54, 201},
    {WC_BUTTON, "~Connection", kPush, 4, 17, 46, 12, 202},
    {WC_BUTTON, "~Find", kPush | BS_DEFAULT, 52, 17, 40, 12, 204},
    {WC_BUTTON, "~Fwd", kRadio, 95, 18, 27, 10, 207},
    {WC_BUTTON, "~Bwd", kRadio, 123, 18, 27, 10, 208},
    {"3DLine", "", kLine3D, 0, 14, 264, 2, 210},
    {"3DText", "", kText3D, 2, 1, 261, 12, 5555, "8.Helv"},
    {WC_COMBOBOX, "", kTabGroup | CBS_DROPDOWN, 154, 2, 106, 26, 209},
};

const DlgItemTemplate kBrowserItems[] = {
    {WC_LISTBOX, "", kTabGroup | LS_NOADJUSTPOS, 131, 43, 80, 36, 400},
    {WC_STATIC, "~Sysop :", kLabel, 11, 90, 27, 6, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 44, 89, 84, 6, 401},
    {WC_STATIC, "S~ystem :", kLabel, 7, 81, 31, 6, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 44, 80, 84, 6, 402},
    {WC_STATIC, "~Phone :", kLabel, 9, 71, 29, 7, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 44, 71, 84, 6, 403},
    {WC_STATIC, "Fl~ags :", kLabel, 15, 62, 23, 8, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 44, 62, 84, 6, 404},
    {WC_STATIC, "~Location :", kLabel, 5, 53, 34, 8, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 44, 53, 84, 6, 405},
    {WC_STATIC, "Pass~word :", kLabel, 3, 44, 36, 8, kNoId},
    {WC_ENTRYFIELD, "", kEntry | ES_UNREADABLE, 44, 44, 84, 6, 406},
    {WC_STATIC, "C~ost :", kLabel, 137, 89, 39, 8, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 180, 90, 29, 6, 414},
    {WC_STATIC, "~Modem type :", kLabel, 132, 81, 44, 8, kNoId},
    {WC_ENTRYFIELD, "", kEntry, 180, 81, 29, 6, 413},
    {WC_BUTTON, "~Find", kPush | BS_DEFAULT, 3, 17, 40, 12, 407},
    {WC_BUTTON, "~Update", kPush | WS_DISABLED, 45, 17, 40, 12, 408},
    {WC_BUTTON, "~Cancel", kPush, 87, 17, 40, 12, 409},
    {WC_BUTTON, "~Ok", kPush, 129, 17, 40, 12, 412},
    {WC_STATIC, "~Node :", kLabel, 10, 35, 27, 6, 301},
    {WC_ENTRYFIELD, "", kEntry, 43, 34, 164, 6, 410},
    {"3DLine", "", kLine3D, -2, 14, 232, 2, kNoId},
    {"3DText", "", kText3D, 2, 1, 213, 12, 5555, "8.Helv"},
    // Above the lookup's controls, which keep their places: the matches of a search by name,
    // and the syntax of a search.
    {WC_LISTBOX, "", kTabGroup | LS_NOADJUSTPOS, 3, 100, 211, 44, 415},
    {WC_STATIC, "Name words; filters 2: 2:5020 +IBN +CM +Hub", kVisible | SS_TEXT | DT_LEFT | DT_VCENTER, 3, 147, 211,
     8, 416},
};

constexpr ULONG kViewerRadio = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
// The five radio buttons lie in the group opened by the static before them and ended by the list
// box after them, so choosing one clears the other four. The group box at the end frames them: it
// spans x 4 to 46 and y 34 to 86, around buttons at x 8 to 44 and y 36 to 80.
const DlgItemTemplate kViewerItems[] = {
    {WC_STATIC, "", kVisible | SS_TEXT | DT_LEFT | DT_BOTTOM | DT_MNEMONIC | WS_GROUP, 50, 85, 141, 8, 509, nullptr, 0},
    {WC_BUTTON, "~Immed.", kViewerRadio, 8, 72, 36, 8, 512},
    {WC_BUTTON, "D~irect", kViewerRadio, 8, 63, 36, 8, 507},
    {WC_BUTTON, "C~rash", kViewerRadio, 8, 54, 36, 8, 506},
    {WC_BUTTON, "~Normal", kViewerRadio, 8, 45, 36, 8, 505},
    {WC_BUTTON, "~Hold", kViewerRadio, 8, 36, 36, 8, 504},
    {WC_LISTBOX, "", kTabGroup | LS_OWNERDRAW | LS_NOADJUSTPOS, 48, 42, 157, 41, 508},
    {WC_BUTTON, "~View", kPush | BS_DEFAULT | WS_DISABLED, 3, 17, 40, 12, 500},
    {WC_BUTTON, "~Delete", kPush, 45, 17, 40, 12, 501},
    {WC_BUTTON, "~Ok", kPush, 87, 17, 40, 12, 502},
    {WC_BUTTON, "~Cancel", kPush, 129, 17, 40, 12, 510},
    {"3DLine", "", kLine3D, -2, 14, 331, 2, kNoId},
    {"3DText", "", kText3D, 2, 1, 206, 12, 5555},
    {WC_STATIC, "Address: ", kVisible | SS_TEXT | DT_RIGHT | DT_BOTTOM | DT_MNEMONIC | WS_GROUP, 48, 33, 36, 8, kNoId},
    {WC_STATIC, "", kVisible | SS_TEXT | DT_LEFT | DT_BOTTOM | DT_MNEMONIC | WS_GROUP, 88, 33, 108, 8, 511, nullptr, 0},
    {WC_STATIC, "", kVisible | SS_GROUPBOX | DT_MNEMONIC | WS_GROUP, 4, 34, 42, 52, kNoId},
};

// Taking the table by reference lets the compiler deduce N, so the item count follows the table
// when rows are added or removed. The template keeps a pointer to the items, so the table has to
// live as long as it does.
template <std::size_t N>
DlgTemplate Dialog(ULONG id, USHORT frameId, const char* title, ULONG style, ULONG frameFlags, SHORT x, SHORT y,
                   SHORT cx, SHORT cy, const DlgItemTemplate (&items)[N]) {
  return DlgTemplate{id, frameId, title, style, frameFlags, x, y, cx, cy, "8.Helv", items, N};
}

const DlgTemplate kMainDialog = Dialog(1, 1, "ORVEX: Main", kFrameStyle | FS_BORDER,
                                       FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON, 25, 33, 250, 104, kMainItems);
// The one dialog here with a sizing border. FS_SCREENALIGN makes x and y relative to the screen,
// and FCF_NOBYTEALIGN lets the frame stand at any pixel column.
const DlgTemplate kLogDialog =
    Dialog(2, 100, "ORVEX: Log", kFrameStyle | FS_SIZEBORDER | FS_SCREENALIGN,
           FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON | FCF_NOBYTEALIGN, 21, 29, 264, 91, kLogItems);
// The browser and the viewer share frame id 300, so only the template ids, 4 and 5, tell them
// apart.
const DlgTemplate kBrowserDialog = Dialog(4, 300, "ORVEX: Nodelist browser", kFrameStyle | FS_BORDER,
                                          FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON, 63, 41, 217, 157, kBrowserItems);
const DlgTemplate kViewerDialog = Dialog(5, 300, "ORVEX: Outbound node viewer", kFrameStyle | FS_BORDER,
                                         FCF_TITLEBAR | FCF_SYSMENU, 68, 28, 209, 96, kViewerItems);

}  // namespace

// Declared by hand rather than in resources.h, so a changed signature in icon.cpp must be repeated
// here.
void RegisterProgramIcon();

void RegisterProgramResources() {
  // The templates have static storage, so the pointers stay valid after this function returns.
  for (const DlgTemplate* dialog : {&kMainDialog, &kLogDialog, &kBrowserDialog, &kViewerDialog})
    PmRegisterDialogTemplate(dialog);
  RegisterProgramIcon();
}
