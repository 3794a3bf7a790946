/*
 * Runs the GPIO simulator window: a list of pins on the left, a column of device cards on the
 * right, and a link to the memory block shared with the simulated program. A timer polls that
 * block, updating the cards first and then the list rows, and repaints just the cells whose values
 * differ. User input goes the other way: a click, an editor or a card's control writes to the
 * block and also updates the row, so the display does not wait for the next poll. Rows and cards
 * are separate lists matched by GPIO number, and choosing a device for a row creates, replaces or
 * removes its card. The pin list is loaded from the project's pin file at construction and saved
 * when the dock holding the window closes.
 */
#include "debugger/widgets/uGPIOSim.h"

#include "debugger/uSimDevices.h"
#include "debugger/widgets/uDeviceCards.h"
#include "debugger/widgets/uOscilloscope.h"
#include "debugger/widgets/uPhotoTransistor.h"
#include "debugger/widgets/uPinListView.h"
#include "debugger/widgets/uPotentiometer.h"
#include "debugger/widgets/uPushButton.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "debugger/widgets/uSimWidget.h"
#include "platform/sim_memory_layout.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uStampCache.h"
#include "shell/widgets/uScreenFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

// Returns a reference to the pointer itself, so the code that opens the window can assign it. The
// window's destructor sets it back to null if it still points to that window.
TfrmKivoSim*& KivoSimWindow() {
    static TfrmKivoSim* window = nullptr;
    return window;
}

// The list -------------------------------------------------------------------

int TPinListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int TPinListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : pcColumnCount; }

QVariant TPinListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(Rows.size())) return {};
    if (role == Qt::DisplayRole) return PinCellText(Rows[static_cast<std::size_t>(index.row())], index.column());
    if (role == Qt::SizeHintRole) return QSize(PinColumnWidth(index.column()), 50);
    return {};
}

QVariant TPinListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return PinColumnTitle(section);
    return {};
}

// Replaces the rows in one step, which makes attached views drop their indexes and selection.
void TPinListModel::Reset(std::vector<TPinRow> rows) {
    beginResetModel();
    Rows = std::move(rows);
    endResetModel();
}

void TPinListModel::Append(const TPinRow& row) {
    // The new row's number is the old size, and views must be told of it before the vector grows.
    const int at = static_cast<int>(Rows.size());
    beginInsertRows({}, at, at);
    Rows.push_back(row);
    endInsertRows();
}

// The index is not checked here; the caller must pass an existing row.
void TPinListModel::Remove(int index) {
    beginRemoveRows({}, index, index);
    Rows.erase(Rows.begin() + index);
    endRemoveRows();
}

void TPinListModel::RowChanged(int index) { CellsChanged(index, 0, pcColumnCount - 1); }

void TPinListModel::CellsChanged(int row, int firstColumn, int lastColumn) {
    // One cell at a time: a view repaints just the cell for a single index,
    // but its whole area for a range.
    for (int c = firstColumn; c <= lastColumn; ++c) emit dataChanged(index(row, c), index(row, c));
}

namespace {

QColor Q(TSimColor c) { return QColor(SimRed(c), SimGreen(c), SimBlue(c)); }

// Chips, dots and bars of the pin list's cells.
class TPinCellDelegate : public QStyledItemDelegate {
public:
    TPinCellDelegate(TPinListModel* model, QObject* parent) : QStyledItemDelegate(parent), model(model) {}

