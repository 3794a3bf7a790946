// Typing into the window's boxes and grid cells as a user does.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

// Enter confirms unless told not to.
inline void TypeInto(QWidget* box, const QString& text, bool enter = true) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(box);
    if (!edit) edit = box->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    box->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    if (enter) QTest::keyClick(edit, Qt::Key_Return);
}

// The grid's open cell editor (a closed one lingers until deleted later).
inline QLineEdit* OpenCellEditor(QTableWidget* grid, int row) {
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    for (QLineEdit* edit : grid->findChildren<QLineEdit*>())
        if (edit->isVisible()) return edit;
    return nullptr;
}

inline void EditCell(QTableWidget* grid, int row, const QString& text) {
    QLineEdit* edit = OpenCellEditor(grid, row);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();  // the delegate commits on a queued call
}

// Picks an entry of a row's drop-down list, as a click on it does.
inline void PickCell(QTableWidget* grid, int row, const QString& text) {
    grid->setFocus();
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    QComboBox* combo = nullptr;
    for (QComboBox* c : grid->findChildren<QComboBox*>())
        if (c->isVisible()) combo = c;
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    QCoreApplication::processEvents();
}
