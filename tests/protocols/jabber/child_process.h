// A child program of an integration test, talking JSON lines over its standard input and output.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts argv[0] with the extra environment; standard error goes to `stderrPath` when given.
  bool start(const std::vector<std::string>& argv,
             const std::map<std::string, std::string>& env = {},
             const std::string& stderrPath = "");
  void writeLine(const std::string& line);
  void send(const nlohmann::json& object) { writeLine(object.dump()); }
  void closeInput();
  // The next line of output, or nothing when none came within the time or the output ended.
  std::optional<std::string> readLine(int timeoutMs);
  // Reads lines until one parses to an object the predicate accepts; every line read is kept
  // in `seen`. Lines that are not JSON are kept but never match.
  std::optional<nlohmann::json> waitFor(const std::function<bool(const nlohmann::json&)>& match,
                                        int timeoutMs = 15000);
  // Waits for the child to end on its own; its exit code, or -1 after the time (it is then killed).
  int wait(int timeoutMs);
  void kill();
  pid_t pid() const { return child; }

  std::vector<std::string> seen;

 private:
  pid_t child = -1;
  int input = -1;
  int output = -1;
  std::string pending;
};
