/*
 * Implements the exchange's state and its DDX/DDV routines over DialogView. Each routine returns
 * at once after an earlier one failed. The DDX routines copy between control and value in the
 * direction fixed at construction. The DDV checks act only on save, except that DDV_MaxChars also
 * sets the field's limit on load. Each routine prepares its control before checking, so that Fail
 * can point the user to it.
 */
#include "dialog/DataExchange.h"

#include "dialog/Messages.h"
#include "net/AddressRules.h"
#include "net/AssignmentInput.h"
#include "support/StringIds.h"
#include "support/Format.h"
#include "support/Macros.h"

#include <variant>

void DataExchange::PrepareCtrl(int id) {
    lastControl_ = id;
    lastWasEdit_ = false;
}

void DataExchange::PrepareEditCtrl(int id) {
    PrepareCtrl(id);
    lastWasEdit_ = true;
}

void DataExchange::Fail() {
    failed_ = true;
    // With no control prepared yet, the exchange still fails, but nothing is focused.
    if (lastControl_ == 0) return;
    view_.Focus(lastControl_);
    if (lastWasEdit_) view_.SelectAll(lastControl_);
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
    if (dx.Failed()) return;
    dx.PrepareEditCtrl(id);
    if (dx.SaveAndValidate())
        value = dx.View().GetText(id);
    else
        dx.View().SetText(id, value);
}

void DDV_MaxChars(DataExchange& dx, int id, const std::string& value, int count) {
    if (dx.Failed()) return;
    dx.View().LimitText(id, count);
    // Example: with count 12, a 13-character text shows the message and fails; a text of exactly
    // 12 passes.
    if (dx.SaveAndValidate() && value.size() > static_cast<size_t>(count)) {
        ShowDialogMessage(dx.View(), FormatText("Please enter no more than %d characters.", count),
                          MessageIcon::Exclamation);
        dx.Fail();
    }
}

void DDX_IPAddressText(DataExchange& dx, int id, std::string& text) {
    if (dx.Failed()) return;
    dx.PrepareCtrl(id);
    if (dx.SaveAndValidate()) {
        text = AddressFieldsText(dx.View().GetAddressFields(id));
        return;
    }
    // Four dot-separated numbers followed by nothing but white space.
    int32_t numbers[4];
    if (ParseIpAddress(text.c_str(), numbers[0], numbers[1], numbers[2], numbers[3]))
        dx.View().SetAddress(id, ((static_cast<uint32_t>(numbers[0]) * 256 + static_cast<uint32_t>(numbers[1])) * 256 +
                                  static_cast<uint32_t>(numbers[2])) *
                                         256 +
                                     static_cast<uint32_t>(numbers[3]));
}

void DDV_SerialNumber(DataExchange& dx, int id, unsigned messageId, std::optional<MacAddress>& device) {
    if (dx.Failed() || !dx.SaveAndValidate()) return;
    dx.PrepareEditCtrl(id);
    // `device` is written only when the check succeeds; after a refusal it keeps whatever it held
    // before.
    const std::variant<MacAddress, InputRefusal> checked = CheckSerialNumber(dx.View().GetText(id));
    if (const MacAddress* value = std::get_if<MacAddress>(&checked)) {
        device = *value;
        return;
    }
    ShowDialogMessage(dx.View(), messageId, MessageIcon::Exclamation);
    dx.Fail();
}

void DDV_IPAddressFilled(DataExchange& dx, int id, unsigned messageId) {
    if (dx.Failed() || !dx.SaveAndValidate()) return;
    dx.PrepareCtrl(id);
    // Here a true result from CheckAddressFilled is what raises the message and fails the
    // exchange.
    if (CheckAddressFilled(dx.View().GetAddressFields(id))) {
        ShowDialogMessage(dx.View(), messageId, MessageIcon::Exclamation);
        dx.Fail();
    }
}

void DDV_IPAddressReachable(DataExchange& dx, int id, unsigned notReachableId, unsigned notValidId,
                            std::optional<IPv4Address>& address) {
    if (dx.Failed() || !dx.SaveAndValidate()) return;
    dx.PrepareEditCtrl(id);
    const std::variant<IPv4Address, InputRefusal> checked = CheckAddressUsable(dx.View().GetAddressFields(id));
    if (const IPv4Address* value = std::get_if<IPv4Address>(&checked)) {
        address = *value;
        return;
    }
    const InputRefusal& refusal = std::get<InputRefusal>(checked);
    // The router check has no message of the dialog's own to stand in for.
    const unsigned messageId = refusal.messageId == kIdsAddressNotValid   ? notValidId
                               : refusal.messageId == kIdsAddressIsRouter ? refusal.messageId
                                                                          : notReachableId;
    ShowDialogMessage(dx.View(), LoadTextWithMacros(messageId, "IPADDRESS=%s", refusal.addressText.c_str()),
                      MessageIcon::Exclamation);
    dx.Fail();
}
