// CChatWindow: the one window in which the user reads and writes messages. A full-screen
// modeless dialog showing one conversation at a time: a top row with the contact's status icon
// and either the text box (writing mode) or the list of open conversations of every service
// (list mode), and below it the conversation's history as HTML.
//
// The list of open conversations outlives the dialog: it is kept as one array of contact ids
// per service and rebuilt in the list control whenever the dialog is made. Each list entry's
// item data is the service in the low 16 bits and the index into that service's array in the
// high 16 bits, so equal ids of different services stay different conversations.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/pointer_array.h"
#include "core/wide_string.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "ui/conversation_window.h"
#include "ui/dialog.h"
#include "ui/text_insert_listener.h"

class CChatView;
class CChatWindowHost;
class CConversationManager;
class CConversationMessageList;
class CSmileyPicker;

class CChatWindow : public CDialog, public CTextInsertListener, public CConversationWindow {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 145;
  static constexpr std::int32_t MENU_BAR_WRITING = 144;
  static constexpr std::int32_t MENU_BAR_LIST = 198;
  static constexpr int EDIT_ID = 1024;
  static constexpr int LIST_COMPANION_ID = 1033;
  static constexpr int LIST_ID = 1031;

  static constexpr WORD COMMAND_LIST_MODE = 40066;
  static constexpr WORD COMMAND_SEND = 40074;
  static constexpr WORD COMMAND_CLOSE_CONVERSATION = 40154;
  static constexpr WORD COMMAND_CLOSE_WINDOW = 40155;
  static constexpr WORD COMMAND_SMILEYS = 40166;

  static constexpr std::int32_t STRING_TITLE = 40122;
  static constexpr std::int32_t STRING_MSN_INVISIBLE = 40247;
  static constexpr std::int32_t STRING_EMPTY_TEXT = 40262;
  static constexpr std::int32_t STRING_NOT_CONNECTED_BEFORE = 40280;
  static constexpr std::int32_t STRING_NOT_CONNECTED_AFTER = 40281;

  static constexpr std::int32_t STYLE_ERROR = 16;
  static constexpr std::int32_t STYLE_WARNING = 48;

  static constexpr std::int32_t MODE_LIST = 0;
  static constexpr std::int32_t MODE_WRITING = 1;

  // With a null host the application is the host.
  explicit CChatWindow(CConversationManager* manager, CChatWindowHost* host = nullptr);
  ~CChatWindow() override;

  // The one chat window object, or null.
  static CChatWindow* current();

  // Whether the dialog exists.
  bool isOpen() const override;
  HWND dialogWindow() const { return hwnd(); }
  std::int32_t currentMode() const { return mode; }
  // Sets the mode only; the layout follows at the next show or layout.
  void setMode(std::int32_t newMode) { mode = newMode; }
  // Makes the dialog when it is not open, then renders the current conversation.
  void show();
  // Adds or selects the conversation's entry, loads its icon and renders its history.
  void openConversation(const CByteString& contactId, std::int32_t protocol);
  // Appends the id to its service's array and adds its list entry unselected; the entry's list
  // index, or -1 when the conversation has no open-chat record.
  std::int32_t addConversation(const CByteString& contactId, std::int32_t protocol);
  // Closes the conversation of list entry index in the window and in the manager.
  void closeConversation(std::int32_t index);
  void selectFirst();
  void renderCurrent();
  // The open-chat record of the selected entry, or null.
  CContactRecord* currentContact();
  // The selected entry's contact id; false when not open or nothing valid is selected.
  bool currentContactId(CByteString& out);
  bool hasNoConversations() const;
  void onContactStatusChanged(const CByteString& contactId, std::int32_t protocol);
  // Closes the window; the open conversations and their histories stay.
  void close() override;

  // CTextInsertListener: replaces the text box's selection.
  void insertText(const CWString& text) override;

  // CConversationWindow.
  bool isForeground() const override;
  bool shownConversation(std::int32_t& protocol, CByteString& contactId) const override;
  void addConversation(const CContactRecord& contact) override;
  void renderHistory() override;
  void showConversation(const CContactRecord& contact) override;
  void showList() override;
  void removeConversation(const CByteString& contactId, std::int32_t protocol) override;
  void onContactStatusChanged(const CContactRecord& contact) override;

  // What tests and the automation see.
  HWND editWindow() const { return edit; }
  HWND listWindow() const { return list; }
  HWND currentMenuBar() const { return menuBarWindow; }
  CChatView* chatView() const { return view; }
  CSmileyPicker* smileyPicker() const { return picker; }
  CConversationMessageList* currentMessageList() const { return currentList; }
  // The resource id of the loaded status icon, or 0.
  std::int32_t statusIconId() const { return iconId; }
  // The open ids of a service (ProtocolId), or null for any other value.
  const CStrArray* openIdsOf(std::int32_t protocol) const;

  // The status icon for a contact of the service in status (PresenceStatus).
  static std::int32_t statusIconFor(std::int32_t protocol, std::int32_t status, bool blocked);

  static INT_PTR dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT listProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleDialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleEditMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleListMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void layout();
  std::int32_t addEntry(const CByteString& contactId, std::int32_t protocol, std::int32_t index);
  void onSelectionChanged();
  bool selectByData(std::int32_t protocol, std::int32_t index);
  // The service and array index of the selected entry; false when none is valid.
  bool selected(std::int32_t& protocol, std::int32_t& index) const;
  void loadStatusIcon(const CContactRecord& contact);
  void paintIconStrip();
  void send();
  void openSmileyPicker();
  void scrollHistory(int direction);
  bool isServiceConnected(std::int32_t protocol);
  void showNotConnected(std::int32_t protocol);
  void post(std::int32_t stringId, std::int32_t style);
  CChatWindowHost* hostNow() const;
  CStrArray* idsOf(std::int32_t protocol);

  std::int32_t mode = MODE_WRITING;
  HWND menuBarWindow = nullptr;
  HICON statusIcon = nullptr;
  std::int32_t iconId = 0;
  WNDPROC oldEditProc = nullptr;
  WNDPROC oldListProc = nullptr;
  HWND edit = nullptr;
  HWND listCompanion = nullptr;
  HWND list = nullptr;
  CChatView* view = nullptr;
  CConversationManager* manager;
  CSmileyPicker* picker = nullptr;
  CConversationMessageList* currentList = nullptr;
  // By service in the order MSN, Yahoo!, ICQ, AOL, Jabber, Google Talk.
  CStrArray openIds[6];
  CChatWindowHost* host;
};
