#include "scenes/widgets/uScenePicker.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

using namespace SceneDialogHelpers;

TFormScenePicker::TFormScenePicker(const QString& title, TPickItems list, QWidget* parent)
    : QDialog(parent), items(std::move(list)) {
    setObjectName("FormScenePicker");
    setWindowTitle(title);
    resize(420, 460);
    auto* layout = new QVBoxLayout(this);
    lblPickTitle = new QLabel(title, this);
    lblPickTitle->setObjectName("lblPickTitle");
    QFont bold = lblPickTitle->font();
    bold.setBold(true);
    lblPickTitle->setFont(bold);
    lblPickTitle->hide();
    layout->addWidget(lblPickTitle);
    edSearch = new QLineEdit(this);
    edSearch->setObjectName("edSearch");
    edSearch->setPlaceholderText("Search");
    lbItems = new QListWidget(this);
    lbItems->setObjectName("lbItems");
    lblCount = new QLabel(this);
    lblCount->setObjectName("lblCount");
    lblHint = new QLabel(this);
    lblHint->setObjectName("lblHint");
    lblHint->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(edSearch);
    layout->addWidget(lbItems, 1);
    layout->addWidget(lblHint);
    layout->addWidget(lblCount);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(edSearch, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    connect(lbItems, &QListWidget::itemActivated, this, [this] { accept(); });
    connect(lbItems, &QListWidget::currentRowChanged, this, [this](int row) {
        const bool in = row >= 0 && row < static_cast<int>(shown.size());
        lblHint->setText(in ? items[shown[row]].hint : QString());
    });
    // Up and Down in the search box move through the list.
    edSearch->installEventFilter(this);
    applyFilter();
}

void TFormScenePicker::applyFilter() {
    shown = FilterPickItems(items, edSearch->text());
    lbItems->clear();
    for (int i : shown) {
        const TPickItem& item = items[i];
        lbItems->addItem(item.category.isEmpty() ? item.label : item.label + "   (" + item.category + ")");
    }
    if (!shown.empty()) lbItems->setCurrentRow(0);
    lblCount->setText(PickCountText(static_cast<int>(shown.size()), static_cast<int>(items.size()), edSearch->text()));
}

QString TFormScenePicker::ChosenId() const {
    const int row = lbItems->currentRow();
    return row >= 0 && row < static_cast<int>(shown.size()) ? items[shown[row]].id : QString();
}

bool TFormScenePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edSearch && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            const int row = lbItems->currentRow() + (key == Qt::Key_Down ? 1 : -1);
            if (row >= 0 && row < lbItems->count()) lbItems->setCurrentRow(row);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

namespace uScenePicker {
namespace {
TPickHandler& handler() {
    static TPickHandler h;
    return h;
}
}  // namespace

void SetPickHandler(TPickHandler h) { handler() = std::move(h); }

bool PickFromList(const QString& title, const TPickItems& items, QString& chosenId, QWidget* parent) {
    return PickFromList(title, title, items, chosenId, parent);
}

bool PickFromList(const QString& caption, const QString& title, const TPickItems& items, QString& chosenId,
                  QWidget* parent) {
    chosenId.clear();
    if (handler()) return handler()(title, items, chosenId) && !chosenId.isEmpty();
    TFormScenePicker picker(title, items, parent);
    if (caption != title) {
        picker.setWindowTitle(caption);
        picker.lblPickTitle->show();
    }
    if (picker.exec() != QDialog::Accepted) return false;
    chosenId = picker.ChosenId();
    return !chosenId.isEmpty();
}
}  // namespace uScenePicker
