// CCustomStatusStore: the custom status texts of every service for the whole run, their file
// CustomStatuses.xml in the application-data folder, and the names of the status types.
//
// The file is UTF-16LE without byte-order mark, declaration or line breaks, and at most
// DOCUMENT_CAPACITY units long: the reader rejects a longer one whole. The store therefore
// refuses an entry that would make the document longer, and its writer leaves out whole
// entries, never part of one, should a document read from an older file grow on writing.
#pragma once

#include <cstdint>

#include "core/hash_map.h"
#include "core/pointer_array.h"
#include "core/wide_string.h"
#include "platform/types.h"
#include "ui/custom_status.h"
#include "ui/custom_status_menus.h"

using CCustomStatusList = CPointerArray<CCustomStatus>;

enum CustomStatusAddResult : std::int32_t {
  CUSTOM_STATUS_ADDED = 0,
  CUSTOM_STATUS_NO_LIST = 1,    // the service keeps no custom statuses (ICQ, unknown)
  CUSTOM_STATUS_FILE_FULL = 2,  // the file would grow beyond what the reader accepts
};

class CCustomStatusStore {
 public:
  static constexpr std::int32_t DOCUMENT_CAPACITY = 5000;
  static constexpr std::int32_t FIRST_COMMAND_ID = 55555;
  static constexpr std::int32_t TYPE_NAME_CAPACITY = 100;

  // Takes ownership of menus (may be null: entries then get no menu items and command id 0).
  explicit CCustomStatusStore(CCustomStatusMenus* menus);
  CCustomStatusStore(const CCustomStatusStore&) = delete;
  CCustomStatusStore& operator=(const CCustomStatusStore&) = delete;
  virtual ~CCustomStatusStore();

  // Reads CustomStatuses.xml into the lists; any failure leaves them as they are.
  void loadFile();
  // Gives every entry its menu item and command id: Jabber, Google Talk, Yahoo!, AOL, MSN.
  void buildMenus();
  // Writes the whole file from the lists; a file that cannot be opened is not written.
  void saveFile();

  // The document saveFile writes, into out (DOCUMENT_CAPACITY units of room or more).
  void buildDocument(CWString& out) const;
  // The path of the file, into out; false when the application-data folder is unknown or the
  // path does not fit.
  static bool filePath(CWString& out);

  CCustomStatusList* listFor(std::int32_t protocol);
  const CCustomStatusList* listFor(std::int32_t protocol) const;
  std::int32_t count(std::int32_t protocol) const;
  CCustomStatus* at(std::int32_t index, std::int32_t protocol);

  // Whether the document stays within DOCUMENT_CAPACITY with an entry of this type and text
  // added to the service's list, in place of the entry with tree item replaced when that is not
  // null (an edit removes the old entry and adds the new one).
  bool fits(std::int32_t type, const CWString& text, std::int32_t protocol,
            HTREEITEM replaced = nullptr) const;
  // Appends an entry (text cut to 254 units) with its menu item, unless the service has no list
  // or the document would no longer fit.
  CustomStatusAddResult add(HTREEITEM treeItem, std::int32_t type, const CWString& text,
                            std::int32_t protocol);
  void removeByTreeItem(HTREEITEM treeItem, std::int32_t protocol);
  CCustomStatus* findByTreeItem(HTREEITEM treeItem, std::int32_t protocol);
  void setTreeItem(std::int32_t index, std::int32_t protocol, HTREEITEM treeItem);
  // Jabber, Google Talk, AOL, Yahoo!, MSN, each from index 0; null when no entry has the id.
  CCustomStatus* findByCommandId(std::int32_t commandId);

  void setRootItem(HTREEITEM treeItem, std::int32_t type);
  HTREEITEM rootItemFor(std::int32_t type) const;
  std::int32_t typeOfRootItem(HTREEITEM treeItem);
  void clearRootItems();

  // The name of a status type, or an empty text.
  static CWString statusTypeName(std::int32_t type);

  // Units the entry takes in the document; the escaped text is exactly what is written.
  static std::int32_t entryUnits(std::int32_t type, const CWString& text);

 private:
  std::int32_t documentUnits(const CCustomStatus* skipped, std::int32_t extraProtocol,
                             std::int32_t extraUnits) const;
  void readDocument(const CWString& text);

  CCustomStatusList jabberList;
  CCustomStatusList googleList;
  CCustomStatusList aolList;
  CCustomStatusList yahooList;
  CCustomStatusList msnList;
  CHashMap<std::int32_t, HTREEITEM> rootItems;
  CCustomStatusMenus* menuUpdater;
};