    // The view paints whole rows; a poll that changed one cell leaves the
    // rest clipped away, so those cells are not drawn at all.
    void WatchViewport(QWidget* view) {
        // The filter has to see the viewport's events before the view does, so that the paint
        // region is known when paint() is called for the cells.
        viewport = view;
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != viewport) return QStyledItemDelegate::eventFilter(watched, event);
        // Keeps the region of the paint now starting. Returning false lets the view go on and
        // paint.
        if (event->type() == QEvent::Paint) dirty = static_cast<QPaintEvent*>(event)->region();
        return false;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The recorded region applies to the viewport alone. When the view is rendered to another
        // device, such as a pixmap, no cell is skipped.
        if (p->device() == viewport && !dirty.intersects(option.rect)) return;
        // Read straight from the model's rows, because the drawing needs fields such as colour,
        // level and analog value that data() does not hand out.
        const TPinRow& row = model->Rows[static_cast<std::size_t>(index.row())];
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_Selected) p->fillRect(r, QColor(0x2A, 0x3A, 0x55));
        else if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor(0x24, 0x27, 0x30));
        const TSimColor pin = PinStateColor(row.Direction == pdOutput, row.PinType, row.PwmChannel);
        const QString text = PinCellText(row, index.column());
        // Draws a pill whose end radius is half its height, with the cell's text starting 12
        // pixels inside. The GPIO and device cells share it and differ in the three colours.
        auto chip = [&](TSimColor fill, TSimColor outline, TSimColor letters) {
            const QRectF c = QRectF(r).adjusted(6, 8, -6, -8);
            p->setPen(QPen(Q(outline), 1));
            p->setBrush(Q(fill));
            p->drawRoundedRect(c, c.height() / 2, c.height() / 2);
            p->setPen(Q(letters));
            DrawCellText(*p, QRectF(c.adjusted(12, 0, 0, 0)), text);
        };
        const int midY = r.center().y();
        switch (index.column()) {
        case pcGpio: chip(ScaleColor(pin, 0.2), pin, pin); break;
        case pcConnected:
            if (IsFreeDevice(row.ConnectedTo)) chip(0x332222, 0x503A3A, 0xBEA8A8);
            else chip(ScaleColor(row.Color, 0.2), row.Color, row.Color);
            break;
        case pcDirection:
            Dot(*p, r.left() + 14, midY, 5, row.Direction == pdOutput ? 0xFFA028 : 0x50A0FF, true);
            p->setPen(QColor(0xD6, 0xDA, 0xE2));
            DrawCellText(*p, QRectF(r), text);
            break;
        case pcStatus:
            if (row.PinType == ptAdcInput || row.PinType == ptAnalogOut) {
                const int left = r.left() + 70, right = r.right() - 12, track = right - left;
                p->setPen(QColor(0xD6, 0xDA, 0xE2));
                DrawCellText(*p, QRectF(r.adjusted(4, 0, 0, 0)), text);
                // A column narrowed below 83 pixels leaves no room between the text and the right
                // margin, so the bar is dropped and the value stays.
                if (track > 0) {
                    p->drawImage(left, midY - 4, Bar(track, 0x332222));
                    if (row.AnalogValue > 0) {
                        // Length in proportion to the value, but at least 3 pixels for any value
                        // above zero. With a full scale of 4095 and a track of 100, a value of
                        // 2048 gives 50 pixels, and a value of 1 rounds to 0 and is raised to 3.
                        const int w = ClampInt(RoundHalfEven(static_cast<double>(row.AnalogValue) / StatusFullScale(row) * track), 3, track);
                        // A bar as long as the track, cut to w: its rounded
                        // end (6 pixels across) moved to w.
                        if (w >= 12) {
                            // One cached image of full length serves all values from 12 pixels up,
                            // instead of one image per length. For a track of 100 and w of 50,
                            // columns 0 to 43 are copied in place and columns 94 to 99 are put at
                            // 44 to 49.
                            const QImage& full = Bar(track, 0x00FFFF);
                            p->drawImage(QPoint(left, midY - 4), full, QRect(0, 0, w - 6, 8));
                            p->drawImage(QPoint(left + w - 6, midY - 4), full, QRect(track - 6, 0, 6, 8));
                        } else {
                            // Below 12 pixels the two 6-pixel ends would overlap, so these few
                            // short lengths each get an image of their own.
                            p->drawImage(left, midY - 4, Bar(w, 0x00FFFF));
                        }
                    }
                }
            } else {
                Dot(*p, r.left() + 14, midY, 6, row.Level ? 0x00FF00 : 0x808080, false);
                p->setPen(QColor(0xD6, 0xDA, 0xE2));
                DrawCellText(*p, QRectF(r), text);
            }
            break;
        default:
            p->setPen(QColor(0xD6, 0xDA, 0xE2));
            DrawCellText(*p, QRectF(r.adjusted(4, 0, 0, 0)), text);
            break;
        }
        // The row line: a smoothed line on the bottom edge covers half of the
        // two rows about it; filled as such, without stroking a line.
        p->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), QColor(0x3A, 0x2D, 0x2D, 128));
        p->restore();
    }
    // A smoothed dot of radius around (x, y), with a black rim or none.
    void Dot(QPainter& p, int x, int y, int radius, TSimColor colour, bool rim) const {
        // Two pixels more than the radius on each side leave room for the rim and the smoothed
        // edge: radius 5 gives an image 14 pixels square.
        const int half = radius + 2;
        // The key must tell apart all that changes the picture: the colour in the low bits, the
        // radius from bit 32, the rim at bit 40, and at bit 48 a 1 for dots, where Bar puts a 2.
        // Without that last part a dot and a bar could share a key.
        const quint64 key = quint64(colour) | quint64(radius) << 32 | quint64(rim) << 40 | quint64(1) << 48;
        p.drawImage(x - half, y - half, stamps.Get(key, QSize(2 * half, 2 * half), [&](QPainter& q) {
            q.setPen(rim ? QPen(Qt::black, 1) : QPen(Qt::NoPen));
            q.setBrush(Q(colour));
            q.drawEllipse(QPointF(half, half), radius, radius);
        }));
    }
    // A smoothed bar 8 high of width length, rounded as the Status cell's.
    const QImage& Bar(int length, TSimColor colour) const {
        // The length sits in bits 32 to 47, so it must stay below 65536 or it would run into the
        // shape number at bit 48.
        const quint64 id = quint64(colour) | quint64(length) << 32 | quint64(2) << 48;
        return stamps.Get(id, QSize(length, 8), [&](QPainter& q) {
            q.setPen(Qt::NoPen);
            q.setBrush(Q(colour));
            q.drawRoundedRect(QRectF(0, 0, length, 8), 6, 6);
        });
    }

    // Cell texts repeat from poll to poll: laid out once, then only drawn.
    void DrawCellText(QPainter& p, const QRectF& r, const QString& text) const {
        cellText.Draw(p, r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {PinColumnWidth(index.column()), 50};
    }

private:
    TPinListModel* model;
    // Both caches are mutable because paint() is const and fills them as it draws.
    mutable TSimText cellText{QFont("DejaVu Sans", 9)};
    mutable TStampCache<quint64> stamps;
    QWidget* viewport = nullptr;
    QRegion dirty;
};

