/*
 * Starts the dialog program: a fixed log level, the socket layer, then one warning about missing
 * rights before the modal main dialog runs. If the socket layer fails to start, the user is told
 * and no dialog appears. InitInstance returns false on both paths.
 */
#include "dialog/SetIPApp.h"

#include "dialog/Messages.h"
#include "net/NetworkRightsWarning.h"
#include "support/Log.h"
#include "support/Macros.h"
#include "support/StringIds.h"

bool SetIPApp::InitInstance() {
    Log::Instance().Configure("QRM", 3, 0, nullptr, nullptr);
    if (!services_.hostNames.StartSockets()) {
        view_.ShowMessage(LoadStoredText(kIdsSocketsNotStarted), MessageIcon::Exclamation, ApplicationTitle());
        return false;
    }
    WarnAboutMissingRights();
    view_.RunMainDialog(services_);
    return false;
}

void SetIPApp::WarnAboutMissingRights() {
    Programs& programs = services_.programs;
    // Where a helper runs the jobs, its rights are the ones that count, and
    // this user must be allowed to run it.
    const std::string helper = programs.GetJobHelperPath();
    std::string warning;
    // Without a helper, this process's own network rights are checked. With one, the user must
    // first be allowed to run it, and only then are the helper's rights checked.
    if (helper.empty()) {
        warning = NetworkRightsWarning(services_.network.GetNetworkRights(), true, view_.ProgramPath());
    } else if (!programs.MayRunProgram(helper)) {
        warning = LoadTextWithMacros(kIdsHelperNotAllowed, "PROGRAM=%s", helper.c_str());
    } else {
        warning = NetworkRightsWarning(programs.GetProgramRights(helper), true, helper);
    }
    // An empty warning means nothing is missing, and no box is shown.
    if (!warning.empty()) view_.ShowMessage(warning, MessageIcon::Exclamation, ApplicationTitle());
}
