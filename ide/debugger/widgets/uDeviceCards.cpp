/*
 * Builds and updates the simulator's device cards, each showing one GPIO pin as a device.
 * CreateDeviceCard picks the class by kind, Build makes the frame, title and widgets, and
 * UpdateFromPin later carries the pin's record and the simulator's memory block into them.
 * Overrides of UpdateFromPin call the base version first, which recolours the card from bytes 0
 * and 4. Analog cards read bytes 2 and 3 as one number, low byte first. LayoutToWidth places
 * whatever depends on the card's size, once from Build and again on each resize, and so may run
 * before the widgets exist.
 */
#include "debugger/widgets/uDeviceCards.h"

#include "debugger/widgets/uLedIndicator.h"
#include "debugger/widgets/uOscilloscope.h"
#include "debugger/widgets/uPhotoTransistor.h"
#include "debugger/widgets/uPotentiometer.h"
#include "debugger/widgets/uPushButton.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "debugger/widgets/uWS2812Display.h"
#include "platform/sim_memory_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

namespace {
// Pads to six digits: 0x1A2B becomes "#001a2b". Without the zeros a dark colour would come out too
// short for the style sheet.
QString Hex(TSimColor c) { return QString("#%1").arg(c, 6, 16, QChar('0')); }

void SmallFont(QWidget* w, int size) {
    QFont f = w->font();
    f.setPointSize(size);
    w->setFont(f);
}

const char* const BarStyle =
    "QProgressBar { background: #1A1C22; border: 1px solid #3A3D46; border-radius: 3px; }"
    "QProgressBar::chunk { background: #B450FF; border-radius: 3px; }";
}  // namespace

TCardLabel::TCardLabel(const QString& text, QWidget* parent) : QLabel(parent), texts(font(), 64) {
    // An opaque widget is not cleared by Qt before it paints, so paintEvent must fill the entire
    // rectangle or old pixels stay behind.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setTextFormat(Qt::PlainText);
    setText(text);
    FontChanged();
}

// The height comes from a fixed sample, not from the label's text, so an empty label is as high as
// a filled one. It must run after each font change; otherwise the text cache and the height would
// belong to the old font.
void TCardLabel::FontChanged() {
    texts.SetFont(font());
    lineHeight = QFontMetrics(font()).boundingRect(QRect(0, 0, 4000, 4000), Qt::AlignLeft | Qt::AlignTop, "Mg").height();
}

void TCardLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) FontChanged();
    QLabel::changeEvent(event);
}

QSize TCardLabel::sizeHint() const {
    // As the label's own layout sizes one line: its box height, the
    // advance rounded up and a pixel.
    const double width = text().isEmpty() ? 0 : texts.Size(text()).width();
    const QMargins m = contentsMargins();
    // An advance of 41.2 gives 42 + 1 = 43 pixels plus the margins; an empty text still gets one
    // pixel.
    return QSize(static_cast<int>(std::ceil(width)) + 1 + m.left() + m.right(), lineHeight + m.top() + m.bottom());
}

// The text colour lives in the palette, where StyleCardPanel reads it back, while the background
// is a field of its own. Qt does not notice a change of that field, hence the explicit update().
void TCardLabel::SetColors(TSimColor text, TSimColor back) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, SimQColor(text));
    setPalette(pal);
    background = back;
    update();
}

void TCardLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SimQColor(background));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    texts.Draw(p, contentsRect(), static_cast<int>(alignment()), text());
}

void TClickBar::mousePressEvent(QMouseEvent* event) {
    // Sends the x position in the bar's pixels, not a value of its range; a receiver has to scale
    // it by the bar's width.
    if (event->button() == Qt::LeftButton) emit Clicked(static_cast<int>(event->position().x()));
    QProgressBar::mousePressEvent(event);
}

TDeviceCard::TDeviceCard(QWidget* box, int gpio, int kind) : QFrame(box), Gpio(gpio), Kind(kind) {}

