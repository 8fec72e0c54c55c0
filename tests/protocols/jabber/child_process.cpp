/*
 * Forks and execs a program with its standard input and output on pipes and exchanges text lines
 * with it. Bytes read from the output gather in `pending`, from which readLine cuts whole lines;
 * waitFor and wait read through readLine too, so a line taken by one is gone for the others and
 * stays only in `seen`. A descriptor or process id of -1 means closed or reaped, which lets kill
 * and closeInput be repeated.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

ChildProcess::~ChildProcess() { kill(); }

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         const std::string& stderrPath) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  child = fork();
  if (child < 0) return false;
  if (child == 0) {
    // The copies made by dup2 survive execv, while the original pipe ends close there because of
    // O_CLOEXEC.
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (!stderrPath.empty()) {
      int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) dup2(err, 2);
    }
    for (const auto& [key, value] : env) setenv(key.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached when execv fails; _exit skips the exit handlers and buffered output inherited from
    // the parent.
    _exit(127);
  }
  // If the parent kept out[1] open, reading `output` would never report the end after the child
  // exits.
  close(in[0]);
  close(out[1]);
  input = in[1];
  output = out[0];
  signal(SIGPIPE, SIG_IGN);
  return true;
}

void ChildProcess::writeLine(const std::string& line) {
  if (input < 0) return;
  std::string data = line + "\n";
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(input, data.data() + done, data.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::closeInput() {
  if (input >= 0) close(input);
  input = -1;
}

std::optional<std::string> ChildProcess::readLine(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Buffered lines come before any check of time or descriptor, so "a\nb\nc" read at once yields
    // "a", then "b", while "c" waits for its newline.
    size_t newline = pending.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      seen.push_back(line);
      return line;
    }
    if (output < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{output, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(output, buffer, sizeof buffer);
    if (n <= 0) {
      close(output);
      output = -1;
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
  }
}

std::optional<nlohmann::json> ChildProcess::waitFor(
    const std::function<bool(const nlohmann::json&)>& match, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // Passing on the remaining time keeps a stream of lines that do not match from extending the
    // total.
    auto line = readLine(static_cast<int>(left.count()));
    if (!line) return std::nullopt;
    auto object = nlohmann::json::parse(*line, nullptr, false);
    if (!object.is_discarded() && object.is_object() && match(object)) return object;
  }
}

int ChildProcess::wait(int timeoutMs) {
  if (child <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      // Forgetting the reaped id keeps a later kill() from signalling an unrelated process that
      // reuses it.
      child = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Keep draining the output so the child never blocks on a full pipe.
    readLine(20);
  }
  kill();
  return -1;
}

void ChildProcess::kill() {
  closeInput();
  if (child > 0) {
    ::kill(child, SIGTERM);
    int status = 0;
    // Allows about two seconds, 100 checks 20 ms apart, before SIGKILL.
    for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(child, &status, WNOHANG) == 0) {
      ::kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    child = -1;
  }
  if (output >= 0) close(output);
  output = -1;
}
