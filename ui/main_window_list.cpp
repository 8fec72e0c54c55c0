// The contact list model of the contact-list window: per service the contacts, the groups and
// the links between tree items and ids, kept in step with the tree in both list modes.
#include "core/pointer_array.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/text_conversion.h"
#include "ui/main_window.h"

namespace {

// Tests the text as shown in the tree, while the byte overload tests the name as stored in a
// group's record.
bool isUnsortedName(const CWString& text) {
  static constexpr char16_t kName[] = u"Unsorted";
  return text.compare(CWString::fromCString(kName)) == 0;
}

bool isUnsortedName(const CByteString& name) {
  return name.compare(CByteString::fromCString(kUnsortedGroupName)) == 0;
}

}  // namespace

// The range check for the service number: protocol 1 is index 0, PROTOCOL_COUNT is the last index,
// and 0 or anything outside gives null.
CMainWindow::ServiceLists* CMainWindow::lists(std::int32_t protocol) {
  if (protocol < 1 || protocol > PROTOCOL_COUNT) return nullptr;
  return &serviceLists[protocol - 1];
}

// A reference must be returned in every case, so here and in the four accessors below a number out
// of range yields the maps of noService. What is written there reaches no real service's lists.
CContactMap& CMainWindow::groupMap(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  return l != nullptr ? l->groups : noService.groups;
}

CContactMap& CMainWindow::contactMap(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  return l != nullptr ? l->contacts : noService.contacts;
}

CItemByNameMap& CMainWindow::groupItemMap(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  return l != nullptr ? l->groupItems : noService.groupItems;
}

CItemByNameMap& CMainWindow::contactItemMap(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  return l != nullptr ? l->contactItems : noService.contactItems;
}

CNameByItemMap& CMainWindow::itemIdMap(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  return l != nullptr ? l->itemIds : noService.itemIds;
}

void CMainWindow::contactText(const CContactRecord& record, CWString& out) {
  out.clear();
  // The name is preferred and the contact id takes its place when the name is empty, so a label is
  // blank only if both are.
  if (!record.getName().isEmpty()) {
    CWStringBuf<CContactRecord::NAME_CAPACITY> name;
    utf8ToUtf16(record.getName(), name);
    out.assign(name);
  } else {
    CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> id;
    utf8ToUtf16(record.getContactId(), id);
    out.assign(id);
  }
}

// A group without a name is shown by its id. The result is cut to capacity: addContact allows 256
// units and rebuildGroupItems 50, so a long title can become shorter after a rebuild.
void CMainWindow::groupText(const CContactRecord& record, std::int32_t capacity, CWString& out) {
  CWStringBuf<256> text;
  utf8ToUtf16(record.getGroupName().isEmpty() ? record.getGroupId() : record.getGroupName(),
              text);
  out.assign(text.left(capacity));
}

bool CMainWindow::openParentRule(const CContactRecord& record) {
  CSettings* store = settings();
  if (store == nullptr) return false;
  // Unread messages decide alone. For an online contact with unread messages, the new-message
  // setting off and the user-online setting on, the answer is still false.
  if (hasUnread(record)) return store->getGroupsClosedNewMsg();
  return store->getGroupsClosedUserOnline() && record.getStatus() != STATUS_OFFLINE;
}

// The item of another group of the service whose own name is "Unsorted": both are shown as one.
HTREEITEM CMainWindow::reusableUnsortedItem(std::int32_t protocol, const CContactRecord& group) {
  ServiceLists* l = lists(protocol);
  if (l == nullptr) return nullptr;
  std::int32_t cursor = l->groups.first();
  while (cursor != 0) {
    CByteStringBuf<128> id;
    CContactRecord stored;
    if (!l->groups.next(cursor, &id, &stored)) break;
    // Only a stored group name counts here, not an id shown in place of a missing name.
    if (!isUnsortedName(stored.getGroupName())) continue;
    // Skips the group that is asking. The id from the map was read through a 128-unit buffer, so
    // the other side is cut to the same length before comparing.
    if (id.compare(group.getGroupId().left(128)) == 0) continue;
    HTREEITEM item = nullptr;
    // A matching group that has no item yet is passed over and the search goes on.
    if (l->groupItems.find(id, &item) && item != nullptr) return item;
  }
  return nullptr;
}

