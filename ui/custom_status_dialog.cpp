#include "ui/custom_status_dialog.h"

#include "core/session_codes.h"

CDialogInstances CCustomStatusDialog::instances;

CCustomStatusDialog::CCustomStatusDialog(CApplication* app, std::int32_t shown)
    : application(app), protocol(shown) {
  instances.add(this);
}

CCustomStatusDialog::~CCustomStatusDialog() { instances.remove(this); }

INT_PTR CCustomStatusDialog::run() { return runModalAsThis(TEMPLATE_ID, dialogProc); }

CCustomStatusDialog* CCustomStatusDialog::current() {
  return static_cast<CCustomStatusDialog*>(instances.current());
}

std::int32_t CCustomStatusDialog::offeredTypes(std::int32_t shown, std::int32_t* types) {
  static constexpr std::int32_t aol[] = {STATUS_AWAY};
  static constexpr std::int32_t msn[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE,
                                         STATUS_BUSY};
  static constexpr std::int32_t yahoo[] = {STATUS_ONLINE, STATUS_AWAY};
  static constexpr std::int32_t jabber[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_NOT_AVAILABLE,
                                            STATUS_BUSY, STATUS_INVISIBLE};
  static constexpr std::int32_t google[] = {STATUS_ONLINE, STATUS_AWAY, STATUS_BUSY};
  const std::int32_t* table = nullptr;
  std::int32_t n = 0;
  switch (shown) {
    case PROTOCOL_AOL: table = aol; n = 1; break;
    case PROTOCOL_MSN: table = msn; n = 4; break;
    case PROTOCOL_YAHOO: table = yahoo; n = 2; break;
    case PROTOCOL_JABBER: table = jabber; n = 5; break;
    case PROTOCOL_GOOGLE_TALK: table = google; n = 3; break;
    default: return 0;
  }
  for (std::int32_t i = 0; i < n; ++i) types[i] = table[i];
  return n;
}

INT_PTR CALLBACK CCustomStatusDialog::dialogProc(HWND dialog, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  CDialog* object = objectFor(dialog, message, instances.current());
  if (object == nullptr) return FALSE;
  return static_cast<CCustomStatusDialog*>(object)->handleMessage(dialog, message, wParam, lParam);
}

LRESULT CALLBACK CCustomStatusDialog::treeProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
  CCustomStatusDialog* dialog = current();
  if (dialog == nullptr || dialog->oldTreeProc == nullptr) return 0;
  return CallWindowProcW(dialog->oldTreeProc, window, message, wParam, lParam);
}

INT_PTR CCustomStatusDialog::handleMessage(HWND dialog, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      CWStringBuf<50> caption;
      caption.loadString(40122);
      setUpFullScreen(dialog, MENU_BAR_ID, caption);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == COMMAND_DONE) {
        endDialog(0);
        return TRUE;
      }
      return FALSE;
    case WM_HOTKEY:
      return handleBackKey(message, wParam, lParam) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}
