// A small client for single HTTPS GET requests: the owner supplies the path and the header
// lines and receives the parsed header fields of the response.
#pragma once

#include <cstdint>

#include "core/byte_sink.h"
#include "core/byte_string.h"
#include "core/http_connection_listener.h"
#include "core/http_header_list.h"
#include "core/http_transport.h"
#include "core/string_scanner.h"
#include "core/timer.h"
#include "core/wide_string.h"

enum HttpClientState : std::int32_t {
  HTTP_CLIENT_IDLE = 1,
  HTTP_CLIENT_CONNECTING = 2,
  HTTP_CLIENT_REQUEST_SENT = 3,
  HTTP_CLIENT_RECEIVING = 4,
};

inline constexpr std::int32_t HTTP_RESPONSE_CAPACITY = 2500;

class CHttpClient : public CByteSink, public CHttpConnectionListener, public CTimerListener {
 public:
  // A response that has not ended this long after its request started fails the request.
  static constexpr std::int32_t kResponseTimeoutMs = 30000;

  CHttpClient();
  CHttpClient(const CHttpClient&) = delete;
  CHttpClient& operator=(const CHttpClient&) = delete;
  ~CHttpClient() override;

  void createConnection();
  void setHost(const CWString& host);
  void setPort(std::int32_t port);
  void start();
  void close();
  void sendRequest();

  // CByteSink
  void onByte(std::uint8_t byte) override;

  // CHttpConnectionListener
  void onConnected() override;
  void onClosed() override;

  // CTimerListener
  void onTimer(std::uint32_t timerId) override;

  std::int32_t parseResponse(std::int32_t start);
  std::int32_t findHeaderSeparator(std::int32_t index);
  std::int32_t nextLineStart(std::int32_t index);

  HttpClientState getState() const { return state; }
  const CByteString& getResponse() const { return response; }
  const CHttpHeaderList& getHeaders() const { return headers; }
  CHttpTransport* getTransport() const { return transport; }
  // Tests put a transport of their own in place of the HTTPS one; the client owns it.
  void setTransport(CHttpTransport* replacement);
  void setResponseTimeout(std::int32_t milliseconds) { responseTimeoutMs = milliseconds; }

 protected:
  CHttpHeaderList headers;

 private:
  // Where the header block of the current response ends (the first byte after its empty
  // line), or -1 while it has not ended.
  std::int32_t headerBlockEnd() const;
  bool responseComplete() const;
  void finishRequest();
  void handResponses();
  void failRequest();

  CStringScanner scanner;
  CByteStringBuf<HTTP_RESPONSE_CAPACITY> response;
  HttpClientState state = HTTP_CLIENT_IDLE;
  CHttpTransport* transport = nullptr;
  // The offset in `response` where the current request's response begins.
  std::int32_t requestStart = 0;
  bool requestOpen = false;
  CTimer timeout;
  std::int32_t responseTimeoutMs = kResponseTimeoutMs;
};
