/*
 * Builds the About dialog: LoadDialogResources runs before setupUi, and OnInitDialog after it,
 * because it fills the created widgets through InitAboutBox and focuses OK.
 */
#include "ui/AboutDlg.h"

#include "dialog/AboutBox.h"
#include "ui/DialogResources.h"
#include "ui/WidgetMacroWindow.h"
#include "ui_AboutDlg.h"

AboutDlg::AboutDlg(Programs& programs, QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDlg>()) {
    LoadDialogResources();
    ui_->setupUi(this);
    OnInitDialog(programs);
}

AboutDlg::~AboutDlg() = default;

void AboutDlg::OnInitDialog(Programs& programs) {
    WidgetMacroWindow window(*this);
    InitAboutBox(window, programs);
    ui_->okButton->setFocus();
}
