/*
 * Reads a handle's reparse-point flag and its owner, and judges whether SYSTEM or Administrators
 * owns it; nothing when either query fails.
 */
#include "platform/windows/FileTrust.h"

#include <aclapi.h>

std::optional<FileFacts> ReadFileFacts(HANDLE file, const std::string&) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                          &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    FileFacts facts;
    facts.reparsePoint = (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Compared before the descriptor holding the owner SID is freed; any other owner leaves this
    // false.
    facts.ownedBySystemOrAdministrators =
        owner != nullptr &&
        (::IsWellKnownSid(owner, WinLocalSystemSid) || ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    ::LocalFree(descriptor);
    return facts;
}
