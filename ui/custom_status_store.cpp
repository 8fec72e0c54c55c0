/*
 * Keeps custom status texts in one list per service, shows them as menu items through
 * CCustomStatusMenus and moves them to and from one small XML file. Loading checks the closing
 * tag, then lets an XML parser fill the lists; tree items and command ids come later, from
 * setTreeItem and buildMenus. Saving assembles the text by hand with the same name tables. An
 * entry's size is counted from the same pieces before it is added, so counting and writing must
 * change together. Changing a list does not write the file; that takes a call of saveFile.
 */
#include "ui/custom_status_store.h"

#include <cstring>
#include <utility>

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "core/text_conversion.h"
#include "platform/kernel/kernel.h"
#include "platform/xmldom/xmldom.h"

namespace {

// Type names for the dialogs, filled by the store and emptied when it goes.
CHashMap<std::int32_t, CWStringBuf<CCustomStatusStore::TYPE_NAME_CAPACITY>> statusTypeNames;

struct CTypeName {
  std::int32_t type;
  std::int32_t stringId;
  const char16_t* fileId;
};

// The file ids work in both directions: a busy entry is written as DND, and DND is read back as
// STATUS_BUSY. Changing one makes readDocument skip the entries that existing files hold under the
// old id.
const CTypeName typeNames[] = {
    {STATUS_ONLINE, 40256, u"ONLINE"},      {STATUS_AWAY, 40257, u"AWAY"},
    {STATUS_NOT_AVAILABLE, 40232, u"NA"},   {STATUS_BUSY, 40258, u"DND"},
    {STATUS_INVISIBLE, 40233, u"INVISIBLE"},
};

// Each row needs a list in listFor as well: documentUnits and buildDocument use that list without
// a null check.
struct CTransportName {
  std::int32_t protocol;
  const char16_t* name;
};

// In the order the file holds them.
const CTransportName transports[] = {
    {PROTOCOL_AOL, u"AOL"},     {PROTOCOL_JABBER, u"Jabber"}, {PROTOCOL_GOOGLE_TALK, u"Google"},
    {PROTOCOL_YAHOO, u"Yahoo"}, {PROTOCOL_MSN, u"MSN"},
};

constexpr CWString DOCUMENT_OPEN = u"<statuses>"_ws;
constexpr CWString DOCUMENT_CLOSE = u"</statuses>"_ws;
constexpr CWString TRANSPORT_OPEN = u"<transport name = '"_ws;
constexpr CWString TAG_END = u"'>"_ws;
constexpr CWString TRANSPORT_CLOSE = u"</transport>"_ws;
constexpr CWString STATUS_OPEN = u"<status id = '"_ws;
constexpr CWString STATUS_CLOSE = u"</status>"_ws;
constexpr CWString FOLDER = u"\\Vux"_ws;
constexpr CWString FILE_NAME = u"\\CustomStatuses.xml"_ws;

// Every unit of a text can become at most three UTF-8 bytes, and every byte at most a
// six-byte entity, which is six units again.
constexpr std::int32_t UTF8_ROOM = CCustomStatus::MAX_TEXT_UNITS * 3;
constexpr std::int32_t ESCAPED_ROOM = UTF8_ROOM * 6;

// Null marks a type the file cannot hold; documentUnits and buildDocument pass over such an entry.
const char16_t* fileIdOf(std::int32_t type) {
  for (const CTypeName& t : typeNames) {
    if (t.type == type) return t.fileId;
  }
  return nullptr;
}

std::int32_t transportOpenUnits(const char16_t* name) {
  return TRANSPORT_OPEN.length() + CWString::fromCString(name).length() + TAG_END.length();
}

// The text as the file holds it: UTF-8 of the whole text, XML-escaped with the apostrophe too,
// back in UTF-16. False when out of memory.
bool escapeText(const CWString& text, CWStringBuf<ESCAPED_ROOM>& out) {
  // The cut bounds what follows: with at most MAX_TEXT_UNITS units going in, neither buffer runs
  // out of room, and units beyond the limit are neither counted nor written.
  CWString whole = text.left(CCustomStatus::MAX_TEXT_UNITS);
  CByteStringBuf<UTF8_ROOM> utf8;
  utf16ToUtf8(whole, utf8);
  CByteString* escaped = xmlEscape(utf8, false);
  if (escaped == nullptr) return false;
  utf8ToUtf16(*escaped, out);
  delete escaped;
  return true;
}

bool nameIs(IXMLDOMNode* node, const char16_t* expected) {
  BSTR name = nullptr;
  if (node->get_nodeName(&name) != S_OK || name == nullptr) return false;
  const bool same = CWString::fromChars(name, static_cast<std::int32_t>(SysStringLen(name)))
                        .compare(CWString::fromCString(expected)) == 0;
  SysFreeString(name);
  return same;
}

// The string value of the last attribute named exactly name, looked up in the table of
// recognised values; -1 when none is recognised.
template <typename Entry, std::size_t N, typename Pick>
std::int32_t attributeChoice(IXMLDOMNode* element, const char16_t* name, const Entry (&table)[N],
                             Pick pick) {
  // -1 also answers a missing attribute or a failed query. listFor turns it into null and
  // readDocument tests for a negative type, so no table may use it as a value.
  std::int32_t chosen = -1;
  IXMLDOMNamedNodeMap* attributes = nullptr;
  if (element->get_attributes(&attributes) != S_OK || attributes == nullptr) return chosen;
  LONG length = 0;
  attributes->get_length(&length);
  for (LONG i = 0; i < length; ++i) {
    IXMLDOMNode* attribute = nullptr;
    if (attributes->get_item(i, &attribute) != S_OK || attribute == nullptr) continue;
    if (nameIs(attribute, name)) {
      VARIANT value;
      VariantInit(&value);
      if (attribute->get_nodeValue(&value) == S_OK && value.vt == VT_BSTR) {
        const CWString text = CWString::fromChars(
            value.bstrVal, static_cast<std::int32_t>(SysStringLen(value.bstrVal)));
        for (const Entry& e : table) {
          const auto [key, result] = pick(e);
          if (text.compare(CWString::fromCString(key)) == 0) chosen = result;
        }
      }
      VariantClear(&value);
    }
    attribute->Release();
  }
  attributes->Release();
  return chosen;
}

// Children of node in document order.
template <typename Visit>
void forEachChild(IXMLDOMNode* node, Visit visit) {
  // visit borrows the node: the walk releases it afterwards, so a visitor that wants to keep it
  // needs a reference of its own.
  IXMLDOMNode* child = nullptr;
  if (node->get_firstChild(&child) != S_OK) return;
  while (child != nullptr) {
    visit(child);
    // The sibling is fetched while the child is still held. next starts as null, so a failed call
    // ends the walk.
    IXMLDOMNode* next = nullptr;
    child->get_nextSibling(&next);
    child->Release();
    child = next;
  }
}

bool appendFits(CWString& out, const CWString& piece) {
  if (out.length() + piece.length() > out.capacity()) return false;
  out.append(piece);
  return true;
}

}  // namespace

