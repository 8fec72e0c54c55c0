// CProbeSink: the event sink of vux-probe. It writes one JSON object per line for every event
// the hub dispatches and for every sink call that is not an event, and flushes each line at
// once, so a driving test can read the session's progress as it happens.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "ui/quiet_event_sink.h"

class CByteString;
class CWString;

class CProbeSink : public CQuietEventSink {
 public:
  explicit CProbeSink(std::ostream& output) : out(output) {}

  void onEventDispatched(CProtocolRecord& record) override;

  // Events are written by onEventDispatched; the operations themselves add nothing.

  void onProtocolConnecting(CConInfo& account) override;
  void showAuthorizationFailedReport(CContactRecord& record) override;
  void showNetworkErrorReport() override;

  // One line {"error":text}; the driver reports bad input lines through it.
  void writeError(const std::string& text);

  // The enumerator's name of an event code; empty for a value that is no event.
  static const char* eventName(std::int32_t code);

 private:
  void writeLine(const std::string& json);

  std::ostream& out;
};

// UTF-8 text of a string of bytes, with every byte sequence that is not UTF-8 replaced, so the
// output always stays valid JSON.
std::string probeText(const CByteString& bytes);
std::string probeText(const CWString& units);
