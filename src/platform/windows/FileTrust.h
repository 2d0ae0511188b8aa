// What an elevated program checks of a file or folder before it believes
// what it holds: who owns it, and whether it redirects elsewhere. Anything a
// standard user made, or could have swapped for a junction or a link, must
// not steer a process that holds an administrator's rights.
#pragma once

#include "platform/windows/WindowsApi.h"

#include <functional>
#include <optional>
#include <string>

struct FileFacts {
    // A junction, a symbolic link or any other reparse point.
    bool reparsePoint = false;
    // Owned by SYSTEM or by the Administrators group: nobody less made it.
    bool ownedBySystemOrAdministrators = false;
};

// The facts of a file or folder opened (with FILE_FLAG_OPEN_REPARSE_POINT and
// READ_CONTROL) at `path`; nothing when they cannot be read.
using FileFactsQuery = std::function<std::optional<FileFacts>(HANDLE file, const std::string& path)>;

// The system's answer, from the open handle itself.
std::optional<FileFacts> ReadFileFacts(HANDLE file, const std::string& path);
