// The rows of the logic dialogs' lists (a main text at the left, a
// secondary one at the right, the secondary giving way first) and their
// bar buttons and column captions.
#pragma once

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneDialogHelpers.h"
#include "scenes/widgets/uSceneButtonColours.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <utility>

inline constexpr int DialogSecondaryRole = Qt::UserRole + 1;

// A rule or action row: the main text at the left, the secondary at the
// right. The secondary (a rule's count of actions) keeps up to half the
// row and the main text is shortened to what is left; a text cut ends in
// "…", and the row's tooltip then holds both whole.
class TSceneDialogRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The two texts as a row `width` wide draws them.
    static std::pair<QString, QString> ShownTexts(const QFontMetrics& fm, const QString& main, const QString& second,
                                                  int width) {
        const QString rest = second.isEmpty() ? QString() : fm.elidedText(second, Qt::ElideRight, std::max(0, width / 2));
        const int taken = rest.isEmpty() ? 0 : fm.horizontalAdvance(rest) + TextGap;
        const QString first = fm.elidedText(main, Qt::ElideRight, std::max(0, width - TextLeft - TextRight - taken));
        return {first, rest};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool focused = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, QColor(focused ? 0x3A6E9E : 0x1A1C22));
        const auto [main, second] = ShownTexts(QFontMetrics(option.font), index.data().toString(),
                                               index.data(DialogSecondaryRole).toString(), option.rect.width());
        p->setFont(option.font);
        p->setPen(QColor(0xD6DAE2));
        p->drawText(option.rect.adjusted(TextLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, main);
        if (!second.isEmpty()) {
            p->setPen(QColor(0x9AA0AE));
            p->drawText(option.rect.adjusted(0, 0, -TextRight, 0), Qt::AlignVCenter | Qt::AlignRight, second);
        }
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), 24};
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            const QString main = index.data().toString(), second = index.data(DialogSecondaryRole).toString();
            if (ShownTexts(QFontMetrics(option.font), main, second, option.rect.width()) != std::pair(main, second)) {
                QToolTip::showText(event->globalPos(), second.isEmpty() ? main : main + "\n" + second, view);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    static constexpr int TextLeft = 8, TextRight = 10, TextGap = 16;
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
