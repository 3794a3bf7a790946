/*
 * Edits the game's controls: a list at the left and, for the selected one, its key, gamepad button
 * and GPIO per board at the right. The settings live in the shared object that Game() returns; the
 * dialog keeps a selected row and redraws from that object. An edit tests CanEdit, calls
 * BeforeChange before it touches the object, and ends with AfterChange, which tells the owner and
 * refreshes. RefreshDialog goes on to RefreshRight and that to RefreshBoards, while the updating
 * flag keeps the signals raised by their setters from being taken for edits.
 */
#include "scenes/widgets/uSceneControls.h"

#include "scenes/widgets/uSceneButtonColours.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneKeys.h"
#include "scenes/widgets/uSceneToggleLook.h"
#include "shell/uRibbonModel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <algorithm>
#include <exception>

namespace uSceneControls {
// The position in this array is the board index. The chip names below, ControlGpio, SetControlGpio
// and the dialog's arrays follow the same order, so a change of order has to be made in all of
// them.
const char* const BoardLabels[BoardCount] = {"Classic ESP32", "ESP32-S3", "ESP32-P4", "ESP32-S31"};

// Spaces are dropped and letters raised before the whole name is compared, so "esp32 - p4" gives
// 2. An unknown chip or an empty name gives -1.
int BoardIndexFromChip(const QString& chip) {
    static const char* const chips[BoardCount] = {"ESP32", "ESP32-S3", "ESP32-P4", "ESP32-S31"};
    QString t = chip.trimmed();
    t.remove(' ');
    t = t.toUpper();
    for (int i = 0; i < BoardCount; ++i)
        if (t == chips[i]) return i;
    return -1;
}

// Anything but 0, 1 and 2 lands on the S31, so callers must keep to 0 to 3. A negative result
// means no button on that board.
std::int32_t ControlGpio(const TSceneControl& control, int board) {
    switch (board) {
    case 0: return control.gpioEsp32;
    case 1: return control.gpioS3;
    case 2: return control.gpioP4;
    default: return control.gpioS31;
    }
}

// Has to pick the same field for a number as ControlGpio does, or a pin typed for one board would
// show up on another.
void SetControlGpio(TSceneControl& control, int board, std::int32_t value) {
    switch (board) {
    case 0: control.gpioEsp32 = value; break;
    case 1: control.gpioS3 = value; break;
    case 2: control.gpioP4 = value; break;
    default: control.gpioS31 = value; break;
    }
}

namespace {
// A button's place in a picture 340 units wide. R and B lie just outside the button.
struct TPadButton {
    int L, T, R, B;
    bool Round;
    const char* Label;
};
// In the order of ScenePadButtons: A, B, X, Y, Start, Select, joyLeft, joyRight, joyUp, joyDown.
const TPadButton PadButtons[10] = {
    {306, 44, 338, 76, true, "A"},      {272, 80, 304, 112, true, "B"},   {272, 8, 304, 40, true, "X"},
    {238, 44, 270, 76, true, "Y"},      {182, 88, 230, 110, false, "Start"}, {128, 88, 176, 110, false, "Select"},
    {14, 46, 46, 78, true, "Lt"},       {82, 46, 114, 78, true, "Rt"},    {48, 10, 80, 40, true, "Up"},
    {48, 84, 80, 114, true, "Dn"}};
}  // namespace

// Both axes scale with the width, which keeps the proportions. At width 680 the A button runs from
// 612 to 675 across and from 88 to 151 down: QRect's corners are inclusive, hence the minus 1. An
// index outside 0 to 9 gives an empty rectangle, which contains no point.
QRect ButtonRect(int index, int width) {
    if (index < 0 || index >= 10) return {};
    const TPadButton& b = PadButtons[index];
    // Multiplies before dividing, to keep the precision, and in 64 bits, so that the product
    // cannot overflow.
    const auto sc = [width](int v) { return static_cast<int>(static_cast<std::int64_t>(v) * width / 340); };
    return QRect(QPoint(sc(b.L), sc(b.T)), QPoint(sc(b.R) - 1, sc(b.B) - 1));
}

// Tests the rectangles, not the circles drawn in them, so the corners around a round button count
// as well. Gives -1 between the buttons.
int PadButtonAt(int x, int y, int width) {
    for (int i = 0; i < 10; ++i)
        if (ButtonRect(i, width).contains(x, y)) return i;
    return -1;
}
}  // namespace uSceneControls

using namespace uSceneControls;

namespace {
// Gives -1 for a name that is no gamepad button, which AssignPadButton uses to refuse it.
int padIndex(const QString& name) {
    for (int i = 0; i < 10; ++i)
        if (name == ScenePadButtons[i]) return i;
    return -1;
}
const QString kGpioHelp = "A GPIO is a number from 0 to 63. Leave it empty for no button on that board.";
}  // namespace