QPushButton* BarButton(const QString& text, const char* normal, const char* hover, const char* pressed, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFixedHeight(40);
    b->setStyleSheet(QString("QPushButton { background: %1; color: white; font: bold 16px 'DejaVu Sans'; border: none;"
                             " border-radius: 3px; } QPushButton:hover { background: %2; }"
                             " QPushButton:pressed { background: %3; }")
                         .arg(normal, hover, pressed));
    return b;
}

// Whether the Status cell looks different: a digital row shows its level
// only, an analog one its value and bar (an input fed by a generator that the
// program reads as digital repaints nothing).
bool StatusCellChanged(const TPinRow& a, const TPinRow& b) {
    // Going from digital to analog or back changes what the cell draws, dot or bar, even if level
    // and value stay equal.
    if ((a.PinType == ptAdcInput || a.PinType == ptAnalogOut) != (b.PinType == ptAdcInput || b.PinType == ptAnalogOut))
        return true;
    if (b.PinType == ptAdcInput || b.PinType == ptAnalogOut)
        return a.AnalogValue != b.AnalogValue || StatusFullScale(a) != StatusFullScale(b);
    return a.Level != b.Level;
}

// The first column whose cell a poll changed (the chip's colour follows
// direction, type and channel), or -1; the poll never changes "Connected to".
int FirstChangedColumn(const TPinRow& a, const TPinRow& b) {
    // The result is the start of a span: the caller repaints from that column through Status. A
    // changed direction therefore repaints the row from the GPIO chip on, while a changed level
    // repaints the Status cell alone.
    if (a.Direction != b.Direction || a.PinType != b.PinType || a.PwmChannel != b.PwmChannel) return pcGpio;
    if (a.Pull != b.Pull) return pcPull;
    if (StatusCellChanged(a, b)) return pcStatus;
    return -1;
}

std::int64_t MillisecondsSinceStart() {
    // The clock starts at the first call, so times count from there. The poll and WriteLevel both
    // use it, which keeps the PWM blink on one time base.
    static QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

}  // namespace

// The window ---------------------------------------------------------------

TfrmKivoSim::TfrmKivoSim(QWidget* parent) : QWidget(parent) {
    setObjectName("frmKivoSim");
    setWindowTitle("KIVO GPIO Simulator");
    resize(1300, 800);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x26, 0x29, 0x31));
    setPalette(pal);

    auto* left = new QWidget(this);
    left->setObjectName("BCPanel2");
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    VSTPinList = new TPinListView(left);
    VSTPinList->setObjectName("VSTPinList");
    VSTPinList->setModel(&model);
    auto* delegate = new TPinCellDelegate(&model, VSTPinList);
    VSTPinList->setItemDelegate(delegate);
    // The viewport must be the list's own, since paint() compares the painter's device with it.
    delegate->WatchViewport(VSTPinList->viewport());
    VSTPinList->setRootIsDecorated(false);
    VSTPinList->setUniformRowHeights(true);
    VSTPinList->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTPinList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VSTPinList->setMouseTracking(true);
    VSTPinList->header()->setFixedHeight(28);
    VSTPinList->header()->setSectionsMovable(false);
    for (int c = 0; c < pcColumnCount; ++c) VSTPinList->setColumnWidth(c, PinColumnWidth(c));
    VSTPinList->setStyleSheet("QTreeView { background: #1A1C22; color: #D6DAE2; border: none; }"
                              "QHeaderView::section { background: #22252D; color: #9AA0AE; border: none; padding-left: 4px; }");
    leftLayout->addWidget(VSTPinList, 1);
    auto* bar = new QWidget(left);
    bar->setObjectName("BCPanel1");
    bar->setFixedHeight(55);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 7, 6, 8);
    btnNewGPIO = BarButton("Add GPIO Pin", "#454C5C", "#687186", "#1A63A6", bar);
    btnDeleteGPIO1 = BarButton("Delete GPIO Pin", "#B4544E", "#BF6C67", "#823C38", bar);
    barLayout->addWidget(btnNewGPIO, 1);
    barLayout->addWidget(btnDeleteGPIO1, 1);
    leftLayout->addWidget(bar);

    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName("FScrollBox");
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area sets the box's width, and the minimum height from LayoutCards decides when
    // the column scrolls.
    FScrollBox->setWidgetResizable(true);
    FScrollBox->verticalScrollBar()->setTracking(true);
    FScrollBox->setStyleSheet("QScrollArea { background: #262931; border: none; }");
    cardBox = new QWidget;
    cardBox->setObjectName("pnlDeviceCards");
    cardBox->setStyleSheet("QWidget#pnlDeviceCards { background: #262931; }");
    // A resize of the box is how the cards learn of a new width, as they are placed by hand and
    // not by a layout.
    cardBox->installEventFilter(this);
    FScrollBox->setWidget(cardBox);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("FSplitter");
    split->setHandleWidth(8);
    split->setStyleSheet("QSplitter::handle { background: #1E2027; }");
    split->addWidget(left);
    split->addWidget(FScrollBox);
    split->setSizes({720, 580});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(split);

    lblStatus = new QLabel(this);
    lblStatus->hide();
    SetStatus(SimStatusDisconnected, 0xE07A72);

    // Both editors are children of the viewport, so the rectangle that visualRect gives for a cell
    // can be used as their geometry directly.
    DeviceEditor = new QComboBox(VSTPinList->viewport());
    for (const char* name : DeviceChoices) DeviceEditor->addItem(name);
    DeviceEditor->hide();
    DeviceEditor->installEventFilter(this);
    AnalogEditor = new QSpinBox(VSTPinList->viewport());
    AnalogEditor->setRange(0, 4095);
    AnalogEditor->hide();
    AnalogEditor->installEventFilter(this);
    // The activated signal comes from the user's choice alone. With currentIndexChanged,
    // presetting the box in VSTPinListClick would count as a choice.
    connect(DeviceEditor, &QComboBox::activated, this, [this] { ApplyDeviceChoice(); });

    connect(VSTPinList, &QTreeView::clicked, this, &TfrmKivoSim::VSTPinListClick);
    connect(btnNewGPIO, &QPushButton::clicked, this, &TfrmKivoSim::btnNewGPIOClick);
    connect(btnDeleteGPIO1, &QPushButton::clicked, this, &TfrmKivoSim::btnDeleteGPIO1Click);
    connect(&tmrUpdate, &QTimer::timeout, this, &TfrmKivoSim::tmrUpdateTimer);
    // About 33 polls a second. Connecting is also left to the timer, so the window opens whether
    // or not a program is running.
    tmrUpdate.setInterval(30);
    tmrUpdate.start();
    // Last, because loading fills the model, hides the editors and lays out cards in the scroll
    // box, all of which must exist.
    LoadSimConfig();
}

