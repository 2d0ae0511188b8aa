/*
 * The Qt side of start-up: message boxes with no owner window, the main dialog run modally on the
 * stack until it ends, and the executable's path.
 */
#include "ui/QtApplicationView.h"

#include "ui/MainDialog.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>

void QtApplicationView::ShowMessage(const std::string& text, MessageIcon icon, const std::string& caption) {
    MessageBoxes::Current().Show(nullptr, text, icon, caption);
}

void QtApplicationView::RunMainDialog(const DialogServices& services) {
    MainDialog dialog(services);
    dialog.exec();
}

std::string QtApplicationView::ProgramPath() { return QCoreApplication::applicationFilePath().toStdString(); }
