/*
 * Runs a shell script to start and stop the test server, sharing one temporary folder with it.
 * start creates the folder, runs the script and reads the ports and the CA file path from the env
 * file found there; stop passes the same folder to the script and then removes it.
 */
#include "prosody_server.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string run(const std::string& command, int& code) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    code = -1;
    return output;
  }
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // This is a wait status, not a plain exit code; zero still means success.
  code = pclose(pipe);
  return output;
}

}  // namespace

std::string fixtureFolder() {
  const char* source = std::getenv("VUX_SOURCE_DIR");
  return std::string(source != nullptr ? source : ".") + "/tests/fixtures/prosody";
}

bool ProsodyServer::start() {
  char pattern[] = "/tmp/vux-prosody-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    error = "no temporary folder";
    return false;
  }
  // Set before the script runs, so that a stop after a failed start still has a folder to clean
  // up.
  folder = pattern;
  int code = 0;
  std::string output = run(fixtureFolder() + "/prosody-fixture.sh start " + folder, code);
  if (code != 0) {
    error = output;
    return false;
  }
  std::ifstream env(folder + "/env");
  std::string line;
  while (std::getline(env, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "PLAIN_PORT") plainPort = std::atoi(value.c_str());
    if (key == "TLS_PORT") tlsPort = std::atoi(value.c_str());
    if (key == "CA_FILE") caFile = value;
  }
  if (plainPort == 0 || tlsPort == 0) {
    error = "the fixture wrote no ports";
    return false;
  }
  return true;
}

void ProsodyServer::stop() {
  if (folder.empty()) return;
  int code = 0;
  run(fixtureFolder() + "/prosody-fixture.sh stop " + folder, code);
  run("rm -rf " + folder, code);
  folder.clear();
}