void CMainWindow::deleteContactItem(std::int32_t protocol, const CByteString& contactId) {
  ServiceLists* l = lists(protocol);
  HTREEITEM item = nullptr;
  if (l == nullptr || !l->contactItems.find(contactId, &item)) return;
  // The item leaves the tree while its handle is still known; then both directions of the link go,
  // so that no map keeps a dead handle. The record in contacts stays, and callers remove it
  // themselves if they need to.
  tree.deleteItem(item);
  l->itemIds.remove(item);
  l->contactItems.remove(contactId);
}

void CMainWindow::addContact(const CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  ServiceLists* l = lists(protocol);
  if (l == nullptr) return;
  const CByteString& id = record.getContactId();
  // A second add of the same id changes nothing; later changes come through updateContact or
  // renameContact.
  if (l->contacts.find(id, nullptr)) return;

  HTREEITEM parent = nullptr;
  const CByteString& groupId = record.getGroupId();
  if (!groupId.isEmpty()) {
    if (!l->groupItems.find(groupId, &parent)) parent = nullptr;
    // Items for groups are made only in groups mode, but the group's record below is stored in
    // either mode, so that rebuildGroupItems can make the item after a switch.
    if (parent == nullptr && groupsMode) {
      CWStringBuf<256> text;
      groupText(record, 256, text);
      if (isUnsortedName(text)) parent = reusableUnsortedItem(protocol, record);
      if (parent == nullptr) {
        parent = tree.addGroupItem(text, protocol);
        if (parent == nullptr) return;
      }
      l->groupItems.insertOrReplace(groupId, parent);
    }
    // The contact's own record serves as the group's record, for its group id and name. The
    // contact added last replaces the earlier one, so its group name is the one used in a rebuild.
    l->groups.insertOrReplace(groupId, record);
  }

  // An offline contact in online-only mode gets no item but is still recorded; updateContact or
  // setOnlineOnly makes the item later.
  if (!onlineOnly || record.getStatus() != STATUS_OFFLINE) {
    CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> text;
    contactText(record, text);
    HTREEITEM item = tree.addContactItem(text, protocol, record.getStatus(), hasUnread(record),
                                         openParentRule(record), parent);
    if (item == nullptr) return;
    l->contactItems.insertOrReplace(id, item);
    // Ids are read back from this map into 128-unit buffers, so they are cut to that length when
    // stored.
    l->itemIds.insertOrReplace(item, id.left(128));
  }
  // The record goes in last. If the tree refused an item above, the contact is not listed, and a
  // later add of the same id is not turned away as a duplicate.
  l->contacts.insertOrReplace(id, record);
}

