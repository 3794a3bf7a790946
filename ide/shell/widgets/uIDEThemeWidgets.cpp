/*
 * Turns the theme's colours and button looks into what Qt draws with: QColor values, style sheets,
 * a palette and a proxy style over Fusion. A button's look is kept in a dynamic property on the
 * button and its style sheet is built from it, so a change reads the look back, alters it and
 * stores it through SetButtonLook. Combo rows are painted by a delegate that calls DrawComboItem.
 * ApplySlateStyle sets up the whole application, while the other functions work on one widget or
 * on the direct children of a container.
 */
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace uIDETheme {
// Red sits in the lowest byte of a TColor, the reverse of the usual RRGGBB order: a resolved
// 0xFF8040 becomes red 0x40, green 0x80, blue 0xFF.
QColor ToQColor(TColor colour) {
    const TColor c = ResolveToRGB(colour);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {
QString css(TColor colour) { return ToQColor(colour).name(); }

QString stateSheet(const TButtonState& s) {
    QString background;
    switch (s.Style) {
        case TBackgroundStyle::Clear: background = "transparent"; break;
        case TBackgroundStyle::Solid: background = css(s.Background); break;
        case TBackgroundStyle::Gradient:
            background = QString("qradialgradient(cx:0.5, cy:1, radius:1, fx:0.5, fy:1, stop:0 %1, stop:1 %2)")
                             .arg(css(s.Gradient.Start), css(s.Gradient.End));
            break;
    }
    const TTextLayout& t = s.Layout;
    const char* align = t.Alignment == TTextAlign::Left ? "left" : t.Alignment == TTextAlign::Right ? "right" : "center";
    // Each single arg call fills the lowest marker still open, so the calls must keep the order of
    // the markers. The paddings follow the style sheet order: top, right, bottom, left.
    return QString("background: %1; color: %2; border: none; border-radius: 3px; padding: %3px %4px %5px %6px; "
                   "text-align: %7;")
        .arg(background, css(s.Text))
        .arg(t.PaddingTop)
        .arg(t.PaddingRight)
        .arg(t.PaddingBottom)
        .arg(t.PaddingLeft)
        .arg(align);
}

// Key of the dynamic property that holds a button's TButtonLook; reading and writing must use the
// same one.
constexpr const char* LookProperty = "slateLook";

// Fusion, with Slate's own check boxes and radio buttons.
class TSlateStyle : public QProxyStyle {
public:
    TSlateStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const bool box = element == PE_IndicatorCheckBox, radio = element == PE_IndicatorRadioButton;
        // Disabled indicators and all other primitives are left to Fusion.
        if ((!box && !radio) || !(option->state & State_Enabled)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // A half-checked box also counts as on, so it gets the accent fill; its bar is therefore
        // chosen before the tick further down.
        const bool mixed = option->state & State_NoChange;
        const bool on = (option->state & State_On) || mixed;
        // The hot frame wins over the checked one.
        const bool hot = option->state & (State_MouseOver | State_Sunken);
        const QColor frame = ToQColor(hot ? SlateLink : on ? SlateAccent : SlateSecondaryText);
        const QColor fill = on ? ToQColor(SlateAccent) : option->palette.color(QPalette::Base);
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the frame inside
        // the rectangle: a 16 px box is outlined from 0.5 to 15.5.
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->save();
        // The straight box edges stay sharp without smoothing; the slanted tick switches it on for
        // itself.
        painter->setRenderHint(QPainter::Antialiasing, radio);
        painter->setPen(frame);
        painter->setBrush(fill);
        if (radio) {
            painter->drawEllipse(r);
        } else {
            painter->drawRect(r);
        }
        if (on) {
            const QColor mark = ToQColor(SlateWhite);
            const double w = r.width(), h = r.height();
            if (radio) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                painter->drawEllipse(r.center(), w / 4, h / 4);
            } else if (mixed) {
                painter->fillRect(QRectF(r.left() + w * 0.25, r.center().y() - 1, w * 0.5, 2), mark);
            } else {
                painter->setRenderHint(QPainter::Antialiasing, true);
                // The stroke grows with the box but never drops below 1.5: a width of 15 gives
                // 1.875, and any width under 12 gives 1.5.
                painter->setPen(QPen(mark, std::max(1.5, w / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                painter->setBrush(Qt::NoBrush);
                QPainterPath tick;
                tick.moveTo(r.left() + w * 0.22, r.top() + h * 0.52);
                tick.lineTo(r.left() + w * 0.42, r.top() + h * 0.72);
                tick.lineTo(r.left() + w * 0.78, r.top() + h * 0.30);
                painter->drawPath(tick);
            }
        }
        painter->restore();
    }
};

class TSlateComboDelegate : public QStyledItemDelegate {
public:
    // The combo is also the delegate's parent, which deletes it, so the plain pointer needs no
    // null check while painting.
    TSlateComboDelegate(QComboBox* combo) : QStyledItemDelegate(combo), combo(combo) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The row number is used as the combo's item index, so the popup must list the items in
        // the combo's own order.
        DrawComboItem(*painter, combo, index.row(), option.rect, option.state & QStyle::State_Selected, false);
    }
    // Room for the text below the item's top inset, descenders included.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize least = QStyledItemDelegate::sizeHint(option, index);
        return QSize(least.width() + 6, std::max(least.height(), combo->fontMetrics().height() + 6));
    }

private:
    QComboBox* combo;
};
}  // namespace

QStyle* CreateSlateStyle() { return new TSlateStyle; }

// On false, look is left as the caller set it, which lets callers fall back to a default. A button
// without a stored look ends up here too, as an empty variant does not convert.
bool ButtonLookOf(const QAbstractButton* button, TButtonLook& look) {
    if (!button) return false;
    const QVariant v = button->property(LookProperty);
    if (!v.canConvert<TButtonLook>()) return false;
    look = v.value<TButtonLook>();
    return true;
}

// The property and the style sheet are written together; setting just one would let the stored
// look and the visible one drift apart.
void SetButtonLook(QAbstractButton* button, const TButtonLook& look) {
    if (!button) return;
    button->setProperty(LookProperty, QVariant::fromValue(look));
    button->setStyleSheet(ButtonStyleSheet(look));
}

void SyncStateFonts(QAbstractButton* button) {
    TButtonLook look;
    if (!ButtonLookOf(button, look)) return;
    uIDETheme::SyncStateFonts(look);
    SetButtonLook(button, look);
}

void ApplyAccentGradient(QAbstractButton* button) {
    if (!button) return;
    TButtonLook look;
    // A button with no look yet starts from kind 0, inactive, before the gradient is put on.
    if (!ButtonLookOf(button, look)) look = ButtonLook(0, false);
    uIDETheme::ApplyAccentGradient(look);
    SetButtonLook(button, look);
}

void ApplyThemeToButtons(QWidget* container) {
    if (!container) return;
    for (QAbstractButton* b : container->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
        // This stores a new look in the button, so the look has to be read afterwards for the
        // gradient test. Buttons without a stored look pass through both steps unchanged.
        SyncStateFonts(b);
        TButtonLook look;
        if (ButtonLookOf(b, look) && look.Hover.Style == TBackgroundStyle::Gradient) ApplyAccentGradient(b);
    }
}

// Resets every direct child button to the unpressed toggle look, whether or not it had a look
// before; buttons nested deeper are not reached.
void ApplyToggleStyles(QWidget* container) {
    if (!container) return;
    for (QAbstractButton* b : container->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        StyleToggleButton(b, false);
}

QString ComboItemText(const QComboBox* combo, int index) {
    if (!combo) return {};
    // An index outside the list, such as the -1 of a combo with no selection, gives the current
    // text instead.
    return index >= 0 && index < combo->count() ? combo->itemText(index) : combo->currentText();
}

void DrawComboItem(QPainter& painter, const QComboBox* combo, int index, const QRect& rect, bool selected,
                   bool editPart) {
    if (!combo) return;
    painter.save();
    // The edit part keeps the field colour even when selected; just the rows of the list show the
    // selection.
    painter.fillRect(rect, ToQColor(selected && !editPart ? SlateSelection : SlateField));
    painter.setPen(ToQColor(SlateText));
    painter.setBrush(Qt::NoBrush);
    // The 6 px left inset is the same 6 that the delegate adds to the width in sizeHint; change
    // them together or long texts lose their end.
    const QRect text = rect.adjusted(6, 1, 0, 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ComboItemText(combo, index));
    painter.restore();
}

void ApplyComboItemDrawing(QComboBox* combo) {
    if (!combo) return;
    // The view does not take ownership of a delegate; the combo does, as its parent. The delegate
    // is bound to this view, so a combo given another view needs the call again.
    combo->view()->setItemDelegate(new TSlateComboDelegate(combo));
}

QString ButtonStyleSheet(const TButtonLook& look) {
    // A pressed button is normally hovered as well and both rules weigh the same, so the later one
    // wins: pressed must stay last.
    return QString("QAbstractButton { %1 } QAbstractButton:hover { %2 } QAbstractButton:pressed { %3 }")
        .arg(stateSheet(look.Normal), stateSheet(look.Hover), stateSheet(look.Pressed));
}

namespace {
// New colours; the button keeps its own text layout in every state.
void restyle(QAbstractButton* button, TButtonLook look) {
    TButtonLook before;
    // Just the Normal layout is taken over here, so SyncStateFonts has to run after it and before
    // the look is stored, to bring the other states in line.
    if (ButtonLookOf(button, before)) look.Normal.Layout = before.Normal.Layout;
    uIDETheme::SyncStateFonts(look);
    SetButtonLook(button, look);
}
}  // namespace

void StyleButton(QAbstractButton* button, int kind, bool active) {
    if (!button) return;
    restyle(button, ButtonLook(kind, active));
    button->update();
}

void StyleToggleButton(QAbstractButton* button, bool pressed) {
    if (!button) return;
    restyle(button, ToggleButtonLook(pressed));
}

void ApplySlateStyle(QApplication& app) {
    // The application takes ownership of the style.
    app.setStyle(CreateSlateStyle());
    const TDarkPalette p = SlateDarkPalette();
    QPalette pal;
    // Without a colour group, setColor writes the active, inactive and disabled groups at once.
    auto set = [&](QPalette::ColorRole role, int index) { pal.setColor(role, ToQColor(p[index])); };
    set(QPalette::Window, 31);
    set(QPalette::WindowText, 8);
    set(QPalette::Base, 5);
    set(QPalette::AlternateBase, 15);
    set(QPalette::Text, 8);
    set(QPalette::Button, 15);
    set(QPalette::ButtonText, 18);
    set(QPalette::Highlight, 13);
    set(QPalette::HighlightedText, 14);
    set(QPalette::Light, 22);
    set(QPalette::Midlight, 20);
    set(QPalette::Mid, 16);
    set(QPalette::Dark, 21);
    set(QPalette::Shadow, 21);
    set(QPalette::Link, 26);
    pal.setColor(QPalette::ToolTipBase, ToQColor(SlateHintBackground));
    pal.setColor(QPalette::ToolTipText, ToQColor(SlateHintText));
    pal.setColor(QPalette::PlaceholderText, ToQColor(SlateMutedText));
    // Must follow the calls above, which would otherwise overwrite the disabled text colour with
    // the normal one.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Disabled, role, ToQColor(p[17]));
    }
    app.setPalette(pal);
    // Tool tips keep a palette of their own, apart from the application's.
    QToolTip::setPalette(pal);
    // The hint window: its fill, a one-pixel frame, 4 px inside.
    app.setStyleSheet(QString("QToolTip { background-color: %1; color: %2; border: 1px solid %3; padding: 3px; }")
                          .arg(css(SlateHintBackground), css(SlateHintText), css(SlateHintFrame)));
}
}  // namespace uIDETheme
