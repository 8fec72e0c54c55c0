// The automation interface: what tests and outside checks use to look at the screen and act
// on it as a person would. In process, handleRequest() answers one JSON request; with
// VUX_CONTROL naming a path, startControlSocketFromEnvironment() serves the same requests as
// JSON lines on a Unix socket (mode 0600), one request and one answer per line, answered on
// the UI thread by whichever message loop runs, nested modal loops included.
//
// Requests are objects with an "op": windows, screen, softkey, choose, command, key, type,
// setText, check, select, treeSelect, screenshot, events, wait. Every answer is
// {"ok":true,...} or {"ok":false,"error":"..."}.
#pragma once

#include <string>

namespace platform::automation {

// Answers one request (a JSON text) on the UI thread; never throws.
std::string handleRequest(const std::string& request);

// Serves the socket at path: an old socket there is replaced, any other file in the way is
// left alone; false with a sentence in error when the socket cannot be made. Call on the UI
// thread, after the window system is up; a server already running is stopped first.
bool startControlSocket(const std::string& path, std::string& error);
// Serves VUX_CONTROL when it is set; true when it is not set or the socket runs.
bool startControlSocketFromEnvironment(std::string& error);
// Stops serving, closes every connection and removes the socket file.
void stopControlSocket();

// Longest request line accepted; a longer one is answered with an error at once and the
// rest of it, up to its newline, is dropped without reaching the UI thread.
inline constexpr std::size_t kMaxRequestBytes = 64 * 1024;

}  // namespace platform::automation
