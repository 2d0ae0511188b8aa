// The private object namespace of the address locks.
#include "platform/windows/SecurityAttributes.h"
#include "platform/windows/WindowsApi.h"
#include "platform/windows/WindowsPlatform.h"

#include <mutex>

namespace {

constexpr wchar_t kBoundaryName[] = L"addrix-address-locks";
constexpr wchar_t kNamespaceName[] = L"addrix";
// Whoever enters the namespace may make and open its objects: Administrators
// alone, with no rule inherited from anywhere.
constexpr char kNamespaceSecurity[] = "D:P(A;;GA;;;BA)";

// Creates the namespace, or opens it where another run made it first. Only a
// token that holds every SID of the boundary may do either.
HANDLE CreateOrOpenNamespace() {
    ::SetLastError(ERROR_SUCCESS);
    HANDLE boundary = ::CreateBoundaryDescriptorW(kBoundaryName, 0);
    if (boundary == nullptr) {
        if (::GetLastError() == ERROR_SUCCESS) ::SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE space = nullptr;
    BYTE administrators[SECURITY_MAX_SID_SIZE] = {};
    DWORD size = sizeof administrators;
    SecurityAttributes security(kNamespaceSecurity);
    if (::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size) &&
        ::AddSIDToBoundaryDescriptor(&boundary, administrators) && security.Get() != nullptr) {
        space = ::CreatePrivateNamespaceW(security.Get(), boundary, kNamespaceName);
        if (space == nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS)
            space = ::OpenPrivateNamespaceW(boundary, kNamespaceName);
    }
    const DWORD error = ::GetLastError();
    ::DeleteBoundaryDescriptor(boundary);
    ::SetLastError(space != nullptr ? ERROR_SUCCESS : error != ERROR_SUCCESS ? error : ERROR_ACCESS_DENIED);
    return space;
}

}  // namespace

std::optional<std::string> OpenAddressLockNamespace() {
    static std::mutex mutex;
    static HANDLE space = nullptr;  // kept open: the namespace lives while it is
    const std::lock_guard<std::mutex> lock(mutex);
    if (space == nullptr) space = CreateOrOpenNamespace();
    if (space == nullptr) return std::nullopt;
    return "addrix\\";
}
