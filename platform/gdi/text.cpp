// Fonts and text through pango: one shared pango context, so that what a control measures is
// what it draws, whichever context it measured in.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/utf.h"

namespace vux::gdi {

namespace {

// Turns UTF-16 text into pango layouts, then measures them or draws them on a device context.
// createLayout() builds the layouts from the one context in state(), which is why measured and
// drawn sizes agree. Text passes through cleanText(), in DrawTextW also stripPrefixes(), and then
// toUtf8() before pango gets it. Drawing runs between beginDrawing() and endDrawing() and is then
// logged. Several functions hold drawingLock() while calling others that take it again, so the
// lock has to be recursive.
struct TextState {
    std::string family = "DejaVu Sans";
    int pixelSize = 12;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
};

// The context is built on the first call and kept until the process ends. Changing the default
// font later only changes the two plain fields, not the context.
TextState& state() {
    static TextState s;
    if (!s.context) {
        s.fontMap = pango_cairo_font_map_new();
        s.context = pango_font_map_create_context(s.fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Whole-pixel advances keep measurements stable and exact for fixed-width fonts.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(s.context, options);
        cairo_font_options_destroy(options);
        // The resolution only matters for sizes given in points. The fonts made here use absolute
        // pixel sizes, which it does not scale.
        pango_cairo_context_set_resolution(s.context, 96.0);
    }
    return s;
}

// Text as a layout takes it: NUL and other control units (except line breaks and tabs
// where wanted) become spaces, and an unpaired surrogate becomes U+FFFD.
std::u16string cleanText(const char16_t* text, std::size_t count, bool keepBreaks) {
    std::u16string out(text, count);
    for (auto& c : out) {
        // Units are replaced one for one, so the length stays the same. Without keepBreaks, tabs
        // and line breaks become spaces as well, which stops them from starting a new line in the
        // layout.
        if (c < 0x20 && !(keepBreaks && (c == u'\r' || c == u'\n' || c == u'\t'))) c = u' ';
    }
    return out;
}

// "&x" shows x, "&&" shows "&"; a trailing "&" is dropped.
std::u16string stripPrefixes(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // Taking the next unit without looking at it is what turns "&&" into "&": "a&&b&c&"
            // comes out as "a&bc".
            if (i + 1 < text.size()) out.push_back(text[++i]);
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// A negative count means the text ends at its NUL. Null text counts as 0 whatever the count says,
// so DrawTextW never reads past the empty string it puts in its place.
std::size_t unitCount(LPCWSTR text, int count) {
    if (!text) return 0;
    if (count >= 0) return static_cast<std::size_t>(count);
    std::size_t n = 0;
    while (text[n]) ++n;
    return n;
}

void fillBackground(cairo_t* cr, COLORREF colour, double x, double y, double w, double h) {
    setSourceColour(cr, colour);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Sets both the colour and the antialiasing anew, because a background fill before it leaves its
// own colour, and in DrawTextW also switched-off antialiasing, in the cairo context.
void showLayout(cairo_t* cr, PangoLayout* layout, COLORREF colour, double x, double y) {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    setSourceColour(cr, colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

}  // namespace

std::string toUtf8(const char16_t* text, std::size_t count) { return platform::utf16ToUtf8(std::u16string_view(text, count)); }

std::string toUtf8(const std::u16string& text) { return toUtf8(text.data(), text.size()); }

// Decodes by hand and never fails: a broken sequence becomes U+FFFD and decoding goes on behind
// it. Code points above U+FFFF become surrogate pairs.
std::u16string fromUtf8(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // This value and a length of 1 stand for bytes that can't begin a sequence, such as a lone
        // 0x80 or 0xFF, so each of them gives one U+FFFD.
        std::uint32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // The text ends inside the sequence. Only the lead byte is used up here, and the bytes
            // after it are looked at one by one.
            if (i + len > text.size()) {
                len = 1;
            } else {
                // The shift leaves just the payload bits of the lead byte. For E2 82 AC the mask
                // is 0x0F and c starts at 2, becomes 0x82 and ends as 0x20AC, the euro sign.
                c = b & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    auto n = static_cast<unsigned char>(text[i + k]);
                    if ((n & 0xC0) != 0x80) {
                        c = 0xFFFD;
                        // Stops in front of the byte that doesn't fit, so it is decoded in its own
                        // right: E2 41 42 gives U+FFFD, then "A" and "B".
                        len = k;
                        break;
                    }
                    c = (c << 6) | (n & 0x3F);
                }
            }
        }
        i += len;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            // Worked through for U+1F600: the rest is 0xF600, whose upper bits 0x3D give 0xD83D
            // and whose lower ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            // A four-byte sequence can encode values beyond U+10FFFF, which UTF-16 can't hold.
            // Those end up here as U+FFFD.
            out.push_back(static_cast<char16_t>(c > 0xFFFF ? 0xFFFD : c));
        }
    }
    return out;
}

void setDefaultFont(const std::string& family, int pixelSize) {
    std::lock_guard guard(drawingLock());
    // An empty family or a size of zero or less goes back to the built-in default. Fonts already
    // created keep the description they were given.
    state().family = family.empty() ? "DejaVu Sans" : family;
    state().pixelSize = pixelSize > 0 ? pixelSize : 12;
}

std::string defaultFontFamily() { return state().family; }
int defaultFontPixelSize() { return state().pixelSize; }

// The result belongs to the caller, who frees it with pango_font_description_free(). It is a copy
// even for a known font, so that freeing it leaves the font object intact.
PangoFontDescription* describeFont(HFONT font) {
    auto found = find<Font>(font, ObjectKind::Font);
    if (found && found->description) return pango_font_description_copy(found->description);
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, state().family.c_str());
    pango_font_description_set_absolute_size(d, state().pixelSize * PANGO_SCALE);
    return d;
}

// The caller owns the layout and releases it with g_object_unref(). Pango copies the description
// it is given, so the local one can be freed at once.
PangoLayout* createLayout(HFONT font) {
    std::lock_guard guard(drawingLock());
    PangoLayout* layout = pango_layout_new(state().context);
    PangoFontDescription* d = describeFont(font);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    return layout;
}

// Measures without wrapping and counts each "&" as a visible character, unlike DrawTextW. Empty
// text has width 0 but still the height of one line.
SIZE measureText(HFONT font, const std::u16string& text) {
    std::lock_guard guard(drawingLock());
    PangoLayout* layout = createLayout(font);
    std::string utf8 = toUtf8(cleanText(text.data(), text.size(), false));
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return SIZE{w, h};
}

}  // namespace vux::gdi

