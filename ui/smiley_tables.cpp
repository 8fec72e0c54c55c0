/*
 * Holds the smiley pictures and, for each service, two sets of codes: those replaced in message
 * text and those the picker inserts. Both lead to a picture by its index in one array, whose names
 * go into the text tokens and whose ids load the bitmaps. Text goes through the service's table
 * and then the common one, so a picker code need only stand in one of the two. All tables live as
 * long as the program, so callers may keep the pointers they get and compare them.
 */
#include "ui/smiley_tables.h"

#include "core/session_codes.h"

namespace {

// A picture's position is its index, so the order binds the SMILEY_ constants and the five pick
// arrays below: AmusedSmile is 0, YawnSmile 24. Inserting a picture in the middle shifts all later
// ones, and each pick array must then change at the same position. EmptyBitmap, at 25, lies beyond
// the picker's range.
const CSmileyPicture pictures[SMILEY_PICTURE_COUNT] = {
    {u"AmusedSmile", 13108},     {u"AblushSmile", 13129},    {u"AngelSmile", 13119},
    {u"BadillSmile", 13120},     {u"BrickSmile", 13121},     {u"CleverSmile", 13122},
    {u"CoffeeSmile", 13123},     {u"CryingSmile", 13116},    {u"DonotchatSmile", 13115},
    {u"DoubtingSmile", 13124},   {u"FingerdownSmile", 13125}, {u"FingerupSmile", 13126},
    {u"HeartSmile", 13127},      {u"HelloSmile", 13117},     {u"LaughingSmile", 13128},
    {u"LipsSmile", 13118},       {u"MartiniSmile", 13133},   {u"RoseSmile", 13131},
    {u"SadSmile", 13110},        {u"SurprisedSmile", 13132}, {u"ThoughtfulSmile", 13112},
    {u"TongueoutSmile", 13111},  {u"WickedSmile", 13114},    {u"WinkSmile", 13130},
    {u"YawnSmile", 13113},       {u"EmptyBitmap", 13136},
};

// Order matters: a longer code listed before a shorter one that it contains wins.
const CSmileyCode icqTable[] = {
    {u"O:-)", SMILEY_ANGEL},        {u":-)", SMILEY_AMUSED},        {u":-(", SMILEY_SAD},
    {u";-)", SMILEY_WINK},          {u":-P", SMILEY_TONGUEOUT},     {u":'(", SMILEY_CRYING},
    {u":'-(", SMILEY_CRYING},       {u":-*", SMILEY_LIPS},          {u":-{}", SMILEY_LIPS},
    {u":-[", SMILEY_ABLUSH},        {u":-<", SMILEY_ABLUSH},        {u":-X", SMILEY_DONOTCHAT},
    {u":-\\", SMILEY_THOUGHTFUL},   {u":-/", SMILEY_THOUGHTFUL},    {u">:o", SMILEY_WICKED},
    {u":-D", SMILEY_LAUGHING},      {u"=-O", SMILEY_SURPRISED},     {u"8-)", SMILEY_HELLO},
    {u"*TIRED*", SMILEY_YAWN},      {u":-!", SMILEY_BADILL},        {u":*)", SMILEY_BADILL},
    {u"*STOP*", SMILEY_BRICK},      {u"@}->--", SMILEY_ROSE},       {u"*THUMBS UP*", SMILEY_FINGERUP},
    {u"*DRINK*", SMILEY_MARTINI},   {u"*IN LOVE*", SMILEY_HEART},
};

// "O:-)" must stay ahead of ":-)", or the angel would turn into a plain "O" followed by
// SMILEY_AMUSED. Codes missing here, such as ":)" or "(y)", are still replaced afterwards by the
// common table.
const CSmileyCode aolTable[] = {
    {u"O:-)", SMILEY_ANGEL},   {u":-)", SMILEY_AMUSED},     {u":-(", SMILEY_SAD},
    {u";-)", SMILEY_WINK},     {u"=-O", SMILEY_SURPRISED},  {u":-*", SMILEY_LIPS},
    {u">:o", SMILEY_WICKED},   {u"8-)", SMILEY_HELLO},      {u":-[", SMILEY_ABLUSH},
    {u":-\\", SMILEY_THOUGHTFUL}, {u":'(", SMILEY_CRYING},  {u":-X", SMILEY_DONOTCHAT},
    {u":-D", SMILEY_LAUGHING}, {u":-P", SMILEY_TONGUEOUT},
};

// Matching compares units exactly, so case counts: "(h)" is found here, while "(H)" is left for
// the common table. The codes are written unescaped, as the user types them; the substitution
// escapes them before it searches.
const CSmileyCode msnTable[] = {
    {u":)", SMILEY_AMUSED},    {u":(", SMILEY_SAD},         {u":P", SMILEY_TONGUEOUT},
    {u"8-)", SMILEY_THOUGHTFUL}, {u"|-)", SMILEY_YAWN},     {u":@", SMILEY_WICKED},
    {u":-#", SMILEY_DONOTCHAT}, {u":'(", SMILEY_CRYING},    {u"(h)", SMILEY_HELLO},
    {u";)", SMILEY_WINK},      {u":D", SMILEY_LAUGHING},    {u"+o(", SMILEY_BADILL},
    {u"^o)", SMILEY_DOUBTING}, {u"8-|", SMILEY_CLEVER},     {u":o", SMILEY_SURPRISED},
    {u":$", SMILEY_ABLUSH},    {u"(A)", SMILEY_ANGEL},      {u"(k)", SMILEY_LIPS},
    {u"(f)", SMILEY_ROSE},     {u"(l)", SMILEY_HEART},      {u"(C)", SMILEY_COFFEE},
    {u"(d)", SMILEY_MARTINI},  {u"(y)", SMILEY_FINGERUP},   {u"(n)", SMILEY_FINGERDOWN},
};

// The shorter codes ";)", ":(" and ":)" stand after the longer ones that contain them. If ":("
// came before ":((", a typed ":((" would become SMILEY_SAD and a stray "(" instead of
// SMILEY_CRYING. A new code has to be placed by the same rule.
const CSmileyCode yahooTable[] = {
    {u":-P", SMILEY_TONGUEOUT}, {u":((", SMILEY_CRYING},    {u":-*", SMILEY_LIPS},
    {u";;)", SMILEY_LIPS},      {u";)", SMILEY_WINK},       {u":\">", SMILEY_ABLUSH},
    {u"O:-)", SMILEY_ANGEL},    {u":-$", SMILEY_DONOTCHAT}, {u"[-(", SMILEY_DONOTCHAT},
    {u":-/", SMILEY_THOUGHTFUL}, {u":-?", SMILEY_THOUGHTFUL}, {u":D", SMILEY_LAUGHING},
    {u":))", SMILEY_LAUGHING},  {u"=))", SMILEY_LAUGHING},  {u":-O", SMILEY_SURPRISED},
    {u"B-)", SMILEY_HELLO},     {u":-B", SMILEY_CLEVER},    {u"(:|", SMILEY_YAWN},
    {u"I-)", SMILEY_YAWN},      {u":-&", SMILEY_BADILL},    {u":-t", SMILEY_BRICK},
    {u"=D>", SMILEY_FINGERUP},  {u">:P", SMILEY_FINGERDOWN}, {u":x", SMILEY_HEART},
    {u"X-(", SMILEY_WICKED},    {u":(", SMILEY_SAD},        {u":)", SMILEY_AMUSED},
};

// Its first pair removes every left-to-right embedding mark.
const CSmileyCode jabberTable[] = {
    {u"\u202A", SMILEY_NONE},
    {u":)", SMILEY_AMUSED},      {u":-)", SMILEY_AMUSED},    {u":(", SMILEY_SAD},
    {u":-(", SMILEY_SAD},        {u";)", SMILEY_WINK},       {u";-)", SMILEY_WINK},
    {u":-P", SMILEY_TONGUEOUT},  {u":P", SMILEY_TONGUEOUT},  {u":-x", SMILEY_DONOTCHAT},
    {u":'-(", SMILEY_CRYING},    {u":halo", SMILEY_ANGEL},   {u":saint", SMILEY_ANGEL},
    {u":coffee", SMILEY_COFFEE}, {u":conf", SMILEY_THOUGHTFUL}, {u":@", SMILEY_WICKED},
    {u":-@", SMILEY_WICKED},     {u":lol", SMILEY_LAUGHING}, {u":LOL", SMILEY_LAUGHING},
    {u":D", SMILEY_LAUGHING},    {u":-D", SMILEY_LAUGHING},  {u":cool", SMILEY_HELLO},
    {u"B)", SMILEY_CLEVER},      {u"B-)", SMILEY_CLEVER},    {u":-O", SMILEY_SURPRISED},
    {u":O", SMILEY_SURPRISED},   {u":sleep", SMILEY_YAWN},   {u":blah", SMILEY_YAWN},
    {u":ill", SMILEY_BADILL},    {u":stop", SMILEY_BRICK},   {u":heart", SMILEY_HEART},
    {u"@}->--", SMILEY_ROSE},    {u"^o)", SMILEY_DOUBTING},  {u"(K)", SMILEY_LIPS},
    {u"(D)", SMILEY_MARTINI},    {u"(Y)", SMILEY_FINGERUP},  {u"(N)", SMILEY_FINGERDOWN},
    {u":-$", SMILEY_ABLUSH},
};

// Runs after the service's own table, and alone for a service that has none. A code listed in both
// never gets this far, so an entry here acts only where the service leaves the code open. Letters
// appear in both cases, as in "(K)" and "(k)", because the comparison is exact.
const CSmileyCode commonTable[] = {
    {u":-)", SMILEY_AMUSED},     {u":)", SMILEY_AMUSED},      {u":-(", SMILEY_SAD},
    {u":(", SMILEY_SAD},         {u":P", SMILEY_TONGUEOUT},   {u"*-)", SMILEY_THOUGHTFUL},
    {u"8-)", SMILEY_THOUGHTFUL}, {u"|-)", SMILEY_YAWN},       {u":-@", SMILEY_WICKED},
    {u":@", SMILEY_WICKED},      {u"8o|", SMILEY_WICKED},     {u":-#", SMILEY_DONOTCHAT},
    {u":'(", SMILEY_CRYING},     {u"(H)", SMILEY_HELLO},      {u"(h)", SMILEY_HELLO},
    {u";-)", SMILEY_WINK},       {u";)", SMILEY_WINK},        {u":D", SMILEY_LAUGHING},
    {u":d", SMILEY_LAUGHING},    {u"+o(", SMILEY_BADILL},     {u"^o)", SMILEY_DOUBTING},
    {u":^)", SMILEY_DOUBTING},   {u"8-|", SMILEY_CLEVER},     {u":-O", SMILEY_SURPRISED},
    {u":$", SMILEY_ABLUSH},      {u"(A)", SMILEY_ANGEL},      {u"(a)", SMILEY_ANGEL},
    {u"(K)", SMILEY_LIPS},       {u"(k)", SMILEY_LIPS},       {u"(F)", SMILEY_ROSE},
    {u"@}->--", SMILEY_ROSE},    {u"(f)", SMILEY_ROSE},       {u"(L)", SMILEY_HEART},
    {u"(l)", SMILEY_HEART},      {u"(C)", SMILEY_COFFEE},     {u"(c)", SMILEY_COFFEE},
    {u"(D)", SMILEY_MARTINI},    {u"(d)", SMILEY_MARTINI},    {u"(STOP)", SMILEY_BRICK},
    {u"(Y)", SMILEY_FINGERUP},   {u"(y)", SMILEY_FINGERUP},   {u"(N)", SMILEY_FINGERDOWN},
    {u"(n)", SMILEY_FINGERDOWN},
};

// Picker codes, one per picture 0 ... 24 in picture order.
const char16_t* const icqPicks[SMILEY_PICKER_COUNT] = {
    u":-)", u":-[", u"O:-)", u":-!", u"*STOP*", u"8-|", u"(C)", u":'-(", u":-X", u"^o)", u"(n)",
    u"*THUMBS UP*", u"*IN LOVE*", u"8-)", u":-D", u":-*", u"*DRINK*", u"@}->--", u":-(", u"=-O",
    u":-\\", u":-P", u">:o", u";-)", u"*TIRED*"};
// Position 3 is BadillSmile, for which aolTable has no code, so the pick is "+o(" from the common
// table. "(STOP)", "8-|" and "(C)" come from there too.
const char16_t* const aolPicks[SMILEY_PICKER_COUNT] = {
    u":-)", u":-[", u"O:-)", u"+o(", u"(STOP)", u"8-|", u"(C)", u":'(", u":-X", u"^o)", u"(n)",
    u"(y)", u"(l)", u"8-)", u":-D", u":-*", u"(d)", u"@}->--", u":-(", u"=-O", u":-\\", u":-P",
    u">:o", u";-)", u"|-)"};
// The same code can stand for different pictures: "8-)" is at 20, ThoughtfulSmile, here but at 13,
// HelloSmile, for ICQ and AOL. Each pick must lead back to its own picture through the tables
// above.
const char16_t* const msnPicks[SMILEY_PICKER_COUNT] = {
    u":)", u":$", u"(A)", u"+o(", u"(STOP)", u"8-|", u"(C)", u":'(", u":-#", u"^o)", u"(n)",
    u"(y)", u"(l)", u"(h)", u":D", u"(k)", u"(d)", u"(f)", u":(", u":o", u"8-)", u":P", u"8o|",
    u";)", u"|-)"};
// "B-)" is at 13, HelloSmile, as in yahooTable; Jabber has the same code at 5, CleverSmile.
const char16_t* const yahooPicks[SMILEY_PICKER_COUNT] = {
    u":)", u":\">", u"O:-)", u":-&", u":-t", u":-B", u"(C)", u":((", u":-$", u"^o)", u">:P",
    u"=D>", u":x", u"B-)", u":D", u":-*", u"(d)", u"@}->--", u":(", u":-O", u":-/", u":-P",
    u"X-(", u";)", u"(:|"};
// Each of these codes is in jabberTable itself, so none depends on the common table.
const char16_t* const jabberPicks[SMILEY_PICKER_COUNT] = {
    u":-)", u":-$", u":halo", u":ill", u":stop", u"B-)", u":coffee", u":'-(", u":-x", u"^o)",
    u"(N)", u"(Y)", u":heart", u":cool", u":-D", u"(K)", u"(D)", u"@}->--", u":-(", u":-O",
    u":conf", u":-P", u":-@", u";-)", u":blah"};

// Pairs each pick with its position as the picture index, giving the picker the same table type as
// the text codes. An array with too many codes does not compile, but one with too few would end in
// null pointers, so all N must be filled in.
template <std::int32_t N>
struct CPickTable {
  CSmileyCode pairs[N];
  explicit CPickTable(const char16_t* const (&codes)[N]) {
    for (std::int32_t i = 0; i < N; ++i) pairs[i] = {codes[i], i};
  }
};

// Takes the count from the array's type, so a table can gain or lose codes without a number to
// keep in step.
template <std::size_t N>
constexpr CSmileyTable tableOf(const CSmileyCode (&pairs)[N]) {
  return {pairs, static_cast<std::int32_t>(N)};
}

}  // namespace

