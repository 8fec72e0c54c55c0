/*
 * Lays out a growing HTML text as a stack of separately rendered blocks and paints the visible
 * ones with Pango and Cairo. append() collects source; layout() cuts it with split(), reuses
 * blocks whose text and width are unchanged and gives each its top; draw() paints what the last
 * layout() placed, so appended text shows only after another layout(). HtmlContainer answers
 * litehtml's calls for fonts, widths and pictures from tables it shares with the renderer. A
 * picture requested while a block is built has to be delivered through setImage() before that
 * request returns.
 */
#include "platform/controls/html_renderer.h"

#include <litehtml.h>

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace vux::controls {

namespace {

// litehtml ships no stylesheet; without these rules bold, italic, line breaks and pictures
// would not show at all.
const char kMasterStylesheet[] =
    "html,body{display:block;margin:0;padding:0}"
    "b{font-weight:bold}"
    "i{font-style:italic}"
    "img{display:inline-block}"
    "br{display:block}";

// These elements have no closing tag. If split() counted them as open, its depth would not return
// to zero and it would find no further cuts. Names are compared in lower case, as split() makes
// them.
bool isVoidElement(const std::string& name) {
    static const char* const names[] = {"br", "img", "hr", "input", "meta", "link", "area", "base", "col", "wbr"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

// One piece of source laid out at one width. The text is also its key in blocks_, and width tells
// whether the layout still holds. The vertical place is not kept here, because equal pieces share
// one block.
struct HtmlRenderer::Block {
    std::string text;
    litehtml::document::ptr document;
    int width = 0;
    int height = 0;
};

// Fonts are shared between the blocks' documents, so the width cache serves them all.
struct HtmlFont {
    PangoFontDescription* description = nullptr;
    // Goes up with create_font() and down with delete_font(); reaching zero frees nothing.
    int references = 0;
    bool underline = false;
    // True once metrics holds measured values; until then they must not be read.
    bool measured = false;
    litehtml::font_metrics metrics;
    std::unordered_map<std::string, int> widths;
    std::string key;
};

// The callbacks through which litehtml measures text, asks for pictures and paints. It must
// outlive the documents, which release their fonts through it. The font handles are HtmlFont
// addresses; they stay valid for the container's life because fonts_ owns each font through a
// pointer and removes none.
class HtmlContainer : public litehtml::document_container {
public:
    explicit HtmlContainer(HtmlRenderer& owner) : owner_(owner) {
        context_.load_master_stylesheet(kMasterStylesheet);
        fontName_ = gdi::defaultFontFamily();
        fontSize_ = gdi::defaultFontPixelSize();
    }
    ~HtmlContainer() {
        // The descriptions are allocated by Pango, so destroying the HtmlFont objects would not
        // release them.
        for (auto& [key, font] : fonts_) pango_font_description_free(font->description);
    }

    litehtml::context& context() { return context_; }
    // The target is set only while HtmlRenderer::draw() runs; draw_text() and draw_background() do
    // nothing without it.
    void beginDraw(HDC hdc, cairo_t* cr) {
        hdc_ = hdc;
        cr_ = cr;
    }
    void endDraw() {
        hdc_ = nullptr;
        cr_ = nullptr;
    }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        std::string face = faceName && *faceName ? faceName : fontName_;
        // litehtml passes a list; the first family we know is the one wanted.
        if (auto comma = face.find(','); comma != std::string::npos) face = face.substr(0, comma);
        face.erase(std::remove(face.begin(), face.end(), '"'), face.end());
        face.erase(std::remove(face.begin(), face.end(), '\''), face.end());
        // CSS generic family names, like an empty name, stand for the program's own default face.
        if (face.empty() || face == "serif" || face == "sans-serif" || face == "monospace") face = fontName_;
        // The key holds all that changes the look, so requests share a font only when they would
        // draw alike. "Verdana, Arial" at size 16 and weight 400, upright and undecorated, gives
        // "Verdana/16/400/0/0".
        std::string key = face + "/" + std::to_string(size) + "/" + std::to_string(weight) + "/" +
                          std::to_string(static_cast<int>(italic)) + "/" + std::to_string(decoration);
        auto it = fonts_.find(key);
        HtmlFont* font;
        if (it != fonts_.end()) {
            font = it->second.get();
        } else {
            auto made = std::make_unique<HtmlFont>();
            made->key = key;
            made->description = pango_font_description_new();
            pango_font_description_set_family(made->description, face.c_str());
            // The size is in pixels; the absolute setter keeps Pango from scaling it by the
            // resolution as it does with points. PANGO_SCALE converts to Pango's units.
            pango_font_description_set_absolute_size(made->description, std::max(1, size) * PANGO_SCALE);
            pango_font_description_set_weight(made->description, static_cast<PangoWeight>(std::clamp(weight, 100, 1000)));
            pango_font_description_set_style(made->description,
                                             italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
            made->underline = (decoration & litehtml::font_decoration_underline) != 0;
            font = made.get();
            fonts_[key] = std::move(made);
        }
        ++font->references;
        // Metrics are measured once per font, on the first call that asks for them; fm may be
        // null.
        if (fm && font->measured) {
            *fm = font->metrics;
        } else if (fm) {
            PangoLayout* layout = layoutFor(font);
            PangoFontMetrics* m = pango_context_get_metrics(pango_layout_get_context(layout), font->description, nullptr);
            fm->ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
            fm->descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
            pango_layout_set_text(layout, "x", 1);
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            // The line must hold both the layout and the font's full extent: a layout height of 18
            // with ascent 15 and descent 4 gives 19.
            fm->height = std::max(h, fm->ascent + fm->descent);
            // An estimate: half the ascent stands in for the height of a small x.
            fm->x_height = fm->ascent / 2;
            // litehtml skips runs of white space unless this is set, which would leave gaps in an
            // underline between words.
            fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
            pango_font_metrics_unref(m);
            g_object_unref(layout);
            font->metrics = *fm;
            font->measured = true;
        }
        return reinterpret_cast<litehtml::uint_ptr>(font);
    }

    void delete_font(litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<HtmlFont*>(handle);
        if (!font) return;
        // Kept while unused: the next document of the same history asks for it again.
        if (font->references > 0) --font->references;
    }

    // Layout asks for the same words again and again, so the shaped width is kept per font and
    // text. A missing font or text measures 0.
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) override {
        auto* font = reinterpret_cast<HtmlFont*>(handle);
        if (!font || !text) return 0;
        auto it = font->widths.find(text);
        if (it != font->widths.end()) return it->second;
        PangoLayout* layout = layoutFor(font);
        pango_layout_set_text(layout, text, -1);
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        // Bounded: a history of many distinct words must not grow the cache for ever.
        if (font->widths.size() > 20000) font->widths.clear();
        font->widths.emplace(text, w);
        return w;
    }

    void draw_text(litehtml::uint_ptr, const litehtml::tchar_t* text, litehtml::uint_ptr handle, litehtml::web_color color,
                   const litehtml::position& pos) override {
        auto* font = reinterpret_cast<HtmlFont*>(handle);
        if (!cr_ || !font || !text) return;
        PangoLayout* layout = layoutFor(font);
        pango_layout_set_text(layout, text, -1);
        // The underline belongs to the font, since the decoration is part of its key, but Pango
        // takes it as an attribute of the text.
        if (font->underline) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GRAY);
        cairo_set_source_rgb(cr_, color.red / 255.0, color.green / 255.0, color.blue / 255.0);
        // Pango places the top left corner of the layout at the current point, so pos needs no
        // baseline correction.
        cairo_move_to(cr_, pos.x, pos.y);
        pango_cairo_show_layout(cr_, layout);
        g_object_unref(layout);
        // Notes the texts painted by the present draw(), which empties the list when it starts.
        owner_.drawnTexts_.emplace_back(text);
    }

    // Multiplies first, because 96 / 72 alone would be 1 in integers: 12 points give 16 pixels.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return fontSize_; }
    const litehtml::tchar_t* get_default_font_name() const override { return fontName_.c_str(); }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker&) override {}

    // Asks for an unknown picture under a fresh cookie. The answer must come through setImage()
    // while request_ is still running, as the cookie is dropped right after it. A picture that was
    // not delivered is asked for again when another block naming it is built.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) override {
        if (!src) return;
        std::string name = src;
        if (owner_.pictures_.count(name)) return;
        DWORD cookie = owner_.nextCookie_++;
        owner_.pendingCookies_[cookie] = name;
        if (owner_.request_) owner_.request_(name, cookie);
        owner_.pendingCookies_.erase(cookie);
    }

    // Reports the size given to setImage(); an unknown picture gets 0 by 0 and takes up no room.
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
        sz.width = 0;
        sz.height = 0;
        if (!src) return;
        auto it = owner_.pictures_.find(src);
        if (it == owner_.pictures_.end()) return;
        sz.width = it->second.width;
        sz.height = it->second.height;
    }

    void draw_background(litehtml::uint_ptr, const litehtml::background_paint& bg) override {
        if (!cr_) return;
        // litehtml paints img elements through this call too, with the picture as a background
        // image. It is drawn once at the box's corner in its own size, neither scaled nor
        // repeated.
        if (!bg.image.empty()) {
            auto it = owner_.pictures_.find(bg.image);
            if (it == owner_.pictures_.end()) return;
            auto surface = gdi::surfaceOfBitmap(it->second.bitmap);
            if (!surface) return;  // the bitmap's owner already deleted it
            const auto& box = bg.border_box;
            cairo_save(cr_);
            cairo_rectangle(cr_, box.x, box.y, it->second.width, it->second.height);
            cairo_clip(cr_);
            cairo_set_source_surface(cr_, surface->surface, box.x, box.y);
            cairo_paint(cr_);
            cairo_restore(cr_);
            gdi::PaintRecord record;
            record.kind = gdi::PaintRecord::Kind::Bitmap;
            // Right and bottom lie just past the picture: 10 pixels wide at x 5 gives 5 to 15.
            record.rect = RECT{box.x, box.y, box.x + it->second.width, box.y + it->second.height};
            record.resourceId = gdi::resourceIdOf(gdi::asObject(it->second.bitmap));
            gdi::logPaint(hdc_, record);
            return;
        }
        // Alpha 0 means transparent. The fill below passes on just the three colour parts, so
        // without this test it would cover what lies beneath.
        if (bg.color.alpha == 0) return;
        cairo_set_source_rgb(cr_, bg.color.red / 255.0, bg.color.green / 255.0, bg.color.blue / 255.0);
        cairo_rectangle(cr_, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        cairo_fill(cr_);
    }

    void draw_borders(litehtml::uint_ptr, const litehtml::borders&, const litehtml::position&, bool) override {}
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring&, litehtml::text_transform) override {}
    // Nothing is fetched: the view's HTML has no style sheets to import.
    void import_css(litehtml::tstring&, const litehtml::tstring&, litehtml::tstring&) override {}
    // Elements' own clips are not applied; HtmlRenderer::draw() clips the whole painting to the
    // view once.
    void set_clip(const litehtml::position&, const litehtml::border_radiuses&, bool, bool) override {}
    void del_clip() override {}
    void get_client_rect(litehtml::position& client) const override {
        client.x = 0;
        client.y = 0;
        // Reads the renderer's width, so layout() has to set width_ before it builds blocks.
        client.width = owner_.width_;
        client.height = gdi::kScreenHeight;
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // A null answer makes litehtml create its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = owner_.width_;
        media.height = gdi::kScreenHeight;
        media.device_width = gdi::kScreenWidth;
        media.device_height = gdi::kScreenHeight;
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture.clear();
    }

