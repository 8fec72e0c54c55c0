// The soft-key bars: the left key first. A popup's id is what the shell's submenu query finds
// it by; the program relies on the positions of the main bar's status submenus and of the
// first four items of its "Menu" popup, and on the custom status dialog's action popup.
#include "plenwick/plenwick.h"

namespace vux::plenwick {

namespace {

using resource::MenuNode;

MenuNode item(std::u16string text, WORD command) { return MenuNode{std::move(text), command, 0, {}}; }

MenuNode popup(std::u16string text, WORD id, std::vector<MenuNode> items) {
    return MenuNode{std::move(text), id, kMenuItemPopup, std::move(items)};
}

// The status menu: one submenu per service at fixed positions (MSN 0, Yahoo! 1, ICQ 2,
// AOL 3, Jabber 4, Google Talk 5); inside each, the stock items sit where the custom
// status menus expect them, with Offline last.
MenuNode statusMenu() {
    return popup(u"Status", 40004,
                 {
                     popup(u"MSN", 0,
                           {item(u"Online", 40021), item(u"Away", 40023), item(u"Not available", 40024),
                            item(u"Busy", 40025), item(u"Invisible", 40026), item(u"Offline", 40022)}),
                     popup(u"Yahoo!", 0,
                           {item(u"Online", 40029), item(u"Away", 40030), item(u"Not available", 40032),
                            item(u"Busy", 40031), item(u"Invisible", 40033), item(u"Offline", 40034)}),
                     popup(u"ICQ", 0,
                           {item(u"Online", 40035), item(u"Away", 40036), item(u"Not available", 40037),
                            item(u"Busy", 40038), item(u"Invisible", 40039), item(u"Offline", 40040)}),
                     popup(u"AOL", 0,
                           {item(u"Online", 40028), item(u"Away", 40186), item(u"Invisible", 40167),
                            item(u"Offline", 40027)}),
                     popup(u"Jabber", 0,
                           {item(u"Online", 40159), item(u"Away", 40160), item(u"Not available", 40161),
                            item(u"Busy", 40162), item(u"Invisible", 40163), item(u"Offline", 40164)}),
                     popup(u"Google Talk", 0,
                           {item(u"Online", 40176), item(u"Away", 40177), item(u"Busy", 40178),
                            item(u"Offline", 40179)}),
                     popup(u"All services", 0,
                           {item(u"Online", 40089), item(u"Away", 40091), item(u"Not available", 40092),
                            item(u"Busy", 40093), item(u"Invisible", 40094), item(u"Offline", 40090)}),
                 });
}

MenuNode mainMenu() {
    return popup(u"Menu", 40015,
                 {
                     item(u"Chat window", 40013),
                     item(u"Add contact...", 40085),
                     item(u"Rename contact...", 40042),
                     item(u"Remove contact", 40043),
                     popup(u"Accounts", 0,
                           {item(u"ICQ...", 40049), item(u"AOL...", 40051), item(u"MSN...", 40046),
                            item(u"Yahoo!...", 40047), item(u"Jabber...", 40165), item(u"Google Talk...", 40180)}),
                     popup(u"Custom statuses", 0,
                           {item(u"AOL...", 40239), item(u"MSN...", 40243), item(u"Yahoo!...", 40242),
                            item(u"Jabber...", 40238), item(u"Google Talk...", 40241)}),
                     popup(u"Options", 0,
                           {item(u"Contact list...", 40248), item(u"Encoding...", 40249),
                            item(u"Connection...", 40250), item(u"Sounds...", 40240)}),
                     item(u"Support page", 40256),
                     item(u"About Vux", 40053),
                     item(u"Exit", 40007),
                 });
}

}  // namespace

const std::vector<MenuBarEntry>& menuBars() {
    static const std::vector<MenuBarEntry> table = {
        {100, {statusMenu(), mainMenu()}},
        {124, {item(u"OK", 40055), item(u"Cancel", 40058)}},
        // Chat window, writing mode and list mode.
        {144,
         {item(u"Send", 40074),
          popup(u"Menu", 0,
                {item(u"Smileys", 40166), item(u"Conversations", 40066), item(u"Close conversation", 40154),
                 item(u"Close window", 40155)})}},
        {198,
         {item(u"Close window", 40155),
          popup(u"Menu", 0, {item(u"Close conversation", 40154), item(u"Close window", 40155)})}},
        // Yes/no: the exit question and the authorization request.
        {185, {item(u"Yes", 40075), item(u"No", 40078)}},
        // The connect question: here 40075 connects only the shown account and 40078 connects
        // all of them, so the keys say so rather than yes and no.
        {288, {item(u"This one", 40075), item(u"All", 40078)}},
        {189, {item(u"OK", 40055)}},
        // Custom status list: New, Edit and Delete at positions 0, 1 and 2 of the action popup.
        {276,
         {item(u"Done", 40233),
          popup(u"Menu", 40234, {item(u"New...", 40235), item(u"Edit...", 40236), item(u"Delete", 40237)})}},
        {284, {item(u"Close", 40055), item(u"Support", 40253)}},
        // Accounts; the input-mode item puts the login box back into the page's usual mode.
        {287,
         {item(u"Save", 40266),
          popup(u"Menu", 0,
                {item(u"Save and connect all", 40265), item(u"Save and connect this", 40270),
                 item(u"Default input mode", 40065), item(u"Cancel", 40058)})}},
    };
    return table;
}

}  // namespace vux::plenwick
