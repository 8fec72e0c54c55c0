/*
 * Turns session events into user interface actions in two ways. Forwarding handlers pass the
 * record to the owning application and do nothing while the owner is null; the show methods
 * compose a text, often from string resources around a service name, and display it themselves.
 * Plain notices go through showMessageBox, failures of connection, authorization or network
 * through a CErrorReport and runErrorReport. Both block in a nested message loop, so further
 * events can arrive before a handler returns, and whatever is needed afterwards must be read
 * beforehand.
 */
#include "ui/application_event_sink.h"

#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/log_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/settings.h"
#include "core/socket_worker.h"
#include "core/text_conversion.h"
#include "platform/user/user.h"
#include "ui/application.h"
#include "ui/error_details_dialog.h"
#include "ui/error_report.h"
#include "ui/modal_window_host.h"

namespace {

// Composes pieces into a text of capacity N: each piece is loaded into a buffer of the same
// capacity, and a piece that no longer fits is left off.
template <std::int32_t N>
void appendString(CWStringBuf<N>& text, std::int32_t id) {
  CWStringBuf<N> piece;
  piece.loadString(id);
  text.append(piece);
}

}  // namespace

// The application is borrowed: the sink does not delete it, and the pointer may be null.
CApplicationEventSink::CApplicationEventSink(CApplication* application) : owner(application) {}

void CApplicationEventSink::onLog(CLogRecord&) {}

void CApplicationEventSink::onContactAdded(CContactRecord& record) {
  if (owner != nullptr) owner->onContactAdded(record);
}

void CApplicationEventSink::onContactRemoved(CContactRecord& record) {
  if (owner != nullptr) owner->onContactRemoved(record);
}

void CApplicationEventSink::onMessageReceived(CMessageRecord& record) {
  if (owner == nullptr) return;
  // A message without text stops here, so it opens no question about its sender and causes no
  // sound or vibration.
  if (record.getText().isEmpty()) return;
  owner->onIncomingMessage(record);
}

void CApplicationEventSink::onContactStatusChanged(CContactRecord& record) {
  if (owner != nullptr) owner->onContactStatusChanged(record);
}

void CApplicationEventSink::onProtocolDisconnected(CContactRecord& record) {
  if (owner != nullptr) owner->onProtocolDisconnected(record);
}

void CApplicationEventSink::onConnectionLost(CContactRecord& record) {
  if (owner != nullptr) owner->onConnectionLost(record);
}

void CApplicationEventSink::onProtocolConnected(CContactRecord& record) {
  if (owner != nullptr) owner->onProtocolConnected(record);
}

void CApplicationEventSink::showInfoMessage(CMessageRecord& record) {
  // The whole text, however long: UTF-16 needs at most one unit per byte of UTF-8.
  CByteString utf8 = record.getText();
  // For example, a character of three UTF-8 bytes becomes one unit and one of four bytes becomes
  // two. The extra unit keeps the array from having no elements when the text is empty.
  auto* units = new char16_t[static_cast<std::size_t>(utf8.length()) + 1];
  const std::int32_t n = utf8Decode(units, utf8.data(), utf8.length(), utf8.length());
  // Zero flags mean that the sender chose no style; 64 is the information icon of a Windows
  // message box.
  const std::int32_t style = record.getMessageBoxFlags() != 0 ? record.getMessageBoxFlags() : 64;
  showMessageBox(CWString::fromChars(units, n), style);
  // Freed only after the box has closed, so the text stays valid whether or not fromChars copies
  // the units.
  delete[] units;
}

void CApplicationEventSink::onAuthorizationRequest(CContactRecord& record) {
  if (owner != nullptr) owner->onAuthorizationRequest(record);
}

void CApplicationEventSink::onContactRenamed(CContactRecord& record) {
  if (owner != nullptr) owner->onContactRenamed(record);
}

void CApplicationEventSink::onGroupAdded(CContactRecord&) {}

void CApplicationEventSink::onContactBlocked(CContactRecord& record) {
  if (owner != nullptr) owner->onContactBlocked(record);
}

void CApplicationEventSink::onContactAllowed(CContactRecord& record) {
  if (owner != nullptr) owner->onContactAllowed(record);
}

void CApplicationEventSink::onAccountIncomplete(CConInfo& account) {
  // Outside a status change made by the user the event is dropped, so that no box or settings
  // dialog opens unasked.
  if (!interactive) return;
  // Read before the box: its loop may deliver further events that reuse the record.
  const std::int32_t protocol = account.getProtocol();
  CWStringBuf<100> text;
  appendString(text, STRING_ACCOUNT_INCOMPLETE_BEFORE);
  text.append(protocolDisplayName(protocol));
  appendString(text, STRING_ACCOUNT_INCOMPLETE_AFTER);
  showMessageBox(text, 16);
  // The owner is tested after the box, since it may have been set to null while the box was open.
  // The settings dialog is modal too, so this handler returns only once it has closed.
  if (owner != nullptr) owner->showAccountSettings(protocol);
}

void CApplicationEventSink::showAlreadyInListMessage(CContactRecord&) {
  CWStringBuf<100> text;
  appendString(text, STRING_ALREADY_LISTED);
  showMessageBox(text, 16);
}

void CApplicationEventSink::showAddContactFailedMessage(CContactRecord&) {
  CWStringBuf<255> text;
  appendString(text, STRING_ADD_FAILED);
  showMessageBox(text, 16);
}

