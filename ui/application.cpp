/*
 * Starts the program, holds its shared objects and answers the windows' and conversations'
 * requests for them. run goes through initInstance, which detects a second instance and loads the
 * resource library, then initMainWindow, and enters the message loop only if both succeed.
 * createCoreObjects has to run before the main window is set up, because that step reads the
 * settings store. Lookups of contacts and connections go to the main window and report nothing
 * found or offline while there is none.
 */
#include "ui/application.h"

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/controls/controls.h"
#include "platform/instance/instance.h"
#include "platform/kernel/kernel.h"
#include "platform/resource/resource.h"
#include "platform/user/user.h"
#include "ui/application_event_sink.h"
#include "ui/chat_window.h"
#include "ui/main_window.h"
#include "ui/conversation_manager.h"
#include "ui/custom_status_store.h"
#include "ui/device_id_reader.h"

CApplicationBase* CApplicationBase::baseInstance = nullptr;
CApplication* CApplication::appInstance = nullptr;

CApplicationBase::CApplicationBase() { baseInstance = this; }

CApplicationBase::~CApplicationBase() {
  if (singleInstanceMutex != nullptr) {
    ReleaseMutex(singleInstanceMutex);
    CloseHandle(singleInstanceMutex);
    singleInstanceMutex = nullptr;
  }
  if (baseInstance == this) baseInstance = nullptr;
}

HMODULE CApplicationBase::resourceModuleHandle() { return resourceLibraryHandle(); }

std::int32_t CApplicationBase::run(HINSTANCE instance) {
  InitCommonControls();
  instanceHandleValue = instance;
  setAppInstanceHandle(instance);
  if (!initInstance()) return 0;
  if (!initMainWindow()) return 0;
  runMessageLoop();
  return 0;
}

WPARAM CApplicationBase::runMessageLoop() {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) == 1) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return message.wParam;
}

bool CApplicationBase::initInstance() {
  bool onlyInstance = true;
  singleInstanceMutex = CreateMutexW(nullptr, FALSE, mutexName);
  // CreateMutexW gives a valid handle even when the name exists already, so only the last error
  // tells the two cases apart, and it must be read before another call changes it. The mutex is
  // created unowned; its existence is the mark.
  if (singleInstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    onlyInstance = false;
    HWND running = findRunningInstanceWindow();
    if (running != nullptr) {
      // Setting the low bit of the handle is the Windows CE idiom that also brings the window's
      // owned windows, such as an open dialog, to the front.
      SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(running) | 1));
    } else {
      // The running instance is another process: it brings its window forward itself.
      platform::raiseRunningInstance(mutexName, u"VuxContactListWindow", appName);
    }
  }
  HMODULE library = LoadLibraryW(kResourceLibraryName);
  setResourceLibraryHandle(library);
  if (library == nullptr) {
    // The text cannot come from the string resources, which are in the library that failed to
    // load.
    MessageBoxW(nullptr, u"Can't load Plenwick.dll", u"Error", 16);
    return false;
  }
  // False for a second instance even when the library loaded, so run ends before a hub or window
  // is created.
  return onlyInstance;
}

CApplication::CApplication() {
  appInstance = this;
  WSAStartup(0x0101, &socketLibraryData);
  appName = kApplicationName;
}

CApplication::~CApplication() {
  appInstance = nullptr;
  // The queue holds pointers to message copies of its own, so each is deleted before the cells are
  // dropped.
  for (std::int32_t i = 0; i <= pendingMessages.top(); ++i) {
    CMessageRecord** waiting = pendingMessages.cell(i);
    if (waiting != nullptr) delete *waiting;
  }
  pendingMessages.resize(0);
  if (deviceReader != nullptr) {
    deviceReader->shutdown();
    delete deviceReader;
    deviceReader = nullptr;
  }
  delete settingsStore;
  settingsStore = nullptr;
  delete conversations;
  conversations = nullptr;
}

