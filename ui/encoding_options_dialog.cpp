/*
 * Fills a list box with the installed code pages that have a name in a fixed table, and moves the
 * choice and two check boxes between the settings and the screen. initialise reads the settings
 * and calls fillList, whose system enumeration calls codePageProc once per code page; that reaches
 * the dialog through fillingDialog and passes the text to addCodePage. The code page number
 * travels as the row's item data, which apply reads back before saving.
 */
#include "ui/encoding_options_dialog.h"

#include "core/settings.h"
#include "platform/controls/controls.h"
#include "platform/kernel/kernel.h"
#include "ui/common_options_dialog.h"

using options_dialog::isChecked;
using options_dialog::setCheck;

namespace {

// Every name but the last ends with a space, as the list has always shown them.
constexpr CEncodingOptionsDialog::CodePageName codePageTable[] = {
    {437, u"MS-DOS United States "},
    {708, u"Arabic (ASMO 708) "},
    {709, u"Arabic (ASMO 449+, BCON V4) "},
    {710, u"Arabic (Transparent Arabic) "},
    {720, u"Arabic (Transparent ASMO) "},
    {737, u"Greek (formerly 437G) "},
    {775, u"PC- 775 Baltic "},
    {850, u"MS-DOS Multilingual (Latin I) "},
    {852, u"MS-DOS Slavic (Latin II) "},
    {855, u"IBM Cyrillic (primarily Russian) "},
    {857, u"IBM Turkish "},
    {860, u"MS-DOS Portuguese "},
    {861, u"MS-DOS Icelandic "},
    {862, u"Hebrew "},
    {863, u"MS-DOS Canadian-French "},
    {864, u"Arabic "},
    {865, u"MS-DOS Nordic "},
    {866, u"MS-DOS Russian (former USSR) "},
    {869, u"IBM Modern Greek "},
    {874, u"Thai "},
    {932, u"Japan "},
    {936, u"Chinese (PRC, Singapore) "},
    {949, u"Korean "},
    {950, u"Chinese (Taiwan; Hong Kong SAR, PRC) "},
    {1200, u"Unicode (BMP of ISO 10646) "},
    {1250, u"Windows 3.1 Eastern European "},
    {1251, u"Windows 3.1 Cyrillic "},
    {1252, u"Windows 3.1 Latin 1 (US, Western Europe) "},
    {1253, u"Windows 3.1 Greek "},
    {1254, u"Windows 3.1 Turkish "},
    {1255, u"Hebrew "},
    {1256, u"Arabic "},
    {1257, u"Windows 3.1 Baltic "},
    {1258, u"Latin 1 (ANSI) "},
    {20000, u"CNS - Taiwan "},
    {20001, u"TCA - Taiwan "},
    {20002, u"Eten - Taiwan "},
    {20003, u"IBM5550 - Taiwan "},
    {20004, u"TeleText - Taiwan "},
    {20005, u"Wang - Taiwan "},
    {20127, u"US ASCII "},
    {20261, u"T.61 "},
    {20269, u"ISO-6937 "},
    {20866, u"Ukrainian - KOI8-U "},
    {21027, u"Ext Alpha Lowercase "},
    {21866, u"Russian - KOI8 "},
    {28591, u"ISO 8859-1 Latin I "},
    {28592, u"ISO 8859-2 Eastern Europe "},
    {28593, u"ISO 8859-3 Turkish "},
    {28594, u"ISO 8859-4 Baltic "},
    {28595, u"ISO 8859-5 Cyrillic "},
    {28596, u"ISO 8859-6 Arabic "},
    {28597, u"ISO 8859-7 Greek "},
    {28598, u"ISO 8859-8 Hebrew "},
    {28599, u"ISO 8859-9 Latin Alphabet No.5 "},
    {29001, u"Europa 3 "},
    {1361, u"Korean (Johab)"},
};
// codePageNames hands out a bare pointer, so callers depend on CODE_PAGE_COUNT to know where the
// rows end.
static_assert(sizeof codePageTable / sizeof codePageTable[0] ==
              CEncodingOptionsDialog::CODE_PAGE_COUNT);

// The dialog whose list the enumeration is filling; the callback has no other way to it.
CEncodingOptionsDialog* fillingDialog = nullptr;

// The digits of a code page's text as a number; 0 when it has none. Ten digits at most, so
// that no text overflows it.
std::uint32_t codePageNumber(const WCHAR* text) {
  // The text "1252" builds up as 1, 12, 125, 1252. Ten digits reach at most 9999999999, which 64
  // bits hold easily.
  std::uint64_t value = 0;
  for (std::int32_t i = 0; i < 10 && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
  }
  // A value above 4294967295 gives 0, the same as text without digits; the table has no row 0, so
  // neither finds a name.
  return value > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(value);
}

}  // namespace