void CApplicationEventSink::showConnectionLostReport(CMessageRecord& record) {
  CWStringBuf<220> text;
  appendString(text, STRING_CONNECTION_LOST_BEFORE);
  text.append(protocolDisplayName(record.getProtocol()));
  appendString(text, STRING_CONNECTION_LOST_AFTER);
  // The report can live on the stack, because runErrorReport returns only after its dialog has
  // closed.
  CErrorReport report(CErrorReport::KIND_CONNECTION_LOST);
  report.setProtocol(record.getProtocol());
  report.setText(text);
  runErrorReport(report);
}

void CApplicationEventSink::showSignedInElsewhereMessage(std::int32_t protocol) {
  CWStringBuf<100> text;
  appendString(text, STRING_SIGNED_IN_ELSEWHERE_BEFORE);
  text.append(protocolDisplayName(protocol));
  appendString(text, STRING_SIGNED_IN_ELSEWHERE_AFTER);
  showMessageBox(text, 16);
}

void CApplicationEventSink::showMissedMessagesMessage(CContactRecord& record) {
  CWStringBuf<100> text;
  // The service name leads here, and the before and after strings enclose the contact's name
  // instead: service, before, name, after.
  text.append(protocolDisplayName(record.getProtocol()));
  appendString(text, STRING_MISSED_MESSAGES_BEFORE);
  CWStringBuf<100> name;
  utf8ToUtf16(record.getName(), name);
  text.append(name);
  appendString(text, STRING_MISSED_MESSAGES_AFTER);
  showMessageBox(text, 16);
}

void CApplicationEventSink::onStatusTextChanged(CContactRecord& record) {
  if (owner != nullptr) owner->onStatusTextChanged(record);
}

void CApplicationEventSink::onProtocolConnecting(CConInfo& account) {
  if (owner != nullptr) owner->onProtocolConnecting(account);
}

void CApplicationEventSink::showAuthorizationFailedReport(CContactRecord& record) {
  CWStringBuf<200> text;
  appendString(text, STRING_AUTHORIZATION_FAILED_BEFORE);
  text.append(protocolDisplayName(record.getProtocol()));
  appendString(text, STRING_AUTHORIZATION_FAILED_AFTER);
  CErrorReport report(CErrorReport::KIND_AUTHORIZATION_FAILED);
  report.setProtocol(record.getProtocol());
  report.setText(text);
  runErrorReport(report);
}

void CApplicationEventSink::showNetworkErrorReport() {
  if (networkNoticeShown) return;
  // Set before the dialog runs, so that another network error arriving in its loop does not open a
  // second one. Nothing in this method clears it, so later errors stay silent as well.
  networkNoticeShown = true;
  CWStringBuf<255> text;
  appendString(text, STRING_NETWORK_ERROR);
  CErrorReport report(CErrorReport::KIND_NETWORK_UNUSABLE);
  report.setText(text);
  runErrorReport(report);
}

// Static, so that connectProtocol can use it without a sink. An unknown code still yields a word,
// which keeps composed sentences from having a gap.
CWString CApplicationEventSink::protocolDisplayName(std::int32_t protocol) {
  switch (protocol) {
    case PROTOCOL_ICQ: return u"ICQ"_ws;
    case PROTOCOL_AOL: return u"AOL"_ws;
    case PROTOCOL_MSN: return u"MSN"_ws;
    case PROTOCOL_YAHOO: return u"Yahoo!"_ws;
    case PROTOCOL_JABBER: return u"Jabber"_ws;
    case PROTOCOL_GOOGLE_TALK: return u"Google Talk"_ws;
    default: return u"UNKNOWN"_ws;
  }
}

// Copies the text into an array of its own to give MessageBoxW a terminated string; an empty text
// becomes a single zero unit. A zero unit inside the text would end the visible message early.
int CApplicationEventSink::showMessageBox(const CWString& text, std::int32_t style) {
  CWStringBuf<CAPTION_CAPACITY> caption;
  caption.loadString(CApplication::STRING_CAPTION);
  const std::int32_t n = text.length();
  auto* units = new char16_t[static_cast<std::size_t>(n) + 1];
  for (std::int32_t i = 0; i < n; ++i) units[i] = *text.at(i);
  units[n] = 0;
  // With no owner window, and unless the style asks for task modality, the program's other windows
  // stay enabled while the box is open.
  const int answer = MessageBoxW(nullptr, units, caption.cStr(), static_cast<UINT>(style));
  delete[] units;
  return answer;
}

void CApplicationEventSink::runErrorReport(const CErrorReport& report) {
  // With a null owner the report can still appear through the global instance, whereas forwarded
  // events are dropped in that state. The dialog also needs the settings, so without them no
  // report is shown.
  CApplication* application = owner != nullptr ? owner : CApplication::instance();
  if (application == nullptr || application->settings() == nullptr) return;
  auto* dialog = new CErrorDetailsDialog(application, *application->settings());
  const std::int32_t serial = pushModalWindow(MODAL_ERROR_REPORT, dialog);
  dialog->setReport(report);
  dialog->run();
  // Has to come before the delete, so that the modal window stack is not left with a pointer to
  // the deleted dialog.
  dropModalWindowIfLeft(serial, dialog);
  delete dialog;
}
