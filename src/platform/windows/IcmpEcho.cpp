// ICMP echo through the ICMP helper calls: a handle of its own for each
// single echo, one handle for all the requests of a series. The calls come
// from the IP helper library of the system folder, loaded at run time:
// icmp.dll, which also has them, is no known DLL, and an import of it would
// be looked up beside the program.
#include "platform/windows/WindowsPlatform.h"

#include "platform/windows/Cancellable.h"
#include "platform/windows/SystemLibrary.h"
#include "platform/windows/WindowsApi.h"

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

namespace {

// The ICMP helper calls, loaded once and kept for the life of the process;
// each null where the system lacks it, which makes every echo fail.
struct IcmpCalls {
    decltype(&::IcmpCreateFile) createFile = nullptr;
    decltype(&::IcmpCloseHandle) closeHandle = nullptr;
    decltype(&::IcmpSendEcho) sendEcho = nullptr;
    decltype(&::IcmpSendEcho2) sendEcho2 = nullptr;
    decltype(&::IcmpParseReplies) parseReplies = nullptr;

    bool Complete() const { return createFile && closeHandle && sendEcho && sendEcho2 && parseReplies; }
};

const IcmpCalls& Icmp() {
    static const IcmpCalls calls = [] {
        IcmpCalls loaded;
        auto* library = static_cast<HMODULE>(LoadSystemLibrary("iphlpapi.dll"));
        if (library == nullptr) return loaded;
        const auto find = [library]<typename Call>(Call& call, const char* name) {
            call = reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
        };
        find(loaded.createFile, "IcmpCreateFile");
        find(loaded.closeHandle, "IcmpCloseHandle");
        find(loaded.sendEcho, "IcmpSendEcho");
        find(loaded.sendEcho2, "IcmpSendEcho2");
        find(loaded.parseReplies, "IcmpParseReplies");
        return loaded.Complete() ? loaded : IcmpCalls{};
    }();
    return calls;
}

// Room behind the echoed payload for one reply record and the 8 bytes of an
// ICMP error message: 36 bytes where the record takes 28 (32-bit Windows),
// more where its pointers are wider.
constexpr size_t kReplyOverhead = sizeof(ICMP_ECHO_REPLY) + 8;

// Closes the echo handle however the echo ends.
class EchoHandle {
public:
    EchoHandle() : handle_(Icmp().createFile ? Icmp().createFile() : INVALID_HANDLE_VALUE) {}
    ~EchoHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) Icmp().closeHandle(handle_);
    }
    EchoHandle(const EchoHandle&) = delete;
    EchoHandle& operator=(const EchoHandle&) = delete;

    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

// One echo on the calling thread, with buffers of its own.
bool Echo(uint32_t address, size_t payloadSize, uint32_t timeoutMs) {
    if (payloadSize > 0xFFFF) return false;
    std::vector<char> payload(payloadSize, 0);
    std::vector<char> reply(payloadSize + kReplyOverhead, 0);

    EchoHandle handle;
    if (handle.Get() == INVALID_HANDLE_VALUE) return false;
    const DWORD replies =
        Icmp().sendEcho(handle.Get(), address, payload.data(), static_cast<WORD>(payloadSize), nullptr, reply.data(),
                       static_cast<DWORD>(reply.size()), timeoutMs);
    if (replies == 0) return false;
    const auto* first = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    return first->Status == IP_SUCCESS && first->Address == address;
}

}  // namespace

// The echo call blocks for its time-out, so it runs where a cancel can leave
// it behind.
bool WindowsPlatform::SendEcho(uint32_t address, size_t payloadSize, uint32_t timeoutMs, CancelEvent* cancel) {
    return RunCancellable<bool>([=] { return Echo(address, payloadSize, timeoutMs); }, cancel).value_or(false);
}

namespace {

// Overlapping requests through one echo handle, each completing on an event
// of its own (IcmpSendEcho2); the system matches each reply to its request.
class WindowsEchoSeries final : public EchoSeries {
public:
    explicit WindowsEchoSeries(uint32_t address) : address_(address) {}

    bool HasHandle() const { return handle_->Get() != INVALID_HANDLE_VALUE; }
    // A request still in flight owns buffers the system writes to: the
    // handle is closed, which ends them, before the buffers go.
    ~WindowsEchoSeries() override {
        handle_.reset();
        for (Request& request : requests_) ::CloseHandle(request.event);
    }

    bool Send(size_t payloadSize, uint32_t windowMs) override {
        if (payloadSize > 0xFFFF) return false;
        Request request;
        request.event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!request.event) return false;
        request.payload.assign(payloadSize, 0);
        request.reply.assign(payloadSize + kReplyOverhead, 0);
        requests_.push_back(std::move(request));
        Request& sent = requests_.back();
        const DWORD result = Icmp().sendEcho2(handle_->Get(), sent.event, nullptr, nullptr, address_,
                                             sent.payload.data(), static_cast<WORD>(payloadSize), nullptr,
                                             sent.reply.data(), static_cast<DWORD>(sent.reply.size()), windowMs);
        if (result == 0 && ::GetLastError() != ERROR_IO_PENDING) {
            ::CloseHandle(sent.event);
            requests_.pop_back();
            return false;
        }
        // Answered at once: the event is set as well.
        return true;
    }

    bool AwaitReply(uint32_t timeoutMs, CancelEvent* cancel) override {
        const DWORD start = ::GetTickCount();
        for (;;) {
            if (Settle()) return true;
            if (requests_.empty()) return false;
            if (cancel && cancel->IsFired()) return false;
            const DWORD elapsed = ::GetTickCount() - start;
            if (elapsed >= timeoutMs) return false;
            std::vector<HANDLE> events;
            for (const Request& request : requests_) events.push_back(request.event);
            // In slices, so that a cancel is seen promptly.
            ::WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(), FALSE,
                                     std::min<DWORD>(timeoutMs - elapsed, kCancelSliceMs));
        }
    }

private:
    static constexpr DWORD kCancelSliceMs = 20;

    struct Request {
        HANDLE event = nullptr;
        std::vector<char> payload;
        std::vector<char> reply;
    };

    // Takes every completed request out; true when one was answered.
    bool Settle() {
        bool answered = false;
        for (auto at = requests_.begin(); at != requests_.end();) {
            if (::WaitForSingleObject(at->event, 0) != WAIT_OBJECT_0) {
                ++at;
                continue;
            }
            const auto* first = reinterpret_cast<const ICMP_ECHO_REPLY*>(at->reply.data());
            if (Icmp().parseReplies(at->reply.data(), static_cast<DWORD>(at->reply.size())) > 0 &&
                first->Status == IP_SUCCESS && first->Address == address_)
                answered = true;
            ::CloseHandle(at->event);
            at = requests_.erase(at);
        }
        return answered;
    }

    uint32_t address_;
    std::unique_ptr<EchoHandle> handle_ = std::make_unique<EchoHandle>();
    std::list<Request> requests_;
};

}  // namespace

std::unique_ptr<EchoSeries> WindowsPlatform::OpenEchoSeries(uint32_t address) {
    auto series = std::make_unique<WindowsEchoSeries>(address);
    if (!series->HasHandle()) return nullptr;
    return series;
}
