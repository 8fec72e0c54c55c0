// CChatWindowHost: what the chat window uses of the application around it: the settings, the
// contact-list window's connection state of a service, the services' display names and short
// messages to the user.
#pragma once

#include <cstdint>

#include "core/wide_string.h"

class CSettings;

class CChatWindowHost {
 public:
  virtual ~CChatWindowHost() = default;

  // The settings store, or null while there is none.
  virtual CSettings* settings() = 0;
  // The contact-list window's state of the service: 0 offline, 1 connecting, 2 connected.
  virtual std::int32_t connectionState(std::int32_t protocol) = 0;
  // The service's display name ("MSN", "Jabber", ...).
  virtual CWString protocolName(std::int32_t protocol) = 0;
  // A short message with a message-box icon style (16 error, 48 warning, 64 information).
  virtual void postInfoMessage(const CWString& text, std::int32_t style) = 0;
};

// The application as the chat window's host, or null while there is no application.
CChatWindowHost* applicationChatWindowHost();