CCustomStatusStore::CCustomStatusStore(CCustomStatusMenus* menus) : menuUpdater(menus) {
  for (const CTypeName& t : typeNames) {
    CWStringBuf<TYPE_NAME_CAPACITY> name;
    name.loadString(t.stringId);
    statusTypeNames.insertOrReplace(t.type, name);
  }
}

// The type names go with the store, so statusTypeName answers an empty text afterwards. The menu
// updater was handed over at construction and is deleted here.
CCustomStatusStore::~CCustomStatusStore() {
  for (const CTypeName& t : typeNames) statusTypeNames.remove(t.type);
  delete menuUpdater;
  rootItems.clear();
}

// The one place that ties a service to its list. Null is the signal on which count, at, fits, add
// and the tree item lookups give up.
CCustomStatusList* CCustomStatusStore::listFor(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_JABBER: return &jabberList;
    case PROTOCOL_GOOGLE_TALK: return &googleList;
    case PROTOCOL_AOL: return &aolList;
    case PROTOCOL_YAHOO: return &yahooList;
    case PROTOCOL_MSN: return &msnList;
    default: return nullptr;
  }
}

const CCustomStatusList* CCustomStatusStore::listFor(std::int32_t protocol) const {
  return const_cast<CCustomStatusStore*>(this)->listFor(protocol);
}

