// CProbeDriver: turns vux-probe's input lines (one JSON object each) into calls of the session
// hub. A line that is not a well-formed request is answered with {"error":...} and skipped.
#pragma once

#include <cstdint>
#include <string>

class CSessionHub;
class CSettings;
class CProbeSink;

class CProbeDriver {
 public:
  enum StepKind { STEP_NEXT, STEP_WAIT, STEP_QUIT };
  struct Step {
    StepKind kind = STEP_NEXT;
    std::int64_t ms = 0;  // STEP_WAIT: how long to run the loop before the next line
  };

  // Longest wait a line may ask for: an hour.
  static constexpr std::int64_t MAX_WAIT_MS = 3600000;

  CProbeDriver(CSessionHub& sessionHub, CSettings& settingsStore, CProbeSink& sink)
      : hub(sessionHub), settings(settingsStore), output(sink) {}

  Step handleLine(const std::string& line);

 private:
  CSessionHub& hub;
  CSettings& settings;
  CProbeSink& output;
};
