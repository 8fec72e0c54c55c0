// The registered closers of other areas' handles.
#include "platform/kernel/handle_closers.h"

#include <atomic>

namespace {

constexpr int kRoom = 8;
std::atomic<platform::HandleCloser> closers[kRoom];

}  // namespace

namespace platform {

void addHandleCloser(HandleCloser closer) {
    for (auto& slot : closers) {
        HandleCloser expected = nullptr;
        if (slot.load() == closer) return;
        // A failed exchange puts the slot's present value into expected, so the next line notices
        // when another thread has just registered the same closer.
        if (slot.compare_exchange_strong(expected, closer)) return;
        if (expected == closer) return;
    }
}

int runHandleClosers(HANDLE handle) {
    for (auto& slot : closers) {
        HandleCloser closer = slot.load();
        // Slots fill from the front and are never emptied, so the first null ends the list.
        if (closer == nullptr) break;
        int result = closer(handle);
        if (result >= 0) return result;
    }
    return -1;
}

}  // namespace platform