std::int32_t CCustomStatusStore::count(std::int32_t protocol) const {
  const CCustomStatusList* list = listFor(protocol);
  return list != nullptr ? list->top() + 1 : 0;
}

CCustomStatus* CCustomStatusStore::at(std::int32_t index, std::int32_t protocol) {
  CCustomStatusList* list = listFor(protocol);
  if (list == nullptr || index < 0 || index > list->top()) return nullptr;
  return list->cell(index);
}

// Measures the entry with its tags: type away with the text Lunch takes 14 + 4 + 2 + 5 + 9 = 34
// units. The sum must mirror what buildDocument appends for one entry.
std::int32_t CCustomStatusStore::entryUnits(std::int32_t type, const CWString& text) {
  const char16_t* fileId = fileIdOf(type);
  if (fileId == nullptr) return 0;
  CWStringBuf<ESCAPED_ROOM> escaped;
  // Without memory the true length is unknown, so the answer is one unit more than a whole
  // document may have, and fits refuses.
  if (!escapeText(text, escaped)) return DOCUMENT_CAPACITY + 1;
  return STATUS_OPEN.length() + CWString::fromCString(fileId).length() + TAG_END.length() +
         escaped.length() + STATUS_CLOSE.length();
}

// Counts the document as it would be written, without skipped and with one more entry of
// extraUnits. An empty store gives 10 + 11 = 21 units; a lone MSN entry of 34 units gives 21 + 24
// + 34 + 12 = 91.
std::int32_t CCustomStatusStore::documentUnits(const CCustomStatus* skipped,
                                               std::int32_t extraProtocol,
                                               std::int32_t extraUnits) const {
  std::int32_t total = DOCUMENT_OPEN.length() + DOCUMENT_CLOSE.length();
  for (const CTransportName& t : transports) {
    const CCustomStatusList* list = listFor(t.protocol);
    std::int32_t entries = 0;
    std::int32_t units = 0;
    for (std::int32_t i = 0; i <= list->top(); ++i) {
      const CCustomStatus* entry = list->cell(i);
      if (entry == nullptr || entry == skipped || fileIdOf(entry->type) == nullptr) continue;
      ++entries;
      units += entryUnits(entry->type, entry->text);
    }
    // The new entry is counted before the test below, because as the first of its service it also
    // brings the transport tags into the document.
    if (t.protocol == extraProtocol) {
      ++entries;
      units += extraUnits;
    }
    if (entries > 0) total += transportOpenUnits(t.name) + units + TRANSPORT_CLOSE.length();
  }
  return total;
}

// The limit itself is allowed: 5000 units fit, 5001 do not. A replaced item that is not found
// leaves the old entry counted, which makes the check stricter.
bool CCustomStatusStore::fits(std::int32_t type, const CWString& text, std::int32_t protocol,
                              HTREEITEM replaced) const {
  if (listFor(protocol) == nullptr) return false;
  const CCustomStatus* skipped = nullptr;
  // Null is not looked up, as findByTreeItem would match an entry whose tree item is null.
  if (replaced != nullptr) {
    skipped = const_cast<CCustomStatusStore*>(this)->findByTreeItem(replaced, protocol);
  }
  return documentUnits(skipped, protocol, entryUnits(type, text)) <= DOCUMENT_CAPACITY;
}

// Both checks come before addItem, so a refused entry leaves no menu item behind. No replaced item
// is passed to fits, so an edit has to remove the old entry first or its room is counted too.
CustomStatusAddResult CCustomStatusStore::add(HTREEITEM treeItem, std::int32_t type,
                                              const CWString& text, std::int32_t protocol) {
  CCustomStatusList* list = listFor(protocol);
  if (list == nullptr) return CUSTOM_STATUS_NO_LIST;
  if (!fits(type, text, protocol)) return CUSTOM_STATUS_FILE_FULL;
  CCustomStatus entry;
  entry.type = type;
  entry.setText(text);
  entry.protocol = protocol;
  entry.treeItem = treeItem;
  entry.commandId =
      menuUpdater != nullptr ? menuUpdater->addItem(protocol, type, entry.text) : 0;
  list->append(entry);
  return CUSTOM_STATUS_ADDED;
}

