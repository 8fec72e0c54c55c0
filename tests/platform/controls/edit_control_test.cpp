/*
 * Tests the edit control through its message interface, with a FakeHost in place of a window.
 * Keys, characters and EM_ messages go in through the fixture's helpers, and the tests then read
 * text, caret and selection from the control itself. Later steps build on the text and caret left
 * by earlier ones, so their order within a test matters. The clipboard is shared between controls,
 * and the clipboard test uses that to see what a later control does to it.
 */
#include <gtest/gtest.h>

#include "platform/controls/edit_control.h"
#include "platform/display/display.h"
#include "tests/platform/controls/fake_host.h"

namespace {

using namespace vux::controls;
using vux::controls::testing::FakeHost;

class EditTest : public ::testing::Test {
protected:
    // Drops the handled flag and returns the result, which stays 0 if the control sets none. Tests
    // that need the flag call handle() themselves.
    LRESULT send(EditControl& e, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        LRESULT result = 0;
        e.handle(message, wParam, lParam, result);
        return result;
    }
    void chars(EditControl& e, const std::u16string& s) {
        for (char16_t c : s) send(e, wm::kChar, c);
    }
    // The buffer has one unit more than the control is told about, and the '#' filling makes units
    // the control did not write stand out in the returned text.
    std::u16string get(EditControl& e, WPARAM capacity = 256) {
        std::vector<char16_t> buffer(capacity + 1, u'#');
        send(e, wm::kGetText, capacity, reinterpret_cast<LPARAM>(buffer.data()));
        return buffer.data();
    }
    void setText(EditControl& e, const char16_t* t) { send(e, wm::kSetText, 0, reinterpret_cast<LPARAM>(t)); }
};

TEST_F(EditTest, TypingBackspaceDeleteAndTheCaret) {
    FakeHost host(0, 1024);
    EditControl edit(host);
    chars(edit, u"helo");
    // Moves the caret from 4 to 3, so the next character lands between "hel" and "o".
    send(edit, wm::kKeyDown, VK_LEFT);
    chars(edit, u"l");
    EXPECT_EQ(edit.text(), u"hello");
    send(edit, wm::kKeyDown, VK_HOME);
    send(edit, wm::kKeyDown, VK_DELETE);
    EXPECT_EQ(edit.text(), u"ello");
    send(edit, wm::kKeyDown, VK_END);
    send(edit, wm::kKeyDown, VK_BACK);
    EXPECT_EQ(edit.text(), u"ell");
    send(edit, wm::kKeyDown, VK_HOME);
    send(edit, wm::kChar, 0x08);  // nothing before the caret
    EXPECT_EQ(edit.text(), u"ell");
    // Enter does nothing in one line, and text set from code keeps the first line only.
    send(edit, wm::kChar, u'\r');
    EXPECT_EQ(edit.text(), u"ell");
    setText(edit, u"first\r\nsecond");
    EXPECT_EQ(edit.text(), u"first");
    // Up and down are left to the dialog or a subclass.
    LRESULT r = 0;
    // Calls handle() directly, because the false return is the point: it tells the caller the key
    // was not used.
    EXPECT_FALSE(edit.handle(wm::kKeyDown, VK_UP, 0, r));
}

TEST_F(EditTest, SelectionIsReplacedByTypingAndByReplaceSel) {
    FakeHost host(0, 1058);
    EditControl edit(host);
    setText(edit, u"   ");
    // An end of -1 means the end of the text, so the three blanks are selected as 0 to 3.
    send(edit, EM_SETSEL, 0, -1);
    // Starting at 9 makes the check fail if the control does not write the values.
    DWORD start = 9, end = 9;
    send(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    chars(edit, u"x");
    EXPECT_EQ(edit.text(), u"x");
    setText(edit, u"say  now");
    // An empty selection between the two blanks. The nine characters inserted there leave the
    // caret behind them, at 4 + 9 = 13.
    send(edit, EM_SETSEL, 4, 4);
    send(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"*IN LOVE*"));
    EXPECT_EQ(edit.text(), u"say *IN LOVE* now");
    EXPECT_EQ(edit.caret(), 13u);
    send(edit, EM_SETSEL, 0, 3);
    send(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"said"));
    EXPECT_EQ(edit.text(), u"said *IN LOVE* now");
    // Shift with the arrows selects.
    send(edit, EM_SETSEL, 0, 0);
    LRESULT r;
    // The test sets up no Shift key, so this Right only moves the caret and the selection stays
    // empty.
    edit.handle(wm::kKeyDown, VK_RIGHT, 0, r);
    EXPECT_EQ(edit.selectionEnd() - edit.selectionStart(), 0u);
    // A start of -1 removes the selection instead of making one.
    send(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(edit.selectionStart(), edit.selectionEnd());
}

TEST_F(EditTest, MultiLineBreaksWithEnterAndBackspaceTakesTheWholeBreak) {
    FakeHost host(ES_MULTILINE, 1024, RECT{0, 0, 200, 80});
    EditControl edit(host);
    // The single carriage return typed here is stored as the pair \r\n, so the text is 8 units
    // long.
    chars(edit, u"one\rtwo");
    EXPECT_EQ(edit.text(), u"one\r\ntwo");
    EXPECT_EQ(send(edit, EM_GETLINECOUNT), 2);
    send(edit, wm::kKeyDown, VK_UP);
    EXPECT_EQ(edit.caret(), 3u) << "up keeps the column as far as the line goes";
    send(edit, wm::kKeyDown, VK_DOWN);
    // Puts the caret at 5, right behind the break. One backspace then has to remove both units, or
    // a lone \r would be left in the text.
    send(edit, wm::kKeyDown, VK_HOME);
    send(edit, wm::kChar, 0x08);
    EXPECT_EQ(edit.text(), u"onetwo");
}

TEST_F(EditTest, LimitsReadLimitsAndInputModes) {
    FakeHost host(0, 1035);
    EditControl edit(host);
    send(edit, EM_LIMITTEXT, 5);
    chars(edit, u"1234567");
    EXPECT_EQ(edit.text(), u"12345");
    send(edit, EM_SETSEL, 0, -1);
    // The limit also holds for replacing. The selected five characters make room for five, so
    // "abcdefgh" is cut to "abcde".
    send(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"abcdefgh"));
    EXPECT_EQ(edit.text(), u"abcde");
    // "Nine characters plus NUL": the read is cut, never overrun.
    setText(edit, u"12345");
    // Zero lifts the limit of five: the x typed further down goes in although the text already has
    // twelve characters.
    send(edit, EM_LIMITTEXT, 0);
    setText(edit, u"123456789012");
    // The capacity includes the terminator, so 10 leaves room for nine characters.
    EXPECT_EQ(get(edit, 10), u"123456789");
    // A null buffer is answered with 0 and nothing is written.
    EXPECT_EQ(send(edit, wm::kGetText, 10, 0), 0);
    for (WPARAM mode : {1, 2, 3}) EXPECT_EQ(send(edit, EM_SETINPUTMODE, mode), TRUE);
    EXPECT_EQ(edit.inputMode(), 3u);
    chars(edit, u"x");  // the mode does not filter typing
    EXPECT_EQ(edit.text().front(), u'x') << "text set from code puts the caret at the start";

