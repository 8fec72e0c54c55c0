// Dialog template resources: encoding them and reading them back with bounds checks.
#include "platform/resource/resource.h"

namespace vux::resource {

namespace {

// Longest name or text field accepted in a template, in units.
constexpr std::size_t kMaxFieldUnits = 4096;
// Checked before the item loop, so a damaged count cannot make the decoder build up to 65535
// controls.
constexpr std::size_t kMaxItems = 1024;

class Writer {
public:
    // Low byte first whatever the machine's own order: 0x1234 is stored as 34 12. dword builds on
    // this and puts the low half first.
    void word(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void dword(std::uint32_t v) {
        word(static_cast<std::uint16_t>(v));
        word(static_cast<std::uint16_t>(v >> 16));
    }
    void text(const std::u16string& s) {
        for (char16_t c : s) word(c);
        word(0);
    }
    // Counts from the start of the template, just as Reader::alignTo4 does, so both sides agree on
    // where each control begins.
    void alignTo4() {
        while (bytes.size() % 4 != 0) bytes.push_back(0);
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool word(std::uint16_t& v) {
        // `at` never passes `size`, because each step checks before it advances. The subtraction
        // therefore cannot wrap, whereas at + 2 > size could overflow.
        if (size - at < 2) return fail("the template ends inside a field");
        v = static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
        at += 2;
        return true;
    }
    bool dword(std::uint32_t& v) {
        std::uint16_t lo, hi;
        if (!word(lo) || !word(hi)) return false;
        v = lo | (static_cast<std::uint32_t>(hi) << 16);
        return true;
    }
    bool shortValue(short& v) {
        std::uint16_t w;
        if (!word(w)) return false;
        // Coordinates are signed: the stored word 0xFFF6 comes back as -10.
        v = static_cast<short>(w);
        return true;
    }
    // A string or an ordinal; ordinals of the predefined control classes become their names.
    bool field(std::u16string& out, bool isClass) {
        out.clear();
        std::uint16_t first;
        if (!word(first)) return false;
        // 0xFFFF marks an ordinal, whose number is in the next word. Outside a class field the
        // number is dropped and `out` stays empty, so a caption given by ordinal reads as no text.
        if (first == 0xFFFF) {
            std::uint16_t ordinal;
            if (!word(ordinal)) return false;
            if (isClass) {
                switch (ordinal) {
                case 0x80: out = u"BUTTON"; break;
                case 0x81: out = u"EDIT"; break;
                case 0x82: out = u"STATIC"; break;
                case 0x83: out = u"LISTBOX"; break;
                default: return fail("a control has an unknown class ordinal");
                }
            }
            return true;
        }
        // A first word of 0 skips the loop and yields an empty field. A text of 4096 units passes;
        // one more unit fails.
        for (std::uint16_t c = first; c != 0;) {
            if (out.size() >= kMaxFieldUnits) return fail("a template text is too long");
            out.push_back(static_cast<char16_t>(c));
            if (!word(c)) return false;
        }
        return true;
    }
    bool skip(std::size_t n) {
        if (size - at < n) return fail("the template ends inside a control's creation data");
        at += n;
        return true;
    }
    bool alignTo4() {
        // The outer % 4 turns a pad of 4 into 0: at 18 the pad is 2, at 20 it is 0.
        const std::size_t pad = (4 - at % 4) % 4;
        if (size - at < pad) return fail("the template ends before a control");
        at += pad;
        return true;
    }

    bool fail(const char* why) {
        // Keeps the first reason. It returns false so that callers can report and stop in one
        // statement.
        if (error.empty()) error = why;
        return false;
    }

    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::string error;
};

// Style bit saying that a point size and a font name follow the caption.
constexpr DWORD kSetFont = 0x40;

}  // namespace

std::vector<std::uint8_t> encodeDialogTemplate(const DialogTemplate& dialog) {
    Writer w;
    // No font fields are written, so the bit must go; otherwise a decoder would take the first
    // control's bytes for a font.
    w.dword(dialog.style & ~kSetFont);
    w.dword(dialog.extendedStyle);
    w.word(static_cast<std::uint16_t>(dialog.items.size()));
    w.word(static_cast<std::uint16_t>(dialog.x));
    w.word(static_cast<std::uint16_t>(dialog.y));
    w.word(static_cast<std::uint16_t>(dialog.width));
    w.word(static_cast<std::uint16_t>(dialog.height));
    w.word(0);  // no menu: a soft-key bar comes from its own resource
    w.word(0);  // the standard dialog class
    w.text(dialog.caption);
    for (const DialogItem& item : dialog.items) {
        // The fixed part and the two zero words take 22 bytes. A caption "A" adds 4, making 26, so
        // the first control starts at 28.
        w.alignTo4();
        w.dword(item.style);
        w.dword(item.extendedStyle);
        w.word(static_cast<std::uint16_t>(item.x));
        w.word(static_cast<std::uint16_t>(item.y));
        w.word(static_cast<std::uint16_t>(item.width));
        w.word(static_cast<std::uint16_t>(item.height));
        w.word(item.id);
        w.text(item.className);
        w.text(item.text);
        // Size of the creation data, in bytes; none follows.
        w.word(0);
    }
    w.alignTo4();
    return w.bytes;
}

bool decodeDialogTemplate(const void* data, std::size_t size, DialogTemplate& dialog, std::string& error) {
    dialog = DialogTemplate{};
    if (data == nullptr) {
        error = "there is no template";
        return false;
    }
    Reader r(static_cast<const std::uint8_t*>(data), size);
    std::uint16_t count = 0;
    std::u16string ignored;
    // The && chain reads the fields in their stored order and stops at the first failure, so the
    // order of the calls is the format.
    bool ok = r.dword(dialog.style) && r.dword(dialog.extendedStyle) && r.word(count) && r.shortValue(dialog.x) &&
              r.shortValue(dialog.y) && r.shortValue(dialog.width) && r.shortValue(dialog.height) &&
              r.field(ignored, false) && r.field(ignored, false) && r.field(dialog.caption, false);
    // The font is read only to step over it; its size and name are not kept.
    if (ok && (dialog.style & kSetFont) != 0) {
        std::uint16_t points;
        ok = r.word(points) && r.field(ignored, false);
    }
    if (ok && count > kMaxItems) ok = r.fail("the template has too many controls");
    for (std::uint16_t i = 0; ok && i < count; ++i) {
        DialogItem item;
        std::uint16_t extra = 0;
        // Control classes stored as ordinals come back as names, and `extra` bytes of creation
        // data are skipped after the bounds check.
        ok = r.alignTo4() && r.dword(item.style) && r.dword(item.extendedStyle) && r.shortValue(item.x) &&
             r.shortValue(item.y) && r.shortValue(item.width) && r.shortValue(item.height) && r.word(item.id) &&
             r.field(item.className, true) && r.field(item.text, false) && r.word(extra) && r.skip(extra);
        // Catches a class field that holds only its terminator.
        if (ok && item.className.empty()) ok = r.fail("a control has no class");
        if (ok) dialog.items.push_back(std::move(item));
    }
    // The caller gets a whole dialog or an empty one, never the controls read before the failure.
    // On success `error` is left as it was.
    if (!ok) {
        error = r.error;
        dialog = DialogTemplate{};
    }
    return ok;
}

}  // namespace vux::resource