void CMainWindow::updateContact(const CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  ServiceLists* l = lists(protocol);
  if (l == nullptr) return;
  const CByteString& id = record.getContactId();
  if (!l->contacts.find(id, nullptr)) return;
  CContactRecord& stored = l->contacts.get(id);
  // Has to be read before setStatus overwrites it, since coming online shows only in the
  // difference between the two values.
  const std::int32_t oldStatus = stored.getStatus();
  const std::int32_t newStatus = record.getStatus();
  stored.setStatus(newStatus);
  // MSN's status text comes with an event of its own.
  if (protocol != PROTOCOL_MSN) stored.setStatusText(record.getStatusText());

  CSettings* store = settings();
  const bool cameOnline = oldStatus == STATUS_OFFLINE && newStatus != STATUS_OFFLINE &&
                          store != nullptr && store->getGroupsClosedUserOnline();
  const bool unread = hasUnread(record);
  // As in openParentRule, unread messages take precedence. Without them the parent is opened only
  // on the step from offline to another status, not on a change such as one online status to
  // another.
  bool openParent = unread ? (store != nullptr && store->getGroupsClosedNewMsg()) : cameOnline;

  HTREEITEM item = nullptr;
  const bool hasItem = l->contactItems.find(id, &item) && item != nullptr;
  if (onlineOnly) {
    // Only the item goes; the record stays with its new status, so the contact can return when it
    // comes online.
    if (newStatus == STATUS_OFFLINE) {
      if (hasItem) deleteContactItem(protocol, id);
      return;
    }
    if (!hasItem) {
      // Came online in online-only mode: the contact gets its item now.
      HTREEITEM parent = nullptr;
      const CContactRecord snapshot(stored);
      if (groupsMode) {
        const CByteString& groupId = snapshot.getGroupId();
        if (!groupId.isEmpty()) {
          // If the contact's group has no item or no record, the contact stays out of the tree,
          // though its new status is already stored.
          if (!l->groupItems.find(groupId, &parent) || parent == nullptr) return;
          if (!l->groups.find(groupId, nullptr)) return;
        }
      } else {
        // In the flat list there is no group to keep closed, and parent stays null.
        openParent = true;
      }
      CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> text;
      contactText(snapshot, text);
      item = tree.addContactItem(text, protocol, newStatus, unread, openParent, parent);
      if (item == nullptr) return;
      l->contactItems.insertOrReplace(id, item);
      l->itemIds.insertOrReplace(item, id.left(128));
    }
    tree.updateContactItem(item, newStatus, protocol, unread, openParent);
    return;
  }
  // In the full list a missing item is not created here; only the stored record changes.
  if (hasItem) tree.updateContactItem(item, newStatus, protocol, unread, openParent);
}

void CMainWindow::renameContact(const CContactRecord& record) {
  ServiceLists* l = lists(record.getProtocol());
  if (l == nullptr) return;
  const CByteString& id = record.getContactId();
  HTREEITEM item = nullptr;
  if (l->contactItems.find(id, &item) && item != nullptr) {
    CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> text;
    // The label comes from the incoming record, so an empty new name makes the item show the
    // contact id.
    contactText(record, text);
    tree.setItemText(item, text);
    // An item whose contact has no record gets the whole incoming record. Otherwise only the name
    // is replaced below, and the stored status and group are kept.
    if (!l->contacts.find(id, nullptr)) {
      l->contacts.insertOrReplace(id, record);
      return;
    }
  }
  // A contact without an item (offline in online-only mode) keeps its new name too.
  if (l->contacts.find(id, nullptr)) l->contacts.get(id).setName(record.getName());
}

// The group's record and item stay, even if this was the last contact in the group.
void CMainWindow::removeContact(const CContactRecord& record) {
  const std::int32_t protocol = record.getProtocol();
  ServiceLists* l = lists(protocol);
  if (l == nullptr) return;
  deleteContactItem(protocol, record.getContactId());
  // Also a contact that has no item leaves the list.
  l->contacts.remove(record.getContactId());
}

// Fills in the MSN status text that updateContact leaves alone. Only the record changes; the tree
// is not touched.
void CMainWindow::setContactStatusText(const CContactRecord& record) {
  ServiceLists* l = lists(record.getProtocol());
  if (l == nullptr || !l->contacts.find(record.getContactId(), nullptr)) return;
  l->contacts.get(record.getContactId()).setStatusText(record.getStatusText());
}

void CMainWindow::removeProtocolContacts(std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  if (l == nullptr) return;
  // The walk is over contacts while deleteContactItem changes only the two link maps, so the
  // cursor's own map stays unchanged until the clear below.
  std::int32_t cursor = l->contacts.first();
  while (cursor != 0) {
    CByteStringBuf<128> id;
    if (!l->contacts.next(cursor, &id, nullptr)) break;
    deleteContactItem(protocol, id);
  }
  l->contacts.clear();

  // Two groups may share one item ("Unsorted"); it goes once.
  CHashMap<HTREEITEM, bool> deleted;
  // Groups follow the contacts because a tree view deletes children along with their parent, which
  // would leave contact handles dead before their own deletion.
  cursor = l->groups.first();
  while (cursor != 0) {
    CByteStringBuf<128> id;
    if (!l->groups.next(cursor, &id, nullptr)) break;
    HTREEITEM item = nullptr;
    // If groups A and B share one item, A deletes it and notes the handle; B then finds the handle
    // in deleted and skips it.
    if (l->groupItems.find(id, &item) && item != nullptr && !deleted.find(item, nullptr)) {
      tree.deleteItem(item);
      deleted.insertOrReplace(item, true);
    }
  }
  l->groups.clear();
  l->groupItems.clear();
  l->contactItems.clear();
  l->itemIds.clear();
}

