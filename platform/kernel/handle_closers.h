// Other platform areas hand out HANDLEs too (mutexes); CloseHandle asks each registered closer
// first whether the handle is one of its own.
#pragma once

#include "platform/types.h"

namespace platform {

// Returns -1 when the handle is not the closer's, else the result of closing it (TRUE/FALSE).
using HandleCloser = int (*)(HANDLE handle);
// Registers a closer once; a few fit, a repeated registration is ignored.
void addHandleCloser(HandleCloser closer);
// -1 when no closer claims the handle.
int runHandleClosers(HANDLE handle);

}  // namespace platform