const CSmileyPicture* smileyPicture(std::int32_t index) {
  // Null for an index out of range is what makes a pair without a picture delete its code from the
  // text.
  if (index < 0 || index >= SMILEY_PICTURE_COUNT) return nullptr;
  return &pictures[index];
}

CSmileyTable smileyTableFor(std::int32_t protocol) {
  // The same protocol always gets the same address, by which the prepared tables in
  // ui/smiley_set.cpp are found again.
  switch (protocol) {
    case PROTOCOL_ICQ: return tableOf(icqTable);
    case PROTOCOL_AOL: return tableOf(aolTable);
    case PROTOCOL_MSN:
    case PROTOCOL_GOOGLE_TALK: return tableOf(msnTable);
    case PROTOCOL_YAHOO: return tableOf(yahooTable);
    case PROTOCOL_JABBER: return tableOf(jabberTable);
    default: return {nullptr, 0};
  }
}

CSmileyTable commonSmileyTable() { return tableOf(commonTable); }

CSmileyTable smileyPickerCodes(std::int32_t protocol) {
  // The first call builds all five, whichever protocol it asks for. Being static, they stay valid
  // after the return, and the picker gets the same codes when it shows the grid and when it
  // inserts a pick.
  static const CPickTable<SMILEY_PICKER_COUNT> icq(icqPicks), aol(aolPicks), msn(msnPicks),
      yahoo(yahooPicks), jabber(jabberPicks);
  switch (protocol) {
    case PROTOCOL_ICQ: return {icq.pairs, SMILEY_PICKER_COUNT};
    case PROTOCOL_AOL: return {aol.pairs, SMILEY_PICKER_COUNT};
    case PROTOCOL_MSN:
    case PROTOCOL_GOOGLE_TALK: return {msn.pairs, SMILEY_PICKER_COUNT};
    case PROTOCOL_YAHOO: return {yahoo.pairs, SMILEY_PICKER_COUNT};
    case PROTOCOL_JABBER: return {jabber.pairs, SMILEY_PICKER_COUNT};
    // With a count of 0 the picker's show returns without opening a popup.
    default: return {nullptr, 0};
  }
}