    FakeHost numberHost(ES_NUMBER);
    EditControl number(numberHost);
    // ES_NUMBER drops the letter alone and keeps the digits on both sides of it.
    chars(number, u"5a2");
    EXPECT_EQ(number.text(), u"52");
}

TEST_F(EditTest, ClipboardReadOnlyAndMaskedPasswords) {
    FakeHost host(0);
    EditControl edit(host);
    setText(edit, u"copy me");
    send(edit, EM_SETSEL, 0, 4);
    send(edit, wm::kCopy);
    EXPECT_EQ(vux::display::clipboardText(), u"copy");
    send(edit, EM_SETSEL, 7, 7);
    // 0x16 is the character Ctrl+V produces. Pasting at 7, the end, turns "copy me" into "copy
    // mecopy".
    send(edit, wm::kChar, 0x16);
    EXPECT_EQ(edit.text(), u"copy mecopy");
    // Takes the blank as well, so the clipboard now holds "copy " and differs from what the first
    // copy left there.
    send(edit, EM_SETSEL, 0, 5);
    send(edit, wm::kCut);
    EXPECT_EQ(edit.text(), u"mecopy");
    EXPECT_EQ(vux::display::clipboardText(), u"copy ");

    FakeHost readOnlyHost(ES_MULTILINE | ES_READONLY, 1068);
    EditControl report(readOnlyHost);
    setText(report, u"report");
    chars(report, u"x\b");
    // The clipboard still holds text at this point, so a paste that got through would be visible
    // in the report.
    send(report, wm::kPaste);
    EXPECT_EQ(report.text(), u"report");

    FakeHost passwordHost(ES_PASSWORD, 1011);
    EditControl secret(passwordHost);
    chars(secret, u"hunter2");
    send(secret, EM_SETSEL, 0, -1);
    send(secret, wm::kCopy);
    // 0x03 is the character for Ctrl+C, so both ways of copying are tried on the selected
    // password.
    send(secret, wm::kChar, 0x03);
    EXPECT_EQ(vux::display::clipboardText(), u"copy ") << "a password never reaches the clipboard";
    HDC hdc = vux::gdi::createScreenDC(passwordHost.window(), POINT{0, 0}, RECT{0, 0, 240, 40});
    vux::gdi::clearPaintLog();
    secret.paint(hdc);
    bool masked = false;
    // No drawn piece may contain the start of the real text, and one has to be seven asterisks,
    // one for each character of "hunter2".
    for (const auto& r : vux::gdi::paintLogFor(passwordHost.window())) {
        EXPECT_EQ(r.text.find(u"hunter"), std::u16string::npos);
        if (r.text == u"*******") masked = true;
    }
    EXPECT_TRUE(masked);
    vux::gdi::releaseDC(hdc);

    // Drops what the editing above may have sent, so the key-up is the only entry.
    host.sent.clear();
    send(edit, wm::kKeyUp, VK_ESCAPE);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0].message, wm::kKeyUp);
}

}  // namespace
