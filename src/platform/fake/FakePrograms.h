// Programs for tests that override only what they need: no path, no
// version, no helper, and every start, open or drop fails.
#pragma once

#include "platform/Programs.h"

class FakePrograms : public Programs {
public:
    std::string GetProgramPath() override { return {}; }
    std::optional<FileVersion> GetFileVersion() override { return std::nullopt; }
    bool OpenUrl(const std::string&) override { return false; }
    std::string GetJobHelperPath() override { return {}; }
    bool MayRunProgram(const std::string&) override { return false; }
    NetworkRights GetProgramRights(const std::string&) override {
        return {false, false, NetworkRights::Grant::Capabilities, false};
    }
    bool DropNetworkRights() override { return false; }
    std::unique_ptr<ChildProgram> StartProgram(const std::string&, const std::vector<std::string>&) override {
        return nullptr;
    }
};
