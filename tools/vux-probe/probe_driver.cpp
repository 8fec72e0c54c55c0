/*
 * Turns one input line into at most one call of the hub, or into a step that tells the caller to
 * wait or to quit. handleLine parses the line, checks the op, and reads the fields through
 * CRequest, which keeps the first problem and makes the later reads do nothing. One look at ok()
 * before the hub call therefore covers all fields read so far. A bad line gives one error through
 * the sink and STEP_NEXT, so the caller goes on with the next line.
 */
#include "tools/vux-probe/probe_driver.h"

#include <nlohmann/json.hpp>

#include "core/byte_string.h"
#include "core/con_info.h"
#include "core/contact_record.h"
#include "core/message_record.h"
#include "core/session_codes.h"
#include "core/session_hub.h"
#include "core/settings.h"
#include "tools/vux-probe/probe_sink.h"

namespace {

using json = nlohmann::json;

// The length is passed along, so a zero byte inside a JSON string does not end the text here.
// Lines from CProbeInput are at most 1 << 20 bytes, which keeps the length well within 32 bits.
CByteString bytesOf(const std::string& text) {
  return CByteString::fromChars(text.data(), static_cast<std::int32_t>(text.size()));
}

// The fields of one request, checked before anything is called.
class CRequest {
 public:
  explicit CRequest(const json& object) : fields(object) {}

  const std::string& problem() const { return error; }
  bool ok() const { return error.empty(); }

  // The value is compared as 64 bits before it is narrowed, so 4294967297 is refused instead of
  // being cut to 1. Both limits must fit in 32 bits for the final cast to hold. A number written
  // as 5.0 is refused too, as it is not an integer to the parser.
  std::int32_t integer(const char* key, std::int64_t low, std::int64_t high) {
    if (!ok()) return 0;
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_number_integer() || it->get<std::int64_t>() < low ||
        it->get<std::int64_t>() > high) {
      error = std::string("\"") + key + "\" must be an integer from " + std::to_string(low) +
              " to " + std::to_string(high);
      return 0;
    }
    return static_cast<std::int32_t>(it->get<std::int64_t>());
  }

  std::int64_t longInteger(const char* key, std::int64_t low, std::int64_t high) {
    if (!ok()) return 0;
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_number_integer() || it->get<std::int64_t>() < low ||
        it->get<std::int64_t>() > high) {
      error = std::string("\"") + key + "\" must be an integer from " + std::to_string(low) +
              " to " + std::to_string(high);
      return 0;
    }
    return it->get<std::int64_t>();
  }

  // present is false for an optional field that is absent.
  std::string text(const char* key, bool required, bool* present = nullptr) {
    // Set before the check of ok(), so the caller's flag has a value even when an earlier field
    // has already failed.
    if (present != nullptr) *present = false;
    if (!ok()) return {};
    auto it = fields.find(key);
    if (it == fields.end()) {
      if (required) error = std::string("\"") + key + "\" is missing";
      return {};
    }
    // A wrong type is an error for an optional field as well; only its absence is accepted.
    if (!it->is_string()) {
      error = std::string("\"") + key + "\" must be a string";
      return {};
    }
    if (present != nullptr) *present = true;
    return it->get<std::string>();
  }

  // Takes JSON true and false only: 1 or "true" is refused.
  bool flag(const char* key) {
    if (!ok()) return false;
    auto it = fields.find(key);
    if (it == fields.end() || !it->is_boolean()) {
      error = std::string("\"") + key + "\" must be true or false";
      return false;
    }
    return it->get<bool>();
  }

 private:
  // Refers to the caller's parsed object, which must live as long as the request.
  const json& fields;
  std::string error;
};

}  // namespace

