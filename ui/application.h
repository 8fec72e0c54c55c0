// CApplicationBase and CApplication: the program's one application object. It refuses a
// second running instance, loads the resource library, creates the objects that live for the
// whole run (settings store, session hub, event sink, device-identity reader), creates and
// shows the contact-list window and runs the message loop until that window is gone. It
// carries out what the windows ask for (connect, status, contacts, accounts, option dialogs,
// chat window), and turns what the sessions report into the contact list, the conversations
// and the notifications. Every window and dialog reaches the shared objects through it.
//
// Everything runs on the UI thread.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/pointer_array.h"
#include "core/session_hub.h"
#include "core/wide_string.h"
#include "platform/net/net.h"
#include "platform/types.h"
#include "ui/chat_window_host.h"
#include "ui/conversation_host.h"

class CConInfo;
class CConversationManager;
class CConversationWindow;
class CCustomStatusStore;
class CDeviceIdReader;
class CMainWindow;
class CApplicationEventSink;
class CImProtocol;
class CSessionHub;
class CSettings;

// The mutex that marks a running instance for the user session.
inline constexpr char16_t kSingleInstanceMutexName[] = u"{5E2A91C4-7D3B-4F60-9A18-C2E47B0D6F35}";
inline constexpr char16_t kApplicationName[] = u"Vux";
inline constexpr char16_t kResourceLibraryName[] = u"Plenwick.dll";

class CApplicationBase {
 public:
  CApplicationBase();
  CApplicationBase(const CApplicationBase&) = delete;
  CApplicationBase& operator=(const CApplicationBase&) = delete;
  // Releases and closes the single-instance mutex when one is held.
  virtual ~CApplicationBase();

  // Single-instance check and resource library; false when this instance is to end.
  virtual bool initInstance();
  // Creates the shared objects and the main window; false when the program is to end.
  virtual bool initMainWindow() = 0;
  // The main window of an instance that already runs, or null.
  virtual HWND findRunningInstanceWindow() = 0;

  // The whole run: start-up, then the message loop. Always 0.
  std::int32_t run(HINSTANCE instance);
  // Until the quit message or an error of the message call; the last message's wParam.
  WPARAM runMessageLoop();

  static CApplicationBase* instance() { return baseInstance; }
  HINSTANCE instanceHandle() const { return instanceHandleValue; }
  CMainWindow* mainWindow() const { return mainWindowObjectPtr; }
  const char16_t* applicationName() const { return appName; }
  bool holdsSingleInstanceMutex() const { return singleInstanceMutex != nullptr; }
  // Tests that run beside a real instance (or beside each other) use a name of their own.
  void setSingleInstanceMutexName(const char16_t* name) { mutexName = name; }

  // The resource library's module handle, null until it is loaded.
  static HMODULE resourceModuleHandle();

 protected:
  CMainWindow* mainWindowObjectPtr = nullptr;
  HINSTANCE instanceHandleValue = nullptr;
  const char16_t* appName = nullptr;
  HANDLE singleInstanceMutex = nullptr;
  const char16_t* mutexName = kSingleInstanceMutexName;

 private:
  static CApplicationBase* baseInstance;
};