TfrmKivoSim::~TfrmKivoSim() {
    // The timer stops first so that no poll can run during teardown. The cards are freed while the
    // link and the model still exist, since their signal handlers use both.
    tmrUpdate.stop();
    DisconnectSharedMemory();
    FreeAllCards();
    if (KivoSimWindow() == this) KivoSimWindow() = nullptr;
}

void TfrmKivoSim::SetStatus(const QString& text, TSimColor colour) {
    statusText = text;
    lblStatus->setText(text);
    // Padded to six hex digits: 0x00FF00 becomes #00ff00, where an unpadded number would give
    // #ff00, a different colour form.
    lblStatus->setStyleSheet(QString("color: #%1;").arg(colour, 6, 16, QChar('0')));
}

QString TfrmKivoSim::StatusText() const { return statusText; }

void TfrmKivoSim::ConnectSharedMemory() {
    // Called on every tick while there is no link. A failed attempt leaves the status text alone,
    // so a "closed" message stays up until a connection succeeds.
    if (link.Connected()) return;
    if (link.Connect()) SetStatus(SimStatusConnected, 0x5FB872);
}

void TfrmKivoSim::DisconnectSharedMemory() {
    link.Disconnect();
    SetStatus(SimStatusDisconnected, 0xE07A72);
}

void TfrmKivoSim::tmrUpdateTimer() {
    // Done before the link is looked at, so a running generator is drawn with no program connected
    // too.
    PaintGenerators();
    if (!link.Connected()) {
        // The tick that connects does nothing more; the pins are read from the next tick on.
        ConnectSharedMemory();
        return;
    }
    if (link.Alive()) {
        RefreshPins();
        return;
    }
    // The link is dropped directly and not through DisconnectSharedMemory, which would replace
    // this status with the disconnected one. The next tick starts trying to connect again.
    SetStatus(SimStatusClosed, 0xE07A72);
    link.Disconnect();
}

// A generator ticking on its own timer is painted here, in the poll's paint
// cycle with the cards and the list, not in a cycle of its own per tick.
void TfrmKivoSim::PaintGenerators() {
    for (TDeviceCard* card : cards)
        if (auto* sig = dynamic_cast<TSigGenDeviceCard*>(card); sig && sig->Generator->PaintPending()) sig->ShowGeneratorValue();
}

namespace {
void ReadPinRecord(const std::uint8_t* block, int gpio, std::uint8_t record[5]) {
    // Copies the pin's record out of the block, so the caller decodes a local copy. The number
    // must lie within the block's pins; the poll methods check that before calling.
    for (std::size_t i = 0; i < 5; ++i) record[i] = sim::get8(block, sim::pin_at(gpio) + i);
}
}  // namespace

void TfrmKivoSim::UpdateCards() {
    // The view must not be null, which RefreshPins checks before it comes here. Cards get the
    // block writable because some write back to it.
    std::uint8_t* block = link.View();
    for (TDeviceCard* card : cards) {
        if (card->Gpio < 0 || card->Gpio >= sim::kPins) continue;
        std::uint8_t record[5];
        ReadPinRecord(block, card->Gpio, record);
        card->UpdateFromPin(record, block);
    }
}

// Only a row whose values changed is repainted.
void TfrmKivoSim::RefreshRow(std::size_t r, const std::uint8_t* block, std::int64_t now) {
    TPinRow& row = model.Rows[r];
    if (row.Gpio < 0 || row.Gpio >= sim::kPins) return;
    std::uint8_t record[5];
    ReadPinRecord(block, row.Gpio, record);
    // The row is decoded in place, so a copy from before is needed to find out what changed. The
    // blink is applied before the comparison, so a PWM row that switches its shown level counts as
    // changed.
    const TPinRow before = row;
    DecodePinRecord(row, record);
    ApplyPwmBlink(row, block, now);
    const int first = FirstChangedColumn(before, row);
    if (first >= 0) model.CellsChanged(static_cast<int>(r), first, pcStatus);
}

