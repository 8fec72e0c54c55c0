/*
 * Checks how the custom status store keeps its entries per service, writes them as a UTF-16
 * document, reads them back and links them to menu items and tree items. The fixture points the
 * configuration folder at a temporary directory, so tests can plant a file before loadFile() or
 * inspect the bytes after saveFile(). Round trips use a second store, which proves that the data
 * came from the file and not from memory. Much of the code is about one shared limit: a document
 * longer than the reader's capacity is not read, so adding and writing must both stay below it.
 */
#include "ui/custom_status_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/process_globals.h"
#include "core/session_codes.h"
#include "platform/resource/resource.h"

namespace {

namespace fs = std::filesystem;

// Lives in the fixture and not in FakeMenus, because the tests pass the fake to the store straight
// from new and keep no pointer to ask later.
struct MenuCalls {
  std::vector<std::pair<std::int32_t, std::u16string>> added;  // protocol, text
  std::vector<std::int32_t> removed;                          // command ids
};

// Hands out ids the way the status menus do, from the first custom command id up.
class FakeMenus : public CCustomStatusMenus {
 public:
  // Holds a reference, so the record must outlive the fake. It does, as the fixture member lasts
  // longer than a store local to a test.
  explicit FakeMenus(MenuCalls& c) : calls(c) {}
  std::int32_t addItem(std::int32_t protocol, std::int32_t, const CWString& text) override {
    calls.added.emplace_back(protocol, std::u16string(text.data(), text.length()));
    return next++;
  }
  void removeItem(std::int32_t, std::int32_t, std::int32_t commandId) override {
    calls.removed.push_back(commandId);
  }

