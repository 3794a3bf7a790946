/*
 * Supplies the Qt dialogs behind the uPrompts and uDialogs hooks. InstallPromptHandlers gives each
 * hook a lambda that opens a modal dialog, waits for it and turns the outcome into what the hook
 * returns. The lambdas capture nothing and look up the active window at the moment of the call, so
 * they do not depend on a window that existed at installation. RemovePromptHandlers sets the same
 * hooks back to null, so a hook added to one function belongs in the other too.
 */
#include "shell/widgets/uPromptsWidgets.h"

#include "shell/IdeServices.h"
#include "shell/uPrompts.h"
#include "shell/widgets/UtilsIDEWidgets.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// A box centred on its owner window: its size is known only once it shows.
class TOwnedBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The base handler settles the box's buttons and size, so it runs first; centring before it
    // would measure an outdated size.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CentreOnOwner(this, parentWidget());
    }
};

// Types without a case of their own get the information icon.
QMessageBox::Icon BoxIcon(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}
}  // namespace

void InstallPromptHandlers() {
    uPrompts::SetInputHandler([](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        // getText gives an empty string on Cancel, so the answer replaces value only when ok is
        // set. With "Main" in value, Cancel returns false and leaves "Main", while clearing the
        // field and pressing OK returns true with an empty value.
        const QString answer =
            QInputDialog::getText(QApplication::activeWindow(), title, prompt, QLineEdit::Normal, value, &ok);
        if (ok) value = answer;
        return ok;
    });
    uPrompts::SetConfirmHandler([](const QString& title, const QString& text) {
        return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    });
    uPrompts::SetConfirmDestructiveHandler([](const QString& title, const QString& text) {
        // No is the default button here, so a hasty Enter does not confirm the destructive step.
        return QMessageBox::warning(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    });
    uPrompts::SetAskHandler([](const QString& title, const QString& text) {
        const auto answer = QMessageBox::question(QApplication::activeWindow(), title, text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        // Escape and the close button act as Cancel in a box that has one, so dismissing the
        // question is never taken for a No.
        return answer == QMessageBox::Yes  ? uPrompts::TAnswer::Yes
               : answer == QMessageBox::No ? uPrompts::TAnswer::No
                                           : uPrompts::TAnswer::Cancel;
    });
    uPrompts::SetOpenFileHandler([](const QString& title, const QString& folder, const QString& filter, QString& path) {
        // Unlike the save handler below, this overwrites path even on cancel, with an empty
        // string.
        path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
        return !path.isEmpty();
    });
    uPrompts::SetColorHandler([](const QString& title, QColor& color) {
        // An invalid colour is how QColorDialog reports a cancel; color then keeps its starting
        // value.
        const QColor chosen = QColorDialog::getColor(color, QApplication::activeWindow(), title);
        if (chosen.isValid()) color = chosen;
        return chosen.isValid();
    });
    uPrompts::SetSaveFileHandler([](const QString& title, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix, QString& path) {
        // A dialog object is used because the static getSaveFileName takes no default suffix. With
        // the suffix "txt", a typed "notes" comes back as "notes.txt".
        QFileDialog dialog(QApplication::activeWindow(), title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        if (!path.isEmpty()) dialog.selectFile(path);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = dialog.selectedFiles().first();
        return true;
    });
    uDialogs::SetMessageHandler([](const QString& caption, const QString& text, TMsgDlgType type) {
        QMessageBox box(BoxIcon(type), caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
    uDialogs::SetMessageBoxHandler(
        [](QWidget* owner, const QString& caption, const QString& text, TMsgDlgType type, TMsgDlgButton button) {
            // A hidden owner is no use as a place to centre on, so the active window stands in for
            // it.
            QWidget* over = owner && owner->isVisible() ? owner : QApplication::activeWindow();
            TOwnedBox box(BoxIcon(type), caption, text,
                          button == TMsgDlgButton::mbCancel ? QMessageBox::Cancel : QMessageBox::Ok, over);
            box.exec();
        });
}

// The uDialogs hooks are cleared as well, or an error reported during the shutdown could still
// open a modal box and hold up the exit.
void RemovePromptHandlers() {
    uPrompts::SetInputHandler(nullptr);
    uPrompts::SetConfirmHandler(nullptr);
    uPrompts::SetConfirmDestructiveHandler(nullptr);
    uPrompts::SetAskHandler(nullptr);
    uPrompts::SetOpenFileHandler(nullptr);
    uPrompts::SetColorHandler(nullptr);
    uPrompts::SetSaveFileHandler(nullptr);
    uDialogs::SetMessageHandler(nullptr);
    uDialogs::SetMessageBoxHandler(nullptr);
}
