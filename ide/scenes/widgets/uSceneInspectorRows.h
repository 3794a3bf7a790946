// The inspector's row makers: a section head, a caption with its boxes, and
// the boxes themselves named as the window's controls.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

namespace uSceneInspectorRows {
inline QLabel* Head(QVBoxLayout* panel, const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    panel->addSpacing(4);
    panel->addWidget(label);
    return label;
}

inline QLabel* Row(QVBoxLayout* panel, const QString& caption, std::initializer_list<QWidget*> boxes) {
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption);
    label->setFixedWidth(104);
    row->addWidget(label);
    for (QWidget* box : boxes) row->addWidget(box, 1);
    panel->addLayout(row);
    return label;
}

inline QLineEdit* Edit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    return edit;
}

inline QToolButton* Button(const char* name, const QString& text) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(text);
    return button;
}

// Buttons side by side, left-aligned.
inline void Buttons(QVBoxLayout* panel, std::initializer_list<QWidget*> buttons) {
    auto* row = new QHBoxLayout;
    for (QWidget* b : buttons) row->addWidget(b);
    row->addStretch(1);
    panel->addLayout(row);
}

// A help line of any length: it takes the height its wrapped text needs.
inline QLabel* Note(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

// Read on Enter or when the box is left, not at each key.
inline QSpinBox* Spin(const char* name, int min, int max) {
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(min, max);
    spin->setKeyboardTracking(false);
    return spin;
}
// The value a refresh puts in a box, remembered so that leaving the box
// unchanged later commits nothing, even after the room has moved on.
inline void Fill(QSpinBox* spin, int value) {
    spin->setValue(value);
    spin->setProperty("filled", spin->value());
}
}  // namespace uSceneInspectorRows
