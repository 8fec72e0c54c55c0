// The folders that stand in for the phone's "\Windows" folder of sound files: the program's
// installed sounds (beside the program), the build tree's copy, and the user's own in
// $XDG_DATA_HOME/vux/sounds (~/.local/share/vux/sounds). FindFirstFileW("\Windows\*.wav")
// lists all of them, and the sound player looks a "\Windows\" file up in them in that order.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

std::vector<std::string> soundFolders();

// For a phone path "\Windows\<name>" (one component, not "." or ".."): true, with the name
// in UTF-8. Separators may be '\' or '/'.
bool soundFileName(const std::string& nativePath, std::string* name);

// The file a phone path names: for "\Windows\<name>" the first sound folder that holds it
// (or, when none does, the first folder's path), otherwise the path mapped as every path is.
std::string resolveSoundPath(LPCWSTR path);

}  // namespace platform
