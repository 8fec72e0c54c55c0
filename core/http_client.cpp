/*
 * Runs one GET at a time over a transport: start opens it, onConnected sends the request, and
 * onByte collects the answer until the announced length is in. A server close, a full buffer or
 * the timer can end the request too. The collected text is then parsed block by block, with
 * onResponse called for each header block and onFailed when none could be parsed. While
 * requestOpen is false, transport and timer callbacks are ignored, so a request ends once.
 * Responses share one buffer, and requestStart marks where the current one begins.
 */
#include "core/http_client.h"

#include <cstring>

#include "core/http_connection.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The Content-Length given in the header block text[from, to), or -1 when there is none.
std::int64_t contentLengthIn(const CByteString& text, std::int32_t from, std::int32_t to) {
  static const char kName[] = "content-length:";
  const std::int32_t nameLength = static_cast<std::int32_t>(sizeof kName - 1);
  for (std::int32_t line = from; line < to;) {
    std::int32_t end = line;
    while (end < to && *text.at(end) != '\n') ++end;
    if (end - line > nameLength) {
      bool match = true;
      for (std::int32_t k = 0; k < nameLength && match; ++k) match = lower(*text.at(line + k)) == kName[k];
      if (match) {
        std::int64_t value = 0;
        bool digits = false;
        for (std::int32_t k = line + nameLength; k < end; ++k) {
          char c = *text.at(k);
          if (c >= '0' && c <= '9') {
            digits = true;
            // Digits stop counting once the value reaches 1000000000, so the result stays below
            // 10000000000 and cannot overflow, however long the number is.
            if (value < 1000000000) value = value * 10 + (c - '0');
          } else if (c != ' ' && c != '\t' && c != '\r') {
            break;
          }
        }
        if (digits) return value;
      }
    }
    line = end + 1;
  }
  return -1;
}

}  // namespace

CHttpClient::CHttpClient() : timeout(this) {}

CHttpClient::~CHttpClient() {
  timeout.stop();
  delete transport;
}

void CHttpClient::createConnection() { transport = createHttpConnection(this); }

void CHttpClient::setTransport(CHttpTransport* replacement) {
  delete transport;
  transport = replacement;
}

void CHttpClient::setHost(const CWString& host) {
  if (transport != nullptr) transport->setHost(host);
}

void CHttpClient::setPort(std::int32_t port) {
  if (transport != nullptr) transport->setPort(port);
}

void CHttpClient::start() {
  state = HTTP_CLIENT_CONNECTING;
  requestStart = response.length();
  requestOpen = true;
  // Started before open, so the time limit covers connecting as well as the response.
  timeout.start(static_cast<std::uint32_t>(responseTimeoutMs));
  if (transport != nullptr) transport->open();
}

void CHttpClient::close() {
  requestOpen = false;
  timeout.stop();
  if (transport != nullptr) transport->close();
}

void CHttpClient::sendRequest() {
  CByteStringBuf<600> path;
  CByteStringBuf<600> lines;
  buildRequestPath(path);
  buildRequestHeaders(lines);
  state = HTTP_CLIENT_REQUEST_SENT;
  if (transport != nullptr) transport->sendGet(path, lines);
}

void CHttpClient::onConnected() {
  if (requestOpen) sendRequest();
}

void CHttpClient::onByte(std::uint8_t byte) {
  if (!requestOpen) return;
  state = HTTP_CLIENT_RECEIVING;
  if (response.length() < HTTP_RESPONSE_CAPACITY) response.appendChar(static_cast<char>(byte));
  if (responseComplete()) finishRequest();
}

std::int32_t CHttpClient::headerBlockEnd() const {
  // Blanks are skipped first, as two line ends ahead of the status line would otherwise pass for
  // the end of the header block.
  std::int32_t i = requestStart;
  while (i < response.length() && isBlank(*response.at(i))) ++i;
  static const CByteString kEmptyLine = "\r\n\r\n"_bs;
  std::int32_t found = scanner.find(kEmptyLine, i, response);
  return found < 0 ? -1 : found + 4;
}

bool CHttpClient::responseComplete() const {
  if (response.length() >= HTTP_RESPONSE_CAPACITY) return true;  // nothing more can be kept
  std::int32_t end = headerBlockEnd();
  if (end < 0) return false;
  std::int64_t length = contentLengthIn(response, requestStart, end);
  if (length < 0) return false;  // without a length, the server's close ends it
  // With the header block ending at 120 and a length of 30, the response is complete at 150 bytes.
  return response.length() - end >= length;
}