// Runs after construction because BuildUI, LayoutToWidth and CardHeight depend on the derived
// class, and a call from the base constructor would not reach the overrides.
void TDeviceCard::Build() {
    setObjectName("DeviceCard");
    const QWidget* box = parentWidget();
    // Leaves 8 pixels on each side: a box 300 wide gives a card of 284, as does a missing box.
    // Narrow boxes stop at 16.
    setGeometry(8, 8, std::max(16, (box ? box->width() : 300) - 16), CardHeight());
    // Comes before the first label, since MakeCardLabel paints its labels on the panelBackground
    // set here.
    StyleCardPanel(DeviceAccentColor(Kind), 0x2D313B);
    TitleLabel = MakeCardLabel(DeviceCardTitle(Kind, Gpio), 12, 12, DeviceAccentColor(Kind), 10, true);
    BuildUI();
    // Called by hand because the setGeometry above ran before BuildUI had made the widgets.
    LayoutToWidth(width());
}

void TDeviceCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    LayoutToWidth(width());
}

// Note the order of top before left, the reverse of Qt's x, y. The card is the label's parent and
// deletes it. The font is set before adjustSize, which measures with it.
TCardLabel* TDeviceCard::MakeCardLabel(const QString& text, int top, int left, TSimColor colour, int size, bool bold) {
    auto* label = new TCardLabel(text, this);
    QFont f("DejaVu Sans", size);
    f.setBold(bold);
    label->setFont(f);
    label->SetColors(colour, panelBackground);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Returns whether the text changed, so a caller that aligns the label by its width knows when to
// place it again.
bool SetLabel(QLabel* label, const QString& text) {
    if (label->text() == text) return false;
    label->setText(text);
    // Grown, never shrunk: a label that keeps its place repaints alone,
    // where a resize also repaints the panel under its old and new shape.
    const QSize wanted = label->sizeHint();
    // Each side grows on its own: a label of 60 x 14 that wants 50 x 16 becomes 60 x 16.
    if (wanted.width() > label->width() || wanted.height() > label->height())
        label->resize(wanted.expandedTo(label->size()));
    return true;
}

void TDeviceCard::StyleCardPanel(TSimColor accent, TSimColor background) {
    border = accent;
    panelBackground = background;
    // The rule names the object because QLabel is itself a QFrame: a plain QFrame rule would draw
    // the border and round corners on the labels too. It matches only through the object name
    // given in Build.
    setStyleSheet(QString("QFrame#DeviceCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                      .arg(Hex(background), Hex(accent)));
    // Labels fill their own background, so each one needs the new panel colour or it would stand
    // out as a box in the old one. The title takes the accent; the others keep the text colour
    // held in their palette.
    for (TCardLabel* label : findChildren<TCardLabel*>(Qt::FindDirectChildrenOnly))
        label->SetColors(label == TitleLabel ? accent : SimFromQColor(label->palette().color(QPalette::WindowText)),
                         background);
}

void TDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t*) {
    const TSimColor c = CardModeColor(Kind, record[0], record[4]);
    // The card is built in its accent on the plain panel: a mode colour equal
    // to the accent still tints it.
    const TSimColor tint = ScaleColor(c, 0.2);
    // Restyling sets a style sheet and repaints every label, so an update that changes neither
    // colour stops here.
    if (c == border && tint == panelBackground) return;
    StyleCardPanel(c, tint);
}

// LED --------------------------------------------------------------------

void TLedDeviceCard::BuildUI() {
    Led = new TLedIndicator(this);
    Led->setGeometry(12, 38, 40, 40);
    Led->SetLedColor(LedKindColor(Kind));
    Led->SetIsOn(false);
    Led->SetBevelSize(1);
    Led->SetBorderWidth(1);
    Led->SetGlowSize(4);
    ValueLabel = MakeCardLabel("OFF", 48, 65, 0x9AA0AE, 10, false);
    SecondLabel = MakeCardLabel("", 68, 65, 0x9AA0AE, 8, false);
}

void TLedDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    const TLedCardView v = LedCardView(Kind, block, record);
    Led->SetLedColor(v.Color);
    Led->SetIsOn(v.IsOn);
    SetLabel(ValueLabel, v.Value);
    SetLabel(SecondLabel, v.Second);
}

// Button -----------------------------------------------------------------

void TButtonDeviceCard::BuildUI() {
    Button = new TPushButton(this);
    Button->setGeometry(12, 38, 50, 50);
    // A switch stays where it was clicked, a push button only acts while held.
    Button->SetButtonMode(Kind == dkSwitch ? bmToggle : bmMomentary);
    ValueLabel = MakeCardLabel("Released", 50, 75, 0x9AA0AE, 10, false);
}

// An update changes only the card's colours and the text; the button widget itself is not moved by
// the pin.
void TButtonDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    const QString text = ButtonCardText(record);
    SetLabel(ValueLabel, text);
}