using namespace vux::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    auto font = std::make_shared<Font>();
    font->description = pango_font_description_new();
    std::u16string face;
    // A face name may fill the whole array without a closing NUL, so the index bound has to be
    // checked before the unit is read.
    for (int i = 0; i < LF_FACESIZE && lf->lfFaceName[i]; ++i) face.push_back(lf->lfFaceName[i]);
    std::string family = face.empty() ? defaultFontFamily() : toUtf8(face);
    pango_font_description_set_family(font->description, family.c_str());
    int px = defaultFontPixelSize();
    // A negative height is the pixel size itself, so -16 gives 16. A positive 20 gives 20 * 0.8 +
    // 0.5 = 16.5, cut to 16. Zero keeps the default size.
    if (lf->lfHeight < 0) {
        px = -lf->lfHeight;
    } else if (lf->lfHeight > 0) {
        // A cell height holds the internal leading too.
        px = std::max(1, static_cast<int>(lf->lfHeight * 0.8 + 0.5));
    }
    px = std::min(px, 400);
    pango_font_description_set_absolute_size(font->description, px * PANGO_SCALE);
    // Zero or less means no preference and becomes normal weight. Other values are brought into
    // 100 to 1000, the range pango's weights cover.
    int weight = lf->lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf->lfWeight, 100, 1000);
    pango_font_description_set_weight(font->description, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(font->description, lf->lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return static_cast<HFONT>(addObject(font));
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    auto dc = findDC(hdc);
    if (!dc || !metrics) return FALSE;
    std::lock_guard guard(drawingLock());
    PangoLayout* layout = createLayout(fontOfDC(hdc));
    PangoFontMetrics* m = pango_context_get_metrics(pango_layout_get_context(layout),
                                                    pango_layout_get_font_description(layout), nullptr);
    // One letter is enough to get the line height, so tmHeight matches what measureText() gives
    // for a single line in the same font.
    pango_layout_set_text(layout, "x", 1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    *metrics = TEXTMETRICW{};
    metrics->tmHeight = h;
    metrics->tmAscent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
    // Taken as the remainder, so that ascent and descent add up to tmHeight exactly. Rounding the
    // descent separately could leave them a pixel apart.
    metrics->tmDescent = h - metrics->tmAscent;
    metrics->tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m));
    metrics->tmMaxCharWidth = metrics->tmAveCharWidth * 2;
    metrics->tmWeight = pango_font_description_get_weight(pango_layout_get_font_description(layout));
    pango_font_metrics_unref(m);
    g_object_unref(layout);
    return TRUE;
}

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    auto dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->textColour;
    // Only the three colour bytes are stored. A colour set here can therefore never be mistaken
    // for CLR_INVALID when a later call returns it as the old one.
    dc->textColour = colour & 0xFFFFFF;
    return old;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
    auto dc = findDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->bkColour;
    dc->bkColour = colour & 0xFFFFFF;
    return old;
}

