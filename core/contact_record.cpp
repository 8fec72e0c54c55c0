/*
 * Copies and resets contact records, with one field list in assign serving both copy construction
 * and assignment.
 */
#include "core/contact_record.h"

CContactRecord::CContactRecord(const CContactRecord& other) : CProtocolRecord(other.protocol) {
  assign(other);
}

// Assigning a record to itself changes nothing, because each text is moved onto its own
// characters. A new field must be added here.
void CContactRecord::assign(const CContactRecord& other) {
  protocol = other.protocol;
  capabilities = other.capabilities;
  name.assign(other.name);
  contactId.assign(other.contactId);
  groupName.assign(other.groupName);
  groupId.assign(other.groupId);
  statusText.assign(other.statusText);
  itemId.assign(other.itemId);
  entryKind = other.entryKind;
  status = other.status;
  authorized = other.authorized;
  blocked = other.blocked;
  itemType = other.itemType;
}

void CContactRecord::clear() {
  name.clear();
  contactId.clear();
  groupName.clear();
  groupId.clear();
  itemId.clear();
  status = 0;
  authorized = false;
  itemType = 0;
}
