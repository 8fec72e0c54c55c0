// The HTML view control's engine: it parses the fragment HTML of a chat history with
// litehtml, lays it out at a width and draws it with cairo and pango.
//
// The history is handed over whole for every new message, so the source is cut into
// blocks at line breaks that close every open tag, and each block is laid out once as its
// own document and found again by its text; a new message costs only its own layout.
// Text widths are cached per font as well.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

namespace vux::controls {

class HtmlContainer;

class HtmlRenderer {
public:
    // Asked once for each picture name a block needs: (name, cookie). The answer comes
    // through setImage with the same cookie, during the call or never.
    using ImageRequest = std::function<void(const std::string& name, DWORD cookie)>;

    // The most source kept, in UTF-8 bytes (several thousand messages).
    static constexpr std::size_t kMaxSource = 4u << 20;

    explicit HtmlRenderer(ImageRequest request);
    ~HtmlRenderer();
    HtmlRenderer(const HtmlRenderer&) = delete;
    HtmlRenderer& operator=(const HtmlRenderer&) = delete;

    void clear();
    void append(const std::u16string& text);
    // Builds and lays out the source at the width. Returns the document height.
    int layout(int width);
    // The picture for a request; the bitmap is not owned and may die first (then nothing
    // is drawn for it).
    void setImage(DWORD cookie, HBITMAP bitmap, int width, int height);

    int height() const { return height_; }
    int width() const { return width_; }
    // Draws the part [top, top + viewHeight) of the document at (x, y) of the context.
    void draw(HDC hdc, int x, int y, int top, int viewHeight);

    // What the last layout did, for tests and benchmarks.
    std::size_t blockCount() const { return placed_.size(); }
    std::size_t blocksLaidOut() const { return laidOut_; }
    // The texts drawn by the last draw, in order.
    const std::vector<std::string>& drawnTexts() const { return drawnTexts_; }

private:
    friend class HtmlContainer;
    struct Block;
    struct Picture {
        HBITMAP bitmap = nullptr;
        int width = 0;
        int height = 0;
    };

    struct Piece {
        std::size_t begin = 0, end = 0;
        bool cut = false;  // ends at a cut point, not just where the source ended
    };
    static std::vector<Piece> split(const std::string& source, std::size_t from);
    std::shared_ptr<Block> build(const std::string& text);

    ImageRequest request_;
    std::unique_ptr<HtmlContainer> container_;
    std::string source_;
    int width_ = 0;
    int height_ = 0;
    std::size_t laidOut_ = 0;
    std::unordered_map<std::string, std::shared_ptr<Block>> blocks_;
    struct Placed {
        std::shared_ptr<Block> block;
        int top = 0;
        std::size_t end = 0;  // where the block's text ends in the source
        bool cut = false;
    };
    std::vector<Placed> placed_;
    std::string laidOutSource_;
    std::map<std::string, Picture> pictures_;
    std::map<DWORD, std::string> pendingCookies_;
    DWORD nextCookie_ = 1;
    std::vector<std::string> drawnTexts_;
};

}  // namespace vux::controls
