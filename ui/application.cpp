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
  singleInstanceMutex = CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
  if (singleInstanceMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    onlyInstance = false;
    HWND running = findRunningInstanceWindow();
    if (running != nullptr) {
      SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(running) | 1));
    } else {
      // The running instance is another process: it brings its window forward itself.
      platform::raiseRunningInstance(kSingleInstanceMutexName, u"VuxContactListWindow", appName);
    }
  }
  HMODULE library = LoadLibraryW(kResourceLibraryName);
  setResourceLibraryHandle(library);
  if (library == nullptr) {
    MessageBoxW(nullptr, u"Can't load Plenwick.dll", u"Error", 16);
    return false;
  }
  return onlyInstance;
}

CApplication::CApplication() {
  appInstance = this;
  WSAStartup(0x0101, &socketLibraryData);
  appName = kApplicationName;
}

CApplication::~CApplication() {
  appInstance = nullptr;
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
  return false;
}

HWND CApplication::findRunningInstanceWindow() {
  return FindWindowW(u"VuxContactListWindow", appName);
}

CConversationManager* CApplication::ensureConversationManager() {
  if (conversations == nullptr) conversations = new CConversationManager(this);
  return conversations;
}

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
  if (settingsStore != nullptr) return;
  settingsStore = new CSettings();
  hub = new CSessionHub(&contactList, settingsStore);
  for (std::int32_t protocol = PROTOCOL_ICQ; protocol <= PROTOCOL_GOOGLE_TALK; ++protocol) {
    if (creators[protocol] != nullptr) hub->setSessionCreator(protocol, creators[protocol]);
  }
  sink = new CApplicationEventSink(this);
  hub->setEventSink(sink);
  setKeepAlive(settingsStore->getKeepAlive());
  deviceReader = new CDeviceIdReader(this);
  deviceReader->readSerialNumber();
}

void CApplication::onContactAdded(CContactRecord&) {}
void CApplication::onContactRemoved(CContactRecord&) {}
void CApplication::onIncomingMessage(CMessageRecord&) {}
void CApplication::onContactStatusChanged(CContactRecord&) {}
void CApplication::onProtocolDisconnected(CContactRecord&) {}
void CApplication::onProtocolConnected(CContactRecord&) {}
void CApplication::onProtocolConnecting(CConInfo&) {}
void CApplication::onAuthorizationRequest(CContactRecord&) {}
void CApplication::onContactRenamed(CContactRecord&) {}
void CApplication::onStatusTextChanged(CContactRecord&) {}
void CApplication::onConnectionLost(CContactRecord&) {}
void CApplication::onContactBlocked(CContactRecord&) {}
void CApplication::onContactAllowed(CContactRecord&) {}

void CApplication::postInfoMessage(const CWString&, std::int32_t) {}
void CApplication::postInfoMessage(std::int32_t, std::int32_t) {}
void CApplication::showNotConnectedMessage() {}
void CApplication::showNoAccountMessage() {}

void CApplication::connectProtocol(std::int32_t, std::int32_t, const CWString*) {}
void CApplication::changeProtocolStatus(std::int32_t, std::int32_t, const CWString*) {}
void CApplication::disconnectProtocol(std::int32_t) {}
void CApplication::removeContact(CContactRecord&) {}
bool CApplication::isAnyProtocolConnected() { return false; }
void CApplication::showAddContactDialog(const CContactRecord&) {}
void CApplication::showRenameContactDialog(const CContactRecord&) {}
void CApplication::showAccountSettings(std::int32_t) {}
void CApplication::showCustomStatusDialog(std::int32_t) {}
void CApplication::showConnectionOptions() {}
void CApplication::showContactListOptions() {}
void CApplication::showEncodingOptions() {}
void CApplication::showSoundOptions() {}
void CApplication::showChatWindow() {}
void CApplication::openChatWithContact(const CContactRecord&) {}
void CApplication::setKeepAlive(bool on) {
  if (settingsStore != nullptr) settingsStore->setKeepAlive(on ? 1 : 0);
  if (hub != nullptr) hub->setKeepAlive(on);
}
void CApplication::setPhoneCall(bool) {}
bool CApplication::hasUnreadMessages(const CContactRecord&) { return false; }
void CApplication::setSinkInteractive(bool on) {
  if (sink != nullptr) sink->setInteractive(on);
}
void CApplication::createCustomStatuses() {}

bool CApplication::findListedContact(const CByteString&, std::int32_t, CContactRecord&) {
  return false;
}
void CApplication::updateUnreadMark(const CByteString&, std::int32_t, bool) {}
CConversationWindow* CApplication::createChatWindow(CConversationManager*) { return nullptr; }
