// CTextInsertListener: where a chosen piece of text (a smiley code from the picker) goes into
// the text box being typed in.
#pragma once

#include "core/wide_string.h"

class CTextInsertListener {
 public:
  virtual ~CTextInsertListener() = default;
  virtual void insertText(const CWString& text) = 0;
};