// A control's row: its name in bold at the left, its key and pad button dim
// at the right.
class TSceneControlRow : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Reads the control from Game() by its row rather than from the item, so a new key or pad
    // button shows after a mere repaint.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The margin follows the row's height: 8 pixels in a row of 30, 16 in one of 60.
        const int s8 = option.rect.height() * 8 / 30;
        p->fillRect(option.rect, QColor((option.state & QStyle::State_Selected) ? 0x2F3B52 : 0x262931));
        const TSceneControls& list = TFormSceneControls::Game().controls;
        // The list widget can briefly hold more rows than there are controls, until RefreshDialog
        // rebuilds it. Such a row gets its background only.
        if (index.row() < 0 || index.row() >= static_cast<int>(list.size())) return;
        const TSceneControl& c = *list[static_cast<size_t>(index.row())];
        const QRect r = option.rect.adjusted(s8, 0, -s8, 0);
        QFont bold = option.font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(QColor(0xD6DAE2));
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, c.name);
        p->setFont(option.font);
        p->setPen(QColor(0x9AA0AE));
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, c.key + (c.pad.isEmpty() ? QString() : "  " + c.pad));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The height follows the font: a font 17 pixels high gives a row of 30, one of 34 a row of
        // 60.
        return {QStyledItemDelegate::sizeHint(option, index).width(), 30 * option.fontMetrics.height() / 17};
    }
};

// The gamepad picture: click the button of the selected control.
class TSceneGamepadPicture : public QWidget {
public:
    explicit TSceneGamepadPicture(TFormSceneControls& form, QWidget* parent) : QWidget(parent), form(form) {
        // Without tracking, move events come only while a mouse button is held, and the hover
        // would not show.
        setMouseTracking(true);
        setToolTip("Click the button of the gamepad that drives this control. Grey: it drives another control "
                   "(clicking moves it here). Click it again: none");
    }
    // Index of the button under the mouse, -1 for none.
    int Hovered = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), QColor(0x1E2027));
        const int w = width();
        // The same scale of 340 units as ButtonRect, so that the drawing and the click areas grow
        // together.
        const auto S = [w](int n) { return n * w / 340; };
        p.setPen(QColor(0x3C4250));
        p.setBrush(QColor(0x2D313B));
        p.drawEllipse(QRect(QPoint(S(4), S(2)), QPoint(S(124), S(122))));
        const TSceneControl* own = form.Current();
        for (int i = 0; i < 10; ++i) {
            const QRect r = ButtonRect(i, w);
            const QString name = ScenePadButtons[i];
            QColor fill(0x454C5C), text(0xD6DAE2);
            // The selected control is tested first, because controlOn would find it too and paint
            // its button as taken by another.
            if (own && own->pad == name) fill = QColor(0x1A63A6), text = Qt::white;
            else if (controlOn(name)) fill = QColor(0x343A46), text = QColor(0x9AA0AE);
            p.setPen(i == Hovered ? QColor(Qt::white) : QColor(0x3C4250));
            p.setBrush(fill);
            // Indices 4 and 5 are Start and Select, the two that are drawn as bars.
            if (i == 4 || i == 5) p.drawRoundedRect(r, S(10) / 2.0, S(10) / 2.0);
            else p.drawEllipse(r);
            p.setPen(text);
            p.drawText(r, Qt::AlignCenter, PadButtonLabel(i));
        }
        if (Hovered >= 0) {
            const TSceneControl* c = controlOn(ScenePadButtons[Hovered]);
            p.setPen(QColor(0x9AA0AE));
            p.drawText(QPoint(S(128), S(20) + fontMetrics().ascent()),
                       QString(ScenePadButtons[Hovered]) + (c ? ": " + c->name : QString(": free")));
        }
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const int at = PadButtonAt(e->position().toPoint().x(), e->position().toPoint().y(), width());
        // Repaints when the button changes, not on each move inside it.
        if (at == Hovered) return;
        Hovered = at;
        setCursor(at >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    void leaveEvent(QEvent*) override {
        Hovered = -1;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        // The button under the pointer at the release is the one that counts.
        const int at = PadButtonAt(e->position().toPoint().x(), e->position().toPoint().y(), width());
        if (at >= 0) form.AssignPadButton(ScenePadButtons[at]);
    }

private:
    static QString PadButtonLabel(int i) {
        static const char* const labels[10] = {"A", "B", "X", "Y", "Start", "Select", "Lt", "Rt", "Up", "Dn"};
        return labels[i];
    }
    // Null means the button is free. AssignPadButton clears the other holders, so a button it has
    // assigned has one control.
    static const TSceneControl* controlOn(const QString& name) {
        for (const auto& c : TFormSceneControls::Game().controls)
            if (c->pad == name) return c.get();
        return nullptr;
    }
    TFormSceneControls& form;
};

// A reference to the settings the code generator works with, not a copy: a write here takes effect
// at once.
TSceneGame& TFormSceneControls::Game() { return uSceneCodeGen::GameSettings(); }

