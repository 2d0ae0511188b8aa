// Security attributes made from a security descriptor's text (SDDL), for the
// objects an elevated program makes and a standard user must not reach.
#pragma once

#include "platform/windows/WindowsApi.h"

#include <sddl.h>

class SecurityAttributes {
public:
    explicit SecurityAttributes(const char* text) {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorA(text, SDDL_REVISION_1, &descriptor_, nullptr))
            attributes_ = {sizeof attributes_, descriptor_, FALSE};
    }
    ~SecurityAttributes() { ::LocalFree(descriptor_); }
    SecurityAttributes(const SecurityAttributes&) = delete;
    SecurityAttributes& operator=(const SecurityAttributes&) = delete;

    // Null when the system could not make them: nothing is then created.
    SECURITY_ATTRIBUTES* Get() { return descriptor_ ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};
