// Every text of the library. The program composes some of them around a service name or a
// contact id (a head and a tail), so heads end and tails start with the space they need.
#include "plenwick/plenwick.h"

namespace vux::plenwick {

const std::vector<StringEntry>& strings() {
    static const std::vector<StringEntry> table = {
        // The caption of every dialog, the chat window and every message box (fits 29 units).
        {40122, u"Vux"},

        // Start-up and exit; the connect question of the accounts flow.
        {40265, u"Do you want to exit Vux?"},
        {40266, u"Don't ask again"},
        {40279, u"Connect only this account, or all accounts?"},

        // Authorization request: head + requester id + tail.
        {40260, u"The user "},
        {40261, u" asks to add you to their contact list. Allow it?"},

        // Main window.
        {40221, u"No service is connected."},
        {40222, u"No account is set up. Please enter an account."},
        {40120, u"Renaming is not available for this service."},
        {40253, u"Remove "},
        {40254, u" from your contact list?"},

        // Session events.
        {40227, u"The "},
        {40228, u" account has no login or password."},
        {40153, u"This contact is already in your list."},
        {40121, u"The contact could not be added."},
        {40133, u"You signed in to "},
        {40132, u" from another place."},
        {40170, u": messages from "},
        {40172, u" were not delivered."},
        {40241, u"A message from "},
        {40242, u", who is not in your list. Add this contact?"},

        // Error report texts, shown in the error details dialog.
        {40128, u"Sign-in to "},
        {40129, u" failed. Check your login and password."},
        {40126, u"The connection to "},
        {40127, u" was lost. Check your connection."},
        {40259, u"Unable to connect with the current network settings."},

        // Chat window and conversations.
        {40280, u"You are not connected to "},
        {40281, u"."},
        {40247, u"Messages cannot be sent while your MSN status is Invisible."},
        {40262, u"Type a message first."},
        {40104, u"Messages cannot be sent to an offline MSN or AOL contact."},
        {40236, u"There is no open conversation."},

        // Status type names (custom statuses).
        {40256, u"Online"},
        {40257, u"Away"},
        {40232, u"Not available"},
        {40258, u"Busy"},
        {40233, u"Invisible"},

        // Custom status dialogs and status menus.
        {40238, u"Custom statuses of "},
        {40246, u":"},
        {40249, u"Edit"},
        {40250, u"Delete"},
        {40251, u"No status text"},
        {40237, u"Please enter a status text."},
        {40283, u"There is no room left for this text. Delete or shorten another custom status first."},

        // Accounts dialog.
        {40239, u"This login is not valid for the service."},
        {40244, u"Please enter a valid e-mail address."},
        {40252, u"The port must be a number from 0 to 65535."},
        {40290, u"Only letters of Western European languages can be used here."},
        {40291, u"The password can have at most 35 characters."},
        {40292, u"The server name can have at most 35 characters."},

        // Contact dialogs.
        {40130, u"There is no group to put the contact in."},
        {40131, u"This contact id is not valid."},
        {40245, u"The name is empty or too long."},
        {40220, u"You cannot add your own account as a contact."},
    };
    return table;
}

}  // namespace vux::plenwick
