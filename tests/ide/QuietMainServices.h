// The main window's services for a test of the whole window: no update check,
// and every question answered yes.
#pragma once

#include "shell/widgets/uMainServices.h"

class TQuietServices : public TMainServices {
public:
    void StartUpdateCheck(bool) override {}
    void ShutdownUpdateCheck(int) override {}
    bool Confirm(QWidget*, const QString&, const QString&) override { return true; }
    bool ConfirmCloseEditors() override { return true; }
};