void TfrmKivoSim::RefreshPins() {
    std::uint8_t* block = link.View();
    // No view means nothing to read; neither the cards nor the refresh counter move.
    if (!block) return;
    UpdateCards();
    // Taken once, so that every row's blink is worked out for the same moment.
    const std::int64_t now = MillisecondsSinceStart();
    for (std::size_t r = 0; r < model.Rows.size(); ++r) RefreshRow(r, block, now);
    ++refreshes;
}

// Rows ------------------------------------------------------------------------

int TfrmKivoSim::RowOf(int gpio) const {
    // Returns the first match or -1. Row numbers shift when a pin is deleted, so code that keeps
    // hold of a pin keeps its GPIO number and looks the row up here.
    for (std::size_t i = 0; i < model.Rows.size(); ++i)
        if (model.Rows[i].Gpio == gpio) return static_cast<int>(i);
    return -1;
}

bool TfrmKivoSim::PinExists(int gpio) const { return RowOf(gpio) >= 0; }

bool TfrmKivoSim::AddPinRow(int gpio) {
    // Refuses numbers outside 0 to 48 and pins already listed, so a GPIO added this way has a
    // single row.
    if (gpio < 0 || gpio > 48 || PinExists(gpio)) return false;
    model.Append(NewPinRow(gpio));
    return true;
}

void TfrmKivoSim::btnNewGPIOClick() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "Add GPIO", "GPIO Number (0-48):", QLineEdit::Normal, "", &ok);
    if (!ok) return;
    int gpio = -1;
    // An empty error means the text was accepted and gpio is filled in. AddPinRow applies its own
    // range and duplicate checks once more.
    const QString error = CheckNewPin(text, model.Rows, &gpio);
    if (!error.isEmpty()) {
        uDialogs::ShowMessage("KIVO GPIO Simulator", error, TMsgDlgType::mtError);
        return;
    }
    AddPinRow(gpio);
}

void TfrmKivoSim::btnDeleteGPIO1Click() {
    const QModelIndex current = VSTPinList->currentIndex();
    if (!current.isValid()) return;
    // An open editor remembers its row by number, which would name another pin after the removal.
    // The card goes before the row because the row supplies its GPIO.
    HideEditors();
    RemoveCardForPin(model.Rows[static_cast<std::size_t>(current.row())].Gpio);
    model.Remove(current.row());
}

// Editors -----------------------------------------------------------------------

void TfrmKivoSim::HideEditors() {
    DeviceEditor->hide();
    AnalogEditor->hide();
}

void TfrmKivoSim::VSTPinListClick(const QModelIndex& index) {
    // An editor left open for another cell is closed before the click is handled, as both kinds
    // share editorRow.
    HideEditors();
    if (!index.isValid() || index.row() >= static_cast<int>(model.Rows.size())) return;
    TPinRow& row = model.Rows[static_cast<std::size_t>(index.row())];
    // Inset to the size of the editor: a row 50 pixels high leaves 28.
    const QRect cell = VSTPinList->visualRect(index).adjusted(2, 11, -2, -11);
    if (index.column() == pcStatus) {
        if (row.PinType == ptDigital && row.Direction == pdInput) {
            // A digital input needs no editor, as a click flips it. A negative result means no
            // level was written, and the row stays as it was.
            const int level = link.ToggleLevel(row.Gpio);
            if (level < 0) return;
            row.Level = level != 0;
            model.CellsChanged(index.row(), pcStatus, pcStatus);
        } else if (row.PinType == ptAdcInput || row.PinType == ptAnalogOut) {
            editorRow = index.row();
            AnalogEditor->setRange(0, 4095);
            AnalogEditor->setValue(ClampInt(row.AnalogValue, 0, 4095));
            AnalogEditor->setGeometry(cell);
            AnalogEditor->show();
            AnalogEditor->setFocus();
        }
    } else if (index.column() == pcConnected) {
        editorRow = index.row();
        // A device name that the box does not offer selects the first entry.
        const int at = DeviceEditor->findText(row.ConnectedTo);
        DeviceEditor->setCurrentIndex(at < 0 ? 0 : at);
        DeviceEditor->setGeometry(cell);
        DeviceEditor->show();
        DeviceEditor->setFocus();
    }
}

// The dock is looked for again on each show or change of parent, as the window may be moved into
// another. Installing the same filter twice is harmless: Qt keeps one entry per filter object.
bool TfrmKivoSim::event(QEvent* event) {
    // Closing the dock frees this window: the pins are saved first.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        if (QDockWidget* dock = HoldingDock(this)) dock->installEventFilter(this);
    return QWidget::event(event);
}

