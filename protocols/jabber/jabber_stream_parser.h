// CJabberStreamParser: reads the XML stream a Jabber or Google Talk server sends to one
// session. Expat delivers the elements; a stack of element kinds and a small state machine take
// one top-level stanza at a time and turn the login answers, the roster, presence and chat
// messages into the session's results and the hub's events.
#pragma once

#include <expat.h>

#include <cstdint>

#include "core/byte_string.h"

class CJabberProtocol;
class CSessionHub;
class CConInfo;
class CSocketConnection;
class CContactRecord;
class CMessageRecord;

enum JabberElement : int32_t {
  ELEMENT_OTHER = -1,
  ELEMENT_STREAM = 0,
  ELEMENT_IQ = 1,
  ELEMENT_QUERY = 2,
  ELEMENT_ITEM = 3,
  ELEMENT_GROUP = 4,
  ELEMENT_PRESENCE = 5,
  ELEMENT_SHOW = 6,
  ELEMENT_MESSAGE = 7,
  ELEMENT_BODY = 8,
  ELEMENT_PASSWORD = 9,
  ELEMENT_DIGEST = 10,
  ELEMENT_HTML = 11,
  ELEMENT_STATUS = 12,
  ELEMENT_ERROR = 13,
};

enum JabberParserState : int32_t {
  PARSER_IDLE,
  PARSER_AUTH_FIELDS,
  PARSER_AUTH_OK,
  PARSER_AUTH_FAILED,
  PARSER_ROSTER,
  PARSER_GROUP,
  PARSER_ROSTER_SET_RESULT,
  PARSER_PRESENCE,
  PARSER_MESSAGE,
};

// Bits of the credentials the server lists in its answer to the pre-authentication request.
enum : uint32_t { OFFER_PASSWORD = 1, OFFER_DIGEST = 2 };

class CJabberStreamParser {
 public:
  // Error codes of parse() beyond Expat's own: the stream was refused by the reader itself.
  static constexpr int32_t PARSE_REFUSED_DOCTYPE = 1001;
  static constexpr int32_t PARSE_REFUSED_DEPTH = 1002;
  static constexpr int32_t PARSE_REFUSED_TOKEN = 1003;
  static constexpr int32_t PARSE_NO_MEMORY = 1004;

  static constexpr int32_t maxDepth = 128;
  // An unfinished tag (a start tag, an attribute value) may not buffer more than this.
  static constexpr int32_t maxPendingBytes = 64 * 1024;
  static constexpr int32_t maxBodyBytes = 64 * 1024;
  static constexpr int32_t maxStatusBytes = 1024;

  // Null when memory or the Expat parser cannot be had.
  static CJabberStreamParser* create(CJabberProtocol* session);
  ~CJabberStreamParser();

  // Feeds one received piece to Expat; 0 on success, otherwise an error code (Expat's, or one
  // of the PARSE_REFUSED_ codes). After an error every later piece is refused with it too.
  int32_t parse(const CByteString& chunk);

  JabberParserState getState() const { return state; }
  uint32_t getOfferedCredentials() const { return offeredCredentials; }
  const CByteString* getStreamId() const { return streamId; }

  // The bare form of a jid: cut before its first '/' when it is longer than 4 bytes and has a
  // '/' after its first byte.
  static CByteString bareJid(const CByteString& jid);

 private:
  enum LoginStep : int32_t {
    LOGIN_STREAM,   // waiting for the server's stream header
    LOGIN_PREAUTH,  // pre-authentication request sent
    LOGIN_AUTH,     // authentication request sent (or about to be)
    LOGIN_ROSTER,   // roster requested
    LOGIN_DONE,
  };

  explicit CJabberStreamParser(CJabberProtocol* session);
  bool init();

  static void XMLCALL startHandler(void* userData, const XML_Char* name,
                                   const XML_Char** attributes);
  static void XMLCALL endHandler(void* userData, const XML_Char* name);
  static void XMLCALL characterHandler(void* userData, const XML_Char* piece, int length);
  static void XMLCALL doctypeHandler(void* userData, const XML_Char* name, const XML_Char* systemId,
                                     const XML_Char* publicId, int hasInternalSubset);

  void onStartElement(const char* name, const char** attributes);
  void onEndElement(const char* name);
  void onCharacterData(const char* piece, int32_t length);
  void refuse(int32_t code);

  static JabberElement elementKind(const char* name);
  static bool findAttribute(const char** attributes, const char* name, CByteString& value);
  int32_t topElement() const;

  void onStreamStart(const char** attributes);
  void onIqStart(const char** attributes);
  void onQueryStart(const char** attributes);
  void onItemStart(const char** attributes);
  void onPresenceStart(const char** attributes);
  void onMessageStart(const char** attributes);
  void onIqEnd();
  void onItemEnd();
  void onGroupEnd();
  void onShowEnd();
  void onStatusEnd();
  void onPresenceEnd();
  void onMessageEnd();

  // Whether an iq that claims to answer this session's own requests comes from the server or
  // the account itself; any other sender could end the login or forge roster results.
  bool isOwnServer(const char** attributes) const;
  bool contactForJid(const CByteString& jid);
  void moveStatusText();
  void resetStanza();
  void postOwnEvent(int32_t eventCode);
  void keep(CByteString*& heap, const char* bytes, int32_t length, int32_t maxLength);

  uint32_t offeredCredentials = 0;
  CJabberProtocol* session;
  CSessionHub* hub;
  CConInfo* account;
  CSocketConnection* connection;
  XML_Parser parser = nullptr;
  int32_t elementStack[maxDepth];
  int32_t depth = 0;
  JabberParserState state = PARSER_IDLE;
  CContactRecord* currentContact = nullptr;
  CMessageRecord* currentMessage = nullptr;
  CByteString* text = nullptr;        // message body or roster group, UTF-8
  CByteString* statusText = nullptr;  // status texts of the presence, UTF-8, until moved
  CByteString* scratch = nullptr;     // the show or status text being read; the iq id
  CByteString* streamId = nullptr;
  bool queryMismatch = false;
  bool insideHtml = false;
  bool itemHasJid = false;
  LoginStep loginStep = LOGIN_STREAM;
  int32_t failure = 0;
  int32_t pendingBytes = 0;
};
