// CMainWindow: the program's contact-list window. It holds the soft-key menu bar, the contact
// tree and a status bar with one status icon per service; turns menu commands into
// application commands; keeps each service's chosen status and connection state and blinks
// the icon of a service that is connecting; shows a selected contact's status text in a small
// pop-up; keeps the stack of open modal windows and hands the focus on to an open dialog; and
// passes the socket layer's messages back to it. The contact list model (per-service maps of
// contacts, groups and tree items, the groups and online-only modes) is kept here too.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/timer.h"
#include "core/timer_listener.h"
#include "core/wide_string.h"
#include "platform/user/user.h"
#include "ui/contact_tree.h"
#include "ui/modal_window_host.h"
#include "ui/modal_window_stack.h"
#include "ui/window.h"

class CApplication;
class CDialog;
class CSettings;

enum ConnectionState : std::int32_t {
  CONNECTION_STATE_OFFLINE = 0,
  CONNECTION_STATE_CONNECTING = 1,
  CONNECTION_STATE_CONNECTED = 2,
};

inline constexpr char16_t kMainWindowClassName[] = u"VuxContactListWindow";
// The group that contacts without a group of their own are put into.
inline constexpr char kUnsortedGroupId[] = "***Unsorted_Vux_group_id***<.><.>";
inline constexpr char kUnsortedGroupName[] = "Unsorted";

class CMainWindow : public CWindow, public CTimerListener, public CModalWindowHost {
 public:
  static constexpr std::int32_t PROTOCOL_COUNT = 6;
  static constexpr std::int32_t MENU_BAR_ID = 100;
  static constexpr std::int32_t STATUS_BAR_ID = 41394;
  static constexpr std::int32_t CONTACT_MENU_ID = 40015;
  static constexpr UINT_PTR POPUP_DELAY_TIMER = 1024;
  static constexpr UINT_PTR POPUP_DURATION_TIMER = 1025;
  static constexpr UINT POPUP_DELAY_MS = 2000;
  static constexpr UINT POPUP_DURATION_MS = 5000;
  static constexpr std::uint32_t BLINK_MS = 300;
  static constexpr std::int32_t POPUP_TEXT_CAPACITY = 500;

  CMainWindow();
  ~CMainWindow() override;

  static CMainWindow* instance();

  using CWindow::create;
  // Registers the window class and creates the window; false when either failed.
  bool create(LPCWSTR title);
  void destroy() override;
  LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  void setApplication(CApplication* owner) { app = owner; }
  CApplication* application() const { return app; }

  void show(int command);
  void update();
  HWND menuBar() const { return menuBarHandle; }
  HWND statusBar() const { return statusBarHandle; }
  HWND popup() const { return popupHandle; }
  CContactTree& contactTree() { return tree; }

  // Connects, changes the status of or disconnects a service.
  void setProtocolStatus(std::int32_t protocol, std::int32_t status, bool byUser,
                         const CWString& statusText);
  void onProtocolConnecting(std::int32_t protocol);
  void onProtocolConnected(const CContactRecord& record);
  void onProtocolDisconnected(const CContactRecord& record);
  bool isProtocolConnected(std::int32_t protocol) const;
  ConnectionState connectionState(std::int32_t protocol) const;
  std::int32_t protocolStatus(std::int32_t protocol) const;
  bool isAnyConnected() const { return anyConnected; }
  bool isBlinking() const { return blinkTimer != nullptr; }
  bool blinkPhase() const { return blinkOn; }

  void autoConnect();
  void reconnectProtocol(std::int32_t protocol);
  void disconnectProtocol(std::int32_t protocol);
  void disconnectAll();
  // Asks first when the settings say so, then destroys the window, which ends the loop.
  void exitApplication();
  void showAboutDialog();

  std::int32_t pushModalWindow(ModalWindowType type, CDialog* dialog) override;
  void popModalWindow() override;
  CModalWindowStack& modalWindows() override { return modalStack; }

  void setKeepAlive(bool on);
  void setPhoneCall(bool on);
  void repaintStatusBar();

  void onTimer(std::uint32_t timerId) override;

