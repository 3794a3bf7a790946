// The settings dialog at its own size, with the AI pages KivoIDE registers,
// shown offscreen: every control whole, none over another, the panels' titles
// above their rows.
#include "AiSettingsSupport.h"
#include "ai/widgets/uAgentsSettingsPage.h"
#include "ai/widgets/uMcpClientsPage.h"
#include "shell/widgets/uSettingsForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>

namespace {
struct TShown {
    QString name;
    QRect rect;  // in the dialog's coordinates
    QWidget* widget = nullptr;
};

QString describe(QWidget* w) {
    QString text;
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
    return QString("%1 %2 \"%3\"").arg(w->metaObject()->className(), w->objectName(), text);
}

// The rectangle of a group box's title, in the dialog's coordinates.
QRect titleRect(QGroupBox* box, QWidget* dialog) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect r = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return QRect(box->mapTo(dialog, r.topLeft()), r.size());
}
}  // namespace

TEST(SettingsLayout, EveryControlShowsWholeAndNoneCoversAnother) {
    TAiRegistered ai;
    QMainWindow site;
    TFormSettings dialog(&site, &site);
    dialog.resize(1037, 711);
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.size(), QSize(1037, 711));

    std::vector<TShown> shown;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QCheckBox*>(w) || qobject_cast<QPushButton*>(w);
        if (!control || !w->isVisibleTo(&dialog)) continue;
        // A combo box's own parts belong to it.
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
        shown.push_back({describe(w), QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()), w});
    }
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (!box->title().isEmpty()) shown.push_back({"title of " + box->title(), titleRect(box, &dialog), box});
    }
    ASSERT_GE(shown.size(), 30u);

    for (const TShown& s : shown) {
        SCOPED_TRACE(s.name.toStdString());
        // Inside the window and inside every panel it sits in.
        EXPECT_TRUE(dialog.rect().contains(s.rect)) << s.rect.x() << "," << s.rect.y();
        if (s.widget != nullptr && !s.name.startsWith("title of ")) {
            for (QWidget* p = s.widget->parentWidget(); p && p != &dialog; p = p->parentWidget()) {
                const QRect parent(p->mapTo(&dialog, QPoint(0, 0)), p->size());
                EXPECT_TRUE(parent.contains(s.rect)) << describe(p).toStdString();
            }
            // Big enough for what it shows.
            const QSize least = s.widget->minimumSizeHint();
            EXPECT_GE(s.rect.width(), least.width());
            EXPECT_GE(s.rect.height(), least.height());
        }
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            EXPECT_FALSE(shown[i].rect.intersects(shown[j].rect))
                << shown[i].name.toStdString() << " and " << shown[j].name.toStdString();
        }
    }

    // The header takes its text's height; the "AI Agents" title stands above
    // its first row; the client buttons end the IDE panel, below its switches.
    auto* header = dialog.findChild<QLabel*>("lbHeader");
    ASSERT_NE(header, nullptr);
    EXPECT_LE(header->height(), header->sizeHint().height() + 2);
    auto* pnlAI = dialog.findChild<QGroupBox*>("pnlAI");
    auto* agents = dialog.findChild<TAgentsSettingsPage*>();
    ASSERT_TRUE(pnlAI && agents);
    EXPECT_EQ(pnlAI->title(), "AI Agents");
    EXPECT_LE(titleRect(pnlAI, &dialog).bottom(), agents->cbAIDefaultProvider->mapTo(&dialog, QPoint(0, 0)).y());
    auto* clients = dialog.findChild<TMcpClientsPage*>();
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->parentWidget(), dialog.findChild<QGroupBox*>("pnlIDE"));
    EXPECT_GT(clients->btMcpClaude->mapTo(&dialog, QPoint(0, 0)).y(),
              dialog.cbMcpEnabled->mapTo(&dialog, QPoint(0, 0)).y());
}
