// The device cards of the GPIO simulator: one rounded panel per wired pin,
// holding the device's drawn control and a few labels, recoloured from the
// pin's mode at every poll.
#pragma once

#include "debugger/uSimDevices.h"
#include "debugger/widgets/uSimWidget.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TLedIndicator;
class TOscilloscope;
class TPhotoTransistor;
class TPotentiometer;
class TPushButton;
class TSignalGenerator;
class TWS2812Display;

// A progress bar that also takes a left click as a slider does.
class TClickBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
signals:
    void Clicked(int x);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A card's label: it paints the card's background behind its text itself, so
// a new text repaints the label alone and not the styled panel under it. A
// reading that flips between a few texts every poll lays each out once.
class TCardLabel : public QLabel {
    Q_OBJECT
public:
    TCardLabel(const QString& text, QWidget* parent);
    void SetColors(TSimColor text, TSimColor background);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FontChanged();
    TSimColor background = 0x2D313B;
    mutable TSimText texts;
    int lineHeight = 0;   // of a line as the label's own layout boxes it
};

class TDeviceCard : public QFrame {
    Q_OBJECT
public:
    TDeviceCard(QWidget* box, int gpio, int kind);
    int Gpio;
    int Kind;
    TCardLabel* TitleLabel = nullptr;
    QLabel* ValueLabel = nullptr;
    QLabel* SecondLabel = nullptr;

    virtual int CardHeight() const { return 100; }
    // From the pin's 5-byte record and the whole block (the WS2812 card
    // writes its matrix size and clears the changed flag).
    virtual void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block);
    // The panel's border colour as last set.
    TSimColor BorderColor() const { return border; }
    TSimColor BackgroundColor() const { return panelBackground; }
    // Title, panel and the kind's controls; run once after construction.
    void Build();

protected:
    // Each kind builds its controls (after the base built title and panel).
    virtual void BuildUI() {}
    // Controls that stretch with the panel (the anchored ones).
    virtual void LayoutToWidth(int W) { (void)W; }
    void resizeEvent(QResizeEvent* event) override;
    TCardLabel* MakeCardLabel(const QString& text, int top, int left, TSimColor colour, int size, bool bold);
    void StyleCardPanel(TSimColor accent, TSimColor background);

private:
    TSimColor border = 0;
    TSimColor panelBackground = 0x2D313B;
};

class TLedDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TLedIndicator* Led = nullptr;
    int CardHeight() const override { return 100; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
};

class TButtonDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TPushButton* Button = nullptr;
    int CardHeight() const override { return 110; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
};

class TPotDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TPotentiometer* Knob = nullptr;
    TClickBar* Bar = nullptr;
    QLabel* Caption = nullptr;
    int CardHeight() const override { return 180; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
    void LayoutToWidth(int W) override;
};

class TTempDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    QLabel* TempLabel = nullptr;
    TClickBar* Bar = nullptr;
    int CardHeight() const override { return 120; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;
    void ShowValue(int value);

protected:
    void BuildUI() override;
    void LayoutToWidth(int W) override;
};

class TScopeDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TOscilloscope* Scope = nullptr;
    int CardHeight() const override { return 264; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
    void LayoutToWidth(int W) override;
};

class TPhotoDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TPhotoTransistor* Sensor = nullptr;
    int CardHeight() const override { return 140; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
};

class TSigGenDeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TSignalGenerator* Generator = nullptr;
    QComboBox* ModeBox = nullptr;
    QPushButton* PlayButton = nullptr;
    QCheckBox* LoopBox = nullptr;
    QSpinBox* IntervalEdit = nullptr;
    QDoubleSpinBox* MinEdit = nullptr;
    QDoubleSpinBox* MaxEdit = nullptr;
    QPushButton* CsvButton = nullptr;
    int CardHeight() const override { return 300; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;
    void ShowGeneratorValue();

protected:
    void BuildUI() override;
    void LayoutToWidth(int W) override;
};

class TWS2812DeviceCard : public TDeviceCard {
    Q_OBJECT
public:
    using TDeviceCard::TDeviceCard;
    TWS2812Display* Display = nullptr;
    QComboBox* LayoutBox = nullptr;
    QComboBox* WiringBox = nullptr;
    int StripIndex = -1;
    int CardHeight() const override { return 280; }
    void UpdateFromPin(const std::uint8_t record[5], std::uint8_t* block) override;

protected:
    void BuildUI() override;
    void LayoutToWidth(int W) override;

private:
    // The strip record this card last drew: a card made after the program's
    // last show() (or shown another strip) draws what the block holds.
    int drawnStrip = -1;
};

// Sets a label's text and size; false when it already showed that text.
bool SetLabel(QLabel* label, const QString& text);

// The card of a kind (1..11; any other the base card), sized to the box.
TDeviceCard* CreateDeviceCard(QWidget* box, int gpio, int kind);
