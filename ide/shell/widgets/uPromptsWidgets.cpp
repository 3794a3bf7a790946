#include "shell/widgets/uPromptsWidgets.h"

#include "shell/IdeServices.h"
#include "shell/uPrompts.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void InstallPromptHandlers() {
    uPrompts::SetInputHandler([](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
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
        return QMessageBox::warning(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    });
    uPrompts::SetAskHandler([](const QString& title, const QString& text) {
        const auto answer = QMessageBox::question(QApplication::activeWindow(), title, text,
                                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                  QMessageBox::Yes);
        return answer == QMessageBox::Yes  ? uPrompts::TAnswer::Yes
               : answer == QMessageBox::No ? uPrompts::TAnswer::No
                                           : uPrompts::TAnswer::Cancel;
    });
    uPrompts::SetOpenFileHandler([](const QString& title, const QString& folder, const QString& filter, QString& path) {
        path = QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
        return !path.isEmpty();
    });
    uPrompts::SetColorHandler([](const QString& title, QColor& color) {
        const QColor chosen = QColorDialog::getColor(color, QApplication::activeWindow(), title);
        if (chosen.isValid()) color = chosen;
        return chosen.isValid();
    });
    uPrompts::SetSaveFileHandler([](const QString& title, const QString& folder, const QString& filter,
                                    const QString& defaultSuffix, QString& path) {
        QFileDialog dialog(QApplication::activeWindow(), title, folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        if (!path.isEmpty()) dialog.selectFile(path);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        path = dialog.selectedFiles().first();
        return true;
    });
    uDialogs::SetMessageHandler([](const QString& caption, const QString& text, TMsgDlgType type) {
        QMessageBox::Icon icon = QMessageBox::Information;
        if (type == TMsgDlgType::mtWarning) icon = QMessageBox::Warning;
        else if (type == TMsgDlgType::mtError) icon = QMessageBox::Critical;
        else if (type == TMsgDlgType::mtConfirmation) icon = QMessageBox::Question;
        QMessageBox box(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    });
}

void RemovePromptHandlers() {
    uPrompts::SetInputHandler(nullptr);
    uPrompts::SetConfirmHandler(nullptr);
    uPrompts::SetConfirmDestructiveHandler(nullptr);
    uPrompts::SetAskHandler(nullptr);
    uPrompts::SetOpenFileHandler(nullptr);
    uPrompts::SetColorHandler(nullptr);
    uPrompts::SetSaveFileHandler(nullptr);
    uDialogs::SetMessageHandler(nullptr);
}
