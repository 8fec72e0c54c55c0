#include "ui/chat_window_host.h"

// Until the application serves as the host, a chat window made without one has none: nothing
// counts as connected, and no setting is on.
CChatWindowHost* applicationChatWindowHost() { return nullptr; }