// Lengths are given for 96 dpi: S(220) is 220 there and 330 at 144 dpi.
int TFormSceneControls::S(int n) const { return n * logicalDpiX() / 96; }

TFormSceneControls::TFormSceneControls(QWidget* editor) : QDialog(editor, Qt::Window) {
    setObjectName("FormSceneControls");
    setWindowTitle("Game controls");
    setMinimumSize(S(740), S(580));
    resize(S(760), S(600));
    setStyleSheet("QDialog { background-color: #1E2027; } QLabel { color: #D6DAE2; } "
                  "QLineEdit, QComboBox, QSpinBox { background-color: #3D4352; color: #D6DAE2; } "
                  "QPushButton { background-color: #454C5C; color: #D6DAE2; border: none; } "
                  "QPushButton:disabled { color: #9AA0AE; }");
    const auto header = [this](QWidget* parent, const QString& text, int x, int y) {
        auto* l = new QLabel(text, parent);
        l->setStyleSheet("color: #9AA0AE; font-weight: bold;");
        l->move(S(x), S(y));
        l->adjustSize();
        return l;
    };
    const auto button = [this](QWidget* parent, const QString& text, const QString& hint, int x, int y, int w) {
        auto* b = new QPushButton(text, parent);
        b->setToolTip(hint);
        b->setGeometry(S(x), S(y), S(w), S(28));
        // Flat, with the hover and pressed shades of the editor's buttons; dimmed when disabled.
        SceneDialogHelpers::SetButtonColours(b, QColor(0x45, 0x4C, 0x5C), QColor(0xD6, 0xDA, 0xE2),
                                             SceneDialogHelpers::kSceneButtonPadding, QColor(0x9A, 0xA0, 0xAE));
        return b;
    };
    const auto toggle = [this](const QString& text, const QString& hint, int x, int y, int w) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        SetToggleLook(b, false);  // its padding, for the width its text needs
        b->setGeometry(S(x), S(y), std::max(S(w), b->sizeHint().width()), S(28));
        return b;
    };

    auto* left = new QWidget(this);
    left->setObjectName("pnControlsLeft");
    left->setAttribute(Qt::WA_StyledBackground);
    left->setStyleSheet("#pnControlsLeft { background-color: #262931; }");
    // Leaves 44 units at the bottom for the bar with the status and Close.
    left->setGeometry(0, 0, S(220), height() - S(44));
    lblHeader = header(left, "CONTROLS", 10, 10);
    lbControls = new QListWidget(left);
    lbControls->setFrameShape(QFrame::NoFrame);
    // The list takes what the header and the block below it leave. At 96 dpi and a height of 600
    // the pane is 556 high, the list 412, and the block starts at 444.
    lbControls->setGeometry(S(6), S(32), S(208), left->height() - S(32) - S(112));
    lbControls->setItemDelegate(new TSceneControlRow(lbControls));
    lbControls->setStyleSheet("QListWidget { background-color: #262931; }");
    const int blockTop = left->height() - S(112);
    edName = new QLineEdit(left);
    edName->setPlaceholderText("new name");
    edName->setGeometry(S(8), blockTop + S(8), S(124), S(28));
    // The helper scales the y it is given, but blockTop is already in pixels, so the button is
    // made at 0 and moved afterwards.
    btAdd = button(left, "Add", "Create a control of the game with this name", 138, 0, 74);
    btAdd->move(S(138), blockTop + S(8));
    btRemove = button(left, "Remove", "Delete the selected control", 8, 0, 204);
    btRemove->move(S(8), blockTop + S(42));
    btDefaults = button(left, "Defaults", "Put the standard controls back (left, right, up, down, jump...)", 8, 0, 204);
    btDefaults->move(S(8), blockTop + S(76));

    const int rx = S(220);
    const auto at = [rx, this](QWidget* w, int x, int y) { w->move(rx + S(x), S(y)); };
    lblTitle = new QLabel(this);
    lblTitle->setStyleSheet("font-weight: bold; font-size: 20px;");
    at(lblTitle, 16, 10);
    lblCode = new QLabel(this);
    lblCode->setStyleSheet("color: #9AA0AE;");
    at(header(this, "KEYBOARD  (Windows and Play)", 0, 0), 16, 50);
    lblKey = new QLabel(this);
    lblKey->setAlignment(Qt::AlignCenter);
    lblKey->setStyleSheet("background-color: #343A46; font-weight: bold;");
    lblKey->setGeometry(rx + S(16), S(72), S(110), S(28));
    btCapture = button(this, "Press a key...", "Then press the key you want for this control (Esc cancels)", 0, 72, 140);
    btCapture->move(rx + S(136), S(72));
    at(header(this, "I2C GAMEPAD  (click the button of this control)", 0, 0), 16, 112);
    pbPad = new TSceneGamepadPicture(*this, this);
    pbPad->setGeometry(rx + S(16), S(134), S(340), S(124));
    lblPadNote = new QLabel(this);
    lblPadNote->setWordWrap(true);
    lblPadNote->setStyleSheet("color: #9AA0AE;");
    lblPadNote->setGeometry(rx + S(16), S(266), S(500), S(36));
    const QString padHint = "Read the I2C gamepad on the boards whose profile (Config > ESP32, I2C Bus) has its pins";
    btPadOn = toggle("Gamepad off", padHint, 0, 134, 150);
    btPadOn->move(rx + S(368), S(134));
    const QString addressHint = "Its I2C address: 0x50, or 0x51 to 0x53 if the A0/A1 jumpers are cut. On the Waveshare S3 "
                                "2.8 the RTC takes 0x51";
    lblAddress = new QLabel("Address", this);
    lblAddress->setToolTip(addressHint);
    at(lblAddress, 368, 174);
    cbAddress = new QComboBox(this);
    // The order matters: an entry's index is added to 0x50 to get the address.
    cbAddress->addItems({"0x50", "0x51", "0x52", "0x53"});
    cbAddress->setToolTip(addressHint);
    cbAddress->setGeometry(rx + S(444), S(170), S(74), S(28));
    const QString deadHint = "How far the joystick goes from the centre (512, of 0 to 1023) before a direction counts";
    lblDeadZone = new QLabel("Dead zone", this);
    lblDeadZone->setToolTip(deadHint);
    at(lblDeadZone, 368, 208);
    edDeadZone = new QSpinBox(this);
    edDeadZone->setRange(0, 511);
    edDeadZone->setSingleStep(10);
    edDeadZone->setToolTip(deadHint);
    edDeadZone->setGeometry(rx + S(444), S(204), S(74), S(28));
    btBus = toggle("The game opens the bus",
                   "Your code already calls I2C.init (the P4 does it for its audio codec): the generated code then only "
                   "starts the gamepad",
                   0, 238, 166);
    btBus->move(rx + S(368), S(238));
    lblBoards = header(this, "BUTTONS ON THE BOARD  (GPIO)", 0, 0);
    at(lblBoards, 16, 320);
    btEveryBoard = toggle("Show every board", "Also the board families this project has no profile for", 0, 314, 150);
    btEveryBoard->move(rx + S(368), S(314));
    // As wide as its widest toggle needs in the font of the day.
    const int needed = std::max(btBus->geometry().right(), btEveryBoard->geometry().right()) + 1 + S(16);
    // right() is the last pixel inside a widget, hence the plus 1: a toggle ending at 799 needs
    // 816 at 96 dpi, margin included. This comes before the bottom bar is made, so the bar takes
    // the final width.
    if (needed > width()) {
        setMinimumWidth(needed);
        resize(needed, height());
    }
    // The rows are only created here; RefreshBoards decides which are shown and where they stand.
    for (int b = 0; b < BoardCount; ++b) {
        const auto i = static_cast<size_t>(b);
        lblBoard[i] = new QLabel(BoardLabels[b], this);
        edGpio[i] = new QLineEdit(this);
        edGpio[i]->setPlaceholderText("none");
        edGpio[i]->setObjectName(QString("edGpio%1").arg(b));
        edGpio[i]->resize(S(70), S(28));
        lblNote[i] = new QLabel(this);
        lblNote[i]->setStyleSheet("color: #9AA0AE;");
        // b is captured by value, so each field reports its own board. The signal comes on Enter
        // and when the field loses the focus.
        connect(edGpio[i], &QLineEdit::editingFinished, this, [this, b] { GpioDone(b); });
    }
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    lblInfo->setStyleSheet("color: #9AA0AE;");
    lblInfo->resize(S(500), S(36));

    auto* bar = new QWidget(this);
    bar->setObjectName("pnControlsBar");
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet("#pnControlsBar { background-color: #262931; }");
    bar->setGeometry(0, height() - S(44), width(), S(44));
    lblStatus = new QLabel(bar);
    lblStatus->setGeometry(S(12), 0, width() - S(12) - S(86) - S(16), S(44));
    btClose = button(bar, "Close", "", 0, 8, 86);
    btClose->move(width() - S(86) - S(8), S(8));

    // The list, address and dead zone signals are connected only after their widgets are filled.
    // addItems has already made entry 0 current, which could otherwise pass for a choice of 0x50.
    connect(lbControls, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!updating) SelectControl(row);
    });
    connect(btAdd, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(edName, &QLineEdit::returnPressed, this, [this] { AddClick(); });
    connect(btRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
    connect(btDefaults, &QPushButton::clicked, this, [this] { DefaultsClick(); });
    connect(btCapture, &QPushButton::clicked, this, [this] { CaptureClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { close(); });
    // Changes what the dialog shows and no game data, so it needs neither CanEdit nor an undo
    // step.
    connect(btEveryBoard, &QToolButton::clicked, this, [this] {
        everyBoard = !everyBoard;
        RefreshBoards();
    });
    connect(btPadOn, &QToolButton::clicked, this, [this] {
        if (!CanEdit()) return;
        BeforeChange();
        Game().gamepad.enable = !Game().gamepad.enable;
        AfterChange();
    });
    connect(btBus, &QToolButton::clicked, this, [this] {
        if (!CanEdit() || !Game().gamepad.enable) return;
        BeforeChange();
        Game().gamepad.openBus = !Game().gamepad.openBus;
        AfterChange();
    });
    connect(cbAddress, &QComboBox::currentIndexChanged, this, [this](int index) {
        // RefreshRight sets index -1 for an address outside the list, and -1 stands for no address
        // to store.
        if (updating || !CanEdit() || index < 0) return;
        // Choosing the same address again must not add an undo step.
        if (Game().gamepad.address == 0x50 + index) return;
        BeforeChange();
        Game().gamepad.address = 0x50 + index;
        AfterChange();
    });
    connect(edDeadZone, &QSpinBox::valueChanged, this, [this](int value) {
        // updating is true while RefreshRight puts the stored value in the box, so only the user's
        // own change gets through.
        if (updating || !CanEdit() || value == Game().gamepad.deadZone) return;
        BeforeChange();
        Game().gamepad.deadZone = value;
        AfterChange();
    });
    // With the focus in the list rather than in a text field, Ctrl+Z reaches the game's undo in
    // keyPressEvent.
    lbControls->setFocus();
}

// The profiles are loaded before the refresh because they decide which board rows are shown. The
// after and undoRedo callbacks may be empty; they are tested before use.
void TFormSceneControls::Bind(TCanEdit canEdit_, TChange before_, TChange after_, TUndoRedo undoRedo_,
                              const QString& projectFolder) {
    canEdit = std::move(canEdit_);
    before = std::move(before_);
    after = std::move(after_);
    undoRedo = std::move(undoRedo_);
    folder = projectFolder;
    LoadBoardProfiles();
    RefreshDialog();
}

// Gathers the profile names for each board: two S3 profiles called Desk and Wall give "Desk,
// Wall". Names stay empty without a folder or a store, and a chip outside the four boards is
// skipped.
void TFormSceneControls::LoadBoardProfiles() {
    profiles.fill(QString());
    if (folder.isEmpty()) return;
    try {
        auto store = CreateDeviceStore();
        if (!store) return;
        store->Load(folder);
        for (const TESP32Profile& p : store->Devices()) {
            const int b = BoardIndexFromChip(p.Chip);
            if (b < 0) continue;
            QString& names = profiles[static_cast<size_t>(b)];
            names += (names.isEmpty() ? "" : ", ") + p.Name;
        }
    } catch (const std::exception&) {
        // A broken profile file leaves the names gathered so far.
    }
}

// Null when there is no control at the selected row, so callers have to test it. The control
// belongs to the list, and the pointer dies when the control is erased.
TSceneControl* TFormSceneControls::Current() const {
    const TSceneControls& list = Game().controls;
    return selected >= 0 && selected < static_cast<int>(list.size()) ? list[static_cast<size_t>(selected)].get() : nullptr;
}

// The owner hears of the change first, so the refresh shows the state its callback leaves.
void TFormSceneControls::AfterChange() {
    if (after) after();
    RefreshDialog();
}

void TFormSceneControls::SetStatus(const QString& text) { lblStatus->setText(text); }
QString TFormSceneControls::StatusText() const { return lblStatus->text(); }

void TFormSceneControls::RefreshDialog() {
    // The former value is put back at the end instead of false, so a refresh called inside another
    // does not lift the guard too early.
    const bool was = updating;
    updating = true;
    const TSceneControls& list = Game().controls;
    const int n = static_cast<int>(list.size());
    bool same = lbControls->count() == n;
    // The items are rebuilt only when the count or a name differs. Other changes need just the
    // repaint below, as the delegate reads the controls itself.
    for (int i = 0; same && i < n; ++i) same = lbControls->item(i)->text() == list[static_cast<size_t>(i)]->name;
    if (!same) {
        lbControls->clear();
        for (const auto& c : list) lbControls->addItem(c->name);
    }
    lbControls->viewport()->update();
    // Keeps the selection in range: after the last of five controls is removed, row 4 becomes 3.
    // An empty list gives -1, and -1 with controls present becomes 0.
    if (selected >= n) selected = n - 1;
    if (selected < 0 && n > 0) selected = 0;
    if (lbControls->currentRow() != selected) lbControls->setCurrentRow(selected);
    lblHeader->setText(QString("CONTROLS  (%1 of %2)").arg(n).arg(14));
    lblHeader->adjustSize();
    const bool edit = CanEdit();
    edName->setEnabled(edit);
    // FreeControlId gives -1 when no id is left, and Add is then disabled.
    btAdd->setEnabled(edit && Game().FreeControlId() != -1);
    btRemove->setEnabled(edit && Current());
    btDefaults->setEnabled(edit);
    updating = was;
    RefreshRight();
}

// Shows the selected control, or a hint and empty fields when there is none, so c is tested at
// each use.
void TFormSceneControls::RefreshRight() {
    const bool was = updating;
    updating = true;
    const bool edit = CanEdit();
    setWindowTitle(edit ? "Game controls" : "Game controls (read only)");
    const TSceneControl* c = Current();
    lblTitle->setText(c ? c->name : "No controls: add one on the left");
    lblTitle->adjustSize();
    lblCode->setText(c ? QString("In your code: Input.pressed(%1)").arg(c->id) : QString());
    lblCode->adjustSize();
    // Placed from the title's right and bottom edges, so the title must have its new text and size
    // by now.
    lblCode->move(lblTitle->geometry().right() + S(16), lblTitle->geometry().bottom() - S(3) - lblCode->height());
    lblCode->setVisible(c);
    lblKey->setText(c ? c->key : QString());
    lblKey->setVisible(c);
    btCapture->setEnabled(c && edit);
    btCapture->setText(capturing ? "Press a key now" : "Press a key...");
    const TSceneGamepad& pad = Game().gamepad;
    SetToggleLook(btPadOn, pad.enable);
    btPadOn->setText(pad.enable ? "Gamepad on" : "Gamepad off");
    btPadOn->setEnabled(edit);
    // An address from 0x50 to 0x53 selects its entry, 0x52 the one at index 2; another address
    // shows none.
    cbAddress->setCurrentIndex(pad.address >= 0x50 && pad.address <= 0x53 ? pad.address - 0x50 : -1);
    edDeadZone->setValue(pad.deadZone);
    SetToggleLook(btBus, pad.openBus);
    // These settings only matter with the gamepad on, so they are disabled along with it.
    for (QWidget* w : std::initializer_list<QWidget*>{cbAddress, edDeadZone, btBus}) w->setEnabled(edit && pad.enable);
    for (QLabel* l : {lblAddress, lblDeadZone}) l->setStyleSheet(pad.enable ? "color: #D6DAE2;" : "color: #9AA0AE;");
    QString note;
    if (c) {
        note = c->pad.isEmpty() ? QString("\"%1\" has no gamepad button.").arg(c->name)
                                : QString("\"%1\" is %2 on the gamepad.").arg(c->name, c->pad);
        if (!pad.enable) note += QString(" The gamepad is off: the ") + "game does not read it until you turn it on.";
    }
    lblPadNote->setText(note);
    pbPad->setEnabled(c);
    pbPad->update();
    updating = was;
    RefreshBoards();
}

// Asks whether the row would show if the dialog were open, so the answer also holds before it is.
bool TFormSceneControls::BoardRowVisible(int board) const { return lblBoard[static_cast<size_t>(board)]->isVisibleTo(this); }

void TFormSceneControls::RefreshBoards() {
    const bool was = updating;
    updating = true;
    SetToggleLook(btEveryBoard, everyBoard);
    const int rx = S(220);
    const int y0 = lblBoards->y() + S(22);
    const TSceneControl* c = Current();
    const bool edit = CanEdit();
    // Counts the rows shown, so hidden boards leave no gap: with only boards 1 and 3 visible they
    // take rows 0 and 1.
    int k = 0;
    for (int b = 0; b < BoardCount; ++b) {
        const auto i = static_cast<size_t>(b);
        // True once a control has a pin on this board. GPIO 0 counts, since only a negative number
        // means none.
        bool used = false;
        for (const auto& ctl : Game().controls) used = used || ControlGpio(*ctl, b) >= 0;
        // A board with pins is shown even without a profile, so that its numbers do not stay
        // hidden in the game.
        const bool visible = everyBoard || !profiles[i].isEmpty() || used;
        lblBoard[i]->setVisible(visible);
        edGpio[i]->setVisible(visible);
        lblNote[i]->setVisible(visible);
        if (!visible) continue;
        const int top = y0 + k * S(32);
        lblBoard[i]->move(rx + S(16), top + S(4));
        lblBoard[i]->adjustSize();
        edGpio[i]->move(rx + S(126), top);
        lblNote[i]->move(rx + S(208), top + S(4));
        lblNote[i]->setText(profiles[i].isEmpty() ? "no profile in this project" : profiles[i]);
        lblNote[i]->adjustSize();
        const std::int32_t gpio = c ? ControlGpio(*c, b) : -1;
        edGpio[i]->setText(gpio >= 0 ? QString::number(gpio) : QString());
        // Warns when the selected control has no pin on a board where another has one. A board
        // that no control uses stays plain.
        const bool amber = c && gpio < 0 && used;
        edGpio[i]->setStyleSheet(amber ? "background-color: #4E3D2A;" : "background-color: #3D4352;");
        edGpio[i]->setToolTip(
            amber ? QString("\"%1\" has no button on the %2 and other controls do: it will not respond on that board")
                        .arg(c->name, BoardLabels[b])
                  : QString("The GPIO of its button on the %1, 0 to 63. Empty: no button on that board").arg(BoardLabels[b]));
        edGpio[i]->setEnabled(c && edit);
        ++k;
    }
    // With no rows shown the note stands where it would below a single row.
    lblInfo->move(rx + S(16), y0 + std::max(1, k) * S(32) + S(4));
    lblInfo->setText(k == 0 ? "This project has no board profile (Config > ESP32): press \"Show every board\" to give the "
                              "controls their pins."
                            : "The key is for Windows; on a board each control needs the GPIO of its button, or the gamepad.");
    updating = was;
}

// The capture ends first, or the next key would go to the newly selected control. The row is set
// under updating, so that its signal does not call this method again.
void TFormSceneControls::SelectControl(int index) {
    EndCapture();
    selected = index;
    const bool was = updating;
    updating = true;
    lbControls->setCurrentRow(index);
    updating = was;
    SetStatus({});
    RefreshRight();
}

// May be called at any time: it does nothing when no capture runs. The filter has to come off the
// application, or it would go on seeing the events of the whole program.
void TFormSceneControls::EndCapture() {
    if (!capturing) return;
    capturing = false;
    qApp->removeEventFilter(this);
    btCapture->setText("Press a key...");
}

// The refusals come before EndCapture and BeforeChange, so a rejected name adds no undo step and
// stays in the field to be corrected.
void TFormSceneControls::AddClick() {
    if (!CanEdit()) return;
    const QString name = edName->text().trimmed();
    QString message;
    if (!uSceneComponents::CheckVariableName(name, message)) {
        // The check words its message for variables, so the word is swapped for this dialog.
        SetStatus(message.replace("variable", "control"));
        return;
    }
    if (Game().FindControl(name)) {
        SetStatus("There is already a control called \"" + name + "\".");
        return;
    }
    if (Game().FreeControlId() == -1) {
        SetStatus(QString("A game can have at most %1 controls: the VM only accepts action ids 0 to %2.").arg(14).arg(15));
        return;
    }
    EndCapture();
    BeforeChange();
    Game().AddControl(name, "SPACE");
    edName->clear();
    // The new control is the last one; it is selected before AfterChange so that the refresh shows
    // it.
    selected = static_cast<int>(Game().controls.size()) - 1;
    AfterChange();
    SetStatus(QString("\"%1\" added with the key SPACE: give it its key and buttons.").arg(name));
}

void TFormSceneControls::RemoveClick() {
    TSceneControl* c = Current();
    if (!c || !CanEdit()) return;
    EndCapture();
    // Copied because the erase below destroys the control that c points to.
    const QString name = c->name;
    BeforeChange();
    // selected keeps its number, so the next control moves into the selection; RefreshDialog
    // corrects it if the last one was removed.
    Game().controls.erase(Game().controls.begin() + selected);
    AfterChange();
    SetStatus(QString("\"%1\" removed (Ctrl+Z brings it back).").arg(name));
}

void TFormSceneControls::DefaultsClick() {
    if (!CanEdit()) return;
    EndCapture();
    BeforeChange();
    Game().ResetControls();
    selected = 0;
    AfterChange();
    SetStatus("The standard controls are back (Ctrl+Z undoes it).");
}

void TFormSceneControls::CaptureClick() {
    const TSceneControl* c = Current();
    if (!c || !CanEdit()) return;
    capturing = true;
    // The filter sits on the application because the key goes to whichever widget has the focus.
    // Qt keeps a filter object installed once, so a second click does not make keys count twice.
    qApp->installEventFilter(this);
    btCapture->setText("Press a key now");
    SetStatus(QString("Press the key for \"%1\" (Esc cancels).").arg(c->name));
    if (isVisible() && lbControls->isEnabled()) lbControls->setFocus();
}

void TFormSceneControls::HandleCaptureKey(int key) {
    if (key == Qt::Key_Escape) {
        EndCapture();
        SetStatus("Key capture cancelled.");
        return;
    }
    const QString name = uSceneKeys::KeyName(key);
    // A key without a name leaves the capture running, so the user can press another.
    if (name.isEmpty()) return;
    EndCapture();
    // Looked up now rather than remembered from the click, so it may be null and is tested again.
    TSceneControl* c = Current();
    if (!c || !CanEdit()) return;
    // Copied so that the status text does not depend on c after AfterChange has run the owner's
    // callback.
    const QString controlName = c->name;
    // Pressing the key the control already has adds no undo step.
    if (c->key != name) {
        BeforeChange();
        c->key = name;
        AfterChange();
    }
    SetStatus(QString("\"%1\" is %2.").arg(controlName, name));
}

// Works as a switch. With jump on A and fire selected, a click on A gives A to fire and leaves
// jump without a button; a second click leaves fire without one too.
void TFormSceneControls::AssignPadButton(const QString& name) {
    TSceneControl* c = Current();
    if (!c || !CanEdit() || padIndex(name) < 0) return;
    const QString controlName = c->name;
    // Both branches below change something, so the undo step is taken before they part.
    BeforeChange();
    if (c->pad != name) {
        QString former;
        for (const auto& other : Game().controls)
            if (other.get() != c && other->pad == name) {
                former = other->name;
                other->pad.clear();
            }
        c->pad = name;
        AfterChange();
        SetStatus(former.isEmpty() ? QString("\"%1\" is %2 on the gamepad.").arg(controlName, name)
                                   : QString("\"%1\" is %2 on the gamepad. It was on \"%3\", which has no button now.")
                                         .arg(controlName, name, former));
    } else {
        c->pad.clear();
        AfterChange();
        SetStatus(QString("\"%1\" has no gamepad button now.").arg(controlName));
    }
}

// An empty field means -1, no button, and "7" means 7. "64" or "x" is refused: the old number
// comes back and the status shows the range.
void TFormSceneControls::GpioDone(int board) {
    // RefreshBoards fills the fields under updating, and what it writes must not be stored as an
    // edit.
    if (updating || !CanEdit()) return;
    TSceneControl* c = Current();
    if (!c) return;
    QLineEdit* field = edGpio[static_cast<size_t>(board)];
    const QString text = field->text().trimmed();
    const std::int32_t current = ControlGpio(*c, board);
    std::int32_t value = -1;
    if (!text.isEmpty()) {
        bool ok = false;
        value = text.toInt(&ok);
        if (!ok || value < 0 || value > 63) {
            field->setText(current >= 0 ? QString::number(current) : QString());
            SetStatus(kGpioHelp);
            return;
        }
    }
    // Clears the mark that CommitFocusedGpio looks for, so the same text is not committed again.
    // In the refused case setText has cleared it.
    field->setModified(false);
    // Just leaving a field also ends its editing, so an unchanged number must not add an undo
    // step.
    if (value == current) return;
    const QString controlName = c->name;
    BeforeChange();
    SetControlGpio(*c, board, value);
    AfterChange();
    SetStatus(value < 0 ? QString("\"%1\" has no button on the %2 now.").arg(controlName, BoardLabels[board])
                        : QString("\"%1\" is GPIO %2 on the %3.").arg(controlName).arg(value).arg(BoardLabels[board]));
}

void TFormSceneControls::CommitFocusedGpio() {
    // A field that lost the focus has had its editing done already, so a
    // modified one is the field being typed in.
    for (int b = 0; b < BoardCount; ++b)
        if (edGpio[static_cast<size_t>(b)]->isModified()) GpioDone(b);
}

bool TFormSceneControls::event(QEvent* e) {
    // Stores a number still being typed before the user goes on in another window.
    if (e->type() == QEvent::WindowDeactivate) CommitFocusedGpio();
    return QDialog::event(e);
}

bool TFormSceneControls::eventFilter(QObject* watched, QEvent* e) {
    // While capturing every key of the window is the control's, also Tab and
    // the arrows the list or the focus chain would take.
    auto* w = qobject_cast<QWidget*>(watched);
    // Keys of other windows pass through. ShortcutOverride is accepted as well, so that a key
    // which is also a shortcut arrives as a key press; only the KeyPress is handed on, so a key
    // counts once.
    if (capturing && w && w->window() == this && (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride)) {
        if (e->type() == QEvent::KeyPress) HandleCaptureKey(static_cast<QKeyEvent*>(e)->key());
        e->accept();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TFormSceneControls::keyPressEvent(QKeyEvent* e) {
    // Text fields and spin boxes keep Ctrl+Z and Ctrl+Y for their own text.
    const bool inEdit = qobject_cast<QLineEdit*>(QApplication::focusWidget()) ||
                        qobject_cast<QAbstractSpinBox*>(QApplication::focusWidget());
    // Keeps only these three modifiers, so that others, such as the keypad flag, do not spoil the
    // exact comparisons.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (!inEdit && undoRedo) {
        if (e->key() == Qt::Key_Z && mods == Qt::ControlModifier) {
            // false asks for undo, true for redo; Ctrl+Y and Ctrl+Shift+Z both redo.
            undoRedo(false);
            return;
        }
        if ((e->key() == Qt::Key_Y && mods == Qt::ControlModifier) ||
            (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
            undoRedo(true);
            return;
        }
    }
    // Goes through close() so that closeEvent stores a typed GPIO and ends a capture.
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormSceneControls::closeEvent(QCloseEvent* e) {
    // The commit needs the fields and the current control, so it runs before the dialog closes.
    CommitFocusedGpio();
    EndCapture();
    QDialog::closeEvent(e);
}
