/*
 * Builds the Qt application before any widget, then hands start-up to SetIPApp with the Qt view
 * and the system services.
 */
#include "dialog/SetIPApp.h"
#include "platform/Platform.h"
#include "ui/QtApplicationView.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QtApplicationView view;
    SetIPApp startUp(view, DialogServices(Platform::System()));
    startUp.InitInstance();
    return 0;
}