private:
    // The caller owns the returned layout and must release it with g_object_unref().
    PangoLayout* layoutFor(HtmlFont* font) {
        PangoLayout* layout = gdi::createLayout(nullptr);
        pango_layout_set_font_description(layout, font->description);
        return layout;
    }

    HtmlRenderer& owner_;
    litehtml::context context_;
    std::string fontName_;
    int fontSize_ = 12;
    std::unordered_map<std::string, std::unique_ptr<HtmlFont>> fonts_;
    HDC hdc_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// The container gets *this while the renderer is still being built; its constructor just stores
// the reference and does not use it.
HtmlRenderer::HtmlRenderer(ImageRequest request)
    : request_(std::move(request)), container_(std::make_unique<HtmlContainer>(*this)) {}

HtmlRenderer::~HtmlRenderer() {
    // The documents call back into the container while they go.
    placed_.clear();
    // placed_ and blocks_ share the blocks, so both must be empty before the documents are gone
    // and the container may follow.
    blocks_.clear();
    container_.reset();
}

// Drops the source alone. The placed blocks stay on show until the next layout(), and pictures and
// cached blocks can still be used again.
void HtmlRenderer::clear() { source_.clear(); }

void HtmlRenderer::append(const std::u16string& text) {
    source_ += gdi::toUtf8(text);
    // A conversation can go on for ever; past the limit the oldest blocks are let go, so
    // memory stays bounded and the newest messages still show.
    if (source_.size() > kMaxSource) {
        std::size_t excess = source_.size() - kMaxSource;
        // Finds the first real cut that covers the excess: with 50 bytes too many and cuts at 30,
        // 70 and 120, the first 70 go and the source again begins at a cut. The loop must end
        // after the erase, since the remaining offsets no longer fit the text.
        for (const Piece& piece : split(source_, 0)) {
            if (piece.cut && piece.end >= excess) {
                source_.erase(0, piece.end);
                break;
            }
        }
        // With no cut far enough along, the bound still holds: exactly the excess bytes are
        // removed.
        if (source_.size() > kMaxSource) source_.erase(0, source_.size() - kMaxSource);
    }
}

