// The home-page command's probe through the job's helper, for a front end
// that cannot send echo requests itself.
#pragma once

#include "platform/OperatingSystem.h"
#include "platform/Programs.h"

#include <string>

// Whether a device answers at `address`, as addrix-cli home finds it: the
// same requests, sent by the helper. False also when the helper could not
// be run or did not answer in time; why is logged. The helper is started
// through `programs`; `system` tells why it could not be.
bool DeviceAnswersThroughHelper(Programs& programs, OperatingSystem& system, const std::string& helperProgram,
                                const std::string& address);
