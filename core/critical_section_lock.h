// A lock for data shared between the UI thread and the status and worker threads.
#pragma once

#include <mutex>

class CCriticalSectionLock {
 public:
  void lock() { mutex.lock(); }
  void unlock() { mutex.unlock(); }

 private:
  std::mutex mutex;
};
