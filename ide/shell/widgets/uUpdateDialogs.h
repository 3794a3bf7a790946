// The update check's windows: the update dialog (Download, Remind me later,
// Skip this version or Close) and the notice dialog, shown through the
// presenter that the main window installs in uUpdateChecker.
#pragma once

#include "shell/uUpdateChecker.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class QLabel;
class QPushButton;

// One task dialog: an icon, a title, a text, an optional footer link and a
// row of buttons whose results are given by the caller.
class TUpdateTaskDialog : public QDialog {
    Q_OBJECT
public:
    TUpdateTaskDialog(QWidget* parent, bool warning, const QString& title, const QString& text);
    // The button's click ends the dialog with result; the default button is
    // the one Enter presses.
    QPushButton* AddButton(const QString& caption, int result, bool isDefault);
    // A footer whose link is handed to onLink (the dialog stays open).
    void SetFooterLink(const QString& html, std::function<void(const QString&)> onLink);

    QLabel *IconLabel, *TitleLabel, *TextLabel, *FooterLabel;

private:
    QWidget* buttonRow;
};

namespace uUpdateDialogs {
// The dialogs as the presenter shows them, for a caller that runs them itself.
TUpdateTaskDialog* CreateUpdateDialog(QWidget* parent, const TUpdateManifest& manifest, const QString& current,
                                      std::function<void(const QString&)> openUrl);
TUpdateTaskDialog* CreateNoticeDialog(QWidget* parent, const TUpdateMessage& message);
}  // namespace uUpdateDialogs

class TUpdatePresenter : public IUpdatePresenter {
public:
    explicit TUpdatePresenter(QWidget* window) : window(window) {}
    TUpdateDialogResult ShowUpdate(const TUpdateManifest& manifest, const QString& current) override;
    void ShowNotice(const TUpdateMessage& message) override;
    // Only addresses that pass the https rule reach the browser.
    void OpenUrl(const QString& url) override;

private:
    QPointer<QWidget> window;
};
