// The About box: the application name and the program's file version.
#pragma once

#include "platform/Programs.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDlg;
}

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    // The version is that of `programs`' program.
    explicit AboutDlg(Programs& programs, QWidget* parent = nullptr);
    ~AboutDlg() override;

private:
    void OnInitDialog(Programs& programs);

    std::unique_ptr<Ui::AboutDlg> ui_;
};
