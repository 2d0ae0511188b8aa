// The four fields of an address as a person types them into the address
// control, left to right: blank fields are empty, and a value is what was
// typed, never brought into a range by the control.
#pragma once

#include <array>
#include <optional>

using AddressFields = std::array<std::optional<int>, 4>;
