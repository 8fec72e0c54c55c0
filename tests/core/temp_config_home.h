// A settings folder of the test's own: XDG_CONFIG_HOME names a fresh temporary folder for as
// long as the object lives, so the settings store never reads or writes the user's own file.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

class TempConfigHome {
 public:
  TempConfigHome() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld = old != nullptr;
    if (hadOld) oldValue = old;
    char pattern[] = "/tmp/vux-config-XXXXXX";
    const char* made = mkdtemp(pattern);
    root = made != nullptr ? made : "/tmp";
    std::filesystem::create_directories(root / "Vux");
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  }
  ~TempConfigHome() {
    if (hadOld) {
      setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  TempConfigHome(const TempConfigHome&) = delete;
  TempConfigHome& operator=(const TempConfigHome&) = delete;

  // Writes the settings file: each record ended by a CR, as the store writes them.
  void write(const std::vector<std::string>& records) const {
    std::ofstream file(root / "Vux" / "vux.cfg", std::ios::binary);
    for (const std::string& record : records) file << record << '\r';
  }

  std::filesystem::path root;

 private:
  bool hadOld = false;
  std::string oldValue;
};