CEncodingOptionsDialog::~CEncodingOptionsDialog() {
  if (fillingDialog == this) fillingDialog = nullptr;
}

const char16_t* CEncodingOptionsDialog::codePageName(std::uint32_t codePage) {
  // Searched row by row because the table is not in numeric order: 1361 stands after 29001.
  for (const CodePageName& row : codePageTable) {
    if (row.codePage == codePage) return row.name;
  }
  return nullptr;
}

const CEncodingOptionsDialog::CodePageName* CEncodingOptionsDialog::codePageNames() {
  return codePageTable;
}

bool CEncodingOptionsDialog::initialise(HWND dialog) {
  if (!setUpOptionsScreen(dialog)) return false;
  codePageList = GetDlgItem(dialog, CODE_PAGE_LIST_ITEM);
  sendByEnterCheck = GetDlgItem(dialog, SEND_BY_ENTER_ITEM);
  t9Check = GetDlgItem(dialog, T9_ITEM);
  // Without settings the dialog still opens, with its list left empty and the check boxes
  // untouched.
  if (settings == nullptr) return true;
  selectedCodePage = settings->getCodepage();
  fillList();
  setCheck(t9Check, settings->getT9());
  setCheck(sendByEnterCheck, settings->getSendByEnter());
  SetFocus(sendByEnterCheck);
  return true;
}

void CEncodingOptionsDialog::fillList() {
  if (codePageList == nullptr) return;
  SendMessageW(codePageList, LB_RESETCONTENT, 0, 0);
  // 0 stands for no choice yet, so the system's ANSI code page is preselected; this changes only
  // the member, and the settings keep their value until apply.
  if (selectedCodePage == 0) selectedCodePage = static_cast<std::int32_t>(GetACP());
  // Saved and restored so that a fill started during another one gives the outer dialog its place
  // back.
  CEncodingOptionsDialog* outer = fillingDialog;
  fillingDialog = this;
  // The enumeration runs its callback before it returns, so fillingDialog needs to be set only
  // around this call.
  EnumSystemCodePagesW(codePageProc, CP_INSTALLED);
  fillingDialog = outer;
}

BOOL CEncodingOptionsDialog::codePageProc(LPWSTR text) {
  // FALSE stops the enumeration, as there is no list to fill.
  if (fillingDialog == nullptr || text == nullptr) return FALSE;
  return fillingDialog->addCodePage(text) ? TRUE : FALSE;
}

bool CEncodingOptionsDialog::addCodePage(const WCHAR* text) {
  const std::uint32_t number = codePageNumber(text);
  const char16_t* name = codePageName(number);
  // The list ends at the first code page it has no name for.
  if (name == nullptr) return false;
  const LRESULT index =
      SendMessageW(codePageList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // LB_ERR and LB_ERRSPACE are both negative; stopping here keeps them from being used as a row
  // index.
  if (index < 0) return false;
  // The name cannot identify the row later, since some occur twice: "Hebrew " belongs to both 862
  // and 1255.
  SendMessageW(codePageList, LB_SETITEMDATA, static_cast<WPARAM>(index),
               static_cast<LPARAM>(number));
  // Compared in 64 bits, so a stored -1 cannot match the unsigned number 4294967295.
  if (static_cast<std::int64_t>(number) == selectedCodePage) {
    SendMessageW(codePageList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  return true;
}

void CEncodingOptionsDialog::apply() {
  if (settings == nullptr) return;
  settings->setT9(isChecked(t9Check) ? 1 : 0);
  const LRESULT selected = SendMessageW(codePageList, LB_GETCURSEL, 0, 0);
  // Stays -1 when no row is selected, as LB_GETCURSEL then answers LB_ERR, which is negative.
  std::int32_t codePage = -1;
  if (selected >= 0) {
    codePage = static_cast<std::int32_t>(
        SendMessageW(codePageList, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  }
  settings->setCodepage(codePage);
  settings->setSendByEnter(isChecked(sendByEnterCheck) ? 1 : 0);
  // Saved once, after all three values are set.
  settings->save();
}