bool CApplication::initInstance() { return CApplicationBase::initInstance(); }

bool CApplication::initMainWindow() {
  createCoreObjects();
  mainWindowObjectPtr = new CMainWindow();
  // The window gets the application before create, because messages already reach a window
  // procedure while its window is being created.
  mainWindowObjectPtr->setApplication(this);
  if (!mainWindowObjectPtr->create(appName)) return false;
  mainWindowObjectPtr->show(SW_SHOW);
  mainWindowObjectPtr->update();
  // The list modes first, so that the first contacts already arrive into them.
  mainWindowObjectPtr->setOnlineOnly(settingsStore->getOnlineOnly());
  mainWindowObjectPtr->setGroupsMode(settingsStore->getWithGroups());
  mainWindowObjectPtr->autoConnect();
  return true;
}

HWND CApplication::findRunningInstanceWindow() {
  return FindWindowW(u"VuxContactListWindow", appName);
}

CConversationManager* CApplication::ensureConversationManager() {
  if (conversations == nullptr) conversations = new CConversationManager(this);
  return conversations;
}

// Works before and after the hub exists: creators keeps the choice for createCoreObjects to pass
// on. A code outside ICQ to Google Talk is ignored, which also keeps the index inside the array.
void CApplication::setSessionCreator(std::int32_t protocol, SessionCreator creator) {
  if (protocol < PROTOCOL_ICQ || protocol > PROTOCOL_GOOGLE_TALK) return;
  creators[protocol] = creator;
  if (hub != nullptr) hub->setSessionCreator(protocol, creator);
}

bool CApplication::hasSessionCreator(std::int32_t protocol) const {
  return protocol >= PROTOCOL_ICQ && protocol <= PROTOCOL_GOOGLE_TALK &&
         creators[protocol] != nullptr;
}

void CApplication::createCoreObjects() {
  // The settings store doubles as the mark that the objects below were made, so a second call
  // changes nothing.
  if (settingsStore != nullptr) return;
  settingsStore = new CSettings();
  hub = new CSessionHub(&contactList, settingsStore);
  // Creators registered before the hub existed are handed over now; they and the sink must be in
  // place before initMainWindow reaches autoConnect.
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    if (creators[protocol] != nullptr) hub->setSessionCreator(protocol, creators[protocol]);
  }
  sink = new CApplicationEventSink(this);
  hub->setEventSink(sink);
  setKeepAlive(settingsStore->getKeepAlive());
  deviceReader = new CDeviceIdReader(this);
  deviceReader->readSerialNumber();
}

bool CApplication::findListedContact(const CByteString& contactId, std::int32_t protocol,
                                     CContactRecord& out) {
  if (mainWindowObjectPtr == nullptr) return false;
  const CContactRecord* listed = mainWindowObjectPtr->findContact(contactId, protocol);
  if (listed == nullptr) return false;
  // The caller gets a copy and so holds no pointer to the window's record.
  out.assign(*listed);
  return true;
}

void CApplication::updateUnreadMark(const CByteString& contactId, std::int32_t protocol,
                                    bool unread) {
  if (mainWindowObjectPtr != nullptr) mainWindowObjectPtr->updateUnreadMark(contactId, protocol, unread);
}

CConversationWindow* CApplication::createChatWindow(CConversationManager* manager) {
  return new CChatWindow(manager, this);
}

std::int32_t CApplication::connectionState(std::int32_t protocol) {
  if (mainWindowObjectPtr == nullptr) return CONNECTION_STATE_OFFLINE;
  return mainWindowObjectPtr->connectionState(protocol);
}

bool CApplication::isProtocolConnected(std::int32_t protocol) {
  return mainWindowObjectPtr != nullptr && mainWindowObjectPtr->isProtocolConnected(protocol);
}

CWString CApplication::protocolName(std::int32_t protocol) {
  return CApplicationEventSink::protocolDisplayName(protocol);
}
