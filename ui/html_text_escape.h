// Escaping of message text for the chat history's HTML: the view shows what the user typed
// literally, keeps runs of spaces visible and breaks lines where the text does.
#pragma once

#include "core/wide_string.h"

// "&" "<" ">" space and line feed become "&amp;" "&#60;" "&#62;" "&nbsp; " and "<br>", in that
// order over the whole text. Answers a new heap string (free with delete), or null when out of
// memory.
CWString* escapeHtmlText(const CWString& text);

// Whether position pos (0 ... length) of escaped text lies strictly inside an entity that the
// escape inserted ("&amp;", "&#60;", "&#62;", "&nbsp;"), so that cutting or matching there would
// break it. Every "&" of escaped text starts such an entity.
bool isInsideEntity(const CWString& escaped, std::int32_t pos);
