/*
 * Reads lines on a detached thread and hands them over through a queue guarded by a mutex. read()
 * joins chunks into lines, push() and end() change the shared state under the lock and post the
 * wake-up after releasing it, and next() takes the lines out in order.
 */
#include "tools/vux-probe/probe_input.h"

#include "platform/user/user.h"

void CProbeInput::start(std::FILE* from) {
  std::thread([this, from] { read(from); }).detach();
}

void CProbeInput::read(std::FILE* from) {
  std::string line;
  bool tooLong = false;
  char chunk[4096];
  // fgets gives at most 4095 bytes at a time, so a line of 5000 bytes arrives in two pieces and
  // only the second ends in a line end.
  while (std::fgets(chunk, sizeof chunk, from) != nullptr) {
    std::string piece(chunk);
    const bool complete = !piece.empty() && piece.back() == '\n';
    if (complete) piece.pop_back();
    if (!tooLong) {
      if (line.size() + piece.size() > MAX_LINE_BYTES) {
        // From here on the pieces are thrown away until the line end, which queues a single
        // TOO_LONG in their place.
        tooLong = true;
        line.clear();
      } else {
        line += piece;
      }
    }
    if (!complete) continue;
    push(tooLong ? std::string(TOO_LONG) : line);
    line.clear();
    tooLong = false;
  }
  // A last line without its line end still counts.
  if (tooLong || !line.empty()) push(tooLong ? std::string(TOO_LONG) : line);
  end();
}

void CProbeInput::push(std::string line) {
  {
    std::lock_guard<std::mutex> hold(lock);
    lines.push_back(std::move(line));
  }
  if (target != nullptr) PostMessageW(target, notify, 0, 0);
}

void CProbeInput::end() {
  {
    std::lock_guard<std::mutex> hold(lock);
    finished = true;
  }
  if (target != nullptr) PostMessageW(target, notify, 0, 0);
}

bool CProbeInput::next(std::string& line, bool& ended) {
  std::lock_guard<std::mutex> hold(lock);
  ended = false;
  if (!lines.empty()) {
    line = std::move(lines.front());
    lines.pop_front();
    return true;
  }
  // The end is reported only once the queue is empty, so lines read before it are not lost.
  ended = finished;
  return false;
}
