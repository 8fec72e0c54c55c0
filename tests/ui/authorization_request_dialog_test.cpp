/*
 * Runs the dialog that asks the user to accept or deny another person's authorization request, and
 * checks the answer it leaves behind. Each test queues its clicks as steps first, because run()
 * blocks in a modal loop until a step ends the dialog. The result is then read from the dialog's
 * own copy of the request, whose event code becomes accept or deny, and from its flag for also
 * adding the contact. The modal window stack must be empty again at the end, also when the dialog
 * could not be created.
 */
#include "ui/authorization_request_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "core/session_codes.h"
#include "dialog_fixture.h"

namespace {

using dialog_test::DialogFixture;
using dialog_test::windowText;

CByteString bytes(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

// The buffer starts zeroed and the result ends at the first zero, so a string may have up to 399
// characters.
std::u16string resourceString(std::int32_t id) {
  char16_t buffer[400] = {};
  loadString(buffer, id, 400);
  return buffer;
}

// The name differs from the id, so the expected question text shows that the dialog names the
// person by id.
CContactRecord requestFrom(const std::string& contactId) {
  CContactRecord request(PROTOCOL_JABBER);
  request.setContactId(bytes(contactId));
  request.setName(bytes("Ann"));
  request.setEventCode(EVENT_AUTHORIZATION_REQUEST);
  return request;
}

class AuthorizationRequestDialogTest : public DialogFixture {};

struct AnswerCase {
  const char* name;
  WORD command;
  bool ticked;
  std::int32_t expectedCode;
  bool expectedAlsoAdd;
};

class AuthorizationRequestAnswerTest : public AuthorizationRequestDialogTest,
                                       public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(AuthorizationRequestAnswerTest, TheAnswerTravelsInTheRequestCopy) {
  const AnswerCase& c = GetParam();
  CContactRecord request = requestFrom("ann@example.org");
  CAuthorizationRequestDialog dialog(request, nullptr);
  // Denial is already set before the dialog runs, so leaving it without an answer never accepts
  // anyone.
  EXPECT_EQ(dialog.request().getEventCode(), EVENT_AUTHORIZATION_DENY);
  EXPECT_EQ(CAuthorizationRequestDialog::current(), &dialog);
  // The test puts the dialog on the stack itself; the count of 0 after run() shows that run()
  // takes it off.
  host.stack.push(MODAL_AUTHORIZATION_REQUEST, &dialog);

  then([&](HWND shown) {
    EXPECT_EQ(windowText(shown), resourceString(40122));
    EXPECT_EQ(windowText(GetDlgItem(shown, CAuthorizationRequestDialog::TEXT_ITEM)),
              resourceString(40260) + u"ann@example.org" + resourceString(40261));
    if (c.ticked) tick(shown, CAuthorizationRequestDialog::ALSO_ADD_ITEM);
    command(shown, c.command);
  });

  EXPECT_EQ(dialog.run(), 0);
  EXPECT_EQ(dialog.request().getEventCode(), c.expectedCode);
  EXPECT_EQ(dialog.alsoAdd(), c.expectedAlsoAdd);
  EXPECT_EQ(dialog.request().getContactId().compare(bytes("ann@example.org")), 0);
  EXPECT_EQ(dialog.request().getProtocol(), PROTOCOL_JABBER);
  EXPECT_EQ(host.stack.count(), 0);
  EXPECT_EQ(CAuthorizationRequestDialog::current(), nullptr);
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

// The tick matters only with an acceptance: DenyTicked sets it and still expects alsoAdd to be
// false.
INSTANTIATE_TEST_SUITE_P(
    Answers, AuthorizationRequestAnswerTest,
    ::testing::Values(
        AnswerCase{"AcceptTicked", CAuthorizationRequestDialog::COMMAND_ACCEPT, true, EVENT_AUTHORIZATION_ACCEPT, true},
        AnswerCase{"AcceptUnticked", CAuthorizationRequestDialog::COMMAND_ACCEPT, false, EVENT_AUTHORIZATION_ACCEPT,
                   false},
        AnswerCase{"DenyTicked", CAuthorizationRequestDialog::COMMAND_DENY, true, EVENT_AUTHORIZATION_DENY, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Of the 300 letters only the first 100 appear between the two halves of the question.
TEST_F(AuthorizationRequestDialogTest, ALongContactIdIsCutInTheQuestion) {
  const std::string longId(300, 'a');
  CAuthorizationRequestDialog dialog(requestFrom(longId), nullptr);
  then([&](HWND shown) {
    EXPECT_EQ(windowText(GetDlgItem(shown, CAuthorizationRequestDialog::TEXT_ITEM)),
              resourceString(40260) + std::u16string(100, u'a') + resourceString(40261));
    command(shown, CAuthorizationRequestDialog::COMMAND_DENY);
  });
  EXPECT_EQ(dialog.run(), 0);
  // The record itself keeps the whole id for the answer to the server.
  EXPECT_EQ(dialog.request().getContactId().length(), 300);
}

TEST_F(AuthorizationRequestDialogTest, AMissingTemplateLeavesTheDenial) {
  useLibraryWithout(kResourceTypeDialog, CAuthorizationRequestDialog::TEMPLATE_ID);
  CAuthorizationRequestDialog dialog(requestFrom("ann@example.org"), nullptr);
  // Here run() fails with -1, so the entry is removed through its serial number, the way a caller
  // cleans up when the dialog may not have done so.
  const std::int32_t serial = pushModalWindow(MODAL_AUTHORIZATION_REQUEST, &dialog);
  EXPECT_EQ(dialog.run(), -1);
  EXPECT_EQ(dialog.request().getEventCode(), EVENT_AUTHORIZATION_DENY);
  EXPECT_FALSE(dialog.alsoAdd());
  dropModalWindowIfLeft(serial, &dialog);
  EXPECT_EQ(host.stack.count(), 0);
}

}  // namespace
