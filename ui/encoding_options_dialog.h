// CEncodingOptionsDialog: the code page of 8-bit protocol text, chosen from the installed code
// pages the program has names for, and whether Enter sends and predictive input is on.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/dialog.h"
#include "ui/dialog_instances.h"

class CSettings;

class CEncodingOptionsDialog : public CDialog {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 281;
  static constexpr std::int32_t MENU_BAR_ID = 124;
  static constexpr std::int32_t COMMAND_OK = 40055;
  static constexpr std::int32_t COMMAND_CANCEL = 40058;
  static constexpr std::int32_t CODE_PAGE_LIST_ITEM = 1000;
  static constexpr std::int32_t SEND_BY_ENTER_ITEM = 1060;
  static constexpr std::int32_t T9_ITEM = 1066;

  // One named code page of the list.
  struct CodePageName {
    std::uint32_t codePage;
    const char16_t* name;
  };
  static constexpr std::int32_t CODE_PAGE_COUNT = 57;

  CEncodingOptionsDialog();
  ~CEncodingOptionsDialog() override;

  void setSettings(CSettings* store) { settings = store; }
  // Runs the dialog modally; -1 when it could not be shown.
  INT_PTR run();

  // The display name of a code page, or null when the program has none for it.
  static const char16_t* codePageName(std::uint32_t codePage);
  // The named code pages, in their fixed order (CODE_PAGE_COUNT rows).
  static const CodePageName* codePageNames();

  // The class's current object (the newest one still open), or null.
  static CEncodingOptionsDialog* current();
  static INT_PTR CALLBACK dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  INT_PTR handleMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  bool initialise(HWND dialog);
  void fillList();
  // One code page reported by the enumeration; false ends the enumeration.
  bool addCodePage(const WCHAR* text);
  void apply();
  // Ends the dialog with 0; the class has no current object any more.
  void finish();

  static BOOL codePageProc(LPWSTR text);
  static CDialogInstances instances;

  CSettings* settings = nullptr;
  HWND codePageList = nullptr;
  std::int32_t selectedCodePage = 0;
  HWND sendByEnterCheck = nullptr;
  HWND t9Check = nullptr;
};