// Potentiometer -------------------------------------------------------------

void TPotDeviceCard::BuildUI() {
    Knob = new TPotentiometer(this);
    Knob->setGeometry(12, 35, 80, 80);
    Knob->SetAngleMin(0);
    Knob->SetAngleMax(360);
    Knob->SetIndicatorColor(0xFF0000);
    Knob->SetKnobColor(0x665555);
    Knob->SetBorderColor(0x443333);
    Knob->SetTickColor(0x9AA0AE);
    Knob->SetScaleColor(0x9AA0AE);
    Knob->SetShowValue(false);
    Bar = new TClickBar(this);
    Bar->setRange(0, 4095);
    Bar->setValue(0);
    Bar->setTextVisible(false);
    Bar->setStyleSheet(BarStyle);
    ValueLabel = MakeCardLabel("0 / 4095", 60, 100, 0xD6DAE2, 11, true);
    SecondLabel = MakeCardLabel("", 80, 100, 0x9AA0AE, 8, false);
    Caption = MakeCardLabel("ADC Input", 140, 12, 0x9AA0AE, 8, false);
}

void TPotDeviceCard::LayoutToWidth(int W) {
    // Tested because a resize can arrive before BuildUI. The bar keeps 12 pixels free on both
    // sides, so W = 300 gives 276, and the minimum of 1 keeps the width positive on a very narrow
    // card.
    if (Bar) Bar->setGeometry(12, 122, std::max(1, W - 24), 14);
}

void TPotDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    // Bytes 0x00 and 0x08 give 0x0800 = 2048. The limit matters because QProgressBar ignores a
    // value outside its range: 0x34 and 0x12 give 4660, which would leave the bar at its previous
    // position. The text below gets the number without the limit.
    const int value = std::min(record[2] | record[3] << 8, 4095);
    Bar->setValue(value);
    SetLabel(ValueLabel, AnalogValueText(record[2] | record[3] << 8));
}

// Temperature ------------------------------------------------------------

void TTempDeviceCard::BuildUI() {
    TempLabel = MakeCardLabel(QString::fromUtf8("0 \u00B0C"), 38, 12, 0xD6DAE2, 22, true);
    Bar = new TClickBar(this);
    Bar->setRange(0, 4095);
    Bar->setTextVisible(false);
    Bar->setStyleSheet(BarStyle);
    ValueLabel = MakeCardLabel("Raw: 0", 68, 140, 0x9AA0AE, 9, false);
}

void TTempDeviceCard::LayoutToWidth(int W) {
    if (Bar) Bar->setGeometry(12, 85, std::max(1, W - 24), 14);
}

// Only the bar is held to 4095; the raw text and the temperature are made from the full value.
void TTempDeviceCard::ShowValue(int value) {
    Bar->setValue(std::min(value, 4095));
    SetLabel(ValueLabel, "Raw: " + QString::number(value));
    SetLabel(TempLabel, TemperatureText(value));
}

void TTempDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    ShowValue(record[2] | record[3] << 8);
}

// Oscilloscope -------------------------------------------------------------

void TScopeDeviceCard::BuildUI() {
    Scope = new TOscilloscope(this);
    // Left is 0 just for now; LayoutToWidth moves the label to the right edge.
    ValueLabel = MakeCardLabel("No signal", 14, 0, 0x9AA0AE, 8, false);
    ValueLabel->setAlignment(Qt::AlignRight);
}

void TScopeDeviceCard::LayoutToWidth(int W) {
    if (Scope) Scope->setGeometry(12, 32, std::max(1, W - 24), std::max(1, height() - 44));
    // Keeps the label's right edge 12 pixels inside the card: with W = 300 and a label 60 wide, x
    // is 228.
    if (ValueLabel) ValueLabel->move(W - 12 - ValueLabel->width(), 14);
}

void TScopeDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    const TScopeCardInput in = ScopeCardInput(block, record);
    switch (in.Kind) {
    case TScopeCardInput::Pwm: Scope->SetSignal(in.Frequency, in.Duty, in.ChannelLabel); break;
    // Each update adds one point to the trace at the high or low voltage, so the trace advances
    // with the updates, whereas the PWM case describes the signal by frequency and duty.
    case TScopeCardInput::Sample:
        Scope->AddSample(in.High ? Scope->VoltageHigh() : Scope->VoltageLow());
        Scope->SetChannelLabel(in.ChannelLabel);
        break;
    case TScopeCardInput::NoSignal: Scope->SetSignal(0, 0, in.ChannelLabel); break;
    }
    // A longer text may have widened the label, which would push it past the right margin, so it
    // is placed again, but only when the text changed.
    if (SetLabel(ValueLabel, in.Value)) LayoutToWidth(width());
}

// Photo transistor ----------------------------------------------------------

void TPhotoDeviceCard::BuildUI() {
    Sensor = new TPhotoTransistor(this);
    Sensor->setGeometry(12, 32, 64, 80);
    Sensor->SetMinValue(0);
    Sensor->SetMaxValue(4095);
    Sensor->SetBodyColor(0x1A1A1A);
    Sensor->SetLensColor(0xC8B478);
    Sensor->SetBorderColor(0x665555);
    Sensor->SetShowValue(false);
    ValueLabel = MakeCardLabel("0 / 4095", 55, 90, 0xD6DAE2, 11, true);
    SecondLabel = MakeCardLabel("ADC Input (Light Sensor)", 75, 90, 0x9AA0AE, 8, false);
}

void TPhotoDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    SetLabel(ValueLabel, AnalogValueText(record[2] | record[3] << 8));
}

// Signal generator -----------------------------------------------------------

