/*
 * Puts the dialog's behaviour, SetIPDlg, onto Qt widgets. The behaviour reaches the widgets only
 * through the DialogView calls here. Each call looks a control up by id and does nothing, or
 * returns an empty value, when the id names no control of the right kind. Input flows the other
 * way: button clicks, Esc, the close box, the About menu's items and the progress bar's steps
 * become calls into the behaviour. Messages posted from any thread travel as a private event type
 * and come back on the dialog's thread through event(). The behaviour is made last in the
 * constructor and released first in the destructor.
 */
#include "ui/MainDialog.h"

#include "ui/AboutDlg.h"
#include "ui/ControlId.h"
#include "ui/DialogResources.h"
#include "ui/IPAddressCtrl.h"
#include "ui/MessageBox.h"
#include "ui/ProgressBar.h"
#include "ui_SetIPDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

namespace {

// A message posted to the dialog, from any thread.
class PostedMessage : public QEvent {
public:
    // Carries the message and its parameter unchanged until event() hands them to the behaviour.
    PostedMessage(DialogMessage message, uint32_t parameter)
        : QEvent(EventType()), message(message), parameter(parameter) {}
    static Type EventType() {
        // Registered once, on first use, and shared by every PostedMessage, so event() can
        // recognise them by type alone; the static's initialisation is thread-safe, which matters
        // because Post may run first on any thread.
        static const Type type = static_cast<Type>(QEvent::registerEventType());
        return type;
    }
    const DialogMessage message;
    const uint32_t parameter;
};

}  // namespace

MainDialog::MainDialog(const DialogServices& services, QWidget* parent)
    : QDialog(parent), services_(services), ui_(std::make_unique<Ui::SetIPDlg>()), macroWindow_(*this) {
    LoadDialogResources();
    ui_->setupUi(this);
    // The hint keeps its place while hidden, so the dialog never changes size.
    QSizePolicy hintPolicy = ui_->hintText->sizePolicy();
    hintPolicy.setRetainSizeWhenHidden(true);
    ui_->hintText->setSizePolicy(hintPolicy);
    // The lambda reaches behaviour_ only when it runs, which is after the constructor has made it.
    ui_->progressBar->SetStep([this] { behaviour_->OnBarStep(); });
    // Each click passes the button's control id, the same id the behaviour uses in its view calls.
    for (QPushButton* button : {ui_->setIPButton, ui_->homePageButton, ui_->exitButton}) {
        const int id = ControlId(button);
        connect(button, &QPushButton::clicked, this, [this, id] { behaviour_->OnCommand(id); });
    }
    // Parented to the dialog, so Qt deletes it with the dialog; it stays empty until
    // AddSystemMenuItem fills it, and ShowAboutMenu never shows it empty.
    aboutMenu_ = new QMenu(this);
    // The keys that open a window menu, whichever control has the focus.
    for (QKeySequence keys : {QKeySequence(Qt::ALT | Qt::Key_Space), QKeySequence(Qt::Key_Menu)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this,
                [this] { ShowAboutMenu(mapToGlobal(QPoint(0, 0))); });
    // Built after the widgets, the menu and the shortcuts, so view calls made from OnInitDialog
    // find all of them in place.
    behaviour_ = std::make_unique<SetIPDlg>(static_cast<DialogView&>(*this), services_);
    behaviour_->OnInitDialog();
}

// Reset in the body, before the members and the QDialog base tear down the widgets, so the
// behaviour still has a working view while it goes.
MainDialog::~MainDialog() { behaviour_.reset(); }

QWidget* MainDialog::Control(int id) const { return FindControl(this, id); }

std::string MainDialog::GetText(int id) {
    QWidget* control = Control(id);
    // An unknown id reads as empty text.
    if (!control) return {};
    return WidgetMacroWindow(*control).Text();
}

void MainDialog::SetText(int id, const std::string& text) {
    if (QWidget* control = Control(id)) WidgetMacroWindow(*control).SetText(text);
}

void MainDialog::Enable(int id, bool enabled) {
    if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void MainDialog::Show(int id, bool shown) {
    if (QWidget* control = Control(id)) control->setVisible(shown);
}

void MainDialog::Focus(int id) {
    if (QWidget* control = Control(id)) control->setFocus(Qt::OtherFocusReason);
}

void MainDialog::SelectAll(int id) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->selectAll();
    // Two separate casts: a line edit selects all its text, the address control only its focused
    // field, and any other widget does nothing.
    if (auto* address = qobject_cast<IPAddressCtrl*>(Control(id))) address->SelectFocusedField();
}

void MainDialog::SetDefaultButton(int id) {
    // Only the button with this id becomes the default and the others lose it; an id that names
    // none of the three leaves no default button.
    for (QPushButton* button : {ui_->setIPButton, ui_->homePageButton, ui_->exitButton})
        button->setDefault(ControlId(button) == id);
}

void MainDialog::LimitText(int id, int count) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setMaxLength(count);
}

