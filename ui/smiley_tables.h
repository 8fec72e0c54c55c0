// The smiley pictures and, per service, the codes that users type for them: the substitution
// tables of the chat history and the one code per picture that the smiley picker inserts.
#pragma once

#include <cstdint>

enum SmileyPictureIndex : std::int32_t {
  SMILEY_NONE = -1,  // a code replaced by nothing
  SMILEY_AMUSED = 0,
  SMILEY_ABLUSH,
  SMILEY_ANGEL,
  SMILEY_BADILL,
  SMILEY_BRICK,
  SMILEY_CLEVER,
  SMILEY_COFFEE,
  SMILEY_CRYING,
  SMILEY_DONOTCHAT,
  SMILEY_DOUBTING,
  SMILEY_FINGERDOWN,
  SMILEY_FINGERUP,
  SMILEY_HEART,
  SMILEY_HELLO,
  SMILEY_LAUGHING,
  SMILEY_LIPS,
  SMILEY_MARTINI,
  SMILEY_ROSE,
  SMILEY_SAD,
  SMILEY_SURPRISED,
  SMILEY_THOUGHTFUL,
  SMILEY_TONGUEOUT,
  SMILEY_WICKED,
  SMILEY_WINK,
  SMILEY_YAWN,
  SMILEY_EMPTY,
};

inline constexpr std::int32_t SMILEY_PICTURE_COUNT = 26;
// The picker offers pictures 0 to 24 (all but the empty one).
inline constexpr std::int32_t SMILEY_PICKER_COUNT = 25;

struct CSmileyPicture {
  const char16_t* name;  // as the HTML view refers to it: "<img src = " name ">"
  std::int32_t bitmapId;  // in the program's own pictures
};

// A code as users type it and the picture it stands for.
struct CSmileyCode {
  const char16_t* code;
  std::int32_t picture;
};

struct CSmileyTable {
  const CSmileyCode* pairs;
  std::int32_t count;
};

// The picture at index 0 ... 25, or null outside (SMILEY_NONE among them).
const CSmileyPicture* smileyPicture(std::int32_t index);

// The service's own substitution table (ICQ, AOL, MSN and Google Talk share one, Yahoo!, Jabber);
// count 0 for any other value, a notice line's 0 among them.
CSmileyTable smileyTableFor(std::int32_t protocol);
// The table every text goes through after its service's.
CSmileyTable commonSmileyTable();
// The picker's codes, one per picture 0 ... 24 in picture order; count 0 for a service without.
CSmileyTable smileyPickerCodes(std::int32_t protocol);
