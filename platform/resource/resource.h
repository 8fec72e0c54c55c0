// Resource libraries: loading one by name, and its strings, dialog templates and menu bars by id.
//
// A resource library is a data file of our own format (a header, a sorted directory of
// (type, id) entries and their data), read whole into memory and checked before any of it is
// used: a truncated, corrupt or oversized file fails to load and nothing is ever read past its
// end. The library name the program asks for ("Plenwick.dll") maps to the file "Plenwick.res"
// found beside the running program, or in the build tree; the environment variable
// VUX_PLENWICK names another file for "Plenwick.dll" (tests point it at their own copy).
//
// All calls may come from any thread. Handles of unknown or freed libraries are refused.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#ifndef MAKEINTRESOURCEW
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPCWSTR>(static_cast<std::uintptr_t>(static_cast<WORD>(i))))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(p) ((reinterpret_cast<std::uintptr_t>(p) >> 16) == 0)
#endif

// Resource types, with the platform's values. Menu bars are RCDATA resources, as the shell
// reads them; their layout is the one described by MenuBarHeader below.
inline constexpr WORD kResourceTypeDialog = 5;
inline constexpr WORD kResourceTypeString = 6;
inline constexpr WORD kResourceTypeRcData = 10;
inline constexpr WORD kResourceTypeMenuBar = kResourceTypeRcData;
#ifndef RT_DIALOG
#define RT_DIALOG MAKEINTRESOURCEW(kResourceTypeDialog)
#endif
#ifndef RT_STRING
#define RT_STRING MAKEINTRESOURCEW(kResourceTypeString)
#endif
#ifndef RT_RCDATA
#define RT_RCDATA MAKEINTRESOURCEW(kResourceTypeRcData)
#endif
#ifndef RT_MENUBAR
#define RT_MENUBAR RT_RCDATA
#endif

// Loads a resource library by its logical name; null when it cannot be found or is not a
// valid library. Loading the same file again gives the same handle and counts a reference.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Drops one reference; the library goes when the last one does. FALSE for an unknown handle.
BOOL FreeLibrary(HMODULE module);

// Copies string resource id into buffer, cut to maxUnits - 1 units plus a NUL, and returns the
// units copied. 0 when the library or the id is unknown (the buffer then holds an empty
// string), or when maxUnits is 0 or less (the buffer is then left alone).
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int maxUnits);

// Looks a resource up by integer id and integer type (MAKEINTRESOURCEW); null when missing.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The resource's data, valid while the library is loaded; null for a foreign resource handle.
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
// Bytes of the resource's data; 0 for a foreign resource handle.
DWORD SizeofResource(HMODULE module, HRSRC resource);

// ---------------------------------------------------------------------------------------
// Menu bar resources (type RT_MENUBAR). All fields are little-endian, the blob is 4-aligned:
//
//   MenuBarHeader
//   MenuBarItem[itemCount]          a flat list of items in depth-first order
//   WCHAR text[...]                  every item's label, without NUL, at its textOffset
//
// The top level holds the soft keys, left first (at most two). An item with kMenuItemPopup
// opens the next childCount items at the next level (each of which may itself be a popup);
// a plain item sends WM_COMMAND with its commandId. A popup has a commandId too: it is the
// id by which the shell's submenu query finds it. A separator has no text and no command.
// ---------------------------------------------------------------------------------------
inline constexpr DWORD kMenuBarMagic = 0x4252454Du;  // "MERB" in little-endian bytes
inline constexpr WORD kMenuItemPopup = 0x0001;
inline constexpr WORD kMenuItemSeparator = 0x0002;
inline constexpr WORD kMenuItemGrayed = 0x0004;

struct MenuBarHeader {
    DWORD magic;
    WORD itemCount;
    WORD topLevelCount;
};

struct MenuBarItem {
    WORD flags;
    WORD commandId;
    WORD childCount;   // popups only: how many of the following items belong to it directly
    WORD textLength;   // UTF-16 units
    DWORD textOffset;  // from the start of the blob
};