CProbeDriver::Step CProbeDriver::handleLine(const std::string& line) {
  Step step;
  // A blank line is skipped without an error.
  if (line.find_first_not_of(" \t\r\n") == std::string::npos) return step;
  // The last argument turns exceptions off: broken JSON comes back as a discarded value, which is
  // tested next.
  const json object = json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    output.writeError("not a JSON object");
    return step;
  }
  auto op = object.find("op");
  if (op == object.end() || !op->is_string()) {
    output.writeError("\"op\" is missing");
    return step;
  }
  const std::string name = op->get<std::string>();
  CRequest request(object);

  if (name == "quit") {
    step.kind = STEP_QUIT;
    return step;
  }
  if (name == "wait") {
    const std::int64_t ms = request.longInteger("ms", 0, MAX_WAIT_MS);
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    step.kind = STEP_WAIT;
    step.ms = ms;
    return step;
  }

  // The op is checked before any field, so a misspelt op is reported as unknown and not as a
  // missing protocol.
  static const char* const serviceOps[] = {"connect", "status", "send",   "add",
                                           "remove",  "rename", "answer", "disconnect"};
  bool known = false;
  for (const char* candidate : serviceOps) known = known || name == candidate;
  if (!known) {
    output.writeError("unknown op \"" + name + "\"");
    return step;
  }
  // A problem found here stays in the request until the branch below has read its own fields and
  // checks ok().
  const std::int32_t protocol = request.integer("protocol", PROTOCOL_ICQ, PROTOCOL_GOOGLE_TALK);
  if (name == "connect") {
    const std::int32_t status = request.integer("status", STATUS_OFFLINE, STATUS_INVISIBLE);
    bool hasText = false;
    const std::string text = request.text("text", false, &hasText);
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    CConInfo account;
    // The stored account is loaded first and the request's values are set over it; the other way
    // round, loading could overwrite them.
    settings.loadAccount(account, protocol);
    account.setStatus(status);
    // An absent text keeps what the loaded account has, while an empty one replaces it.
    if (hasText) account.setStatusText(bytesOf(text));
    hub.connect(account);
  } else if (name == "status") {
    const std::int32_t status = request.integer("status", STATUS_OFFLINE, STATUS_INVISIBLE);
    // Unlike for connect, an absent text is not told apart from an empty one: both pass empty
    // bytes to the hub.
    const std::string text = request.text("text", false);
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    hub.setStatus(protocol, status, bytesOf(text));
  } else if (name == "send") {
    const std::string contact = request.text("contact", true);
    const std::string text = request.text("text", true);
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    CContactRecord peer(protocol);
    peer.setContactId(bytesOf(contact));
    CMessageRecord message(peer);
    message.setText(bytesOf(text));
    hub.sendMessage(message);
  } else if (name == "add" || name == "remove" || name == "rename") {
    const std::string contact = request.text("contact", true);
    // The name is required for rename alone, but one of the wrong type also fails an add or a
    // remove. The group is read only for add and ignored otherwise.
    const std::string nick = request.text("name", name == "rename");
    const std::string group = name == "add" ? request.text("group", false) : std::string();
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    CContactRecord record(protocol);
    record.setContactId(bytesOf(contact));
    record.setName(bytesOf(nick));
    record.setGroupName(bytesOf(group));
    if (name == "add") {
      hub.addContact(record);
    } else if (name == "remove") {
      hub.removeContact(record);
    } else {
      hub.renameContact(record);
    }
  } else if (name == "answer") {
    const std::string contact = request.text("contact", true);
    const bool accept = request.flag("accept");
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    CContactRecord answer(protocol);
    answer.setContactId(bytesOf(contact));
    // The decision travels as the record's event code; the hub call is the same for both answers.
    answer.setEventCode(accept ? EVENT_AUTHORIZATION_ACCEPT : EVENT_AUTHORIZATION_DENY);
    hub.answerAddRequest(answer);
  } else {
    // Only disconnect is left here. An op added to serviceOps without a branch of its own would
    // also end up here and disconnect the service.
    if (!request.ok()) {
      output.writeError(request.problem());
      return step;
    }
    hub.disconnect(protocol, false);
  }
  return step;
}
