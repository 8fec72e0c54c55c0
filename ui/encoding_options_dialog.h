// CEncodingOptionsDialog: the code page of 8-bit protocol text, chosen from the installed code
// pages the program has names for, and whether Enter sends and predictive input is on.
#pragma once

#include <cstdint>

#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/common_options_dialog.h"

class CEncodingOptionsDialog : public COptionsDialog<CEncodingOptionsDialog> {
 public:
  static constexpr std::int32_t TEMPLATE_ID = 281;
  static constexpr std::int32_t CODE_PAGE_LIST_ITEM = 1000;
  static constexpr std::int32_t SEND_BY_ENTER_ITEM = 1060;
  static constexpr std::int32_t T9_ITEM = 1066;

  // One named code page of the list.
  struct CodePageName {
    std::uint32_t codePage;
    const char16_t* name;
  };
  static constexpr std::int32_t CODE_PAGE_COUNT = 57;

  ~CEncodingOptionsDialog() override;

  // The display name of a code page, or null when the program has none for it.
  static const char16_t* codePageName(std::uint32_t codePage);
  // The named code pages, in their fixed order (CODE_PAGE_COUNT rows).
  static const CodePageName* codePageNames();

 private:
  bool initialise(HWND dialog) override;
  void fillList();
  // One code page reported by the enumeration; false ends the enumeration.
  bool addCodePage(const WCHAR* text);
  void apply() override;

  static BOOL codePageProc(LPWSTR text);

  HWND codePageList = nullptr;
  std::int32_t selectedCodePage = 0;
  HWND sendByEnterCheck = nullptr;
  HWND t9Check = nullptr;
};