const CContactRecord* CMainWindow::findContactById(const CByteString& contactId) {
  // When several services list the same id, the one with the lowest number wins.
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    if (const CContactRecord* found = findContact(contactId, protocol)) return found;
  }
  return nullptr;
}

const CContactRecord* CMainWindow::findContact(const CByteString& contactId,
                                               std::int32_t protocol) {
  ServiceLists* l = lists(protocol);
  if (l == nullptr || !l->contacts.find(contactId, nullptr)) return nullptr;
  // The pointer leads into the map itself, so it must not be kept past a change to the list;
  // callers that go on to open dialogs copy the record first.
  return &l->contacts.get(contactId);
}

const CContactRecord* CMainWindow::selectedContact() {
  HTREEITEM item = tree.hwnd() != nullptr ? tree.selectedItem() : nullptr;
  if (item == nullptr) return nullptr;
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    CByteStringBuf<128> id;
    // Only contact items are entered in itemIds, so a selected group matches no service and the
    // result is null.
    if (serviceLists[protocol - 1].itemIds.find(item, &id)) return findContact(id, protocol);
  }
  return nullptr;
}

bool CMainWindow::isContactListed(const CContactRecord& record) {
  // Listed means recorded: a contact hidden in online-only mode counts too.
  return findContact(record.getContactId(), record.getProtocol()) != nullptr;
}

void CMainWindow::updateUnreadMark(const CByteString& contactId, std::int32_t protocol,
                                   bool unread) {
  // The same id may be listed on two services; the mark belongs to this service's contact.
  const CContactRecord* contact = findContact(contactId, protocol);
  // A contact was found, so protocol is in range and lists(protocol) below cannot be null.
  if (contact == nullptr) return;
  HTREEITEM item = nullptr;
  if (!lists(protocol)->contactItems.find(contactId, &item) || item == nullptr) return;
  CSettings* store = settings();
  tree.updateContactItem(item, contact->getStatus(), protocol, unread,
                         store != nullptr && store->getGroupsClosedNewMsg());
}

void CMainWindow::setGroupsMode(bool on) {
  if (CSettings* store = settings()) store->setWithGroups(on);
  groupsMode = on;
  // All old handles die here, but itemIds is left filled on purpose: rebuildContactItems reads
  // from it which contacts had an item.
  tree.deleteAllItems();
  if (on) {
    // The groups come first, since each contact with a group needs that group's new item as its
    // parent.
    rebuildGroupItems();
    rebuildContactItems(true);
  } else {
    rebuildContactItems(false);
  }
}

bool CMainWindow::rebuildGroupItems() {
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    ServiceLists& l = serviceLists[protocol - 1];
    l.groupItems.clear();
    // The records are copied out before any item is made, because reusableUnsortedItem walks the
    // same map again for an "Unsorted" group.
    CContactArray groups;
    std::int32_t cursor = l.groups.first();
    while (cursor != 0) {
      CContactRecord group;
      if (!l.groups.next(cursor, nullptr, &group)) break;
      groups.append(group);
    }
    // top() is used as the index of the last cell, hence the <=.
    for (std::int32_t i = 0; i <= groups.top(); ++i) {
      const CContactRecord* group = groups.cell(i);
      if (group == nullptr) continue;
      CWStringBuf<50> text;
      groupText(*group, 50, text);
      // groupItems was just cleared, so the first of two "Unsorted" groups finds nothing to share
      // and gets a new item; the second then finds that one and reuses it.
      HTREEITEM item = isUnsortedName(text) ? reusableUnsortedItem(protocol, *group) : nullptr;
      if (item == nullptr) item = tree.addGroupItem(text, protocol);
      if (item == nullptr) return false;
      l.groupItems.insertOrReplace(group->getGroupId(), item);
    }
  }
  return true;
}

