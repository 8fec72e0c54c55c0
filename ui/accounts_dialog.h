// CAccountsDialog: the accounts of the six services in one dialog. A list of the services
// picks the page (login, password, server host and port, and for Jabber a use-SSL box); each
// page is checked before it is left and its values stay in the dialog's own copy of that
// account until the dialog closes. Save, save-and-connect-all and save-and-connect-this store
// every account whose page was shown and write the settings file; afterwards the caller reads
// which accounts changed and which connect command was chosen.
//
// Texts pass between the boxes and the accounts one byte per character. A text the account
// record cannot hold as it stands (a character above U+00FF, or a password or host longer than
// the record keeps) is refused with a message rather than narrowed or cut.
#pragma once

#include <cstdint>

#include "core/con_info.h"
#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CAccountsDialogHost;
class CSettings;

class CAccountsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 123;
  static constexpr std::int32_t MENU_BAR_ID = 287;
  static constexpr std::int32_t HOST_ITEM = 1004;
  static constexpr std::int32_t PORT_ITEM = 1007;
  static constexpr std::int32_t LOGIN_ITEM = 1010;
  static constexpr std::int32_t PROTOCOL_LIST_ITEM = 1002;
  static constexpr std::int32_t PASSWORD_ITEM = 1011;
  static constexpr std::int32_t SSL_ITEM = 1061;
  static constexpr std::int32_t COMMAND_SAVE = 40266;
  static constexpr std::int32_t COMMAND_SAVE_AND_CONNECT_ALL = 40265;
  static constexpr std::int32_t COMMAND_SAVE_AND_CONNECT_THIS = 40270;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
  static constexpr std::int32_t COMMAND_INPUT_MODE = 40065;
  static constexpr std::int32_t PROTOCOL_COUNT = 6;

  // protocol: the service whose page is shown first (1 to 6).
  CAccountsDialog(std::int32_t protocol, CAccountsDialogHost* application);
  ~CAccountsDialog() override;

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // Read after run.
  // The dialog was closed by a connect command after a successful save.
  bool isSaveAndConnect() const { return saveAndConnect; }
  // Only when a connect command closed it: the account of protocol (1 to 6) differed from the
  // stored one when it was saved.
  bool wasChanged(std::int32_t protocol) const;
  // The connect command asked to connect every service, not only the shown one.
  bool isConnectAll() const { return !connectSelected; }
  // The service shown last when the connect-this command closed the dialog, otherwise -1.
  std::int32_t selectedProtocol() const { return connectSelected ? currentProtocol : -1; }

  static CAccountsDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void onProtocolSelected();
  void onSslClicked();
  void setLoginInputMode();
  void showAccountPage(std::int32_t protocol);
  bool validateAccountPage();
  void applyAccounts();
  CConInfo*& account(std::int32_t protocol);
  void showMessage(std::int32_t stringId, std::int32_t style);

  static CDialogInstances instances;

  HWND hostEdit = nullptr;
  HWND portEdit = nullptr;
  HWND loginEdit = nullptr;
  HWND protocolList = nullptr;
  HWND passwordEdit = nullptr;
  HWND sslCheck = nullptr;
  bool saveAndConnect = false;
  bool changed[PROTOCOL_COUNT + 1] = {};
  bool connectSelected = false;
  std::int32_t currentProtocol;
  CSettings* settings = nullptr;
  CAccountsDialogHost* application;
  CConInfo* msnAccount = nullptr;
  CConInfo* yahooAccount = nullptr;
  CConInfo* aolAccount = nullptr;
  CConInfo* icqAccount = nullptr;
  CConInfo* jabberAccount = nullptr;
  CConInfo* googleAccount = nullptr;
  CWStringBuf<50> caption;
};
