/*
 * Lets the user choose a template from a modal dialog. PickMusicTemplate is the way in: it asks
 * the installed picker when there is one, and otherwise runs the dialog and reads SelectedIndex
 * once it was accepted. Rows are added in template order, so a row number is the template index
 * throughout.
 */
#include "music/widgets/uMusicTemplateDialog.h"

#include "music/uMusicTemplates.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TMusicTemplateDialog::TMusicTemplateDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("New music — pick a template");
    setFixedSize(420, 320);
    auto* caption = new QLabel("Pick a starting template:", this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    caption->setGeometry(16, 12, 380, 20);
    list = new QListWidget(this);
    list->setGeometry(16, 36, 388, 140);
    for (int i = 0; i < uMusicTemplates::TemplateCount; ++i) list->addItem(uMusicTemplates::MusicTemplateName(i));
    // The signals are not connected yet, so this selection changes no text and the description
    // label below is built with template 0 itself.
    list->setCurrentRow(0);
    description = new QLabel(uMusicTemplates::MusicTemplateDescription(0), this);
    description->setGeometry(16, 184, 388, 60);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    description->setForegroundRole(QPalette::PlaceholderText);
    // Clicking the row that is already current raises no currentRowChanged, so clicks have a
    // handler of their own.
    connect(list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { description->setText(uMusicTemplates::MusicTemplateDescription(list->row(item))); });
    connect(list, &QListWidget::currentRowChanged, this,
            [this](int row) { description->setText(uMusicTemplates::MusicTemplateDescription(row)); });
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(228, 250, 80, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setGeometry(316, 250, 80, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TMusicTemplateDialog::SelectedIndex() const { return std::max(0, list->currentRow()); }

namespace uMusicTemplates {
namespace {
std::function<bool(QWidget*, int&)>& Picker() {
    // Built at the first call, so SetTemplatePicker works even during static initialisation.
    static std::function<bool(QWidget*, int&)> picker;
    return picker;
}
}  // namespace

bool PickMusicTemplate(QWidget* owner, int& index) {
    // Set before either path runs, so a cancelled dialog, or a picker that does not touch it,
    // leaves 0.
    index = 0;
    if (Picker()) return Picker()(owner, index);
    TMusicTemplateDialog dialog(owner);
    if (dialog.exec() != QDialog::Accepted) return false;
    index = dialog.SelectedIndex();
    return true;
}

void SetTemplatePicker(std::function<bool(QWidget*, int&)> picker) { Picker() = std::move(picker); }
}  // namespace uMusicTemplates