class CApplication : public CApplicationBase,
                     public CConversationHost,
                     public CChatWindowHost {
 public:
  // Strings of the resource library used by the application.
  static constexpr std::int32_t STRING_CAPTION = 40122;
  static constexpr std::int32_t STRING_NOT_CONNECTED = 40221;
  static constexpr std::int32_t STRING_NO_ACCOUNT = 40222;
  static constexpr std::int32_t STRING_UNKNOWN_SENDER_BEFORE = 40241;
  static constexpr std::int32_t STRING_UNKNOWN_SENDER_AFTER = 40242;
  static constexpr std::int32_t STRING_ASK_CONNECT_ALL = 40279;
  static constexpr std::int32_t STRING_DO_NOT_ASK_AGAIN = 40266;
  static constexpr std::int32_t CONNECT_QUESTION_MENU_BAR = 288;
  static constexpr std::int32_t STYLE_ERROR = 16;
  static constexpr std::int32_t STYLE_QUESTION = 36;
  static constexpr std::int32_t STYLE_WARNING = 48;
  static constexpr std::int32_t STYLE_INFORMATION = 64;
  static constexpr std::int32_t INFO_TEXT_CAPACITY = 300;
  static constexpr std::int32_t STATUS_TEXT_CAPACITY = 255;
  static constexpr std::int32_t SOUND_PATH_CAPACITY = 260;
  // The unknown-sender question holds the whole contact id.
  static constexpr std::int32_t PEER_ID_UNITS = CContactRecord::CONTACT_ID_CAPACITY;
  static constexpr std::int32_t QUESTION_CAPACITY = 99 + PEER_ID_UNITS + 199;

  CApplication();
  // Saves the settings and frees what the application owns; the hub, the sessions, the sink,
  // the custom status store and the main window object stay (threads may still reach them).
  ~CApplication() override;

  bool initInstance() override;
  bool initMainWindow() override;
  HWND findRunningInstanceWindow() override;

  static CApplication* instance() { return appInstance; }

  // The objects of the run; the first four exist after createCoreObjects.
  CSessionHub* sessionHub() override { return hub; }
  CSettings* settings() override { return settingsStore; }
  CApplicationEventSink* eventSink() const { return sink; }
  CDeviceIdReader* deviceIdReader() const { return deviceReader; }
  CCustomStatusStore* customStatusStore() const { return statusStore; }
  CMainWindow* mainWindowObject() const { return mainWindowObjectPtr; }
  CContactArray& contacts() { return contactList; }
  // Null until a conversation first needs it.
  CConversationManager* conversationManager() const { return conversations; }
  CConversationManager* ensureConversationManager();

  // The settings store, session hub, event sink and device-identity reader, once per process.
  void createCoreObjects();
  // Which session class serves a service; given to the hub when it is made (and at once when
  // it exists). A service without one cannot be connected.
  void setSessionCreator(std::int32_t protocol, SessionCreator creator);
  bool hasSessionCreator(std::int32_t protocol) const;

  // Event handlers (the event sink forwards to them).
  void onContactAdded(CContactRecord& record);
  void onContactRemoved(CContactRecord& record);
  void onIncomingMessage(CMessageRecord& message);
  void onContactStatusChanged(CContactRecord& record);
  void onProtocolDisconnected(CContactRecord& record);
  void onProtocolConnected(CContactRecord& record);
  void onProtocolConnecting(CConInfo& account);
  void onAuthorizationRequest(CContactRecord& request);
  void onContactRenamed(CContactRecord& record);
  void onStatusTextChanged(CContactRecord& record);
  void onConnectionLost(CContactRecord& record);
  void onContactBlocked(CContactRecord& record);
  void onContactAllowed(CContactRecord& record);

  // The information line: a short message box with an icon style (16, 48, 64).
  void postInfoMessage(const CWString& text, std::int32_t style) override;
  void postInfoMessage(std::int32_t stringId, std::int32_t style) override;
  void showNotConnectedMessage();
  void showNoAccountMessage();

  // Commands.
  void connectProtocol(std::int32_t protocol, std::int32_t status, const CWString* statusText);
  void changeProtocolStatus(std::int32_t protocol, std::int32_t status,
                            const CWString* statusText);
  void disconnectProtocol(std::int32_t protocol);
  void removeContact(CContactRecord& contact);
  bool isAnyProtocolConnected();
  void showAddContactDialog(const CContactRecord& record);
  void showRenameContactDialog(const CContactRecord& record);
  void showAccountSettings(std::int32_t protocol);
  void showCustomStatusDialog(std::int32_t protocol);
  void showConnectionOptions();
  void showContactListOptions();
  void showEncodingOptions();
  void showSoundOptions();
  void showChatWindow();
  void openChatWithContact(const CContactRecord& contact);
  void setKeepAlive(bool on);
  void setPhoneCall(bool on);
  bool hasUnreadMessages(const CContactRecord& contact);
  void setSinkInteractive(bool on);
  void createCustomStatuses();

  // What the conversations need of the application.
  bool findListedContact(const CByteString& contactId, std::int32_t protocol,
                         CContactRecord& out) override;
  void updateUnreadMark(const CByteString& contactId, std::int32_t protocol,
                        bool unread) override;
  CConversationWindow* createChatWindow(CConversationManager* manager) override;

  // What the chat window needs of the application.
  std::int32_t connectionState(std::int32_t protocol) override;
  CWString protocolName(std::int32_t protocol) override;
  bool isProtocolConnected(std::int32_t protocol);

 private:
  // The index in contactList of the service's contact, or -1.
  std::int32_t findListedIndex(const CByteString& contactId, std::int32_t protocol);
  // In the service's own list when the service is known, else in any service's list.
  bool isListed(const CByteString& contactId, std::int32_t protocol);
  // Stores and shows a received message and plays its notification.
  void deliverMessage(const CMessageRecord& message);
  // Asks whether to add a sender who is not listed; true for yes (the add flow has run).
  bool askAddUnknownSender(const CContactRecord& sender);
  static void appendPeerId(CWString& text, const CByteString& contactId, std::int32_t units);
  void runAuthorizationRequest(const CContactRecord& request);
  // The connect question of the accounts flow; false when it could not be shown.
  bool askConnectAll(bool& all);

  CConversationManager* conversations = nullptr;
  CSettings* settingsStore = nullptr;
  CSessionHub* hub = nullptr;
  CCustomStatusStore* statusStore = nullptr;
  CContactArray contactList;
  CApplicationEventSink* sink = nullptr;
  SessionCreator creators[7] = {};
  CDeviceIdReader* deviceReader = nullptr;
  WSADATA socketLibraryData{};
  // One question of each kind at a time: what arrives meanwhile waits here, copied.
  bool unknownSenderPromptOpen = false;
  CPointerArray<CMessageRecord*> pendingMessages;
  bool authorizationPromptOpen = false;
  CContactArray pendingRequests;

  static CApplication* appInstance;
};