void TSigGenDeviceCard::BuildUI() {
    ModeBox = new QComboBox(this);
    ModeBox->addItems({"Random", "CSV"});
    ModeBox->setGeometry(12, 34, 80, 22);
    SmallFont(ModeBox, 8);
    PlayButton = new QPushButton(QString::fromUtf8("\u25B6 Play"), this);
    PlayButton->setGeometry(96, 34, 44, 22);
    SmallFont(PlayButton, 7);
    LoopBox = new QCheckBox("Loop", this);
    LoopBox->setGeometry(144, 37, 50, 18);
    LoopBox->setChecked(true);
    SmallFont(LoopBox, 8);
    LoopBox->setStyleSheet("color: #9AA0AE;");
    IntervalEdit = new QSpinBox(this);
    // The interval is in milliseconds, as the "ms" label beside it says.
    IntervalEdit->setRange(10, 5000);
    IntervalEdit->setValue(50);
    IntervalEdit->setGeometry(198, 34, 55, 22);
    SmallFont(IntervalEdit, 8);
    MakeCardLabel("ms", 37, 255, 0x9AA0AE, 8, false);
    MakeCardLabel("Min:", 65, 12, 0x9AA0AE, 8, false);
    MinEdit = new QDoubleSpinBox(this);
    MinEdit->setRange(0, 3.3);
    MinEdit->setDecimals(1);
    MinEdit->setSingleStep(0.1);
    MinEdit->setValue(0);
    MinEdit->setGeometry(40, 62, 55, 22);
    MakeCardLabel("V   Max:", 65, 98, 0x9AA0AE, 8, false);
    MaxEdit = new QDoubleSpinBox(this);
    MaxEdit->setRange(0, 3.3);
    MaxEdit->setDecimals(1);
    MaxEdit->setSingleStep(0.1);
    MaxEdit->setValue(3.3);
    MaxEdit->setGeometry(146, 62, 55, 22);
    CsvButton = new QPushButton("CSV...", this);
    SmallFont(CsvButton, 7);
    Generator = new TSignalGenerator(this);
    ValueLabel = MakeCardLabel("0.00V | ADC: 0", 276, 12, 0x9AA0AE, 9, false);
}

void TSigGenDeviceCard::LayoutToWidth(int W) {
    // The generator is made after the CSV button, so this one test covers a resize that comes
    // before either exists.
    if (!Generator) return;
    CsvButton->setGeometry(206, 62, std::max(1, W - 218), 22);
    // At a height of 300 the generator covers 90 to 272 and the value label starts at 276, below
    // it.
    Generator->setGeometry(12, 90, std::max(1, W - 24), std::max(1, height() - 118));
    ValueLabel->move(12, height() - 24);
}

void TSigGenDeviceCard::ShowGeneratorValue() {
    // The voltage follows the default locale, so 1.65 reads "1,65V" where a comma is the decimal
    // sign.
    SetLabel(ValueLabel, QLocale().toString(Generator->Voltage(), 'f', 2) + "V | ADC: " +
                        QString::number(Generator->AdcValue()));
}

// The text comes from the card's own generator, not from the value bytes in the record.
void TSigGenDeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    ShowGeneratorValue();
}

// WS2812 -------------------------------------------------------------------

void TWS2812DeviceCard::BuildUI() {
    StripIndex = -1;
    MakeCardLabel("Layout:", 39, 0, 0x9AA0AE, 8, false)->setObjectName("LayoutLabel");
    LayoutBox = new QComboBox(this);
    LayoutBox->addItems({"Strip", "8 x 8", "16 x 16", "32 x 8", "8 x 32", "4 x 4"});
    SmallFont(LayoutBox, 8);
    MakeCardLabel("Wiring:", 39, 0, 0x9AA0AE, 8, false)->setObjectName("WiringLabel");
    WiringBox = new QComboBox(this);
    WiringBox->addItems({"Sequential", "Serpentine H", "Serpentine V"});
    SmallFont(WiringBox, 8);
    Display = new TWS2812Display(this);
    ValueLabel = MakeCardLabel("Waiting...", 256, 12, 0x9AA0AE, 9, false);
    connect(LayoutBox, &QComboBox::currentIndexChanged, Display, [this] { Display->update(); });
    connect(WiringBox, &QComboBox::currentIndexChanged, Display, [this](int entry) {
        // These numbers follow the order of the items added above. Anything but 1 and 2, including
        // -1 for no selection, means sequential.
        Display->SetWiringMode(entry == 1 ? wmSerpentineH : entry == 2 ? wmSerpentineV : wmSequential);
    });
}

void TWS2812DeviceCard::LayoutToWidth(int W) {
    if (!Display) return;
    // The two captions are not kept in fields but found by name, and the result is used unchecked,
    // so the names must match those given in BuildUI.
    findChild<QLabel*>("LayoutLabel")->move(W - 345, 39);
    LayoutBox->setGeometry(W - 272, 36, 80, 22);
    findChild<QLabel*>("WiringLabel")->move(W - 197, 39);
    WiringBox->setGeometry(W - 124, 36, 112, 22);
    Display->setGeometry(12, 68, std::max(1, W - 24), std::max(1, height() - 96));
    ValueLabel->move(12, height() - 24);
}

