// The about box.
#pragma once

#include <QDialog>

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // Shown centred on the main window: 738 x 838 where the screen holds it,
    // otherwise as large as the screen allows, its contents scrolling.
    void ShowOver(QWidget* mainWindow);
    // The product's web address, a setting (KIVO_WEB_ADDRESS).
    static QString WebAddress();
};
