// The calling thread's last error, as GetLastError reports it.
#pragma once

#include "platform/types.h"

void setLastError(DWORD error);