bool TfrmKivoSim::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close && watched && watched == HoldingDock(this)) SaveSimConfig();
    if (watched == cardBox && event->type() == QEvent::Resize) LayoutCards();
    if (watched == DeviceEditor || watched == AnalogEditor) {
        auto apply = [this, watched] { watched == DeviceEditor ? ApplyDeviceChoice() : ApplyAnalogEdit(); };
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                apply();
                // Returning true keeps the key from the editor, which would otherwise handle Enter
                // itself.
                return true;
            }
            if (key == Qt::Key_Escape) {
                // Hidden before the focus moves: the apply methods return for an editor that is
                // not visible, so the FocusOut that follows cannot apply the dropped edit.
                HideEditors();
                VSTPinList->setFocus();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A drop-down's own popup takes the focus while it is open.
            if (!(watched == DeviceEditor && DeviceEditor->view()->isVisible())) apply();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Sets the device of a row and brings the rest in line: the rule gives colour and pin type, then
// the card is rebuilt or removed, then the whole row is repainted. Choosing the same device again
// also makes a new card, so the old one's control state is lost.
void TfrmKivoSim::ChooseDevice(int rowIndex, const QString& name) {
    if (rowIndex < 0 || rowIndex >= static_cast<int>(model.Rows.size())) return;
    TPinRow& row = model.Rows[static_cast<std::size_t>(rowIndex)];
    row.ConnectedTo = name;
    ApplyDeviceRule(name, row.Color, row.PinType);
    const int kind = DeviceKindFromName(name);
    if (kind != dkNone) CreateCardForPin(row.Gpio, kind);
    else RemoveCardForPin(row.Gpio);
    model.RowChanged(rowIndex);
}

void TfrmKivoSim::ApplyDeviceChoice() {
    // Hiding the box and moving the focus can send FocusOut back into this method through
    // eventFilter. The flag and the visibility test stop that second pass, so one choice builds
    // one card.
    if (applying || !DeviceEditor->isVisible() || editorRow < 0) return;
    applying = true;
    // The number is taken before anything else runs, and ChooseDevice checks it against the list.
    const int row = editorRow;
    DeviceEditor->hide();
    ChooseDevice(row, DeviceEditor->currentText());
    VSTPinList->setFocus();
    applying = false;
}

void TfrmKivoSim::ApplyAnalogEdit() {
    if (applying || !AnalogEditor->isVisible() || editorRow < 0 || editorRow >= static_cast<int>(model.Rows.size()))
        return;
    applying = true;
    // Turns text still being typed into the value. Without it, pressing Enter could write the
    // previous number.
    AnalogEditor->interpretText();
    const int v = ClampInt(AnalogEditor->value(), 0, 4095);
    const int gpio = model.Rows[static_cast<std::size_t>(editorRow)].Gpio;
    AnalogEditor->hide();
    WriteAnalog(gpio, v);
    // WriteAnalog updates the block and the row but no card, so the card is told separately, its
    // knob included.
    ShowAnalogOnCard(gpio, v, true);
    VSTPinList->setFocus();
    applying = false;
}

// Writes --------------------------------------------------------------------------

std::uint8_t TfrmKivoSim::PinMode(int gpio) const { return link.PinByte(gpio, sim::kPinMode); }

void TfrmKivoSim::WriteLevel(int gpio, std::uint8_t level) {
    const int r = RowOf(gpio);
    // The block is used only if the program is alive and the write was accepted. Then card and row
    // are both read back from it, so they show the level as stored, together with any other change
    // in the pin's record.
    if (std::uint8_t* block = link.Alive() && link.WriteLevel(gpio, level) ? link.View() : nullptr) {
        // The card and the row show the block they both read, at once: they
        // never tell two levels apart.
        if (TDeviceCard* card = FindCard(gpio)) {
            std::uint8_t record[5];
            ReadPinRecord(block, gpio, record);
            card->UpdateFromPin(record, block);
        }
        if (r >= 0) RefreshRow(static_cast<std::size_t>(r), block, MillisecondsSinceStart());
        return;
    }
    link.WriteLevel(gpio, level);
    // Without a live link the row alone takes the level, and is repainted only if it differed.
    if (r < 0 || model.Rows[static_cast<std::size_t>(r)].Level == (level != 0)) return;
    model.Rows[static_cast<std::size_t>(r)].Level = level != 0;
    model.CellsChanged(r, pcStatus, pcStatus);
}

void TfrmKivoSim::SetRowAnalog(int gpio, int value) {
    const int r = RowOf(gpio);
    if (r < 0) return;
    TPinRow& row = model.Rows[static_cast<std::size_t>(r)];
    const TPinRow before = row;
    row.AnalogValue = value;
    // An input fed every tick (a signal generator) repaints its one cell.
    if (StatusCellChanged(before, row)) model.CellsChanged(r, pcStatus, pcStatus);
}

void TfrmKivoSim::WriteAnalog(int gpio, int value) {
    // Clamped before it is narrowed to 16 bits: 70000 becomes 4095, where the cast alone would
    // give 4464.
    value = ClampInt(value, 0, 4095);
    link.WriteAnalog(gpio, static_cast<std::uint16_t>(value));
    SetRowAnalog(gpio, value);
}

// Shows a value on the pin's card without writing it. Callers pass moveKnob as false when the knob
// itself sent the value, so it is not moved under the user's hand. With no card for the pin, or
// one of another kind, all the casts give null and nothing happens.
void TfrmKivoSim::ShowAnalogOnCard(int gpio, int v, bool moveKnob) {
    TDeviceCard* card = FindCard(gpio);
    if (auto* pot = dynamic_cast<TPotDeviceCard*>(card)) {
        pot->Bar->setValue(v);
        SetLabel(pot->ValueLabel, AnalogValueText(v));
        if (moveKnob) {
            // Signals are blocked while the knob follows, or its OnChange would write the value a
            // second time, rounded again from the position.
            const QSignalBlocker quiet(pot->Knob);
            pot->Knob->SetPosition(v / 4095.0 * pot->Knob->MaxValue());
        }
    } else if (auto* temp = dynamic_cast<TTempDeviceCard*>(card)) {
        temp->ShowValue(v);
    } else if (auto* photo = dynamic_cast<TPhotoDeviceCard*>(card)) {
        SetLabel(photo->ValueLabel, AnalogValueText(v));
        if (moveKnob) {
            const QSignalBlocker quiet(photo->Sensor);
            photo->Sensor->SetPosition(v);
        }
    }
}

// Cards ---------------------------------------------------------------------------

TDeviceCard* TfrmKivoSim::FindCard(int gpio) const {
    for (TDeviceCard* card : cards)
        if (card->Gpio == gpio) return card;
    return nullptr;
}

void TfrmKivoSim::CreateCardForPin(int gpio, int kind) {
    if (kind == dkNone) return;
    // A pin has at most one card, so an earlier one is deleted first. The new card goes to the end
    // of the column even if it replaces one further up.
    RemoveCardForPin(gpio);
    TDeviceCard* card = CreateDeviceCard(cardBox, gpio, kind);
    ConnectCard(card);
    cards.push_back(card);
    card->show();
    LayoutCards();
}

void TfrmKivoSim::ConnectCard(TDeviceCard* card) {
    // The handlers hold the GPIO number and not a row, as rows can move while the card lives. Each
    // connection ends when its sender is deleted, so removing a card needs no disconnect.
    const int gpio = card->Gpio;
    if (auto* b = dynamic_cast<TButtonDeviceCard*>(card)) {
        TPushButton* button = b->Button;
        if (card->Kind == dkPushButton) {
            // The pin's mode is read at the moment of the press or release, not when the card is
            // made, because the program may configure the pin at any time and the level for
            // "pressed" depends on it.
            connect(button, &TPushButton::OnPress, this, [this, gpio] { WriteLevel(gpio, ButtonLevel(true, PinMode(gpio))); });
            connect(button, &TPushButton::OnRelease, this, [this, gpio] { WriteLevel(gpio, ButtonLevel(false, PinMode(gpio))); });
        } else {
            connect(button, &TPushButton::OnToggle, this,
                    [this, gpio, button] { WriteLevel(gpio, ButtonLevel(button->Toggled(), PinMode(gpio))); });
        }
    } else if (auto* pot = dynamic_cast<TPotDeviceCard*>(card)) {
        connect(pot->Knob, &TPotentiometer::OnChange, this, [this, gpio, pot] {
            const double max = pot->Knob->MaxValue();
            // Scales the knob to 0..4095; halfway gives 2047.5, which rounds to the even 2048. A
            // maximum of zero gives 0 instead of a division by zero.
            const int v = max > 0 ? ClampInt(RoundHalfEven(pot->Knob->Position() / max * 4095), 0, 4095) : 0;
            WriteAnalog(gpio, v);
            ShowAnalogOnCard(gpio, v, false);
        });
        connect(pot->Bar, &TClickBar::Clicked, this, [this, gpio, pot](int x) {
            const int v = BarClickValue(x, pot->Bar->width());
            WriteAnalog(gpio, v);
            // The click came from the bar, so here the knob has to follow.
            ShowAnalogOnCard(gpio, v, true);
        });
    } else if (auto* temp = dynamic_cast<TTempDeviceCard*>(card)) {
        connect(temp->Bar, &TClickBar::Clicked, this, [this, gpio, temp](int x) {
            const int v = BarClickValue(x, temp->Bar->width());
            WriteAnalog(gpio, v);
            ShowAnalogOnCard(gpio, v, false);
        });
    } else if (auto* photo = dynamic_cast<TPhotoDeviceCard*>(card)) {
        connect(photo->Sensor, &TPhotoTransistor::OnChange, this, [this, gpio, photo] {
            // The sensor's position is already in the 0..4095 scale, so it is rounded and not
            // converted.
            const int v = ClampInt(RoundHalfEven(photo->Sensor->Position()), 0, 4095);
            WriteAnalog(gpio, v);
            ShowAnalogOnCard(gpio, v, false);
        });
    } else if (auto* sig = dynamic_cast<TSigGenDeviceCard*>(card)) {
        TSignalGenerator* g = sig->Generator;
        // The generator leaves its painting to PaintGenerators. Values are still written to the
        // pin on each OnValueChanged, whatever the pace of painting.
        g->SetPacedPaint(true);
        connect(g, &TSignalGenerator::OnValueChanged, this, [this, gpio, sig] {
            WriteAnalog(gpio, sig->Generator->AdcValue());
            // A generator that has stopped by the time it reports a value has its button set back
            // to Play here, as no click did it.
            if (!sig->Generator->Running()) sig->PlayButton->setText(QString::fromUtf8("\u25B6 Play"));
        });
        connect(sig->ModeBox, &QComboBox::currentIndexChanged, g, [g](int e) { g->SetMode(e == 1 ? smCSV : smRandom); });
        connect(sig->PlayButton, &QPushButton::clicked, g, [sig, g] {
            if (g->Running()) {
                g->Stop();
                sig->PlayButton->setText(QString::fromUtf8("\u25B6 Play"));
            } else {
                g->Start();
                sig->PlayButton->setText(QString::fromUtf8("\u25A0 Stop"));
            }
        });
        connect(sig->LoopBox, &QCheckBox::toggled, g, [g](bool on) { g->SetLoopEnabled(on); });
        connect(sig->IntervalEdit, &QSpinBox::valueChanged, g, [g](int ms) { g->SetIntervalMS(ms); });
        connect(sig->MinEdit, &QDoubleSpinBox::valueChanged, g, [g](double v) { g->SetVoltageMin(v); });
        connect(sig->MaxEdit, &QDoubleSpinBox::valueChanged, g, [g](double v) { g->SetVoltageMax(v); });
        // Captures the number and not the card: while the file dialog is open the card may be
        // deleted or replaced, so it is looked up before and again after.
        connect(sig->CsvButton, &QPushButton::clicked, this, [this, gpio] {
            auto* card = dynamic_cast<TSigGenDeviceCard*>(FindCard(gpio));
            if (!card) return;
            QFileDialog dialog(this, "Load signal CSV");
            dialog.setNameFilters({"Files CSV (*.csv)", "All files (*.*)"});
            dialog.setDefaultSuffix("csv");
            dialog.setFileMode(QFileDialog::ExistingFile);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
            card = dynamic_cast<TSigGenDeviceCard*>(FindCard(gpio));   // the dialog ran the event loop
            if (!card) return;
            card->Generator->LoadCSV(dialog.selectedFiles().first());
            // Set directly as well as through the box: if the box already stands at 1, setting its
            // index sends no signal.
            card->Generator->SetMode(smCSV);
            card->ModeBox->setCurrentIndex(1);
        });
    }
}

void TfrmKivoSim::RemoveCardForPin(int gpio) {
    for (auto it = cards.rbegin(); it != cards.rend(); ++it) {
        if ((*it)->Gpio != gpio) continue;
        TDeviceCard* card = *it;
        // For a reverse iterator, next(it).base() is the forward iterator to the same element. The
        // card leaves the list before it is deleted, so LayoutCards never meets a dead pointer.
        cards.erase(std::next(it).base());
        delete card;
        LayoutCards();
        return;
    }
}

// Does not lay out the column; callers do that themselves or through the cards they create next.
void TfrmKivoSim::FreeAllCards() {
    for (TDeviceCard* card : cards) delete card;
    cards.clear();
}

void TfrmKivoSim::LayoutCards() {
    int top = 8;
    // A margin of 8 on each side: a viewport of 580 gives cards of 564. The floor of 16 covers a
    // box not yet laid out or squeezed shut.
    const int width = std::max(16, FScrollBox->viewport()->width() - 16);
    for (TDeviceCard* card : cards) {
        card->setGeometry(8, top, width, card->CardHeight());
        // A card of height 100 followed by one of 180 sits at 8 and the next at 116, and the box
        // then needs 304.
        top += card->CardHeight() + 8;
    }
    cardBox->setMinimumHeight(top);
}

// The pin file ---------------------------------------------------------------------

void TfrmKivoSim::SaveSimConfig() {
    // Without a project manager the folder is empty. If no path results, nothing is saved.
    const QString path = SimPinFilePath(ProjectManager ? ProjectManager->ProjectFolder : QString());
    if (path.isEmpty()) return;
    std::vector<TSimPinEntry> entries;
    // Only the number and the device name are stored; colour and pin type are worked out again
    // from the name on loading.
    for (const TPinRow& row : model.Rows) entries.push_back({row.Gpio, row.ConnectedTo});
    QString error;
    if (!WriteSimPinFile(path, entries, error))
        uOutputWin::Log("[GPIO Sim] Cannot save " + path + ": " + error, clLogError);
}

void TfrmKivoSim::LoadSimConfig() {
    const QString path = SimPinFilePath(ProjectManager ? ProjectManager->ProjectFolder : QString());
    // With no pin file the present list is kept, not cleared.
    if (path.isEmpty() || !QFileInfo::exists(path)) return;
    // Read into a local list first, so the window changes only after the whole file has been read.
    std::vector<TSimPinEntry> entries;
    QString error;
    if (!ReadSimPinFile(path, entries, error)) {
        // The list and the cards stay as they were.
        uOutputWin::Log("[GPIO Sim] Cannot read " + path + ": " + error, clLogError);
        return;
    }
    HideEditors();
    FreeAllCards();
    std::vector<TPinRow> rows;
    for (const TSimPinEntry& e : entries) {
        TPinRow row = NewPinRow(e.Gpio);
        row.ConnectedTo = e.ConnectedTo;
        ApplyDeviceRule(e.ConnectedTo, row.Color, row.PinType);
        rows.push_back(row);
    }
    // All rows go in with one reset, and the cards are made afterwards, each laid out in the order
    // of the file.
    model.Reset(rows);
    for (const TSimPinEntry& e : entries) {
        const int kind = DeviceKindFromName(e.ConnectedTo);
        if (kind != dkNone) CreateCardForPin(e.Gpio, kind);
    }
}

void TfrmKivoSim::ClearPins() {
    HideEditors();
    // No row is being edited any more; a late apply sees -1 and returns.
    editorRow = -1;
    model.Reset({});
    FreeAllCards();
    LayoutCards();
}
