// The about box.
#pragma once

#include <QDialog>

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    // The product's web address, a setting (KIVO_WEB_ADDRESS).
    static QString WebAddress();
};
