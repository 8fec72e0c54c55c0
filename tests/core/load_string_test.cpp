/*
 * Checks loading of numbered string resources into raw buffers and into string objects. The
 * fixture builds a small resource file, points an environment variable at it, loads it as a
 * library and registers the handle globally, which is where the load functions look. Each test
 * then compares the returned character count, which excludes the NUL, with the text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/process_globals.h"
#include "core/wide_string.h"
#include "platform/resource/resource.h"
#include "tests/core/string_printers.h"

namespace {

// A small resource library with known ids, loaded as the program's own.
class LoadStringTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from sharing a file.
    path = std::filesystem::temp_directory_path() /
           ("vux-core-strings-" + std::to_string(getpid()) + ".res");
    vux::resource::Builder builder;
    ASSERT_TRUE(builder.addString(40122, u"Vux"));
    ASSERT_TRUE(builder.addString(40200, u"Connection to the service was lost"));
    ASSERT_TRUE(builder.addString(40201, u""));
    std::string error;
    ASSERT_TRUE(builder.writeFile(path.string(), error)) << error;
    // The variable must be set before LoadLibraryW, which finds the file through it.
    setenv("VUX_PLENWICK", path.c_str(), 1);
    library = LoadLibraryW(u"Plenwick.dll");
    ASSERT_NE(library, nullptr) << vux::resource::lastLoadError();
    setResourceLibraryHandle(library);
  }
  // Also runs when SetUp stops at a failed assertion, hence the null check. The global handle is
  // cleared first so that it never names a freed library.
  void TearDown() override {
    setResourceLibraryHandle(nullptr);
    if (library != nullptr) FreeLibrary(library);
    unsetenv("VUX_PLENWICK");
    std::filesystem::remove(path);
  }

  std::filesystem::path path;
  HMODULE library = nullptr;
};

TEST_F(LoadStringTest, LoadsIntoABufferCutToTheRoomWithItsNul) {
  WCHAR buffer[16];
  EXPECT_EQ(loadString(buffer, 40122, 16), 3);
  EXPECT_EQ(std::u16string(buffer), u"Vux");

  // Room for 11 leaves 10 characters plus the NUL.
  EXPECT_EQ(loadString(buffer, 40200, 11), 10);
  EXPECT_EQ(std::u16string(buffer), u"Connection");

  EXPECT_EQ(loadString(buffer, 39999, 16), 0);
  EXPECT_EQ(loadString(buffer, 40122, 0), 0);
  EXPECT_EQ(loadString(nullptr, 40122, 16), 0);
}

TEST_F(LoadStringTest, LoadsIntoAStringUpToItsCapacityLessTheNul) {
  CWStringBuf<100> text;
  EXPECT_EQ(text.loadString(40200), 34);
  EXPECT_EQ(toStdU16(text), u"Connection to the service was lost");

  CWStringBuf<5> small;
  EXPECT_EQ(small.loadString(40200), 4);
  EXPECT_EQ(toStdU16(small), u"Conn");

  // An unknown id empties the string instead of keeping the earlier text.
  EXPECT_EQ(text.loadString(12345), 0);
  EXPECT_EQ(text.length(), 0);

  // A plain view has no room to load into, so the call returns 0 and the text stays.
  CWString view = u"fixed"_ws;
  EXPECT_EQ(view.loadString(40122), 0);
  EXPECT_EQ(toStdU16(view), u"fixed");
}

TEST_F(LoadStringTest, NothingLoadsWithoutALibrary) {
  setResourceLibraryHandle(nullptr);
  CWStringBuf<16> text(u"old"_ws);
  EXPECT_EQ(text.loadString(40122), 0);
  EXPECT_EQ(text.length(), 0);
}

}  // namespace
