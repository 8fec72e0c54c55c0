// Where the characters of a CByteString or CWString live.
#pragma once

#include <cstdint>

enum StringKind : std::int32_t {
  STRING_KIND_VIEW = 0,     // characters owned elsewhere; never written
  STRING_KIND_ALIAS = 1,    // a parent's (or a raw) buffer; a length change follows to the parent
  STRING_KIND_INLINE = 2,   // a fixed array inside the object (CByteStringBuf<N>, CWStringBuf<N>)
  STRING_KIND_HEAP = 4,     // an owned heap buffer; written only through an alias over it
  STRING_KIND_LITERAL = 5,  // constant characters; read like a view
};