AddressFields MainDialog::GetAddressFields(int id) {
    auto* address = qobject_cast<IPAddressCtrl*>(Control(id));
    // Not an address control: four blank fields.
    return address ? address->Fields() : AddressFields{};
}

void MainDialog::SetAddress(int id, uint32_t value) {
    if (auto* address = qobject_cast<IPAddressCtrl*>(Control(id))) address->SetAddress(value);
}

void MainDialog::SetFieldRange(int id, int field, int low, int high) {
    if (auto* address = qobject_cast<IPAddressCtrl*>(Control(id))) address->SetFieldRange(field, low, high);
}

void MainDialog::FocusField(int id, int field) {
    if (auto* address = qobject_cast<IPAddressCtrl*>(Control(id))) address->SetFieldFocus(field);
}

void MainDialog::SetBarRange(int id, uint32_t high) {
    if (auto* bar = qobject_cast<ProgressBar*>(Control(id))) bar->SetRange(high);
}

void MainDialog::SetBarPosition(int id, uint32_t position) {
    if (auto* bar = qobject_cast<ProgressBar*>(Control(id))) bar->SetPosition(position);
}

void MainDialog::StartBarTimer(int id, uint32_t intervalMs) {
    if (auto* bar = qobject_cast<ProgressBar*>(Control(id))) bar->StartStepTimer(intervalMs);
}

void MainDialog::StopBarTimer(int id) {
    if (auto* bar = qobject_cast<ProgressBar*>(Control(id))) bar->StopStepTimer();
}

void MainDialog::ShowMessage(const std::string& text, MessageIcon icon, const std::string& caption) {
    MessageBoxes::Current().Show(this, text, icon, caption);
}

// Qt keeps override cursors on a stack, so each BeginWaitCursor needs its own EndWaitCursor, and
// nested pairs restore the cursors in turn.
void MainDialog::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void MainDialog::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

void MainDialog::Post(DialogMessage message, uint32_t parameter) {
    // postEvent may be called from any thread; Qt takes ownership of the event, queues it for the
    // dialog's thread and deletes it once event() has handled it.
    QCoreApplication::postEvent(this, new PostedMessage(message, parameter));
}

void MainDialog::SetIcon(int iconId) { setWindowIcon(DialogIcon(iconId)); }

void MainDialog::AddSystemMenuItem(int command, const std::string& text) {
    // A separator goes before each item, the first one included.
    aboutMenu_->addSeparator();
    aboutMenu_->addAction(QString::fromStdString(text), this, [this, command] { behaviour_->OnSysCommand(command); });
}

void MainDialog::RunAboutBox() {
    AboutDlg about(services_.programs, this);
    // exec runs a nested event loop, so this returns only when the About box closes; posted events
    // still reach the dialog meanwhile.
    about.exec();
}

// Calls done() directly, not reject(), which here only hands Esc to the behaviour; exec then
// returns Rejected.
void MainDialog::EndDialog() { QDialog::done(QDialog::Rejected); }

// Esc and any other call of reject() no longer close the dialog: the behaviour decides, and ends
// it through EndDialog.
void MainDialog::reject() { behaviour_->OnCancel(); }

void MainDialog::ShowAboutMenu(const QPoint& globalPosition) {
    if (!aboutMenu_->isEmpty()) aboutMenu_->exec(globalPosition);
}

bool MainDialog::event(QEvent* event) {
    // Only the posted type is consumed by returning true; every other event goes on to QDialog.
    if (event->type() == PostedMessage::EventType()) {
        const auto* posted = static_cast<PostedMessage*>(event);
        behaviour_->OnMessage(posted->message, posted->parameter);
        return true;
    }
    return QDialog::event(event);
}

// The close box, Alt+F4 and the window menu's Close: cancel when busy, end when idle.
void MainDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open, so the dialog closes only through EndDialog.
    event->ignore();
    behaviour_->OnClose();
}

// A right click that no child handles reaches the dialog and opens the About menu at the pointer.
void MainDialog::contextMenuEvent(QContextMenuEvent* event) { ShowAboutMenu(event->globalPos()); }