// Takes a picture only while load_image() waits for this cookie; unknown cookies and sides outside
// 0 to 4096 are ignored. The handle is kept, not a copy of the picture, so the bitmap's owner has
// to keep it for as long as it should be drawn.
void HtmlRenderer::setImage(DWORD cookie, HBITMAP bitmap, int width, int height) {
    auto it = pendingCookies_.find(cookie);
    if (it == pendingCookies_.end()) return;
    if (width < 0 || height < 0 || width > 4096 || height > 4096) return;
    pictures_[it->second] = Picture{bitmap, width, height};
}

// Cut points: after a line break once every tag opened before it is closed again, so that
// each block starts a new line with no style carried over from the one before. Splitting
// from a cut point gives the same blocks as splitting from the start.
std::vector<HtmlRenderer::Piece> HtmlRenderer::split(const std::string& source, std::size_t from) {
    std::vector<Piece> pieces;
    std::size_t start = from, i = from;
    int depth = 0;
    bool breakPending = false;
    // An empty piece is not recorded. real is false only for the tail, which later text may
    // extend, so its end does not count as a cut.
    auto cut = [&](std::size_t end, bool real) {
        if (end > start) pieces.push_back(Piece{start, end, real});
        start = end;
        breakPending = false;
    };
    while (i < source.size()) {
        if (source[i] != '<') {
            // Text after a break, even a space, means that a cut at the next closing tag would no
            // longer begin a new line.
            breakPending = false;
            ++i;
            continue;
        }
        std::size_t close = source.find('>', i);
        if (close == std::string::npos) break;  // the rest is text
        std::size_t p = i + 1;
        bool closing = p < close && source[p] == '/';
        if (closing) ++p;
        std::string name;
        // Only letters are read, so h1 counts as h; that is enough, since opening and closing tags
        // are shortened alike.
        while (p < close && name.size() < 16 && std::isalpha(static_cast<unsigned char>(source[p])))
            name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(source[p++]))));
        // close is at least i + 1, so the index does not fall below the opening bracket.
        bool selfClosing = source[close - 1] == '/';
        std::size_t after = close + 1;
        i = after;
        // Comments and declarations have no name here and leave the depth as it is.
        if (name.empty()) {
            breakPending = false;
        } else if (name == "br") {
            breakPending = true;
            if (depth == 0) cut(after, true);
        } else if (closing) {
            // A closing tag with no partner must not take the depth below zero, or later tags
            // would be miscounted.
            if (depth > 0) --depth;
            if (depth == 0 && breakPending) cut(after, true);
        } else if (!isVoidElement(name) && !selfClosing) {
            ++depth;
            breakPending = false;
        } else {
            breakPending = false;
        }
    }
    cut(source.size(), false);
    return pieces;
}

