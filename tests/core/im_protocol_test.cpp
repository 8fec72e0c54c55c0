/*
 * Checks that a messaging session can be used and destroyed purely through its abstract interface.
 * A stub session implements the operations, mostly as no-ops, and keeps just enough state to
 * observe: a list of added contacts, the disconnect reason, and a flag set on destruction. The
 * test adds a group, reads the list back, reports two disconnect reasons and then deletes the
 * session through the base pointer.
 */
#include "core/im_protocol.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The smallest session: every operation empty, the disconnection status kept once.
class CQuietSession : public CImProtocol {
 public:
  // The flag belongs to the caller and must outlive the session, since the destructor writes to
  // it.
  explicit CQuietSession(bool* destroyed) : destroyed(destroyed) {}
  ~CQuietSession() override { *destroyed = true; }
  void connect() override {}
  void setStatusWithText(std::int32_t, const CByteString&) override {}
  void setStatus(std::int32_t) override {}
  std::int32_t sendMessage(const CMessageRecord&) override { return 0; }
  CContactArray getGroupList() override { return groups; }
  void answerAddRequest(const CContactRecord&) override {}
  void requestAuthorization(const CContactRecord&) override {}
  void addContact(const CContactRecord& contact) override { groups.append(contact); }
  void removeContact(const CContactRecord&) override {}
  void renameContact(const CContactRecord&) override {}
  void addGroup(const CContactRecord&) override {}
  std::int32_t getDisconnectReason() override { return reason; }
  // The first reason wins: a later status is ignored once the stored one differs from
  // DISCONNECTION_STATUS_NONE.
  void setDisconnectReason(std::int32_t status) override {
    if (reason == DISCONNECTION_STATUS_NONE) reason = status;
  }
  void blockContact(const CContactRecord&) override {}
  void unblockContact(const CContactRecord&) override {}
  void reserved16() override {}
  void reserved17() override {}
  void keepAlive() override {}

 private:
  bool* destroyed;
  CContactArray groups;
  std::int32_t reason = DISCONNECTION_STATUS_NONE;
};

TEST(ImProtocolTest, SessionsAreDrivenAndDeletedThroughTheInterface) {
  bool destroyed = false;
  std::unique_ptr<CImProtocol> session = std::make_unique<CQuietSession>(&destroyed);
  EXPECT_FALSE(session->needsReconnect());

  CContactRecord group(PROTOCOL_AOL);
  group.setGroupName("Buddies"_bs);
  group.setEventCode(EVENT_GROUP_ADDED);
  session->addContact(group);
  const CContactArray groups = session->getGroupList();
  ASSERT_EQ(groups.top(), 0);
  EXPECT_EQ(groups.cell(0)->getGroupName(), "Buddies"_bs);
  // The event code set on the original record does not reach the stored copy, while the group name
  // does.
  EXPECT_EQ(groups.cell(0)->getEventCode(), 0);

  session->setDisconnectReason(DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);
  session->setDisconnectReason(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
  EXPECT_EQ(session->getDisconnectReason(), DISCONNECTION_STATUS_DISCONNECT_AND_RECONECT);

  // Deletion goes through a CImProtocol pointer, so the flag is set only if the base destructor is
  // virtual.
  session.reset();
  EXPECT_TRUE(destroyed);
}

}  // namespace