void CCustomStatusStore::removeByTreeItem(HTREEITEM treeItem, std::int32_t protocol) {
  CCustomStatusList* list = listFor(protocol);
  if (list == nullptr) return;
  for (std::int32_t i = 0; i <= list->top(); ++i) {
    CCustomStatus* entry = list->cell(i);
    if (entry != nullptr && entry->treeItem == treeItem) {
      // The menu call comes first because it needs the entry's type and command id, and removeAt
      // takes the entry out of the list.
      if (menuUpdater != nullptr) menuUpdater->removeItem(protocol, entry->type, entry->commandId);
      list->removeAt(i);
      return;
    }
  }
}

CCustomStatus* CCustomStatusStore::findByTreeItem(HTREEITEM treeItem, std::int32_t protocol) {
  CCustomStatusList* list = listFor(protocol);
  if (list == nullptr) return nullptr;
  for (std::int32_t i = 0; i <= list->top(); ++i) {
    CCustomStatus* entry = list->cell(i);
    if (entry != nullptr && entry->treeItem == treeItem) return entry;
  }
  return nullptr;
}

void CCustomStatusStore::setTreeItem(std::int32_t index, std::int32_t protocol, HTREEITEM treeItem) {
  if (CCustomStatus* entry = at(index, protocol)) entry->treeItem = treeItem;
}

// The search spans all five lists, so a command id has to be unique across services; on a
// duplicate the earlier list in this order wins.
CCustomStatus* CCustomStatusStore::findByCommandId(std::int32_t commandId) {
  for (std::int32_t protocol : {PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK, PROTOCOL_AOL,
                                PROTOCOL_YAHOO, PROTOCOL_MSN}) {
    CCustomStatusList* list = listFor(protocol);
    for (std::int32_t i = 0; i <= list->top(); ++i) {
      CCustomStatus* entry = list->cell(i);
      if (entry != nullptr && entry->commandId == commandId) return entry;
    }
  }
  return nullptr;
}

// Serves the entries read from the file, whose command id readDocument does not set. An entry made
// by add has asked for its item already, and running this afterwards asks for another.
void CCustomStatusStore::buildMenus() {
  if (menuUpdater == nullptr) return;
  for (std::int32_t protocol : {PROTOCOL_JABBER, PROTOCOL_GOOGLE_TALK, PROTOCOL_YAHOO,
                                PROTOCOL_AOL, PROTOCOL_MSN}) {
    CCustomStatusList* list = listFor(protocol);
    for (std::int32_t i = 0; i <= list->top(); ++i) {
      CCustomStatus* entry = list->cell(i);
      if (entry == nullptr) continue;
      entry->commandId = menuUpdater->addItem(entry->protocol, entry->type, entry->text);
    }
  }
}

void CCustomStatusStore::setRootItem(HTREEITEM treeItem, std::int32_t type) {
  rootItems.insertOrReplace(type, treeItem);
}

HTREEITEM CCustomStatusStore::rootItemFor(std::int32_t type) const {
  HTREEITEM item = nullptr;
  return rootItems.find(type, &item) ? item : nullptr;
}

// The map is keyed by type, so the way back is a walk over its entries; a cursor of 0 means none
// are left. Null is turned away first, so it cannot match a stored null.
std::int32_t CCustomStatusStore::typeOfRootItem(HTREEITEM treeItem) {
  if (treeItem == nullptr) return -1;
  std::int32_t cursor = rootItems.first();
  while (cursor != 0) {
    std::int32_t type = 0;
    HTREEITEM item = nullptr;
    if (!rootItems.next(cursor, &type, &item)) break;
    if (item == treeItem) return type;
  }
  return -1;
}

void CCustomStatusStore::clearRootItems() { rootItems.clear(); }

