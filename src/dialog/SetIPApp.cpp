#include "dialog/SetIPApp.h"

#include "dialog/Messages.h"
#include "net/NetworkRightsWarning.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

bool SetIPApp::InitInstance() {
    Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    if (!Platform::Current().StartSockets()) {
        view_.ShowMessage(Platform::Current().LoadStringResource(kIdsSocketsNotStarted), MessageIcon::Exclamation,
                          ApplicationTitle());
        return false;
    }
    WarnAboutMissingRights();
    view_.RunMainDialog();
    return false;
}

void SetIPApp::WarnAboutMissingRights() {
    Platform& platform = Platform::Current();
    // Where a helper runs the jobs, its rights are the ones that count, and
    // this user must be allowed to run it.
    const std::string helper = platform.GetJobHelperPath();
    std::string warning;
    if (helper.empty()) {
        warning = NetworkRightsWarning(platform.GetNetworkRights(), true, view_.ProgramPath());
    } else if (!platform.MayRunProgram(helper)) {
        warning = LoadTextWithMacros(kIdsHelperNotAllowed, "PROGRAM=%s", helper.c_str());
    } else {
        warning = NetworkRightsWarning(platform.GetProgramRights(helper), true, helper);
    }
    if (!warning.empty()) view_.ShowMessage(warning, MessageIcon::Exclamation, ApplicationTitle());
}
