#include "scenes/widgets/uSceneGamePage.h"

#include "scenes/editor/uSceneBoxHints.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneVarList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QColor kDim(0x9AA0AE), kText(0xD6DAE2), kAmber(0xC98A3C), kBorder(0x3C4250), kHover(0x2D313B);

TSceneGame& game() { return uSceneCodeGen::GameSettings(); }

QLabel* sectionHeader(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet("color: #9AA0AE; font-weight: bold;");
    return l;
}
}  // namespace

TSceneControlsSummary::TSceneControlsSummary(TFormSceneEditor& editor, QWidget* parent) : QWidget(parent), editor(editor) {
    setObjectName("pbControlsSummary");
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Click a control to set its key, its gamepad button and its board pins");
    setMinimumWidth(S(200));
}

int TSceneControlsSummary::S(int n) const { return n * logicalDpiX() / 96; }

int TSceneControlsSummary::BoxHeight() const {
    const int rows = std::max(1, static_cast<int>(game().controls.size()));
    return S(22) + rows * S(24) + S(30);
}

int TSceneControlsSummary::RowAt(int y) const {
    const int n = static_cast<int>(game().controls.size());
    if (y >= S(22) && (y - S(22)) / S(24) < n) return (y - S(22)) / S(24);
    if (y < S(22) + std::max(1, n) * S(24)) return -1;
    return -2;
}

QString TSceneControlsSummary::PinsText(int control, bool* amber) {
    const TSceneControls& list = game().controls;
    bool used[uSceneControls::BoardCount] = {};
    int u = 0;
    for (int b = 0; b < uSceneControls::BoardCount; ++b) {
        for (const auto& c : list) used[b] = used[b] || uSceneControls::ControlGpio(*c, b) >= 0;
        u += used[b] ? 1 : 0;
    }
    *amber = false;
    if (u == 0 || control < 0 || control >= static_cast<int>(list.size())) return "-";
    const TSceneControl& c = *list[static_cast<size_t>(control)];
    int n = 0, g = -1;
    for (int b = 0; b < uSceneControls::BoardCount; ++b)
        if (used[b] && uSceneControls::ControlGpio(c, b) >= 0) ++n, g = uSceneControls::ControlGpio(c, b);
    *amber = n < u;
    if (u == 1) return n == 1 ? QString("GPIO %1").arg(g) : QString("none");
    return QString("%1 of %2").arg(n).arg(u);
}

void TSceneControlsSummary::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    p.fillRect(rect(), QColor(0x1A1C22));
    p.setPen(kBorder);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int cols[5] = {S(8), w * 36 / 100, w * 60 / 100, w * 80 / 100, w - 2};
    const int textH = fontMetrics().boundingRect("Ag").height();
    // col -1: the footer's line, across the whole box.
    const auto cell = [&](int col, int y, int h, const QString& text, const QColor& colour, bool bold = false) {
        QFont f = font();
        f.setBold(bold);
        p.setFont(f);
        p.setPen(colour);
        const int right = col >= 0 && col < 3 ? cols[col + 1] - 4 : cols[4];
        col = std::max(col, 0);
        p.drawText(QRect(cols[col], y + (h - textH) / 2, right - cols[col], textH), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    p.fillRect(QRect(QPoint(1, 1), QPoint(w - 2, S(22) - 1)), QColor(0x333846));
    const char* const heads[4] = {"Control", "Key", "Pad", "Pins"};
    for (int c = 0; c < 4; ++c) cell(c, 0, S(22), heads[c], kDim);
    const TSceneControls& list = game().controls;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const TSceneControl& c = *list[static_cast<size_t>(i)];
        const int y = S(22) + i * S(24);
        if (i == HoverRow) p.fillRect(QRect(1, y, w - 2, S(24)), kHover);
        cell(0, y, S(24), c.name, kText, true);
        cell(1, y, S(24), c.key, kText);
        cell(2, y, S(24), c.pad.isEmpty() ? "-" : c.pad, c.pad.isEmpty() ? kDim : kText);
        bool amber = false;
        const QString pins = PinsText(i, &amber);
        cell(3, y, S(24), pins, pins == "-" ? kDim : amber ? kAmber : kText);
    }
    if (list.empty()) cell(0, S(22), S(24), "No controls yet", kDim);
    const int fy = S(22) + std::max(1, static_cast<int>(list.size())) * S(24);
    p.setPen(kBorder);
    p.drawLine(1, fy, w - 2, fy);
    if (HoverRow == -2) p.fillRect(QRect(1, fy + 1, w - 2, S(30) - 2), kHover);
    const TSceneGamepad& pad = game().gamepad;
    if (pad.enable) cell(-1, fy, S(30), QString::asprintf("I2C gamepad: on, at 0x%.2x", pad.address), kText);
    else cell(-1, fy, S(30), "I2C gamepad: off", kDim);
}

