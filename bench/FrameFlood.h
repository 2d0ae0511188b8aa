// A flood of broadcast frames from other makers' MACs, sent from the device
// side of the lab at a steady rate, as a busy segment would carry them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class FrameFlood {
public:
    // Sends `framesPerSecond` ARP requests on `interfaceName` inside the
    // network namespace bound at `namespacePath`, each from one of 256
    // MACs of another maker, until destruction.
    FrameFlood(const std::string& namespacePath, const std::string& interfaceName, unsigned framesPerSecond);
    ~FrameFlood();
    FrameFlood(const FrameFlood&) = delete;
    FrameFlood& operator=(const FrameFlood&) = delete;

    // Frames sent so far; 0 when the flood could not start.
    uint64_t Sent() const { return sent_; }

private:
    void Run(std::string namespacePath, std::string interfaceName, unsigned framesPerSecond);

    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sent_{0};
    std::thread thread_;
};