CWString CCustomStatusStore::statusTypeName(std::int32_t type) {
  if (!statusTypeNames.find(type, nullptr)) return CWString();
  const CWString& name = statusTypeNames.get(type);
  return CWString::fromChars(name.data(), name.length());
}

void CCustomStatusStore::buildDocument(CWString& out) const {
  out.clear();
  // The closing tag always has room: every piece written before it leaves that much.
  const std::int32_t room = out.capacity() < DOCUMENT_CAPACITY ? out.capacity() : DOCUMENT_CAPACITY;
  const std::int32_t reserve = DOCUMENT_CLOSE.length();
  // Without room for both outer tags, 21 units, the result stays empty rather than half a
  // document.
  if (room < DOCUMENT_OPEN.length() + reserve) return;
  out.append(DOCUMENT_OPEN);
  for (const CTransportName& t : transports) {
    const CCustomStatusList* list = listFor(t.protocol);
    const std::int32_t openUnits = transportOpenUnits(t.name);
    bool opened = false;
    for (std::int32_t i = 0; i <= list->top(); ++i) {
      const CCustomStatus* entry = list->cell(i);
      if (entry == nullptr) continue;
      const char16_t* fileId = fileIdOf(entry->type);
      CWStringBuf<ESCAPED_ROOM> escaped;
      if (fileId == nullptr || !escapeText(entry->text, escaped)) continue;
      const std::int32_t units = STATUS_OPEN.length() + CWString::fromCString(fileId).length() +
                                 TAG_END.length() + escaped.length() + STATUS_CLOSE.length();
      // The need covers the closing tags still owed. A first MSN entry of 34 units asks for 34 +
      // 24 + 12 + 11 = 81; a second of that size, under the open transport, does without the 24
      // and asks for 57.
      const std::int32_t need =
          units + (opened ? 0 : openUnits) + TRANSPORT_CLOSE.length() + reserve;
      // An entry that does not fit is left out whole.
      if (out.length() + need > room) continue;
      // The loop goes on past an entry left out, so a shorter one behind it can still go in. The
      // opening tag waits until here, where an entry is certain to follow, so no empty transport
      // is written.
      if (!opened) {
        out.append(TRANSPORT_OPEN);
        out.append(CWString::fromCString(t.name));
        out.append(TAG_END);
        opened = true;
      }
      out.append(STATUS_OPEN);
      out.append(CWString::fromCString(fileId));
      out.append(TAG_END);
      out.append(escaped);
      out.append(STATUS_CLOSE);
    }
    if (opened) out.append(TRANSPORT_CLOSE);
  }
  appendFits(out, DOCUMENT_CLOSE);
}

// TRUE has the application-data folder created when it is missing. When a later part does not fit,
// out is left with the parts before it, so its content counts just on true.
bool CCustomStatusStore::filePath(CWString& out) {
  WCHAR folder[MAX_PATH] = {};
  if (!SHGetSpecialFolderPath(mainWindowHandle(), folder, CSIDL_APPDATA, TRUE)) return false;
  out.clear();
  const CWString base = CWString::fromCString(folder);
  return appendFits(out, base) && appendFits(out, FOLDER) && appendFits(out, FILE_NAME);
}