 private:
  MenuCalls& calls;
  std::int32_t next = CCustomStatusStore::FIRST_COMMAND_ID;
};

CWString ws(const std::u16string& s) {
  return CWString::fromChars(s.data(), static_cast<std::int32_t>(s.size()));
}
std::u16string str(const CWString& s) { return std::u16string(s.data(), s.length()); }

// Turns a small number into a handle. These tests just compare such handles, so no tree control
// has to exist behind them.
HTREEITEM item(std::intptr_t n) { return reinterpret_cast<HTREEITEM>(n); }

// Writes the low byte first whatever the host's byte order, with no byte order mark: U+4F60
// becomes 60 4F. A surrogate pair passes through as two units, four bytes.
std::string utf16le(const std::u16string& s) {
  std::string out;
  for (char16_t u : s) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

class CustomStatusStoreTest : public ::testing::Test {
 protected:
  // Process id and test name make the folder unique, so parallel runs do not share files, and
  // clearing it first removes leftovers of an aborted run. The variable has to be set before a
  // store looks for its file.
  void SetUp() override {
    home = fs::temp_directory_path() /
           ("vux-custom-status-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    file = home / "Vux" / "CustomStatuses.xml";
  }
  void TearDown() override { fs::remove_all(home); }

  // Gives an empty string when the file cannot be opened, so a save that wrote nothing shows up as
  // a mismatch.
  std::string fileBytes() const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opening a stream does not create folders, so the parent is made first. Earlier content is
  // replaced, and the temporary stream closes at the end of the statement, which puts the bytes in
  // place before a loadFile() that follows.
  void writeFile(const std::string& bytes) const {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::vector<std::u16string> texts(CCustomStatusStore& store, std::int32_t protocol) {
    std::vector<std::u16string> out;
    for (std::int32_t i = 0; i < store.count(protocol); ++i) out.push_back(str(store.at(i, protocol)->text));
    return out;
  }

  fs::path home;
  fs::path file;
  MenuCalls calls;
};

TEST_F(CustomStatusStoreTest, NoEntriesWriteAnEmptyDocument) {
  CCustomStatusStore store(new FakeMenus(calls));
  store.loadFile();
  for (std::int32_t p = 1; p <= 6; ++p) EXPECT_EQ(store.count(p), 0);
  // The test made just the outer folder, so saving must also create the one the file goes in.
  store.saveFile();
  EXPECT_EQ(fileBytes(), utf16le(u"<statuses></statuses>"));
}

TEST_F(CustomStatusStoreTest, WritesEveryServiceInFileOrderWithEscapedTexts) {
  // Entries are added in an order unlike the file's: MSN comes first here and last in the
  // document. Within MSN the order of adding is kept, so the busy entry precedes the not available
  // one.
  CCustomStatusStore store(new FakeMenus(calls));
  EXPECT_EQ(store.add(item(1), STATUS_BUSY, u"in a meeting"_ws, PROTOCOL_MSN), CUSTOM_STATUS_ADDED);
  EXPECT_EQ(store.add(item(2), STATUS_AWAY, u"Tom & Jerry's <\"show\">"_ws, PROTOCOL_JABBER),
            CUSTOM_STATUS_ADDED);
  store.add(item(3), STATUS_INVISIBLE, u"x"_ws, PROTOCOL_YAHOO);
  store.add(item(4), STATUS_AWAY, u"lunch"_ws, PROTOCOL_AOL);
  store.add(item(5), STATUS_ONLINE, u"\u4f60\u597d \U0001F600"_ws, PROTOCOL_GOOGLE_TALK);
  store.add(item(6), STATUS_NOT_AVAILABLE, u"gone"_ws, PROTOCOL_MSN);
  // ICQ has no list in the store, so the entry is refused and must leave no trace in the document
  // below.
  EXPECT_EQ(store.add(item(7), STATUS_AWAY, u"icq"_ws, PROTOCOL_ICQ), CUSTOM_STATUS_NO_LIST);
  store.saveFile();
  // The ids in the file are fixed words and not the displayed names; STATUS_BUSY is written as DND
  // and STATUS_NOT_AVAILABLE as NA.
  EXPECT_EQ(fileBytes(),
            utf16le(u"<statuses>"
                    u"<transport name = 'AOL'><status id = 'AWAY'>lunch</status></transport>"
                    u"<transport name = 'Jabber'><status id = 'AWAY'>Tom &amp; Jerry&apos;s "
                    u"&lt;&quot;show&quot;&gt;</status></transport>"
                    u"<transport name = 'Google'><status id = 'ONLINE'>\u4f60\u597d "
                    u"\U0001F600</status></transport>"
                    u"<transport name = 'Yahoo'><status id = 'INVISIBLE'>x</status></transport>"
                    u"<transport name = 'MSN'><status id = 'DND'>in a meeting</status>"
                    u"<status id = 'NA'>gone</status></transport>"
                    u"</statuses>"));
}

TEST_F(CustomStatusStoreTest, ReadsBackWhatItWrote) {
  const std::u16string cyrillic(CCustomStatus::MAX_TEXT_UNITS, u'\u0416');
  // Half as many emoji as units, since each takes a surrogate pair: 127 of them fill the 254 units
  // exactly and must come back uncut.
  std::u16string emoji;
  for (int i = 0; i < CCustomStatus::MAX_TEXT_UNITS / 2; ++i) emoji += u"\U0001F600";
  // Contains a literal entity as user text. Its ampersand must be escaped on writing and decoded
  // once on reading; decoding twice would turn it into a bare ampersand.
  const std::u16string entities = u"&&'\"<>&amp; ''";
  {
    CCustomStatusStore store(nullptr);
    store.add(item(1), STATUS_AWAY, ws(cyrillic), PROTOCOL_MSN);
    store.add(item(2), STATUS_BUSY, ws(emoji), PROTOCOL_JABBER);
    store.add(item(3), STATUS_ONLINE, ws(entities), PROTOCOL_JABBER);
    store.add(item(4), STATUS_INVISIBLE, u" spaced  out "_ws, PROTOCOL_YAHOO);
    store.saveFile();
  }
  CCustomStatusStore store(nullptr);
  store.loadFile();
  EXPECT_EQ(texts(store, PROTOCOL_MSN), std::vector<std::u16string>{cyrillic});
  EXPECT_EQ(texts(store, PROTOCOL_JABBER), (std::vector<std::u16string>{emoji, entities}));
  EXPECT_EQ(texts(store, PROTOCOL_YAHOO), std::vector<std::u16string>{u" spaced  out "});
  EXPECT_EQ(store.at(0, PROTOCOL_JABBER)->type, STATUS_BUSY);
  EXPECT_EQ(store.at(1, PROTOCOL_JABBER)->type, STATUS_ONLINE);
  EXPECT_EQ(store.at(0, PROTOCOL_JABBER)->protocol, PROTOCOL_JABBER);
  EXPECT_EQ(store.at(0, PROTOCOL_YAHOO)->type, STATUS_INVISIBLE);
}

TEST_F(CustomStatusStoreTest, TextsAreCutAtACharacterBoundary) {
  // 253 letters and a pair make 255 units, one more than allowed, so the pair is dropped whole and
  // 253 remain.
  std::u16string text(CCustomStatus::MAX_TEXT_UNITS - 1, u'a');
  text += u"\U0001F600";  // its second half would be unit 255
  CCustomStatusStore store(nullptr);
  store.add(item(1), STATUS_AWAY, ws(text), PROTOCOL_MSN);
  EXPECT_EQ(str(store.at(0, PROTOCOL_MSN)->text), text.substr(0, CCustomStatus::MAX_TEXT_UNITS - 1));

  // Read from a file, a longer text is cut the same way.
  writeFile(utf16le(u"<statuses><transport name = 'MSN'><status id = 'AWAY'>" + text + u"bc" +
                    u"</status><status id = 'NA'>" + std::u16string(300, u'z') +
                    u"</status></transport></statuses>"));
  CCustomStatusStore read(nullptr);
  read.loadFile();
  // The first text has 257 units in the file. Once the pair fails to fit, the letters behind it
  // must not move up into the free unit. The 300 plain letters are cut to the full 254.
  EXPECT_EQ(texts(read, PROTOCOL_MSN),
            (std::vector<std::u16string>{text.substr(0, CCustomStatus::MAX_TEXT_UNITS - 1),
                                         std::u16string(CCustomStatus::MAX_TEXT_UNITS, u'z')}));
}

TEST_F(CustomStatusStoreTest, SkipsUnknownElementsAndReadsTheRest) {
  writeFile(utf16le(
      u"<anything><transport name = 'Sametime'><status id = 'AWAY'>no</status></transport>"
      u"<transport other='x' name='MSN'><status id = 'away'>no</status><note>no</note>"
      u"<status id='NA' id2='DND'>one<b>two</b></status></transport>"
      u"<transport name='Jabber' name='Yahoo'><status id='ONLINE'>yahoo</status></transport>"
      u"<Transport name='AOL'><status id='AWAY'>no</status></Transport>"
      u"<transport name='MSN'><status id='INVISIBLE'>three</status></transport>"
      u"<transport><status id='AWAY'>no</status></transport></anything></statuses>"
      u"</statuses>"));
  // Not a document: nothing is read.
  CCustomStatusStore bad(nullptr);
  bad.loadFile();
  for (std::int32_t p = 1; p <= 6; ++p) EXPECT_EQ(bad.count(p), 0);

  writeFile(utf16le(
      u"<anything><transport name = 'Sametime'><status id = 'AWAY'>no</status></transport>"
      u"<transport other='x' name='MSN'><status id = 'away'>no</status><note>no</note>"
      u"<status id='NA' id2='DND'>one<b>two</b></status></transport>"
      u"<transport name='Jabber' name2='Yahoo'><status id='ONLINE'>jabber</status></transport>"
      u"<Transport name='AOL'><status id='AWAY'>no</status></Transport>"
      u"<transport name='MSN'><status id='INVISIBLE'>three</status></transport>"
      u"<transport><status id='AWAY'>no</status></transport><statuses/></anything>"
      u"</statuses>"));
  // The first closing tag is not at the end.
  CCustomStatusStore early(nullptr);
  early.loadFile();
  EXPECT_EQ(early.count(PROTOCOL_MSN), 0);

  // With a proper root element the same kind of content is read. The unknown service, the nameless
  // one, the capitalized element, the lower-case id and the note are passed over one by one
  // without ending the read.
  writeFile(utf16le(
      u"<statuses><transport name = 'Sametime'><status id = 'AWAY'>no</status></transport>"
      u"<transport other='x' name='MSN'><status id = 'away'>no</status><note>no</note>"
      u"<status id='NA' id2='DND'>one<b>two</b></status></transport>"
      u"<transport name='Jabber' name2='Yahoo'><status id='ONLINE'>jabber</status></transport>"
      u"<Transport name='AOL'><status id='AWAY'>no</status></Transport>"
      u"<transport name='MSN'><status id='INVISIBLE'>three</status></transport>"
      u"<transport><status id='AWAY'>no</status></transport></statuses>"));
  CCustomStatusStore store(nullptr);
  store.loadFile();
  // Text inside a nested element joins its parent's, giving onetwo, and a second MSN element adds
  // to the same list instead of replacing it. The attributes id2 and name2 have no effect.
  EXPECT_EQ(texts(store, PROTOCOL_MSN), (std::vector<std::u16string>{u"onetwo", u"three"}));
  EXPECT_EQ(store.at(0, PROTOCOL_MSN)->type, STATUS_NOT_AVAILABLE);
  EXPECT_EQ(store.at(1, PROTOCOL_MSN)->type, STATUS_INVISIBLE);
  EXPECT_EQ(texts(store, PROTOCOL_JABBER), std::vector<std::u16string>{u"jabber"});
  EXPECT_EQ(store.count(PROTOCOL_AOL), 0);
  EXPECT_EQ(store.count(PROTOCOL_YAHOO), 0);
}

TEST_F(CustomStatusStoreTest, AFileIsReadOnlyWhenItEndsAtItsClosingTag) {
  const std::u16string good =
      u"<statuses><transport name = 'MSN'><status id = 'AWAY'>hi</status></transport></statuses>";
  std::u16string padded = good;
  // Position 10 is just behind the opening tag, so the spaces lie between elements. They alone
  // fill the capacity and push the closing tag out of reach.
  padded.insert(10, std::u16string(CCustomStatusStore::DOCUMENT_CAPACITY, u' '));
  // Pairs the file's bytes with whether they can be read. Even a line break after the closing tag
  // makes the file unreadable.
  const std::vector<std::pair<std::string, bool>> cases = {
      {utf16le(good), true},
      {utf16le(good + u"\n"), false},
      {utf16le(good + u"\r\n"), false},
      {utf16le(good + u"</statuses>"), false},
      {utf16le(good) + "x", true},  // a lone trailing byte is no unit
      {utf16le(good.substr(0, good.size() - 1)), false},
      {utf16le(padded), false},            // the closing tag lies beyond what is read
      {"", false},
      {std::string(good.begin(), good.end()), false},  // not UTF-16
  };
  // A new store per case keeps entries from adding up. The byte count in the message tells which
  // case failed.
  for (const auto& [bytes, readable] : cases) {
    writeFile(bytes);
    CCustomStatusStore store(nullptr);
    store.loadFile();
    EXPECT_EQ(store.count(PROTOCOL_MSN), readable ? 1 : 0) << bytes.size() << " bytes";
  }
}

TEST_F(CustomStatusStoreTest, MenusGetIdsInTheirOrderAndResolveBack) {
  writeFile(utf16le(u"<statuses><transport name = 'MSN'><status id = 'AWAY'>m1</status>"
                    u"<status id = 'DND'>m2</status></transport><transport name = 'Jabber'>"
                    u"<status id = 'NA'>j</status></transport></statuses>"));
  CCustomStatusStore store(new FakeMenus(calls));
  store.loadFile();
  // Loading alone asks for no menu ids; this call does. It goes through the services in the
  // store's order, so Jabber's entry gets 55555 although the file names MSN first, and MSN's two
  // follow with 55556 and 55557.
  store.buildMenus();
  EXPECT_EQ(store.at(0, PROTOCOL_JABBER)->commandId, 55555);
  EXPECT_EQ(store.at(0, PROTOCOL_MSN)->commandId, 55556);
  EXPECT_EQ(store.at(1, PROTOCOL_MSN)->commandId, 55557);
  ASSERT_NE(store.findByCommandId(55557), nullptr);
  EXPECT_EQ(str(store.findByCommandId(55557)->text), u"m2");
  EXPECT_EQ(store.findByCommandId(55558), nullptr);
  EXPECT_EQ(store.findByCommandId(0), nullptr);

  // Entries added later take the next ids; removal gives the item back to the menus.
  store.add(item(9), STATUS_AWAY, u"new"_ws, PROTOCOL_MSN);
  // Once the menus are there, add() fetches the id itself, continuing at 55558.
  EXPECT_EQ(store.at(2, PROTOCOL_MSN)->commandId, 55558);
  // Entries read from a file came without a tree item, so one is attached by index. Lookups by
  // handle stay within the given service, as the Jabber query below shows.
  store.setTreeItem(0, PROTOCOL_MSN, item(7));
  EXPECT_EQ(store.findByTreeItem(item(7), PROTOCOL_MSN), store.at(0, PROTOCOL_MSN));
  EXPECT_EQ(store.findByTreeItem(item(7), PROTOCOL_JABBER), nullptr);
  store.removeByTreeItem(item(7), PROTOCOL_MSN);
  store.removeByTreeItem(item(8), PROTOCOL_MSN);
  // Just one removal reached the menus, 55556 for the first MSN entry. The handle 8 belongs to no
  // entry, so removing it changes nothing. The remaining entries move up, which leaves index 2
  // past the end and null.
  EXPECT_EQ(calls.removed, std::vector<std::int32_t>{55556});
  EXPECT_EQ(texts(store, PROTOCOL_MSN), (std::vector<std::u16string>{u"m2", u"new"}));
  EXPECT_EQ(store.at(2, PROTOCOL_MSN), nullptr);
}

TEST_F(CustomStatusStoreTest, RefusesEntriesBeyondWhatTheReaderAccepts) {
  CCustomStatusStore store(new FakeMenus(calls));
  // Every '"' of a text takes six units in the file.
  const std::u16string quotes(CCustomStatus::MAX_TEXT_UNITS, u'"');
  std::int32_t added = 0;
  while (store.add(item(added + 1), STATUS_AWAY, ws(quotes), PROTOCOL_JABBER) ==
         CUSTOM_STATUS_ADDED) {
    ++added;
    // Ends the test if add() should stop refusing, as the loop would otherwise run on without
    // limit.
    ASSERT_LT(added, 10);
  }
  // A text of 254 quotes takes 1524 units once escaped. Three need 4572 plus markup and fit; a
  // fourth would bring the texts alone to 6096.
  EXPECT_EQ(added, 3);
  EXPECT_EQ(store.count(PROTOCOL_JABBER), 3);
  // The refused fourth entry must not have reached the menus, or an item without an entry would be
  // left there.
  EXPECT_EQ(calls.added.size(), 3u);
  // A short one still fits; a long one for another service does not.
  EXPECT_TRUE(store.fits(STATUS_AWAY, u"short"_ws, PROTOCOL_MSN));
  // The capacity is shared by the services, so Jabber's entries use up the room for MSN as well.
  EXPECT_EQ(store.add(item(20), STATUS_AWAY, ws(quotes), PROTOCOL_MSN), CUSTOM_STATUS_FILE_FULL);
  // Editing an entry counts it only once.
  EXPECT_FALSE(store.fits(STATUS_BUSY, ws(quotes), PROTOCOL_JABBER));
  // Naming item 2 takes its 1524 units out of the sum, so the new text is counted as the third and
  // not the fourth.
  EXPECT_TRUE(store.fits(STATUS_BUSY, ws(quotes), PROTOCOL_JABBER, item(2)));

  store.saveFile();
  const std::string bytes = fileBytes();
  // The capacity counts units and the file holds bytes, hence the factor of two.
  EXPECT_LE(bytes.size(), 2u * CCustomStatusStore::DOCUMENT_CAPACITY);
  CCustomStatusStore read(nullptr);
  read.loadFile();
  EXPECT_EQ(texts(read, PROTOCOL_JABBER), std::vector<std::u16string>(3, quotes));
}

// A file of an older writer may hold texts that take more room when written again; the writer
// then leaves out whole entries, and the file stays readable.
TEST_F(CustomStatusStoreTest, WriterLeavesOutWholeEntriesThatNoLongerFit) {
  const std::u16string quotes(190, u'"');  // 190 units now, 1140 once escaped
  std::u16string doc = u"<statuses><transport name = 'MSN'>";
  for (int i = 0; i < 6; ++i) doc += u"<status id = 'AWAY'>" + quotes + u"</status>";
  doc += u"<status id = 'NA'>last</status></transport></statuses>";
  // Guards the setup: a document over the capacity would not be read at all, and the test would
  // prove nothing about writing.
  ASSERT_LE(doc.size(), static_cast<std::size_t>(CCustomStatusStore::DOCUMENT_CAPACITY));
  writeFile(utf16le(doc));
  CCustomStatusStore store(nullptr);
  store.loadFile();
  ASSERT_EQ(store.count(PROTOCOL_MSN), 7);
  store.saveFile();
  EXPECT_LE(fileBytes().size(), 2u * CCustomStatusStore::DOCUMENT_CAPACITY);

  CCustomStatusStore read(nullptr);
  read.loadFile();
  // Four escaped texts take 4560 units, and a fifth would make 5700, so the fifth and sixth are
  // left out. The writer goes on after an entry that does not fit, which is why the short last one
  // is still written.
  EXPECT_EQ(texts(read, PROTOCOL_MSN),
            (std::vector<std::u16string>{quotes, quotes, quotes, quotes, u"last"}));
}

TEST_F(CustomStatusStoreTest, RootItemsByType) {
  CCustomStatusStore store(nullptr);
  EXPECT_EQ(store.rootItemFor(STATUS_AWAY), nullptr);
  store.setRootItem(item(10), STATUS_AWAY);
  store.setRootItem(item(11), STATUS_BUSY);
  store.setRootItem(item(12), STATUS_AWAY);
  EXPECT_EQ(store.rootItemFor(STATUS_AWAY), item(12));
  EXPECT_EQ(store.typeOfRootItem(item(11)), STATUS_BUSY);
  EXPECT_EQ(store.typeOfRootItem(item(12)), STATUS_AWAY);
  // Setting item 12 for the same type replaced item 10, so the old handle no longer resolves.
  EXPECT_EQ(store.typeOfRootItem(item(10)), -1);
  // Types without a root item give null from rootItemFor(), yet a null handle must not be taken
  // for one of them.
  EXPECT_EQ(store.typeOfRootItem(nullptr), -1);
  store.clearRootItems();
  EXPECT_EQ(store.rootItemFor(STATUS_BUSY), nullptr);
  EXPECT_EQ(store.typeOfRootItem(item(11)), -1);
  EXPECT_EQ(store.statusTypeName(STATUS_FREE_FOR_CHAT).length(), 0);
}

TEST_F(CustomStatusStoreTest, TypeNamesComeFromTheResourceLibraryWhileTheStoreLives) {
  const fs::path library = home / "strings.res";
  vux::resource::Builder builder;
  const std::vector<std::pair<std::int32_t, std::u16string>> names = {
      {40256, u"Online"}, {40257, u"Away"}, {40232, u"Not available"}, {40258, u"Busy"},
      {40233, u"Invisible"}};
  for (const auto& [id, text] : names) ASSERT_TRUE(builder.addString(id, text));
  std::string error;
  ASSERT_TRUE(builder.writeFile(library.string(), error)) << error;
  // The loader finds the library through this variable, so it must be set before LoadLibraryW. It
  // is unset at the end to keep later tests from picking up this file.
  setenv("VUX_PLENWICK", library.c_str(), 1);
  HMODULE handle = LoadLibraryW(u"Plenwick.dll");
  ASSERT_NE(handle, nullptr);
  setResourceLibraryHandle(handle);
  {
    CCustomStatusStore store(nullptr);
    EXPECT_EQ(str(CCustomStatusStore::statusTypeName(STATUS_ONLINE)), u"Online");
    EXPECT_EQ(str(CCustomStatusStore::statusTypeName(STATUS_AWAY)), u"Away");
    EXPECT_EQ(str(CCustomStatusStore::statusTypeName(STATUS_NOT_AVAILABLE)), u"Not available");
    EXPECT_EQ(str(CCustomStatusStore::statusTypeName(STATUS_BUSY)), u"Busy");
    EXPECT_EQ(str(CCustomStatusStore::statusTypeName(STATUS_INVISIBLE)), u"Invisible");
    EXPECT_EQ(CCustomStatusStore::statusTypeName(STATUS_OFFLINE).length(), 0);
  }
  // The library is still loaded and its handle still set here, so the empty name results from the
  // store being gone.
  EXPECT_EQ(CCustomStatusStore::statusTypeName(STATUS_ONLINE).length(), 0);
  // The handle is cleared before the library is freed, so that no later lookup goes through a
  // freed one.
  setResourceLibraryHandle(nullptr);
  FreeLibrary(handle);
  unsetenv("VUX_PLENWICK");
}

TEST_F(CustomStatusStoreTest, UnwritablePlaceWritesNothing) {
  CCustomStatusStore store(nullptr);
  store.add(item(1), STATUS_AWAY, u"x"_ws, PROTOCOL_MSN);
  fs::create_directories(file);  // a folder where the file would go
  // Opening a folder for writing fails. The save must leave the folder as it is, and loading from
  // the same place afterwards must give an empty store.
  store.saveFile();
  EXPECT_TRUE(fs::is_directory(file));
  CCustomStatusStore read(nullptr);
  read.loadFile();
  EXPECT_EQ(read.count(PROTOCOL_MSN), 0);
}

}  // namespace
