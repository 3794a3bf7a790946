// The rows of the logic dialogs' lists (a main text at the left, a
// secondary one at the right, each shortened at its end to fit) and their
// bar buttons and column captions.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/widgets/uSceneButtonColours.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

inline constexpr int DialogSecondaryRole = Qt::UserRole + 1;

// A rule or action row: the main text at the left, the secondary at the
// right, each shortened at its end to fit.
class TSceneDialogRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool focused = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, QColor(focused ? 0x3A6E9E : 0x1A1C22));
        const QFontMetrics fm(option.font);
        const QString second = fitEnd(fm, index.data(DialogSecondaryRole).toString(), option.rect.width() / 2);
        const int secondWidth = second.isEmpty() ? 0 : fm.horizontalAdvance(second) + 10;
        const QString main = fitEnd(fm, index.data().toString(), option.rect.width() - secondWidth - 16);
        p->setFont(option.font);
        p->setPen(QColor(0xD6DAE2));
        p->drawText(option.rect.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, main);
        if (!second.isEmpty()) {
            p->setPen(QColor(0x9AA0AE));
            p->drawText(option.rect.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, second);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 24};
    }

private:
    // Characters dropped from the end until it fits.
    static QString fitEnd(const QFontMetrics& fm, QString text, int width) {
        while (!text.isEmpty() && fm.horizontalAdvance(text) > width) text.chop(1);
        return text;
    }
};

inline QToolButton* DialogButton(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    SceneDialogHelpers::SetButtonColours(b, QColor(58, 64, 78), QColor(0xD6, 0xDA, 0xE2),
                                         SceneDialogHelpers::kSceneButtonPadding, QColor(0x6E, 0x76, 0x88));
    return b;
}

inline QLabel* DialogCaption(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

inline void AddDialogRow(QListWidget* list, const QString& main, const QString& secondary) {
    auto* item = new QListWidgetItem(main, list);
    item->setData(DialogSecondaryRole, secondary);
}

// The picker's items for a list of definitions.
inline SceneDialogHelpers::TPickItems DialogPickItems(const TSceneRuleDefs& defs) {
    SceneDialogHelpers::TPickItems items;
    for (const TSceneRuleDef& d : defs)
        items.push_back({d.Id, d.Caption, {}, d.Description, {}, SceneDialogHelpers::SettingsText(d.Fields)});
    return items;
}