  // The contact list model.
  void addContact(const CContactRecord& record);
  void updateContact(const CContactRecord& record);
  void renameContact(const CContactRecord& record);
  void removeContact(const CContactRecord& record);
  void setContactStatusText(const CContactRecord& record);
  void removeProtocolContacts(std::int32_t protocol);
  void setGroupsMode(bool on);
  void setOnlineOnly(bool on);
  bool isGroupsMode() const { return groupsMode; }
  bool isOnlineOnly() const { return onlineOnly; }
  // The stored records: read them at once and keep no pointer. Null when not listed.
  const CContactRecord* findContactById(const CByteString& contactId);
  // The contact in that service's own list only.
  const CContactRecord* findContact(const CByteString& contactId, std::int32_t protocol);
  const CContactRecord* selectedContact();
  bool isContactListed(const CContactRecord& record);
  void updateUnreadMark(const CByteString& contactId, std::int32_t protocol, bool unread);

  // The maps of a service (protocol 1 to 6; any other gives an empty map of its own).
  CContactMap& groupMap(std::int32_t protocol);
  CContactMap& contactMap(std::int32_t protocol);
  CItemByNameMap& groupItemMap(std::int32_t protocol);
  CItemByNameMap& contactItemMap(std::int32_t protocol);
  CNameByItemMap& itemIdMap(std::int32_t protocol);

  // Breaks a status text that is wider than room pixels (as measured in hdc) into lines, each
  // followed by CR LF, at most POPUP_TEXT_CAPACITY units in all; height gets the lines' sum.
  static void wrapStatusText(HDC hdc, const CWString& text, int room, CWString& out,
                             int& height);

 private:
  struct ServiceLists {
    CContactMap contacts;
    CContactMap groups;
    CItemByNameMap contactItems;
    CItemByNameMap groupItems;
    CNameByItemMap itemIds;
  };

  void onCreate();
  void onCommand(std::int32_t command);
  LRESULT onNotify(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void onInitMenuPopup(HMENU menu);
  void onPopupTimer();
  void showStatusTextPopup(const CContactRecord& contact);
  void destroyPopup();
  void paintStatusIcons();
  void drawStatusIcons(const std::int32_t statuses[PROTOCOL_COUNT]);
  void drawStatusIcon(std::int32_t position, HICON icon);
  void stopBlinkingIfIdle();
  void setAllServicesStatus(std::int32_t command);
  void ensureAccountConfigured();
  bool applyCustomStatusCommand(std::int32_t command);
  bool applyServiceStatusCommand(std::int32_t command);
  void openSupportPage();
  void renameSelectedContact();
  void removeSelectedContact();
  void openSelectedContact();
  void forwardFocus();

  // What the window asks of the application (each does nothing without one).
  CSettings* settings() const;
  void setSinkInteractive(bool on);
  void connectService(std::int32_t protocol, std::int32_t status, const CWString& text);
  void changeServiceStatus(std::int32_t protocol, std::int32_t status, const CWString& text);
  void disconnectService(std::int32_t protocol);
  bool anyServiceConnected() const;
  void showNoAccountMessage();
  void showAccountSettings(std::int32_t protocol);
  void createCustomStatuses();
  // The commands that only open something of the application; false for any other id.
  bool runApplicationCommand(std::int32_t command);

  ServiceLists* lists(std::int32_t protocol);
  bool openParentRule(const CContactRecord& record);
  bool hasUnread(const CContactRecord& record);
  static void contactText(const CContactRecord& record, CWString& out);
  static void groupText(const CContactRecord& record, std::int32_t capacity, CWString& out);
  HTREEITEM reusableUnsortedItem(std::int32_t protocol, const CContactRecord& group);
  bool rebuildGroupItems();
  void rebuildContactItems(bool withGroups);
  void deleteContactItem(std::int32_t protocol, const CByteString& contactId);

  static LRESULT CALLBACK statusBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::int32_t statusOf[PROTOCOL_COUNT] = {};
  WNDPROC previousStatusBarProc = nullptr;
  ConnectionState stateOf[PROTOCOL_COUNT] = {};
  CTimer* blinkTimer = nullptr;
  bool blinkOn = true;
  CApplication* app = nullptr;
  HWND statusBarHandle = nullptr;
  bool anyConnected = false;
  HWND menuBarHandle = nullptr;
  HWND popupHandle = nullptr;
  bool popupShown = false;
  CModalWindowStack modalStack;
  bool groupsMode = false;
  bool onlineOnly = false;
  CContactTree tree;
  ServiceLists serviceLists[PROTOCOL_COUNT];
  ServiceLists noService;
};
