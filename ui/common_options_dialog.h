// What the four option dialogs share: their soft keys and caption, taking over the Back key,
// and reading and setting their check boxes and number boxes.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace options_dialog {

inline constexpr std::int32_t MENU_BAR_ID = 124;
inline constexpr std::int32_t COMMAND_OK = 40055;
inline constexpr std::int32_t COMMAND_CANCEL = 40058;
inline constexpr std::int32_t CAPTION_STRING_ID = 40122;

// Back reaches the dialog's focused control instead of leaving the dialog at once.
void overrideBackKey(HWND menuBar);

// Checked only for exactly BST_CHECKED.
bool isChecked(HWND box);
void setCheck(HWND box, bool checked);

// The decimal number at the start of the box's text, of at most 9 characters with an optional
// sign; 0 when there is none.
std::int32_t readNumber(HWND box);
void writeNumber(HWND box, std::int32_t value);

}  // namespace options_dialog