void CCustomStatusStore::saveFile() {
  CWStringBuf<DOCUMENT_CAPACITY> document;
  buildDocument(document);

  CWStringBuf<MAX_PATH> path;
  if (!filePath(path)) return;
  // The folder first; an existing one is no error, and no outcome stops the write.
  CWStringBuf<MAX_PATH> folder;
  folder.assign(path.left(path.length() - FILE_NAME.length()));
  CreateDirectoryW(folder.cStr(), nullptr);

  // CREATE_ALWAYS empties an existing file, so no rest of a longer document stays behind the new
  // closing tag, where readDocument would refuse it.
  HANDLE file = CreateFileW(path.cStr(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
  // Raw little-endian units, without a terminating NUL.
  unsigned char bytes[DOCUMENT_CAPACITY * 2];
  for (std::int32_t i = 0; i < document.length(); ++i) {
    // Split by hand so that the byte order does not depend on the machine: 0x20AC becomes AC 20.
    const char16_t unit = *document.at(i);
    bytes[2 * i] = static_cast<unsigned char>(unit & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(unit >> 8);
  }
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(document.length()) * 2, &written, nullptr);
  CloseHandle(file);
}

// Takes at most 5000 units. The rest of a longer file is not read, and readDocument refuses the
// piece unless the cut falls right behind its first closing tag.
void CCustomStatusStore::loadFile() {
  CWStringBuf<MAX_PATH> path;
  if (!filePath(path)) return;
  HANDLE file = CreateFileW(path.cStr(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
  unsigned char bytes[DOCUMENT_CAPACITY * 2] = {};
  DWORD total = 0;
  // One ReadFile may deliver less than asked, so the loop runs until the buffer is full, the file
  // ends or a read fails. What has arrived by then is still passed on.
  while (total < sizeof(bytes)) {
    DWORD got = 0;
    if (!ReadFile(file, bytes + total, static_cast<DWORD>(sizeof(bytes)) - total, &got, nullptr) ||
        got == 0) {
      break;
    }
    total += got;
  }
  CloseHandle(file);

  CWStringBuf<DOCUMENT_CAPACITY + 1> text;
  // An odd last byte is half a unit and is dropped: 43 bytes give 21 units.
  const std::int32_t units = static_cast<std::int32_t>(total / 2);
  if (units == 0) return;
  for (std::int32_t i = 0; i < units; ++i) {
    const char16_t unit = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    text.appendChars(&unit, 1);
  }
  readDocument(text);
}

// Appends to the lists without clearing them, so a second load would add the entries again.
void CCustomStatusStore::readDocument(const CWString& text) {
  // Valid only when the first closing tag ends exactly at the last unit.
  const std::int32_t n = DOCUMENT_CLOSE.length();
  std::int32_t first = -1;
  for (std::int32_t i = 0; i + n <= text.length(); ++i) {
    if (std::memcmp(text.at(i), DOCUMENT_CLOSE.data(), sizeof(char16_t) * n) == 0) {
      first = i;
      break;
    }
  }
  if (first < 0 || first + n != text.length()) return;

  // S_FALSE, for a thread already initialised, is a success and also needs the CoUninitialize at
  // the end. A thread set up for another threading model makes the call fail, and nothing is read.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(init)) return;
  IXMLDOMDocument* document = nullptr;
  if (CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                       IID_IXMLDOMDocument, reinterpret_cast<LPVOID*>(&document)) == S_OK) {
    BSTR source = SysAllocStringLen(text.data(), static_cast<UINT>(text.length()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    IXMLDOMElement* root = nullptr;
    if (source != nullptr && document->loadXML(source, &loaded) == S_OK &&
        loaded == VARIANT_TRUE && document->get_documentElement(&root) == S_OK &&
        root != nullptr) {
      forEachChild(root, [this](IXMLDOMNode* transport) {
        if (!nameIs(transport, u"transport")) return;
        const std::int32_t protocol = attributeChoice(
            transport, u"name", transports,
            [](const CTransportName& t) { return std::pair(t.name, t.protocol); });
        CCustomStatusList* list = listFor(protocol);
        if (list == nullptr) return;
        forEachChild(transport, [list, protocol](IXMLDOMNode* status) {
          if (!nameIs(status, u"status")) return;
          const std::int32_t type = attributeChoice(
              status, u"id", typeNames,
              [](const CTypeName& t) { return std::pair(t.fileId, t.type); });
          if (type < 0) return;
          BSTR content = nullptr;
          if (status->get_text(&content) != S_OK) return;
          // The entry has neither tree item nor command id yet; setTreeItem and buildMenus supply
          // them.
          CCustomStatus entry;
          entry.type = type;
          entry.protocol = protocol;
          entry.setText(
              CWString::fromChars(content, static_cast<std::int32_t>(SysStringLen(content))));
          SysFreeString(content);
          list->append(entry);
        });
      });
      root->Release();
    }
    SysFreeString(source);
    document->Release();
  }
  // Comes last: the document and its nodes must be released while COM is still up.
  CoUninitialize();
}