void CHttpClient::finishRequest() {
  // Cleared before the transport closes, so an onClosed raised by that close is ignored and the
  // response is not handed over twice.
  requestOpen = false;
  timeout.stop();
  if (transport != nullptr) transport->close();
  handResponses();
}

void CHttpClient::onClosed() {
  if (!requestOpen) return;
  requestOpen = false;
  timeout.stop();
  // The state is RECEIVING only once a byte has arrived; a close before that is a failure.
  if (state != HTTP_CLIENT_RECEIVING) {
    onFailed();
    return;
  }
  handResponses();
}

void CHttpClient::handResponses() {
  std::int32_t index = requestStart;
  bool handed = false;
  for (;;) {
    headers.clear();
    std::int32_t next = parseResponse(index);
    // The parse position must always advance, or a malformed response would loop for ever.
    if (next < 0 || next <= index) break;
    handed = true;
    // parseResponse can return 2 more than the text length when the last line has no line end,
    // hence the clamp.
    std::int64_t body = contentLengthIn(response, index, next < response.length() ? next : response.length());
    onResponse();
    if (requestOpen) return;  // the owner started its next request from onResponse
    // Skips the body to reach the next response: 120 with a body of 30 gives 150. The cap keeps
    // the sum within 32 bits.
    if (body > 0) next = static_cast<std::int32_t>(next + (body < HTTP_RESPONSE_CAPACITY ? body : HTTP_RESPONSE_CAPACITY));
    index = next;
    if (index >= response.length() - 2) break;
  }
  if (!handed) onFailed();
}

void CHttpClient::onTimer(std::uint32_t timerId) {
  if (!requestOpen) return;
  failRequest();
}

void CHttpClient::failRequest() {
  requestOpen = false;
  timeout.stop();
  if (transport != nullptr) transport->close();
  onFailed();
}

// Reads the status line and fields from i into headers and returns the offset after the empty
// line, or -1 without a status line. For "HTTP/1.1 200 OK" at 0 the fields start at 17; "Age: 5"
// there has its separator at 20 and its value at 22, the empty line is at 25, and the result is
// 27.
std::int32_t CHttpClient::parseResponse(std::int32_t i) {
  const std::int32_t length = response.length();
  if (i < 0) i = 0;
  while (i < length && isBlank(*response.at(i))) ++i;
  if (i + 4 > length || std::memcmp(response.at(i), "HTTP", 4) != 0) return -1;
  static const CByteString kLineEnd = "\r\n"_bs;
  static const CByteString kLf = "\n"_bs;
  std::int32_t statusEnd = scanner.find(kLineEnd, i, response);
  if (statusEnd < 0) return -1;
  std::int32_t line = statusEnd + 2;
  std::int32_t separator = findHeaderSeparator(line);
  while (separator >= 0) {
    headers.setPendingName(CByteString::fromChars(response.at(line), separator - line));
    std::int32_t valueStart = separator + 2;
    std::int32_t lf = scanner.find(kLf, valueStart, response);
    if (lf < 0) break;
    std::int32_t valueEnd = lf;
    if (valueEnd > valueStart && *response.at(valueEnd - 1) == '\r') --valueEnd;
    headers.setPendingValue(CByteString::fromChars(response.at(valueStart), valueEnd - valueStart));
    headers.commitPending();
    line = nextLineStart(valueStart);
    separator = findHeaderSeparator(line);
  }
  return line + 2;
}

std::int32_t CHttpClient::findHeaderSeparator(std::int32_t index) {
  const std::int32_t length = response.length();
  if (index < 0 || index >= length) return -1;
  // The empty line ends the fields; without this test the search would run on into the body and
  // take a separator there for a field.
  if (index + 1 < length && *response.at(index) == '\r' && *response.at(index + 1) == '\n') return -1;
  static const CByteString kSeparator = ": "_bs;
  return scanner.find(kSeparator, index, response);
}

std::int32_t CHttpClient::nextLineStart(std::int32_t index) {
  static const CByteString kLineEnd = "\r\n"_bs;
  std::int32_t found = scanner.find(kLineEnd, index, response);
  // Without a further line end the scan is at the end of the response; never move back.
  return found < 0 ? response.length() : found + 2;
}