void CMainWindow::rebuildContactItems(bool withGroups) {
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    ServiceLists& l = serviceLists[protocol - 1];
    // Only the contacts that had an item get one again; their ids are taken first, since the
    // maps are rewritten below.
    CStrArray ids;
    std::int32_t cursor = l.itemIds.first();
    while (cursor != 0) {
      CByteStringBuf<128> id;
      if (!l.itemIds.next(cursor, nullptr, &id)) break;
      ids.append(id);
    }
    l.itemIds.clear();
    l.contactItems.clear();
    for (std::int32_t i = 0; i <= ids.top(); ++i) {
      const CByteStringBuf<128>* id = ids.cell(i);
      // A missing record ends the whole rebuild, including the services still to come, as do a
      // missing group item and a failed insertion below.
      if (id == nullptr || !l.contacts.find(*id, nullptr)) return;
      const CContactRecord contact(l.contacts.get(*id));
      HTREEITEM parent = nullptr;
      bool openParent = true;
      if (withGroups) {
        const CByteString& groupId = contact.getGroupId();
        // A contact without a group id goes to the top level; one with a group id must find its
        // group's item already made.
        if (!groupId.isEmpty() && (!l.groupItems.find(groupId, &parent) || parent == nullptr)) {
          return;
        }
        openParent = openParentRule(contact);
      }
      CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> text;
      contactText(contact, text);
      HTREEITEM item = tree.addContactItem(text, protocol, contact.getStatus(),
                                           hasUnread(contact), openParent, parent);
      if (item == nullptr) return;
      l.contactItems.insertOrReplace(*id, item);
      l.itemIds.insertOrReplace(item, *id);
    }
  }
}

void CMainWindow::setOnlineOnly(bool on) {
  CSettings* store = settings();
  if (store != nullptr) store->setOnlineOnly(on);
  onlineOnly = on;
  // The layout is taken from the stored setting, and without settings the list is treated as flat.
  const bool withGroups = store != nullptr && store->getWithGroups();
  for (std::int32_t protocol = 1; protocol <= PROTOCOL_COUNT; ++protocol) {
    // Services that are not connected keep their items as they are.
    if (stateOf[protocol - 1] != CONNECTION_STATE_CONNECTED) continue;
    ServiceLists& l = serviceLists[protocol - 1];
    std::int32_t cursor = l.contacts.first();
    while (cursor != 0) {
      CByteStringBuf<128> id;
      CContactRecord contact;
      if (!l.contacts.next(cursor, &id, &contact)) break;
      // Contacts that are not offline belong in the tree in both modes, so only offline ones gain
      // or lose an item here.
      if (contact.getStatus() != STATUS_OFFLINE) continue;
      HTREEITEM item = nullptr;
      const bool hasItem = l.contactItems.find(id, &item) && item != nullptr;
      if (on) {
        // Safe for the cursor, as the deletion leaves the contacts map being walked unchanged.
        if (hasItem) deleteContactItem(protocol, id);
        continue;
      }
      if (hasItem) continue;
      HTREEITEM parent = nullptr;
      bool openParent = true;
      if (withGroups) {
        const CByteString& groupId = contact.getGroupId();
        if (!groupId.isEmpty() && (!l.groupItems.find(groupId, &parent) || parent == nullptr)) {
          // Only this contact is skipped, unlike in rebuildContactItems, where the same case ends
          // the rebuild.
          continue;
        }
        openParent = openParentRule(contact);
      }
      CWStringBuf<CContactRecord::CONTACT_ID_CAPACITY> text;
      contactText(contact, text);
      item = tree.addContactItem(text, protocol, contact.getStatus(), hasUnread(contact),
                                 openParent, parent);
      if (item == nullptr) continue;
      l.contactItems.insertOrReplace(id, item);
      l.itemIds.insertOrReplace(item, id);
    }
  }
}