void TWS2812DeviceCard::UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) {
    TDeviceCard::UpdateFromPin(record, block);
    if (!block) return;
    // Looked up on each update, since the strip that belongs to this pin can appear, vanish or
    // change while the card is open.
    StripIndex = FindStripForPin(block, Gpio);
    if (StripIndex < 0) {
        // Forgetting the strip makes its return draw in full, even if its changed flag is clear by
        // then.
        drawnStrip = -1;
        SetLabel(ValueLabel, "No active strip");
        return;
    }
    const std::size_t at = sim::strip_at(StripIndex);
    // Skips the work only if the flag is clear and this very strip is already on the display.
    // Without the second test a card that moves to an unchanged strip would go on showing the old
    // one.
    if (sim::get8(block, at + sim::kStripChanged) == 0 && drawnStrip == StripIndex) return;
    drawnStrip = StripIndex;
    // Both start at 0, and the layout counts as a matrix only if both end up positive. The block
    // gets the size as single bytes: "32 x 8" is stored as 32 and 8.
    int columns = 0, rows = 0;
    StripLayoutSize(LayoutBox->currentIndex(), columns, rows);
    sim::put8(block, at + sim::kStripMatrixWidth, static_cast<std::uint8_t>(columns));
    sim::put8(block, at + sim::kStripMatrixHeight, static_cast<std::uint8_t>(rows));
    const bool matrix = columns > 0 && rows > 0;
    Display->SetLayoutMode(matrix ? lmMatrix : lmStrip);
    Display->SetMatrixCols(matrix ? columns : 0);
    Display->SetMatrixRows(matrix ? rows : 0);
    const std::vector<std::uint8_t> pixels = ReadStripPixels(block, StripIndex);
    const int brightness = sim::get8(block, at + sim::kStripBrightness);
    const int count = sim::get16(block, at + sim::kStripCount);
    // Three bytes make one LED, so 24 bytes are passed as 8 pixels. The count in the text is read
    // from the block instead.
    Display->SetPixels(pixels.data(), static_cast<int>(pixels.size() / 3), brightness);
    Display->SetBrightness(brightness);
    // Marks the strip as drawn; until the flag is set again, updates for the same strip end at the
    // test above.
    sim::put8(block, at + sim::kStripChanged, 0);
    SetLabel(ValueLabel, matrix ? QString::asprintf("%d LEDs | %dx%d | Bright: %d", count, columns, rows, brightness)
                               : QString::asprintf("%d LEDs | Strip | Bright: %d", count, brightness));
}

// Factory -------------------------------------------------------------------

TDeviceCard* CreateDeviceCard(QWidget* box, int gpio, int kind) {
    TDeviceCard* card;
    switch (kind) {
    case dkRedLed:
    case dkGreenLed:
    case dkBlueLed: card = new TLedDeviceCard(box, gpio, kind); break;
    case dkPushButton:
    case dkSwitch: card = new TButtonDeviceCard(box, gpio, kind); break;
    case dkPotentiometer: card = new TPotDeviceCard(box, gpio, kind); break;
    case dkTemperature: card = new TTempDeviceCard(box, gpio, kind); break;
    case dkOscilloscope: card = new TScopeDeviceCard(box, gpio, kind); break;
    case dkPhototransistor: card = new TPhotoDeviceCard(box, gpio, kind); break;
    case dkSignalGenerator: card = new TSigGenDeviceCard(box, gpio, kind); break;
    case dkWS2812: card = new TWS2812DeviceCard(box, gpio, kind); break;
    default: card = new TDeviceCard(box, gpio, kind); break;
    }
    card->Build();
    return card;
}
