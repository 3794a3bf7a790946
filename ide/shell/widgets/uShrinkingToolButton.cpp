/*
 * Lets a tool button give up its text when a layout has too little room for it. The size hint asks
 * for the full width and the minimum hint allows the icon's width, so a layout may settle anywhere
 * between. Compact compares the width it got with the hint, and painting and the tooltip both
 * follow its answer.
 */
#include "shell/widgets/uShrinkingToolButton.h"

#include <QHelpEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolTip>

TShrinkingToolButton::TShrinkingToolButton(QWidget* parent) : QToolButton(parent) {
    // Preferred lets a layout go below the size hint, down to minimumSizeHint; a fixed policy
    // would hold the full width.
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QSize TShrinkingToolButton::sizeHint() const {
    return QToolButton::sizeHint().expandedTo(QSize(fullWidthAtLeast, 0));
}

QSize TShrinkingToolButton::minimumSizeHint() const {
    // Without an icon there is nothing to fall back on, so the full size is also the minimum.
    const QSize full = sizeHint();
    if (icon().isNull() || toolButtonStyle() == Qt::ToolButtonIconOnly) return full;
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.text.clear();
    QSize content = iconSize();
    if (popupMode() == QToolButton::MenuButtonPopup && menu())
        content.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, this);
    const QSize iconOnly = style()->sizeFromContents(QStyle::CT_ToolButton, &option, content, this);
    // The height stays, so that a row that shrinks keeps its height.
    return QSize(std::min(iconOnly.width(), full.width()), full.height());
}

void TShrinkingToolButton::SetFullWidthAtLeast(int width) {
    fullWidthAtLeast = width;
    updateGeometry();
}

bool TShrinkingToolButton::Compact() const {
    return !icon().isNull() && toolButtonStyle() != Qt::ToolButtonIconOnly && width() < sizeHint().width();
}

void TShrinkingToolButton::paintEvent(QPaintEvent* event) {
    if (!Compact()) {
        QToolButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only this painting's option changes. Setting the button's own style would change sizeHint,
    // and with it Compact's answer.
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

bool TShrinkingToolButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && Compact() && toolTip().isEmpty()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text().remove('&'), this);
        return true;
    }
    return QToolButton::event(event);
}
