/*
 * Runs each connection attempt on a detached thread that resolves, connects and receives, and
 * reports back through posted window messages. Every message carries a worker id and an attempt
 * number; dispatchSocketMessage looks the worker up by them and drops what belongs to a deleted
 * worker or an ended attempt. Without a data connection a worker waits in waitingSockets until
 * startWaitingSockets posts it a start message. Both worker lists are guarded by socketListLock. A
 * received chunk has one owner at a time: the thread, the message, then the worker's queue.
 */
#include "core/socket_worker.h"

#include <cstring>
#include <string>

#include "core/data_connection.h"
#include "platform/net/net.h"
#include "platform/user/user.h"

// References to heap objects, so no static destructor takes the lock or the lists away from a
// worker that is destroyed late at program exit.
CCriticalSectionLock& socketListLock = *new CCriticalSectionLock;
CSocketList& allSockets = *new CSocketList;
CSocketList& waitingSockets = *new CSocketList;
std::atomic<bool> winsockStarted{false};
std::atomic<bool> networkNoticeShown{false};
// Only selects the destination network (the internet); it is never fetched.
const WCHAR* const dataConnectionUrl = u"http://www.example.com/";

namespace {

std::atomic<std::uint32_t> nextWorkerId{1};
std::atomic<std::uint32_t> nextAttempt{1};

// fetch_add returns the old value: after 0xFFFFFFFF the counter wraps, the first call yields 0 and
// the second yields 1.
std::uint32_t takeNumber(std::atomic<std::uint32_t>& counter) {
  std::uint32_t value = counter.fetch_add(1);
  if (value == 0) value = counter.fetch_add(1);  // 0 never names an attempt
  return value;
}

struct ListLock {
  ListLock() { socketListLock.lock(); }
  ~ListLock() { socketListLock.unlock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
};

// A socket message that is dropped instead of delivered (its window is gone) frees its chunk.
void cleanupSocketMessage(UINT message, WPARAM, LPARAM param) {
  // Only a data message carries a pointer in its parameter; the others carry plain numbers, which
  // must not be freed.
  if (message == WM_SOCKET_DATA) freeSocketChunk(reinterpret_cast<SocketChunk*>(param));
}

// Takes over the chunk of a data message. With no window it is freed here, so the caller must not
// touch it again even though the result is false.
bool postSocketMessage(HWND window, UINT message, WPARAM target, LPARAM param) {
  // Without a target window no procedure would ever hand the message to the dispatcher.
  if (window == nullptr) {
    cleanupSocketMessage(message, target, param);
    return false;
  }
  return PostMessageWithCleanup(window, message, target, param, cleanupSocketMessage) != FALSE;
}

// What a worker thread keeps of its worker: copies, and the shared socket. It never reads
// the worker itself, which its owner may delete at any time.
struct WorkerRun {
  // Shared, so the socket stays alive for the thread after the worker has let go of it.
  std::shared_ptr<vux::net::StreamSocket> socket;
  std::string host;
  std::uint16_t port;
  HWND window;
  // Fixed when the thread starts: messages of an old thread keep the old attempt number and do not
  // match a later attempt.
  WPARAM target;
  bool resolveOnly;
};

// Posts unless the owner has closed the socket meanwhile: a late thread posts nothing.
bool post(const WorkerRun& run, UINT message, LPARAM param) {
  bool posted = false;
  bool open = run.socket->postUnlessClosing(
      [&] { posted = postSocketMessage(run.window, message, run.target, param); });
  // When the socket is closing the lambda has not run, so the chunk still belongs to this
  // function. Otherwise postSocketMessage has taken it over, and freeing it here would free it
  // twice.
  if (!open && message == WM_SOCKET_DATA) freeSocketChunk(reinterpret_cast<SocketChunk*>(param));
  return open && posted;
}

void receiveLoop(const WorkerRun& run) {
  for (;;) {
    // A new buffer for each pass, because a filled one leaves with its chunk and is freed after
    // delivery. With any other result it was not handed on and is deleted below.
    auto* buffer = new std::uint8_t[SOCKET_CHUNK_SIZE];
    std::size_t received = 0;
    vux::net::ReceiveResult result = run.socket->receive(buffer, SOCKET_CHUNK_SIZE, received);
    if (result == vux::net::ReceiveResult::Data) {
      auto* chunk = new SocketChunk{static_cast<std::int32_t>(received), buffer};
      if (!post(run, WM_SOCKET_DATA, reinterpret_cast<LPARAM>(chunk))) return;
      continue;
    }
    delete[] buffer;
    switch (result) {
      case vux::net::ReceiveResult::PeerClosed:
        post(run, WM_SOCKET_CLOSED, 0);
        return;
      case vux::net::ReceiveResult::ReceiveFailed:
        post(run, WM_SOCKET_ERROR, SOCKET_FAILURE_RECEIVE);
        return;
      case vux::net::ReceiveResult::SendFailed:
        post(run, WM_SOCKET_ERROR, SOCKET_FAILURE_SEND);
        return;
      default:  // closed by this side: end quietly
        return;
    }
  }
}

void runWorker(const WorkerRun& run) {
  if (run.resolveOnly) {
    std::uint32_t address = vux::net::resolveHost(run.host);
    post(run, WM_SOCKET_RESOLVED, static_cast<LPARAM>(address));
    return;
  }
  std::uint32_t address = vux::net::resolveHost(run.host);
  switch (run.socket->connect(address, run.port, run.host)) {
    case vux::net::ConnectResult::Closed:
      return;
    case vux::net::ConnectResult::Failed:
      post(run, WM_SOCKET_ERROR, SOCKET_FAILURE_CONNECT);
      return;
    case vux::net::ConnectResult::Connected:
      break;
  }
  // Posted before the first chunk, since the dispatcher drops data while the worker's state is not
  // connected.
  if (!post(run, WM_SOCKET_CONNECTED, 0)) return;
  receiveLoop(run);
}

// Searches by id instead of trusting a pointer from the message, so a message to a deleted worker
// finds nothing. The lock is released on return; it does not keep the worker alive for the caller.
CSocketWorker* findWorker(std::uint32_t id) {
  ListLock lock;
  std::uint32_t key = allSockets.headKey();
  while (key != 0) {
    CSocketWorker* worker = allSockets.next(&key);
    if (worker != nullptr && worker->getId() == id) return worker;
  }
  return nullptr;
}

}  // namespace

void freeSocketChunk(SocketChunk* chunk) {
  if (chunk == nullptr) return;
  delete[] chunk->data;
  delete chunk;
}

// The id goes in the upper 32 bits, the attempt in the lower: worker 3 with attempt 7 gives
// 0x0000000300000007.
WPARAM socketMessageTarget(std::uint32_t workerId, std::uint32_t attemptNumber) {
  static_assert(sizeof(WPARAM) >= 8, "a socket message names the worker and the attempt in wParam");
  return (static_cast<WPARAM>(workerId) << 32) | attemptNumber;
}

CSocketWorker::CSocketWorker() : id(takeNumber(nextWorkerId)) {
  ListLock lock;
  allSockets.pushBack(this);
}

CSocketWorker::~CSocketWorker() {
  if (state.load() != SOCKET_STATE_IDLE || threadRunning) close();
  // A thread that is still running is never killed: it owns what it uses and posts nothing.
  if (threadRunning && socket) socket->waitFinished(100);
  threadRunning = false;
  {
    ListLock lock;
    allSockets.removeItem(this);
    waitingSockets.removeItem(this);
  }
  discardQueuedData();
}

bool CSocketWorker::createSocket() {
  socket = vux::net::StreamSocket::create();
  // Clears an earlier TLS choice, so enableSsl has to be called after createSocket.
  ssl = false;
  return socket != nullptr;
}

bool CSocketWorker::enableSsl(bool on) {
  // Remembered because startThread may have to replace the socket and must then enable TLS on the
  // new one.
  ssl = on;
  if (!on) return false;
  return socket != nullptr && socket->enableTls();
}

void CSocketWorker::setHost(const char* text) {
  if (text == nullptr) return;
  std::size_t length = std::strlen(text);
  // A text that does not fit, with its NUL, leaves the old host in place; connect therefore checks
  // the length itself first.
  if (length >= sizeof host) return;
  std::memcpy(host, text, length + 1);
}

// The new number makes messages still queued for the previous attempt stale, and send refuses data
// until this attempt's connect is delivered.
void CSocketWorker::beginAttempt() {
  attempt = takeNumber(nextAttempt);
  connectDelivered = false;
}

void CSocketWorker::postToSelf(UINT message, LPARAM param) {
  postSocketMessage(targetWindow.load(), message, socketMessageTarget(id, attempt.load()), param);
}

// The result is true on every path; failures reach the owner later as a WM_SOCKET_ERROR message.
bool CSocketWorker::connect(const char* hostName, std::int32_t portNumber) {
  setPort(portNumber);
  beginAttempt();
  // A host that does not fit must not connect to whatever host was set before.
  if (hostName == nullptr || std::strlen(hostName) >= sizeof host) {
    reportConnectFailure();
    return true;
  }
  setHost(hostName);
  if (dataConnection.isConnected()) {
    startThread();
  } else {
    // Queued before establish is called, so startWaitingSockets finds the worker however soon it
    // runs.
    queueForDataConnection();
    dataConnection.establish(dataConnectionUrl, dataConnection.getWantsHttpProxy());
  }
  return true;
}

void CSocketWorker::reportConnectFailure() {
  beginAttempt();
  // The dispatcher ignores errors for an idle worker, so the state has to leave idle for the
  // failure to be reported.
  state = SOCKET_STATE_STARTED;
  postToSelf(WM_SOCKET_ERROR, SOCKET_FAILURE_CONNECT);
}

bool CSocketWorker::startThread() {
  startWinsock();
  {
    ListLock lock;
    waitingSockets.removeItem(this);
  }
  state = SOCKET_STATE_STARTED;
  // A socket that an earlier close has already given up cannot connect again.
  if (!socket || socket->closing()) {
    socket = vux::net::StreamSocket::create();
    // If TLS cannot be enabled the replacement is dropped, and the attempt fails below instead of
    // connecting unencrypted.
    if (socket && ssl && !socket->enableTls()) socket.reset();
  }
  if (!socket) {
    postToSelf(WM_SOCKET_ERROR, SOCKET_FAILURE_CONNECT);
    return true;
  }
  WorkerRun run{socket, std::string(host), static_cast<std::uint16_t>(port), targetWindow.load(),
                socketMessageTarget(id, attempt.load()), resolveOnly};
  // The lambda holds its own copy of run, so it needs nothing from the worker. markFinished
  // follows runWorker whichever way that returns, after the last post.
  threadRunning = vux::net::startDetachedThread([run] {
    runWorker(run);
    run.socket->markFinished();
  });
  if (!threadRunning) postToSelf(WM_SOCKET_ERROR, SOCKET_FAILURE_CONNECT);
  return true;
}

void CSocketWorker::queueForDataConnection() {
  {
    ListLock lock;
    // Removed first so that a worker connecting again while it waits is listed once. Pushed to the
    // front, the worker queued last is started first.
    waitingSockets.removeItem(this);
    waitingSockets.pushFront(this);
  }
  state = SOCKET_STATE_WAITING_FOR_NETWORK;
}

std::int32_t CSocketWorker::send(const std::uint8_t* bytes, std::int32_t length) {
  if (length < 0) length = 0;
  // Until the connect has been reported here, a send fails as it would on the socket, even
  // when the worker has connected meanwhile.
  if (connectDelivered && socket && socket->queueSend(bytes, static_cast<std::size_t>(length))) return length;
  postToSelf(WM_SOCKET_ERROR, SOCKET_FAILURE_SEND);
  return 0;
}

void CSocketWorker::close() {
  if (state.load() == SOCKET_STATE_IDLE && !threadRunning) return;
  discardQueuedData();
  // Ends the loop in deliverData when close is called from inside onData.
  delivering = false;
  {
    ListLock lock;
    waitingSockets.removeItem(this);
  }
  attempt = 0;  // whatever this attempt still has in the queue is dropped
  connectDelivered = false;
  if (socket) {
    socket->requestClose();
    // If the wait runs out, threadRunning and the socket are kept, so a later close or the
    // destructor can wait again. A new attempt meanwhile gets a fresh socket in startThread.
    if (threadRunning && socket->waitFinished(1000)) threadRunning = false;
    // The descriptor closes as soon as a still running thread lets go of it as well.
    if (!threadRunning) socket.reset();
  } else {
    threadRunning = false;
  }
  state = SOCKET_STATE_IDLE;
}

// Keeps chunks in order when onData leads to another dispatch: if B arrives while A is being
// handled, the inner call just queues B and the outer loop delivers it after A.
void CSocketWorker::deliverData(SocketChunk* chunk) {
  receiveQueue.pushBack(chunk);
  if (delivering) return;
  delivering = true;
  while (delivering && !receiveQueue.isEmpty()) {
    SocketChunk* next = receiveQueue.front();
    // Taken off the queue before onData, so that a close from inside it, which frees the queued
    // chunks, leaves the one in use alone.
    receiveQueue.popFront();
    onData(next->data, next->length);
    freeSocketChunk(next);
  }
  delivering = false;
}

void CSocketWorker::discardQueuedData() {
  while (!receiveQueue.isEmpty()) {
    // The list deletes its nodes but not their items, so the chunk is freed before its node goes.
    freeSocketChunk(receiveQueue.front());
    receiveQueue.popFront();
  }
}

// Resolves on the calling thread, unlike a worker started with resolveOnly.
std::uint32_t CSocketWorker::resolveHost(const char* text) {
  return text == nullptr ? vux::net::kNoAddress : vux::net::resolveHost(text);
}

std::int32_t CSocketWorker::socketError() const { return socket ? socket->pendingError() : 0; }

void startWinsock() {
  if (winsockStarted.load()) return;
  WSADATA data;
  // The flag is set only on success, so a failed start is tried again by the next startThread.
  if (WSAStartup(0x0001, &data) == 0) winsockStarted = true;
}

void dispatchSocketMessage(UINT message, WPARAM target, LPARAM param) {
  auto dropped = [&] {
    if (message == WM_SOCKET_DATA) freeSocketChunk(reinterpret_cast<SocketChunk*>(param));
  };
  std::uint32_t workerId = static_cast<std::uint32_t>(target >> 32);
  std::uint32_t attemptNumber = static_cast<std::uint32_t>(target & 0xFFFFFFFFu);
  CSocketWorker* worker = target != 0 ? findWorker(workerId) : nullptr;
  // close sets the attempt to 0, so a message posted with attempt 0 would match a closed worker;
  // it is refused explicitly. A message for attempt 7 is likewise dropped once the worker is at 8.
  if (worker == nullptr || attemptNumber == 0 || worker->getAttempt() != attemptNumber) {
    dropped();
    return;
  }
  SocketState state = worker->getState();
  switch (message) {
    case WM_SOCKET_DATA:
      if (state == SOCKET_STATE_CONNECTED) {
        worker->deliverData(reinterpret_cast<SocketChunk*>(param));
      } else {
        dropped();
      }
      break;
    case WM_SOCKET_CONNECTED:
      if (state == SOCKET_STATE_STARTED) {
        // Marked first, so that a send made from inside onConnected is accepted.
        worker->markConnectDelivered();
        worker->onConnected();
      }
      break;
    case WM_SOCKET_ERROR:
      if (state != SOCKET_STATE_IDLE) worker->onError(static_cast<std::int32_t>(param));
      break;
    case WM_SOCKET_CLOSED:
      if (state == SOCKET_STATE_CONNECTED || state == SOCKET_STATE_STARTED) worker->onClosed();
      break;
    case WM_SOCKET_START:
      // A close or an earlier start has changed the state, which makes a leftover start message
      // harmless.
      if (state == SOCKET_STATE_WAITING_FOR_NETWORK) worker->startThread();
      break;
    case WM_SOCKET_RESOLVED:
      worker->setResolvedAddress(static_cast<std::uint32_t>(param));
      worker->onResolved();
      break;
    default:
      break;
  }
}

void startWaitingSockets() {
  ListLock lock;
  while (!waitingSockets.isEmpty()) {
    CSocketWorker* worker = waitingSockets.front();
    waitingSockets.popFront();
    // Posted instead of calling startThread, which takes the list lock itself and belongs on the
    // thread that handles the worker's messages.
    postSocketMessage(worker->getWindow(), WM_SOCKET_START,
                      socketMessageTarget(worker->getId(), worker->getAttempt()), 0);
  }
}

void failAllSockets() {
  ListLock lock;
  networkNoticeShown = false;
  std::uint32_t key = allSockets.headKey();
  while (key != 0) {
    CSocketWorker* worker = allSockets.next(&key);
    // Workers still waiting for the network are told as well, since their state is not idle.
    // Posting keeps the owners' handlers from changing the list during this walk.
    if (worker != nullptr && worker->getState() != SOCKET_STATE_IDLE) {
      postSocketMessage(worker->getWindow(), WM_SOCKET_ERROR,
                        socketMessageTarget(worker->getId(), worker->getAttempt()),
                        SOCKET_FAILURE_NETWORK_LOST);
    }
  }
}