// Parses one piece and lays it out at the present width_. Parsing sets off the picture requests,
// so sizes delivered at once are known when render() runs. If no document comes back, the block
// has height 0 and still keeps its place.
std::shared_ptr<HtmlRenderer::Block> HtmlRenderer::build(const std::string& text) {
    auto block = std::make_shared<Block>();
    block->text = text;
    block->document = litehtml::document::createFromUTF8(text.c_str(), container_.get(), &container_->context());
    if (block->document) {
        block->document->render(width_);
        block->height = block->document->height();
    }
    block->width = width_;
    // Counts the blocks built since layout() began; reused ones are left out.
    ++laidOut_;
    return block;
}

int HtmlRenderer::layout(int width) {
    // Held for the whole layout, including the picture requests it sets off, so a request handler
    // must not wait for another thread that needs this lock.
    std::lock_guard guard(gdi::drawingLock());
    width = std::max(1, width);
    laidOut_ = 0;
    // The usual case is the last history with more at its end: the blocks up to the last
    // cut inside the unchanged beginning stay where they are.
    std::size_t keep = 0;
    std::size_t from = 0;
    // At a new width no placed block holds its layout, so keep stays 0 and all are placed anew.
    if (width == width_) {
        std::size_t common = 0;
        std::size_t n = std::min(source_.size(), laidOutSource_.size());
        while (common < n && source_[common] == laidOutSource_[common]) ++common;
        while (keep < placed_.size() && placed_[keep].cut && placed_[keep].end <= common) ++keep;
        // Resuming at a real cut gives the same pieces as a full split. If the old cuts were at 5
        // and 17 and the texts agree up to 12, one block is kept and splitting starts at 5.
        if (keep > 0) from = placed_[keep - 1].end;
    }
    width_ = width;
    placed_.resize(keep);
    // New blocks continue below the last one kept.
    int y = keep > 0 ? placed_.back().top + placed_.back().block->height : 0;
    for (const Piece& piece : split(source_, from)) {
        std::string text = source_.substr(piece.begin, piece.end - piece.begin);
        std::shared_ptr<Block> block;
        auto old = blocks_.find(text);
        // The text alone is the key, so a block laid out at another width is replaced here.
        if (old != blocks_.end() && old->second->width == width_) {
            block = old->second;
        } else {
            block = build(text);
            blocks_[text] = block;
        }
        placed_.push_back(Placed{block, y, piece.end, piece.cut});
        y += block->height;
    }
    // Only the blocks of the present source stay, so the cache never outgrows the history.
    if (blocks_.size() > 2 * placed_.size() + 16) {
        // The threshold leaves slack so that this does not run at each layout: with 10 placed
        // blocks it waits for more than 36 entries.
        std::unordered_map<std::string, std::shared_ptr<Block>> kept;
        for (auto& p : placed_) kept.emplace(p.block->text, p.block);
        blocks_ = std::move(kept);
    }
    // The next call compares its source with this copy to find the unchanged beginning.
    laidOutSource_ = source_;
    height_ = y;
    return height_;
}

