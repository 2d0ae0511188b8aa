/*
 * Fills the call table from iphlpapi.dll, leaving it all null when the library won't load, and
 * wraps one SendARP call in an answer read from its status and returned length.
 */
#include "platform/windows/IpHelper.h"

#include "platform/Dll.h"

IpHelperCalls LoadIpHelperCalls() {
    auto library = std::make_shared<Dll>();
    IpHelperCalls calls;
    if (!library->Load("iphlpapi.dll")) return calls;
    const auto find = [&library]<typename Call>(Call& call, const char* name) {
        call = reinterpret_cast<Call>(library->GetFunctionPtr(name));
    };
    find(calls.getBestInterface, "GetBestInterface");
    find(calls.createIpNetEntry2, "CreateIpNetEntry2");
    find(calls.deleteIpNetEntry2, "DeleteIpNetEntry2");
    find(calls.getIpNetTable, "GetIpNetTable");
    find(calls.sendArp, "SendARP");
    find(calls.getIpForwardTable, "GetIpForwardTable");
    // Every copy of the table shares this handle, which keeps the library loaded while any copy
    // lives.
    calls.source = library;
    return calls;
}

namespace {

// SendARP's answers when nobody answered.
constexpr DWORD kNoAnswer = 67;         // ERROR_BAD_NET_NAME
constexpr DWORD kNoAnswerGeneral = 31;  // ERROR_GEN_FAILURE

}  // namespace

bool SendArpAnswer::Unanswered() const {
    // A success whose length isn't the full MAC buffer also counts as unanswered.
    return status == kNoAnswer || status == kNoAnswerGeneral || (status == NO_ERROR && length != mac.size());
}

SendArpAnswer AskByArp(const IpHelperCalls& calls, IPAddr destination, IPAddr source) {
    SendArpAnswer answer;
    if (calls.sendArp == nullptr) return answer;
    // SendARP takes the buffer size in length and writes back the number of bytes it filled.
    answer.length = answer.mac.size();
    answer.status = calls.sendArp(destination, source, answer.mac.data(), &answer.length);
    return answer;
}
