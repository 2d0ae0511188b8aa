/*
 * Frame listening reports NotSupported on Windows and returns no listener object.
 */
#include "platform/windows/WindowsPlatform.h"

FrameListenerResult WindowsPlatform::ListenForFrames(const std::string&, const MacAddress&, unsigned) {
    return {FrameListenerResult::Status::NotSupported, nullptr};
}