int SetBkMode(HDC hdc, int mode) {
    auto dc = findDC(hdc);
    // An unknown mode leaves the context as it was and returns 0, the same answer as for an
    // unknown context.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    // A negative count is refused here, while DrawTextW takes it as NUL-terminated text. Null text
    // is accepted with a count of 0 and measured as empty.
    if (!findDC(hdc) || !size || count < 0 || (!text && count > 0)) return FALSE;
    *size = measureText(fontOfDC(hdc), std::u16string(text ? text : u"", static_cast<std::size_t>(count)));
    return TRUE;
}

// Builds one layout and uses it for measuring, placing and drawing, so the returned height is that
// of the text as laid out. Returns 0 when the context is unknown or the rectangle is null.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    auto dc = findDC(hdc);
    if (!dc || !rect) return 0;
    std::lock_guard guard(drawingLock());
    std::u16string shown = cleanText(text ? text : u"", unitCount(text, count), !(format & DT_SINGLELINE));
    if (!(format & DT_NOPREFIX)) shown = stripPrefixes(shown);
    PangoLayout* layout = createLayout(fontOfDC(hdc));
    std::string utf8 = toUtf8(shown);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    // A rectangle whose right side lies left of its left side counts as having no width.
    int boxWidth = std::max<LONG>(0, rect->right - rect->left);
    if ((format & DT_WORDBREAK) && boxWidth > 0) {
        // Pango takes widths in units of 1/PANGO_SCALE pixel. With a width set, it places centred
        // and right-aligned lines itself, which is why x is not moved for wrapped text further
        // down.
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (format & DT_CENTER) pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        if (format & DT_RIGHT) pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    } else if (format & DT_END_ELLIPSIS) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    // Only the right and bottom edges change, and nothing is drawn or logged: 40x15 text at left
    // 10, top 20 gives right 50, bottom 35.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + w;
        rect->bottom = rect->top + h;
        g_object_unref(layout);
        return h;
    }
    double x = rect->left, y = rect->top;
    // In a box 100 wide, text of width 40 moves by 30 when centred and by 60 when right-aligned.
    // Text of width 140 moves by -20 when centred and sticks out on both sides.
    if (!(format & DT_WORDBREAK)) {
        if (format & DT_CENTER) x += (boxWidth - w) / 2;
        else if (format & DT_RIGHT) x += boxWidth - w;
    }
    // Vertical placement applies to single-line text only. Otherwise the text starts at the top
    // whatever DT_VCENTER or DT_BOTTOM say.
    if (format & DT_SINGLELINE) {
        int boxHeight = rect->bottom - rect->top;
        if (format & DT_VCENTER) y += (boxHeight - h) / 2;
        else if (format & DT_BOTTOM) y += boxHeight - h;
    }
    cairo_t* cr = beginDrawing(hdc);
    if (cr) {
        // The clip is set before the background is filled, so that neither the fill nor the glyphs
        // leave the rectangle.
        if (!(format & DT_NOCLIP)) {
            cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
            cairo_clip(cr);
        }
        if (dc->bkMode == OPAQUE) {
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            // Wrapped lines can lie anywhere across the box, so the whole box width is filled for
            // them. Unwrapped text gets a background just as wide as itself.
            fillBackground(cr, dc->bkColour, (format & DT_WORDBREAK) ? rect->left : x, y,
                           (format & DT_WORDBREAK) ? boxWidth : w, h);
        }
        showLayout(cr, layout, dc->textColour, x, y);
        endDrawing(hdc, cr);
    }
    g_object_unref(layout);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Text;
    // Holds the measured extent of the text, not cut to the clip rectangle.
    record.rect = RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x) + w, static_cast<LONG>(y) + h};
    record.colour = dc->textColour;
    record.text = shown;
    logPaint(hdc, record);
    return h;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count, const INT* dx) {
    auto dc = findDC(hdc);
    if (!dc || (!text && count > 0)) return FALSE;
    std::lock_guard guard(drawingLock());
    std::u16string shown = cleanText(text ? text : u"", count, false);
    PangoLayout* layout = createLayout(fontOfDC(hdc));
    std::string utf8 = toUtf8(shown);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_t* cr = beginDrawing(hdc);
    if (cr) {
        // ETO_OPAQUE fills the caller's rectangle whatever the background mode is. The fill behind
        // the text itself depends on the mode alone, so both can happen in one call.
        if (rect && (options & ETO_OPAQUE))
            fillBackground(cr, dc->bkColour, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        if (rect && (options & ETO_CLIPPED)) {
            cairo_rectangle(cr, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
            cairo_clip(cr);
        }
        if (dc->bkMode == OPAQUE) fillBackground(cr, dc->bkColour, x, y, w, h);
        showLayout(cr, layout, dc->textColour, x, y);
        endDrawing(hdc, cr);
    }
    g_object_unref(layout);
    PaintRecord record;
    record.kind = PaintRecord::Kind::Text;
    record.rect = RECT{x, y, x + w, y + h};
    record.colour = dc->textColour;
    record.text = shown;
    logPaint(hdc, record);
    return TRUE;
}
