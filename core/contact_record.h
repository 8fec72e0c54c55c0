// CContactRecord: one contact, and the event record of every contact event. Records are matched
// by contactId, compared byte for byte. Copying takes every field but the event code: a copy
// starts with 0, and an assignment leaves the target's own code.
#pragma once

#include <cstdint>

#include "core/byte_string.h"
#include "core/hash_map.h"
#include "core/pointer_array.h"
#include "core/protocol_record.h"
#include "core/wide_string.h"

class CContactRecord : public CProtocolRecord {
 public:
  static constexpr std::int32_t NAME_CAPACITY = 100;
  static constexpr std::int32_t CONTACT_ID_CAPACITY = 320;
  static constexpr std::int32_t GROUP_CAPACITY = 50;
  static constexpr std::int32_t STATUS_TEXT_CAPACITY = 255;
  static constexpr std::int32_t ITEM_ID_CAPACITY = 10;

  // OSCAR server-list entry kinds.
  static constexpr std::int32_t ENTRY_CONTACT = 1;
  static constexpr std::int32_t ENTRY_GROUP = 3;

  CContactRecord() = default;
  explicit CContactRecord(std::int32_t protocolId) : CProtocolRecord(protocolId) {}
  CContactRecord(const CContactRecord& other);
  CContactRecord& operator=(const CContactRecord& other) {
    assign(other);
    return *this;
  }

  void assign(const CContactRecord& other);
  // Empties the identity and list fields; keeps protocol, event code, capabilities, status
  // text, entry kind and the blocked flag.
  void clear();

  void setName(const CByteString& value) { name.assign(value); }
  const CByteString& getName() const { return name; }
  void setContactId(const CByteString& value) { contactId.assign(value); }
  const CByteString& getContactId() const { return contactId; }
  void setGroupName(const CByteString& value) { groupName.assign(value); }
  const CByteString& getGroupName() const { return groupName; }
  void setGroupId(const CByteString& value) { groupId.assign(value); }
  const CByteString& getGroupId() const { return groupId; }
  void setStatusText(const CWString& value) { statusText.assign(value); }
  const CWString& getStatusText() const { return statusText; }
  void setItemId(const CByteString& value) { itemId.assign(value); }
  const CByteString& getItemId() const { return itemId; }
  void setStatus(std::int32_t value) { status = value; }
  std::int32_t getStatus() const { return status; }
  void setEntryKind(std::int32_t value) { entryKind = value; }
  std::int32_t getEntryKind() const { return entryKind; }
  void setAuthorized(bool value) { authorized = value; }
  bool getAuthorized() const { return authorized; }
  void setCapabilities(std::int32_t value) { capabilities = value; }
  std::int32_t getCapabilities() const { return capabilities; }

  // Read and written directly by the MSN and AIM/ICQ clients and the contact list.
  bool blocked = false;
  std::int32_t itemType = 0;

 private:
  std::int32_t capabilities = 0;
  CByteStringBuf<NAME_CAPACITY> name;
  CByteStringBuf<CONTACT_ID_CAPACITY> contactId;
  CByteStringBuf<GROUP_CAPACITY> groupName;
  CByteStringBuf<GROUP_CAPACITY> groupId;
  CWStringBuf<STATUS_TEXT_CAPACITY> statusText;
  CByteStringBuf<ITEM_ID_CAPACITY> itemId;
  std::int32_t entryKind = 0;
  std::int32_t status = 0;
  bool authorized = false;
};

// Lists of contacts or groups; append copies by assign, so stored records keep event code 0.
using CContactArray = CPointerArray<CContactRecord>;

// Contacts and groups by contact or group id.
using CContactMap = CHashMap<CByteStringBuf<128>, CContactRecord>;
