// A private prosody for the integration tests: set up in a temporary folder, bound to
// 127.0.0.1 on free ports, stopped by its process id.
#pragma once

#include <string>

class ProsodyServer {
 public:
  // False (with the reason in `error`) when prosody is missing or did not start.
  bool start();
  void stop();
  ~ProsodyServer() { stop(); }

  int plainPort = 0;
  int tlsPort = 0;
  std::string caFile;
  std::string folder;
  std::string error;
};

// The folder of the test's fixtures in the source tree.
std::string fixtureFolder();
