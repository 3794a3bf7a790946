// The dialog that picks the template of a new music file.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;

class TMusicTemplateDialog : public QDialog {
public:
    explicit TMusicTemplateDialog(QWidget* owner = nullptr);
    int SelectedIndex() const;
    QListWidget* list = nullptr;
    QLabel* description = nullptr;
};

namespace uMusicTemplates {
// Runs the dialog: true with the chosen index on OK (0 when none is
// selected); false and 0 otherwise.
bool PickMusicTemplate(QWidget* owner, int& index);
// Tests answer in place of the dialog; null restores it.
void SetTemplatePicker(std::function<bool(QWidget* owner, int& index)> picker);
}  // namespace uMusicTemplates