// ---------------------------------------------------------------------------------------
// Dialog template resources (type RT_DIALOG), in the platform's in-memory layout:
//
//   header (2-aligned):  DWORD style, DWORD extended style, WORD item count,
//                        short x, y, width, height; then three fields, each either a
//                        NUL-terminated UTF-16 string or 0xFFFF and a WORD ordinal:
//                        menu (empty: none), window class (empty: the dialog class), caption;
//                        with DS_SETFONT in the style, a WORD point size and a font name
//   each item (4-aligned): DWORD style, DWORD extended style, short x, y, width, height,
//                        WORD id; class and text fields as above (class ordinals 0x80 button,
//                        0x81 edit, 0x82 static, 0x83 list box); WORD size of creation data
//                        and that many bytes
//
// Positions and sizes are pixels of the dialog's client area.
// ---------------------------------------------------------------------------------------

namespace vux::resource {

struct DialogItem {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    short x = 0;
    short y = 0;
    short width = 0;
    short height = 0;
    WORD id = 0;
    std::u16string className;  // ordinals are given as "BUTTON", "EDIT", "STATIC", "LISTBOX"
    std::u16string text;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD extendedStyle = 0;
    short x = 0;
    short y = 0;
    short width = 0;
    short height = 0;
    std::u16string caption;
    std::vector<DialogItem> items;
};

// Encodes a template: no menu, the standard dialog class, no font, no creation data.
std::vector<std::uint8_t> encodeDialogTemplate(const DialogTemplate& dialog);
// Decodes and checks a template read from a resource; false with error when it is
// malformed or runs past size. Menus, window classes and fonts are read and dropped.
bool decodeDialogTemplate(const void* data, std::size_t size, DialogTemplate& dialog, std::string& error);

// Files larger than this are refused before they are read.
inline constexpr std::size_t kMaxLibraryBytes = 16u * 1024u * 1024u;

struct Entry {
    std::uint32_t type;
    std::uint32_t id;
    std::uint32_t offset;
    std::uint32_t size;
};

// Checks a whole library image and lists its entries. On failure returns false with a
// sentence saying why in error.
bool parseImage(const std::uint8_t* data, std::size_t size, std::vector<Entry>& entries, std::string& error);

// Builds library images. Ids are unique per type; adding one twice fails.
class Builder {
public:
    bool addString(std::uint32_t id, std::u16string_view text);
    bool add(std::uint32_t type, std::uint32_t id, std::vector<std::uint8_t> data);
    bool has(std::uint32_t type, std::uint32_t id) const;

    std::vector<std::uint8_t> image() const;
    // Writes the image through a temporary file renamed into place; false with error on failure.
    bool writeFile(const std::string& path, std::string& error) const;

private:
    struct Item {
        std::uint32_t type;
        std::uint32_t id;
        std::vector<std::uint8_t> data;
    };
    std::vector<Item> items;
};

// One menu bar item as the builder takes it; children only for popups.
struct MenuNode {
    std::u16string text;
    WORD commandId = 0;
    WORD flags = 0;
    std::vector<MenuNode> children;
};

// Encodes soft keys (at most two, each a command or a popup) into a menu bar resource.
std::vector<std::uint8_t> encodeMenuBar(const std::vector<MenuNode>& softKeys);
// Decodes and checks a menu bar resource; false with error when it is malformed.
bool decodeMenuBar(const void* data, std::size_t size, std::vector<MenuNode>& softKeys, std::string& error);

// The ids a loaded library holds of one type, ascending; empty for an unknown handle.
std::vector<std::uint32_t> resourceIds(HMODULE module, std::uint32_t type);
// Which resource of a loaded library a LockResource pointer is (a dialog manager given only
// the template's bytes can tell its id); false for any other pointer.
bool identifyResource(const void* data, std::uint32_t& type, std::uint32_t& id);
// The same, also giving the resource's size in bytes, so its reader stays within it.
bool identifyResource(const void* data, std::uint32_t& type, std::uint32_t& id, std::size_t& size);
// Why the last LoadLibraryW on this thread failed, for diagnostics.
std::string lastLoadError();

}  // namespace vux::resource