// x and y are the view's corner on the device, and top is how far the content is scrolled. A block
// placed at 300 with top 250 and y 10 is painted at 60.
void HtmlRenderer::draw(HDC hdc, int x, int y, int top, int viewHeight) {
    std::lock_guard guard(gdi::drawingLock());
    drawnTexts_.clear();
    cairo_t* cr = gdi::beginDrawing(hdc);
    if (!cr) return;
    cairo_rectangle(cr, x, y, width_, viewHeight);
    cairo_clip(cr);
    container_->beginDraw(hdc, cr);
    for (auto& placed : placed_) {
        const auto& block = placed.block;
        int blockTop = placed.top;
        if (!block->document) continue;
        // Leaves out blocks wholly above or below the view; touching its edge counts as outside.
        // With top 100, a block at 60 that is 40 high ends at 100 and is skipped.
        if (blockTop + block->height <= top || blockTop >= top + viewHeight) continue;
        litehtml::position clip(x, y, width_, viewHeight);
        block->document->draw(reinterpret_cast<litehtml::uint_ptr>(hdc), x, y + blockTop - top, &clip);
    }
    // The container lets go of the Cairo context before it is handed back.
    container_->endDraw();
    gdi::endDrawing(hdc, cr);
}

}  // namespace vux::controls
