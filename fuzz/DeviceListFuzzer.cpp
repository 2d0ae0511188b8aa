// The device list of addrix-cli's "batch", read from a file or standard
// input, on any text. Every row that is read holds a device and an address
// that the checks of "set" accept, no two rows share either, rows and errors
// come in line order within the text, and a list without errors, written
// out again as CSV (labels quoted), reads back to the same rows.
#include "FuzzCheck.h"
#include "cli/Commands.h"
#include "cli/DeviceList.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace {

// A field in quotes, its quotes doubled: any label survives the way back.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

bool SameRows(const std::vector<DeviceListRow>& a, const std::vector<DeviceListRow>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const DeviceListRow& x, const DeviceListRow& y) {
        return x.request.device == y.request.device && x.request.address == y.request.address && x.label == y.label;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    const DeviceList list = ReadDeviceList(in);
    const auto lines = static_cast<unsigned>(std::count(text.begin(), text.end(), '\n') + 1);

    std::set<MacAddress> devices;
    std::set<IPv4Address> addresses;
    unsigned previous = 0;
    for (const DeviceListRow& row : list.rows) {
        FUZZ_CHECK(row.line > previous && row.line <= lines);
        previous = row.line;
        FUZZ_CHECK(devices.insert(row.request.device).second && addresses.insert(row.request.address).second);
        const AddrixCli::CheckedInput checked = AddrixCli::CheckSetInput(row.SerialNumber(), row.Address());
        FUZZ_CHECK(checked.request && checked.request->device == row.request.device &&
                   checked.request->address == row.request.address);
    }
    previous = 0;
    for (const DeviceListError& error : list.errors) {
        FUZZ_CHECK(!error.message.empty());
        // Line 0: the whole list (no device at all), the only error then.
        FUZZ_CHECK(error.line == 0 ? list.errors.size() == 1 && list.rows.empty()
                                   : error.line >= previous && error.line <= lines);
        previous = error.line;
    }
    FUZZ_CHECK(!list.rows.empty() || !list.errors.empty());
    if (!list.errors.empty()) return 0;

    std::string written;
    for (const DeviceListRow& row : list.rows)
        written += row.SerialNumber() + "," + row.Address() + "," + Quoted(row.label) + "\n";
    std::istringstream again(written);
    const DeviceList reread = ReadDeviceList(again);
    FUZZ_CHECK(reread.errors.empty() && SameRows(reread.rows, list.rows));
    return 0;
}