void TSceneControlsSummary::mouseMoveEvent(QMouseEvent* e) {
    const int row = RowAt(e->position().toPoint().y());
    if (row == HoverRow) return;
    HoverRow = row;
    update();
}

void TSceneControlsSummary::leaveEvent(QEvent*) {
    HoverRow = -1;
    update();
}

void TSceneControlsSummary::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || editor.Updating) return;
    const int row = RowAt(e->position().toPoint().y());
    if (row >= 0) editor.OpenControlsDialog(row);
    else if (row == -2) editor.OpenControlsDialog(-1);
}

TSceneGamePage::TSceneGamePage(TFormSceneEditor& editor, QWidget* parent) : QWidget(parent) {
    setObjectName("pnBodyGame");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    lblGameInfo = new QLabel(this);
    lblGameInfo->setObjectName("lblGameInfo");
    lblGameInfo->setWordWrap(true);
    v->addWidget(lblGameInfo);
    v->addWidget(sectionHeader("FRAME RATE", this));
    auto* fpsRow = new QHBoxLayout;
    auto* fpsLabel = new QLabel("Rate (fps)", this);
    fpsLabel->setObjectName("lblGameFps");
    fpsLabel->setToolTip(SceneBoxHint("edGameFps"));
    edGameFps = new QSpinBox(this);
    edGameFps->setObjectName("edGameFps");
    edGameFps->setRange(0, 120);
    // One undo step for a typed number, not one per digit.
    edGameFps->setKeyboardTracking(false);
    fpsRow->addWidget(fpsLabel);
    fpsRow->addWidget(edGameFps);
    fpsRow->addStretch(1);
    v->addLayout(fpsRow);
    auto* fpsInfo = new QLabel("0 = off: your code decides. Otherwise every board draws at most this many frames per second.", this);
    fpsInfo->setWordWrap(true);
    v->addWidget(fpsInfo);

    TSceneVarHooks hooks;
    hooks.Game = true;
    hooks.Variables = []() -> TSceneVariables* { return &game().variables; };
    hooks.Find = [](const QString& name) { return game().FindVariable(name); };
    hooks.Add = [](const QString& name) { return game().AddVariable(name); };
    hooks.MayChange = [&editor] { return editor.GameEditable(); };
    hooks.Updating = [&editor] { return editor.Updating; };
    hooks.Before = [&editor] { editor.BeginGameChange(); };
    hooks.After = [&editor] {
        editor.EndGameChange();
        editor.AfterVariablesChanged();
    };
    hooks.Status = [&editor](const QString& text) { editor.SetStatus(text); };
    Vars = new TSceneVarList(std::move(hooks), "Create a game variable, shared by every room",
                             "Kept when the game changes rooms; only \"Start a new game\" puts them back. The first four "
                             "are always there.",
                             this);
    v->addWidget(Vars);

    v->addWidget(sectionHeader("CONTROLS", this));
    Summary = new TSceneControlsSummary(editor, this);
    v->addWidget(Summary);
    auto* buttons = new QHBoxLayout;
    btCtlCapture = new QPushButton("Edit controls...", this);
    btCtlCapture->setObjectName("btCtlCapture");
    btCtlCapture->setToolTip("Open the controls of the game: the key, the gamepad button and the board pins of each one");
    btCtlReset = new QPushButton("Defaults", this);
    btCtlReset->setObjectName("btCtlReset");
    btCtlReset->setToolTip("Put the five standard controls back");
    buttons->addWidget(btCtlCapture);
    buttons->addWidget(btCtlReset);
    v->addLayout(buttons);
    lblCtlInfo = new QLabel("The same controls in every room, fourteen at most. Amber: no button on a board where other "
                            "controls have one, so it will not respond there.",
                            this);
    lblCtlInfo->setWordWrap(true);
    v->addWidget(lblCtlInfo);
    v->addStretch(1);
}
