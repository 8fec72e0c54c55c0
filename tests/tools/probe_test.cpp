/*
 * Tests the probe, which takes one JSON command per line and writes one JSON object per line. The
 * driver tests feed lines to a hub with scripted sessions, then compare the requests logged by the
 * script with the lines written by the sink. The runner tests add a window and its messages under
 * a virtual clock, and the program tests launch the built binary with its input and output
 * redirected. script.take() and output() both hand over what has gathered since their last call,
 * so a test drains them after connecting when it wants to see only what follows.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "platform/user/clock.h"
#include "platform/user/user.h"
#include "tests/core/scripted_session.h"
#include "tests/core/temp_config_home.h"
#include "tools/vux-probe/probe_driver.h"
#include "tools/vux-probe/probe_input.h"
#include "tools/vux-probe/probe_runner.h"
#include "tools/vux-probe/probe_sink.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using ConfigFolder = TempConfigHome;

// An empty line would throw as well, since empty input is no JSON value. A line end after the last
// object adds no entry, because getline then finds nothing more to read.
std::vector<json> parseLines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    lines.push_back(json::parse(line));  // throws, failing the test, on a line that is no JSON
  }
  return lines;
}

// The objects build on each other: the settings read the config folder, the hub takes the contacts
// and the settings, and the driver takes the hub, the settings and the sink. That is why the last
// three are made in SetUp, once the account has been written, and not at their declaration.
class ProbeDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::resetWindowSystem();
    platform::useVirtualClock();
    config.write({"Jabber_login:alice@localhost", "Jabber_passwd:s3cret-pw", "Jabber_host:127.0.0.1",
                  "Jabber_port:5222", "Jabber_defStatus:stored text", "KeepAlive:0"});
    settings = std::make_unique<CSettings>();
    hub = std::make_unique<CSessionHub>(&contacts, settings.get());
    SessionScript::current() = &script;
    // Each service code from 1 to 6 gets the scripted creator, so a connect in these tests makes a
    // session that logs to the script and opens no network connection.
    for (std::int32_t p = PROTOCOL_ICQ; p <= PROTOCOL_GOOGLE_TALK; ++p) {
      hub->setSessionCreator(p, &SessionScript::create);
    }
    hub->setEventSink(&sink);
    driver = std::make_unique<CProbeDriver>(*hub, *settings, sink);
  }
  void TearDown() override {
    // Detaching the sink first keeps whatever the hub does while it is destroyed out of the
    // output. The script pointer is cleared last, because sessions still open may be deleted along
    // with the hub.
    hub->setEventSink(nullptr);
    hub.reset();
    SessionScript::current() = nullptr;
  }

  // The lines written since the last call.
  std::vector<json> output() {
    // str() gives a copy, so emptying the stream does not disturb the text that is parsed.
    const std::string text = out.str();
    out.str("");
    return parseLines(text);
  }

  CProbeDriver::Step run(const std::string& line) { return driver->handleLine(line); }

  ConfigFolder config;
  std::ostringstream out;
  CProbeSink sink{out};
  SessionScript script;
  CContactArray contacts;
  std::unique_ptr<CSettings> settings;
  std::unique_ptr<CSessionHub> hub;
  std::unique_ptr<CProbeDriver> driver;
};

TEST_F(ProbeDriverTest, MalformedLinesGetAnErrorAndAreSkipped) {
  // The cases go from text that is no JSON, or no object, through a missing, unknown or non-string
  // op to fields that are missing, of the wrong type or out of range. Protocols 0 and 7 lie just
  // outside 1 to 6, and 3600001 is one millisecond more than an hour. The last line holds the byte
  // ff, which cannot occur in UTF-8; the error written for it must still parse as JSON.
  const char* lines[] = {
      "garbage",
      "[1,2]",
      "{\"op\":\"quit\"",
      "{}",
      "{\"op\":5}",
      "{\"op\":\"fly\",\"protocol\":5}",
      "{\"op\":\"connect\",\"status\":1}",
      "{\"op\":\"connect\",\"protocol\":0,\"status\":1}",
      "{\"op\":\"connect\",\"protocol\":7,\"status\":1}",
      "{\"op\":\"connect\",\"protocol\":\"5\",\"status\":1}",
      "{\"op\":\"connect\",\"protocol\":5}",
      "{\"op\":\"connect\",\"protocol\":5,\"status\":9}",
      "{\"op\":\"connect\",\"protocol\":5,\"status\":1,\"text\":7}",
      "{\"op\":\"status\",\"protocol\":5,\"status\":1.5}",
      "{\"op\":\"send\",\"protocol\":5,\"text\":\"hi\"}",
      "{\"op\":\"send\",\"protocol\":5,\"contact\":\"bob\"}",
      "{\"op\":\"rename\",\"protocol\":5,\"contact\":\"bob\"}",
      "{\"op\":\"add\",\"protocol\":5,\"contact\":\"bob\",\"group\":[]}",
      "{\"op\":\"answer\",\"protocol\":5,\"contact\":\"bob\",\"accept\":\"yes\"}",
      "{\"op\":\"disconnect\",\"protocol\":-1}",
      "{\"op\":\"wait\",\"ms\":-1}",
      "{\"op\":\"wait\",\"ms\":3600001}",
      "{\"op\":\"wait\"}",
      "{\"op\":\"fly\xff\"}",
  };
  for (const char* line : lines) {
    const CProbeDriver::Step step = run(line);
    EXPECT_EQ(step.kind, CProbeDriver::STEP_NEXT) << line;
    const std::vector<json> written = output();
    // Exactly one object with the single key error. As output() drains the stream, a second error
    // from one line would show here and not be counted with the next.
    ASSERT_EQ(written.size(), 1u) << line;
    EXPECT_TRUE(written[0].contains("error")) << line;
    EXPECT_TRUE(written[0]["error"].is_string()) << line;
    EXPECT_EQ(written[0].size(), 1u) << line;
  }
  // Several of the refused lines are connects; a session made by one of them would have left an
  // entry in the script.
  EXPECT_TRUE(script.take().empty());
  // Blank lines are passed over without a word.
  EXPECT_EQ(run("   ").kind, CProbeDriver::STEP_NEXT);
  EXPECT_EQ(run("").kind, CProbeDriver::STEP_NEXT);
  EXPECT_TRUE(output().empty());
}

// The driver does not wait or quit by itself. It returns the step, with the time in ms for a wait,
// and leaves acting on it to its caller, which is CProbeRunner in the tests further down.
TEST_F(ProbeDriverTest, QuitAndWaitAreStepsOfTheLoop) {
  EXPECT_EQ(run("{\"op\":\"quit\"}").kind, CProbeDriver::STEP_QUIT);
  const CProbeDriver::Step wait = run("{\"op\":\"wait\",\"ms\":250}");
  EXPECT_EQ(wait.kind, CProbeDriver::STEP_WAIT);
  EXPECT_EQ(wait.ms, 250);
  EXPECT_TRUE(output().empty());
}

TEST_F(ProbeDriverTest, ConnectUsesTheStoredAccountAndNeverShowsItsPassword) {
  // Without a text the stored one stays.
  run(R"({"op":"connect","protocol":5,"status":1})");
  // The request had no text, so the account carries the stored Jabber_defStatus value.
  ASSERT_EQ(script.sessions.size(), 1u);
  CConInfo* used = script.sessions[0]->sessionAccount();
  EXPECT_EQ(std::string(used->getStatusText().data(), used->getStatusText().length()), "stored text");
  output();

  run(R"({"op":"connect","protocol":5,"status":5,"text":"at lunch"})");
  // Connecting again makes a second session instead of reusing the first. The first one ends,
  // which is why the output below starts with EVENT_DISCONNECTED.
  ASSERT_EQ(script.sessions.size(), 2u);
  used = script.sessions[1]->sessionAccount();
  EXPECT_EQ(std::string(used->getLogin().data(), used->getLogin().length()), "alice@localhost");
  EXPECT_EQ(std::string(used->getPassword().data(), used->getPassword().length()), "s3cret-pw");
  EXPECT_EQ(used->getPort(), 5222);
  // The hub keeps its copy of the account while the service has one; the new status and
  // text went to the settings.
  EXPECT_EQ(settings->getInt("Jabber_status"_bs), STATUS_AWAY);
  // The raw text is read before output() empties the stream. Searching it whole finds the password
  // in whatever field or line it might turn up.
  const std::string text = out.str();
  EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);
  const std::vector<json> written = output();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]["name"], "EVENT_DISCONNECTED");
  EXPECT_EQ(written[1], json::parse(R"({"call":"onProtocolConnecting","protocol":5,"status":5,"statusText":"at lunch"})"));

  // An account without login: the event carries no password either.
  run(R"({"op":"connect","protocol":3,"status":1})");
  // The fixture stores an account for Jabber only, so protocol 3 has no login. The request ends in
  // this one event, without an onProtocolConnecting call before it.
  const std::vector<json> incomplete = output();
  ASSERT_EQ(incomplete.size(), 1u);
  EXPECT_EQ(incomplete[0], json::parse(R"({"event":32,"name":"EVENT_ACCOUNT_INCOMPLETE","protocol":3,"status":1})"));
}

TEST_F(ProbeDriverTest, RequestsReachTheSession) {
  run(R"({"op":"connect","protocol":5,"status":1})");
  script.take();
  output();
  // Each line is paired with what the script logs for it. All cases share the session made above,
  // so the disconnect has to stay last: it deletes that session. A status without text is passed
  // on with an empty one, which leaves the space at the end of the second entry. An answer reaches
  // the session as a code, 13 for accept true and 14 for false.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {R"({"op":"status","protocol":5,"status":2,"text":"busy é"})", {"Jabber#1 setStatusWithText 2 busy é"}},
      {R"({"op":"status","protocol":5,"status":4})", {"Jabber#1 setStatusWithText 4 "}},
      {R"({"op":"send","protocol":5,"contact":"bob@localhost","text":"hi <b>"})",
       {"Jabber#1 sendMessage bob@localhost hi <b>"}},
      {R"({"op":"add","protocol":5,"contact":"bob@localhost","name":"Bob & Co","group":"Friends"})",
       {"Jabber#1 addContact bob@localhost"}},
      {R"({"op":"rename","protocol":5,"contact":"bob@localhost","name":"Robert"})",
       {"Jabber#1 renameContact bob@localhost Robert"}},
      {R"({"op":"remove","protocol":5,"contact":"bob@localhost"})", {"Jabber#1 removeContact bob@localhost"}},
      {R"({"op":"answer","protocol":5,"contact":"carol@localhost","accept":true})",
       {"Jabber#1 answerAddRequest carol@localhost 13"}},
      {R"({"op":"answer","protocol":5,"contact":"carol@localhost","accept":false})",
       {"Jabber#1 answerAddRequest carol@localhost 14"}},
      // A service that is not connected hears nothing.
      {R"({"op":"send","protocol":3,"contact":"bob","text":"hi"})", {}},
      {R"({"op":"disconnect","protocol":5})", {"Jabber#1 deleted"}},
  };
  for (const auto& [line, expected] : cases) {
    run(line);
    EXPECT_EQ(script.take(), expected) << line;
  }
  // Of all these requests only the disconnect writes a line. The send to protocol 3 is dropped
  // without an event or an error.
  const std::vector<json> written = output();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], json::parse(R"({"event":11,"name":"EVENT_DISCONNECTED","protocol":5,"status":0})"));
}

// Both requests are well-formed, so the driver passes them on and the hub refuses them: an empty
// text gives event 33, an empty contact id gives event 36.
TEST_F(ProbeDriverTest, TheHubsChecksShowAsEvents) {
  run(R"({"op":"connect","protocol":5,"status":1})");
  output();
  run(R"({"op":"send","protocol":5,"contact":"bob@localhost","text":""})");
  run(R"({"op":"add","protocol":5,"contact":"","name":"x"})");
  const std::vector<json> written = output();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0], json::parse(R"({"event":33,"name":"EVENT_SEND_EMPTY_TEXT","protocol":5,"contactId":"bob@localhost"})"));
  // A record's own name takes the place of the event's.
  EXPECT_EQ(written[1], json::parse(R"({"event":36,"name":"x","protocol":5,"status":0})"));
}

// The records go straight to the hub, so their contents alone decide what is written. Text fields
// left empty are omitted, while a contact's status is written even when it is 0: the subscribed
// record below yields only its code, name, protocol, contactId and status.
TEST_F(ProbeDriverTest, EventsAreWrittenWithTheirFields) {
  run(R"({"op":"connect","protocol":5,"status":1})");
  output();

  CContactRecord changed(PROTOCOL_JABBER);
  changed.setEventCode(EVENT_CONTACT_STATUS_CHANGED);
  changed.setContactId("bob@localhost"_bs);
  changed.setName("Bob"_bs);
  changed.setGroupName("Friends"_bs);
  changed.setGroupId("Friends"_bs);
  changed.setStatus(STATUS_AWAY);
  // The last character takes two UTF-16 units. They must be joined into one character on the way
  // to UTF-8; the expected line spells it as the pair d83d dc1f.
  changed.setStatusText(u"gone <fishing> \u00e9 \U0001F41F"_ws);
  hub->dispatchEvent(changed);

  CContactRecord sender(PROTOCOL_JABBER);
  sender.setContactId("alice@localhost"_bs);
  // The message has no contact id set on it; the one in the output comes from the sender record it
  // is built from.
  CMessageRecord message(sender);
  message.setEventCode(EVENT_MESSAGE_RECEIVED);
  message.setText("hello & <bob> \xc3\xa9"_bs);
  hub->dispatchEvent(message);

  // The hub gives this code to no sink operation; the probe still shows it.
  CContactRecord subscribed(PROTOCOL_JABBER);
  subscribed.setEventCode(EVENT_CONTACT_SUBSCRIBED);
  subscribed.setContactId("bob@localhost"_bs);
  hub->dispatchEvent(subscribed);

  // Bytes that are not UTF-8 do not break the line.
  CContactRecord broken(PROTOCOL_JABBER);
  broken.setEventCode(EVENT_CONTACT_ADDED);
  broken.setContactId("x\xff\xfey"_bs);
  hub->dispatchEvent(broken);

  const std::vector<json> written = output();
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[0], json::parse(R"({"event":5,"name":"EVENT_CONTACT_STATUS_CHANGED","protocol":5,
      "contactId":"bob@localhost","name":"Bob","group":"Friends","groupId":"Friends","status":5,
      "statusText":"gone <fishing> \u00e9 \ud83d\udc1f"})"));
  EXPECT_EQ(written[1], json::parse(R"({"event":4,"name":"EVENT_MESSAGE_RECEIVED","protocol":5,
      "contactId":"alice@localhost","text":"hello & <bob> \u00e9"})"));
  EXPECT_EQ(written[2], json::parse(R"({"event":15,"name":"EVENT_CONTACT_SUBSCRIBED","protocol":5,
      "contactId":"bob@localhost","status":0})"));
  // ff and fe are each replaced by U+FFFD, and the valid letters around them stay.
  EXPECT_EQ(written[3]["contactId"], "x\ufffd\ufffdy");
}

// The accounts are handed to the hub directly, so nothing needs to be stored for these services.
// The reconnect timer is fired by hand after each report, which avoids waiting for it on the
// virtual clock.
TEST_F(ProbeDriverTest, ReportsShowAsCalls) {
  CConInfo given(PROTOCOL_YAHOO, "h"_bs, 5050, "me"_bs, "pw"_bs, STATUS_ONLINE, 0);
  hub->connect(given);
  script.sessions.back()->report(DISCONNECTION_STATUS_AUTHORIZATION_FAILED);
  hub->onTimer(static_cast<std::uint32_t>(hub->reconnectTimerIdValue()));
  CConInfo network(PROTOCOL_MSN, "h"_bs, 1863, "me"_bs, "pw"_bs, STATUS_ONLINE, 0);
  hub->connect(network);
  script.sessions.back()->report(DISCONNECTION_STATUS_GPRS_ERROR);
  hub->onTimer(static_cast<std::uint32_t>(hub->reconnectTimerIdValue()));

  std::vector<json> calls;
  for (const json& line : output()) {
    if (line.contains("call")) calls.push_back(line);
  }
  // Each connect writes a call of its own before its report, so the two reports are at index 1 and
  // 3. The authorization report names its protocol, the network report does not.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], json::parse(R"({"call":"showAuthorizationFailedReport","protocol":4})"));
  EXPECT_EQ(calls[3], json::parse(R"({"call":"showNetworkErrorReport"})"));
}

TEST_F(ProbeDriverTest, AWaitHoldsTheFollowingLinesBackForItsTime) {
  run(R"({"op":"connect","protocol":5,"status":1})");
  script.take();
  HWND window = CProbeRunner::createWindow();
  ASSERT_NE(window, nullptr);
  CProbeInput input(window, CProbeRunner::WM_PROBE_INPUT);
  CProbeRunner runner(*driver, input, sink, window);
  // All four lines are pushed before any message is handled, so the wait is shown to hold back
  // lines that are already there, not just later ones.
  input.push(R"({"op":"wait","ms":500})");
  input.push(R"({"op":"status","protocol":5,"status":2})");
  input.push(R"({"op":"quit"})");
  input.push(R"({"op":"status","protocol":5,"status":3})");
  platform::runUntilIdle();
  // One millisecond short of the 500 the status line is still held. The next millisecond releases
  // both it and the quit behind it, which finishes the runner.
  platform::advance(499);
  EXPECT_TRUE(script.take().empty());
  EXPECT_FALSE(runner.finished());
  platform::advance(1);
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 setStatusWithText 2 "}));
  EXPECT_TRUE(runner.finished());
  // Nothing after quit is read.
  platform::advance(1000);
  EXPECT_TRUE(script.take().empty());
  DestroyWindow(window);
}

TEST_F(ProbeDriverTest, TheEndOfTheInputFinishesAfterTheLastLine) {
  HWND window = CProbeRunner::createWindow();
  CProbeInput input(window, CProbeRunner::WM_PROBE_INPUT);
  CProbeRunner runner(*driver, input, sink, window);
  // No quit is sent in this test. TOO_LONG stands in the queue in place of a line over the length
  // limit, and takes its turn like a line: its error comes after the output of the connect. end()
  // then finishes the runner once both are handled.
  input.push(R"({"op":"connect","protocol":5,"status":1})");
  input.push(CProbeInput::TOO_LONG);
  input.end();
  platform::runUntilIdle();
  EXPECT_TRUE(runner.finished());
  EXPECT_EQ(script.take(), (std::vector<std::string>{"Jabber#1 made", "Jabber#1 connect"}));
  const std::vector<json> written = output();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], json::parse(R"({"error":"line too long"})"));
  DestroyWindow(window);
}

// --- The program itself, on its real message loop and standard input ----------------------

struct ProgramRun {
  // Stays -1 when the program did not exit by itself, for example when a signal ended it.
  int exitCode = -1;
  std::vector<json> lines;
  std::string raw;
};

// Runs the program to its end with the input from a file, so it meets the end of its input after
// the last byte. XDG_CONFIG_HOME points into the test's own folder, which keeps the settings of
// the person running the tests out of it. Only standard output is captured, and each line of it
// must be JSON.
ProgramRun runProgram(const ConfigFolder& config, const std::string& input) {
  const char* binaryDir = std::getenv("VUX_BINARY_DIR");
  const fs::path binary = fs::path(binaryDir != nullptr ? binaryDir : ".") / "tools" / "vux-probe";
  const fs::path in = config.root / "input.txt";
  const fs::path out = config.root / "output.txt";
  {
    // The inner block closes the file, and so flushes it, before the program opens it.
    std::ofstream file(in, std::ios::binary);
    file << input;
  }
  const std::string command = "XDG_CONFIG_HOME='" + config.root.string() + "' '" + binary.string() +
                              "' < '" + in.string() + "' > '" + out.string() + "'";
  ProgramRun run;
  const int status = std::system(command.c_str());
  // system() returns a wait status; the exit code has to be taken out of it, and is there only
  // after a normal exit.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream file(out, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  run.raw = text.str();
  run.lines = parseLines(run.raw);
  return run;
}

// Reduces each line to its kind and protocol, so that tests can compare whole runs: a call
// onProtocolConnecting for protocol 5 becomes "onProtocolConnecting 5". Errors lose their text,
// EVENT_LOG lines are dropped, and a line without a protocol counts as 0.
std::vector<std::string> summary(const std::vector<json>& lines) {
  std::vector<std::string> out;
  for (const json& line : lines) {
    if (line.contains("error")) {
      out.push_back("error");
    } else if (line.contains("call")) {
      out.push_back(line["call"].get<std::string>() + " " + std::to_string(line.value("protocol", 0)));
    } else if (line.value("name", "") != "EVENT_LOG") {
      out.push_back(line.value("name", "?") + " " + std::to_string(line.value("protocol", 0)));
    }
  }
  return out;
}

TEST(ProbeProgramTest, EndsWithSuccessOnQuitAndSkipsWhatFollows) {
  ConfigFolder config;
  config.write({"KeepAlive:0"});
  // A connect without a stored account serves as a cheap sign that a line was carried out, as it
  // gives one event and needs no network. The connect after quit would add a second event, for
  // protocol 4, if it were read.
  const ProgramRun run = runProgram(config,
                                    "not json\n"
                                    "{\"op\":\"wait\",\"ms\":20}\n"
                                    "{\"op\":\"connect\",\"protocol\":3,\"status\":1}\n"
                                    "{\"op\":\"quit\"}\n"
                                    "{\"op\":\"connect\",\"protocol\":4,\"status\":1}\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(summary(run.lines), (std::vector<std::string>{"error", "EVENT_ACCOUNT_INCOMPLETE 3"}));
}

TEST(ProbeProgramTest, EndsWithSuccessAtTheEndOfItsInput) {
  ConfigFolder config;
  config.write({"KeepAlive:0"});
  // The last line has no line end and still counts.
  const ProgramRun run = runProgram(config,
                                    "{\"op\":\"connect\",\"protocol\":1,\"status\":1}\n"
                                    "\n"
                                    "{\"op\":\"connect\",\"protocol\":2,\"status\":1}");
  // There is no quit in the input, so the end of standard input alone has to end the program with
  // 0.
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(summary(run.lines),
            (std::vector<std::string>{"EVENT_ACCOUNT_INCOMPLETE 1", "EVENT_ACCOUNT_INCOMPLETE 2"}));
}

TEST(ProbeProgramTest, AnOverlongLineIsRefusedAndTheNextOneRuns) {
  ConfigFolder config;
  config.write({"KeepAlive:0"});
  // 2 << 20 makes 2097152 letters in one line. It must give a single error, and reading must
  // resume after its line end; resuming in its middle would turn the rest into a further error.
  const std::string huge = "{\"op\":\"send\",\"text\":\"" + std::string(2 << 20, 'a') + "\"}\n";
  const ProgramRun run = runProgram(config, huge + "{\"op\":\"connect\",\"protocol\":3,\"status\":1}\n");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(summary(run.lines), (std::vector<std::string>{"error", "EVENT_ACCOUNT_INCOMPLETE 3"}));
}

TEST(ProbeProgramTest, ARealJabberSessionThatCannotConnectNeverShowsThePassword) {
  ConfigFolder config;
  // Port 1 on the loopback address: nothing listens there, so the connect is refused.
  config.write({"KeepAlive:0", "Attempts:0", "Jabber_login:alice@localhost", "Jabber_passwd:s3cret-pw",
                "Jabber_host:127.0.0.1", "Jabber_port:1"});
  // The wait leaves 8 seconds for the refused connection to be reported before quit ends the
  // program.
  const ProgramRun run = runProgram(config,
                                    "{\"op\":\"connect\",\"protocol\":5,\"status\":1}\n"
                                    "{\"op\":\"wait\",\"ms\":8000}\n"
                                    "{\"op\":\"quit\"}\n");
  EXPECT_EQ(run.exitCode, 0);
  // The raw output also holds the EVENT_LOG lines that summary leaves out.
  EXPECT_EQ(run.raw.find("s3cret-pw"), std::string::npos);
  const std::vector<std::string> seen = summary(run.lines);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "onProtocolConnecting 5");
  // With no attempts left, the lost connection ends the session and is reported.
  EXPECT_NE(std::find(seen.begin(), seen.end(), "EVENT_CONNECTION_LOST_NOTICE 5"), seen.end())
      << run.raw;
}

}  // namespace
