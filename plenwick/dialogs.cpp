// Dialog templates for the phone's 240 x 320 screen. Every dialog is made full screen when it
// opens, under a title strip and above the soft-key bar, so the layouts keep within a client
// area of 240 x 260 pixels. Unnamed labels have the id 0xFFFF; the program never asks for them.
#include "plenwick/plenwick.h"

#include "platform/controls/controls.h"
#include "platform/user/user.h"

namespace vux::plenwick {

namespace {

constexpr WORD kLabel = 0xFFFF;

constexpr DWORD kDialog = WS_POPUP;  // shown by the dialog manager (modal) or by the program (chat)

constexpr DWORD kShown = WS_CHILD | WS_VISIBLE;
constexpr DWORD kText = kShown | SS_NOPREFIX;
constexpr DWORD kCheck = kShown | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD kLine = kShown | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kList = kShown | WS_TABSTOP | WS_BORDER | WS_VSCROLL;

constexpr std::u16string_view kStatic = WC_STATIC;
constexpr std::u16string_view kButton = WC_BUTTON;
constexpr std::u16string_view kEdit = WC_EDIT;
constexpr std::u16string_view kListBox = WC_LISTBOX;
constexpr std::u16string_view kTree = WC_TREEVIEW;

// A label on the left and its field on the right, one row of 22 pixels.
constexpr short kFieldX = 84;
constexpr short kFieldWidth = 152;

ControlEntry label(std::u16string_view text, short y) { return {kStatic, kLabel, text, kText, 4, static_cast<short>(y + 2), 78, 18}; }

}  // namespace

const std::vector<DialogEntry>& dialogs() {
    static const std::vector<DialogEntry> table = {
        // Accounts: the service list picks the page; SSL is shown on the Jabber page only.
        {123, kDialog,
         {
             label(u"Service:", 4),
             {kListBox, 1002, u"", kList | LBS_NOTIFY, kFieldX, 4, kFieldWidth, 58},
             label(u"Login:", 68),
             {kEdit, 1010, u"", kLine, kFieldX, 68, kFieldWidth, 22},
             label(u"Password:", 94),
             {kEdit, 1011, u"", kLine | ES_PASSWORD, kFieldX, 94, kFieldWidth, 22},
             label(u"Server:", 120),
             {kEdit, 1004, u"", kLine, kFieldX, 120, kFieldWidth, 22},
             label(u"Port:", 146),
             {kEdit, 1007, u"", kLine, kFieldX, 146, 60, 22},
             {kButton, 1061, u"Use SSL", kCheck, kFieldX, 174, kFieldWidth, 20},
         }},
        // Add contact: the nickname's label is hidden together with its box.
        {141, kDialog,
         {
             label(u"Service:", 4),
             {kListBox, 1000, u"", kList | LBS_NOTIFY, kFieldX, 4, kFieldWidth, 58},
             label(u"Contact id:", 68),
             {kEdit, 1013, u"", kLine, kFieldX, 68, kFieldWidth, 22},
             {kStatic, 1016, u"Nickname:", kText, 4, 96, 78, 18},
             {kEdit, 1014, u"", kLine, kFieldX, 94, kFieldWidth, 22},
             label(u"Group:", 120),
             {kListBox, 1025, u"", kList, kFieldX, 120, kFieldWidth, 76},
         }},
        // Rename contact.
        {142, kDialog,
         {
             label(u"Contact id:", 4),
             {kStatic, 1015, u"", kText, kFieldX, 6, kFieldWidth, 18},
             label(u"Name:", 30),
             {kStatic, 1017, u"", kText, kFieldX, 32, kFieldWidth, 18},
             label(u"New name:", 56),
             {kEdit, 1020, u"", kLine, kFieldX, 56, kFieldWidth, 22},
         }},
        // Authorization request: the question, and whether to add the requester too.
        {143, kDialog,
         {
             {kStatic, 1021, u"", kText, 4, 4, 232, 150},
             {kButton, 1022, u"Also add to my contact list", kCheck, 4, 160, 232, 20},
         }},
        // Chat window, shown by the program: the list row and the text box share the top row,
        // right of the status icon strip; the message view is created below them at run time.
        {145, WS_POPUP,
         {
             {kEdit, 1024, u"", kShown | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 16, 0,
              224, 40},
             {kListBox, 1031, u"", kShown | WS_TABSTOP | WS_BORDER | LBS_NOTIFY, 16, 0, 202, 22},
             // A hint that Up and Down move between the open conversations.
             {kStatic, 1033, u"\u2195", kText, 218, 0, 22, 22},
         }},
        // About.
        {186, kDialog,
         {
             {kStatic, kLabel, u"Vux", kText, 4, 8, 232, 20},
             {kStatic, kLabel, u"Instant messaging for ICQ, AOL, MSN, Yahoo!, Jabber and Google Talk.", kText, 4, 32, 232,
              40},
             label(u"Built on:", 80),
             {kStatic, 1030, u"", kText, kFieldX, 82, kFieldWidth, 18},
         }},
        // Custom statuses of one service: the label is moved to the top at run time.
        {277, kDialog,
         {
             {kStatic, 1064, u"", kText, 4, 4, 232, 20},
             {kTree, 1057, u"",
              kShown | WS_TABSTOP | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 28,
              240, 232},
         }},
        // One custom status: its type and its text.
        {278, kDialog,
         {
             label(u"Status:", 4),
             {kListBox, 1000, u"", kList, kFieldX, 4, kFieldWidth, 94},
             label(u"Text:", 104),
             {kEdit, 1058, u"", kLine, 4, 126, 232, 22},
         }},
        // Sound options.
        {279, kDialog,
         {
             {kButton, 1061, u"Sound on a new message", kCheck, 4, 4, 232, 20},
             {kListBox, 1000, u"", kList | LBS_NOTIFY, 20, 26, 216, 40},
             {kButton, 1064, u"Sound when a contact signs in", kCheck, 4, 70, 232, 20},
             {kListBox, 1001, u"", kList | LBS_NOTIFY, 20, 92, 216, 40},
             {kButton, 1063, u"Vibrate on a new message", kCheck, 4, 138, 232, 20},
             {kButton, 1066, u"Vibrate when a contact signs in", kCheck, 4, 160, 232, 20},
             {kButton, 1067, u"Run in the background", kCheck, 4, 182, 232, 20},
             {kButton, 1072, u"Notify on every message", kCheck, 4, 204, 232, 20},
         }},
        // Contact-list options.
        {280, kDialog,
         {
             {kButton, 1054, u"Show groups", kCheck, 4, 4, 232, 20},
             {kButton, 1055, u"Show online contacts only", kCheck, 4, 28, 232, 20},
             {kButton, 1064, u"Open a closed group when a contact comes online", kCheck, 4, 52, 232, 34},
             {kButton, 1065, u"Open a closed group on a new message", kCheck, 4, 90, 232, 34},
         }},
        // Encoding options.
        {281, kDialog,
         {
             {kStatic, kLabel, u"Code page of messages:", kText, 4, 4, 232, 18},
             {kListBox, 1000, u"", kList, 4, 24, 232, 130},
             {kButton, 1060, u"Enter sends the message", kCheck, 4, 160, 232, 20},
             {kButton, 1066, u"Predictive text input (T9)", kCheck, 4, 184, 232, 20},
         }},
        // Connection options: ticking keep-alive enables its interval.
        {282, kDialog,
         {
             {kButton, 1034, u"Connect at start", kCheck, 4, 4, 232, 20},
             {kStatic, kLabel, u"Reconnection attempts:", kText, 4, 32, 160, 18},
             {kEdit, 1035, u"", kLine, 168, 30, 68, 22},
             {kButton, 1063, u"Phone call handling", kCheck, 4, 58, 232, 20},
             {kButton, 1061, u"Keep the connection alive", kCheck, 4, 82, 232, 20},
             {kStatic, kLabel, u"Interval in seconds:", kText, 4, 110, 160, 18},
             {kEdit, 1067, u"", kLine, 168, 108, 68, 22},
         }},
        // Error details: the report fills the dialog; the zero-sized button holds the focus so
        // that Back reaches the dialog instead of editing anything.
        {283, kDialog,
         {
             {kEdit, 1068, u"", kShown | WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 5, 5, 230, 250},
             {kButton, 1070, u"", kShown | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0},
         }},
        // A message with a check box (the exit question, the connect question); both texts
        // are set by the program.
        {285, kDialog,
         {
             {kStatic, 1071, u"", kText, 4, 4, 232, 150},
             {kButton, 1061, u"", kCheck, 4, 160, 232, 20},
         }},
    };
    return table;
}

}  // namespace vux::plenwick
