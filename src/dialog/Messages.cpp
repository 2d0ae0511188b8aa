/*
 * Every dialog message box gets the application's title from the string table as its caption; the
 * id overload also loads its text from there.
 */
#include "dialog/Messages.h"

#include "support/Macros.h"
#include "support/StringIds.h"

std::string ApplicationTitle() { return LoadStoredText(kIdsAppTitle); }

void ShowDialogMessage(DialogView& view, const std::string& text, MessageIcon icon) {
    view.ShowMessage(text, icon, ApplicationTitle());
}

void ShowDialogMessage(DialogView& view, unsigned id, MessageIcon icon) {
    ShowDialogMessage(view, LoadStoredText(id), icon);
}
