// One TCP connection with its worker thread, the socket messages the worker posts to the UI
// thread, and the process-wide registry of workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/critical_section_lock.h"
#include "core/socket_list.h"
#include "platform/types.h"

namespace vux::net {
class StreamSocket;
}

enum SocketMessage : UINT {
  WM_SOCKET_DATA = 0x700,
  WM_SOCKET_CONNECTED = 0x701,
  WM_SOCKET_ERROR = 0x702,
  WM_SOCKET_CLOSED = 0x703,
  WM_SOCKET_START = 0x704,
  WM_SOCKET_RESOLVED = 0x705,
};

enum SocketFailure : std::int32_t {
  SOCKET_FAILURE_CONNECT = 1,
  SOCKET_FAILURE_RECEIVE = 2,
  SOCKET_FAILURE_SEND = 3,
  SOCKET_FAILURE_NETWORK_LOST = 5,
};

enum SocketState : std::int32_t {
  SOCKET_STATE_IDLE = 0,
  SOCKET_STATE_STARTED = 1,
  SOCKET_STATE_WAITING_FOR_NETWORK = 2,
  SOCKET_STATE_CONNECTED = 3,
};

// One received piece: the worker thread allocates it, whoever handles its message frees it.
struct SocketChunk {
  std::int32_t length;
  std::uint8_t* data;
};

inline constexpr std::int32_t SOCKET_CHUNK_SIZE = 1024;
inline constexpr std::int32_t SOCKET_HOST_CAPACITY = 100;

void freeSocketChunk(SocketChunk* chunk);

// The wParam of a socket message names the worker and its connection attempt; both are
// unique for the life of the process, so a message of an earlier attempt, or of a worker
// that is gone, can never be taken for the current one.
WPARAM socketMessageTarget(std::uint32_t workerId, std::uint32_t attempt);

class CSocketWorker {
 public:
  CSocketWorker();
  CSocketWorker(const CSocketWorker&) = delete;
  CSocketWorker& operator=(const CSocketWorker&) = delete;

  bool createSocket();
  bool enableSsl(bool on);
  void setWindow(HWND window) { targetWindow.store(window); }
  void setHost(const char* text);
  void setPort(std::int32_t value) { port = value; }
  bool connect(const char* hostName, std::int32_t portNumber);
  bool startThread();
  void queueForDataConnection();
  std::int32_t send(const std::uint8_t* bytes, std::int32_t length);
  void close();
  void deliverData(SocketChunk* chunk);
  void discardQueuedData();
  static std::uint32_t resolveHost(const char* text);
  std::int32_t socketError() const;
  // Starts an attempt that fails at once: one SOCKET_FAILURE_CONNECT arrives through the queue.
  void reportConnectFailure();
  // The dispatcher is handing this attempt's connect to onConnected: sends may go out.
  void markConnectDelivered() { connectDelivered = true; }

  virtual void onResolved() {}
  virtual void onData(const std::uint8_t* bytes, std::int32_t length) {}
  virtual void onConnected() { state = SOCKET_STATE_CONNECTED; }
  virtual void onClosed() { threadRunning = false; }
  virtual void onError(std::int32_t code) = 0;

  SocketState getState() const { return state.load(); }
  void setState(SocketState value) { state = value; }
  const char* getHost() const { return host; }
  std::int32_t getPort() const { return port; }
  HWND getWindow() const { return targetWindow.load(); }
  bool isSsl() const { return ssl; }
  bool hasThread() const { return threadRunning; }
  std::uint32_t getResolvedAddress() const { return resolvedAddress; }
  void setResolvedAddress(std::uint32_t address) { resolvedAddress = address; }
  std::uint32_t getId() const { return id; }
  std::uint32_t getAttempt() const { return attempt.load(); }

  bool resolveOnly = false;

 protected:
  // Not virtual: the derived class's destructor runs it.
  ~CSocketWorker();

 private:
  void beginAttempt();
  void postToSelf(UINT message, LPARAM param);

  std::atomic<HWND> targetWindow{nullptr};
  // The socket is shared with the worker thread, which keeps it for as long as it runs.
  std::shared_ptr<vux::net::StreamSocket> socket;
  bool threadRunning = false;
  bool ssl = false;
  char host[SOCKET_HOST_CAPACITY] = {};
  std::int32_t port = 0;
  bool delivering = false;
  bool connectDelivered = false;
  CReceiveQueue receiveQueue;
  std::uint32_t resolvedAddress = 0;
  std::atomic<SocketState> state{SOCKET_STATE_IDLE};
  const std::uint32_t id;
  std::atomic<std::uint32_t> attempt{0};
};

// The process-wide state of the socket layer. The lists and their lock are never destroyed,
// so a status thread that is still running at exit never meets a destroyed list.
extern CCriticalSectionLock& socketListLock;
extern CSocketList& allSockets;
extern CSocketList& waitingSockets;
extern std::atomic<bool> winsockStarted;
extern std::atomic<bool> networkNoticeShown;
extern const WCHAR* const dataConnectionUrl;

void startWinsock();
void dispatchSocketMessage(UINT message, WPARAM worker, LPARAM param);
void startWaitingSockets();
void failAllSockets();
