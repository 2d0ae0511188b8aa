// The home-page command's probe through the job's helper, for a front end
// that cannot send echo requests itself.
#pragma once

#include <string>

// Whether a device answers at `address`, as addrix-cli home finds it: the
// same requests, sent by the helper. False also when the helper could not
// be run or did not answer in time; why is logged.
bool DeviceAnswersThroughHelper(const std::string& helperProgram, const std::string& address);
