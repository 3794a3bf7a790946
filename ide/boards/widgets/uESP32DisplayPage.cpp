// The Display page of ESP32 Tools: every box of the display settings, laid
// out for the selected bus.
#include "boards/uESP32Display.h"
#include "boards/widgets/uESP32Tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Gives a reference into the model, not a copy, so an assignment through it changes the live
// settings.
TDisplaySettings& display(TBoardTools& model) { return model.Settings.Display; }
}  // namespace

// Wraps a box, with its label if it has one, in a cell that is placed, shown and hidden as one
// piece. The cell is filed in displayCells under the box's object name, so that name has to be set
// before this call and be unique: a second box of the same name would replace the first one's
// entry.
QWidget* TFormESP32::displayCell(QWidget* parent, const QString& label, QWidget* box, const QString& hint) {
    auto* cell = new QWidget(parent);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    if (!label.isEmpty()) {
        auto* l = new QLabel(label, cell);
        l->setToolTip(hint);
        h->addWidget(l);
    }
    // Moving the box into the cell makes it follow the cell's visibility, so ApplyDisplayBusLayout
    // hides a pin together with its label by touching the cell alone.
    box->setParent(cell);
    box->setToolTip(hint);
    // Stretch 1 gives the spare width to the box; the label keeps its natural width.
    h->addWidget(box, 1);
    displayCells[box->objectName()] = cell;
    return cell;
}

// Binds a line edit to one string of the settings, in both directions. The field comes as a
// function that returns a reference, which can also reach an array element such as edMipi[3]; a
// pointer to member could not.
QLineEdit* TFormESP32::displayEdit(QWidget* parent, const QString& name,
                                   std::function<QString&(TDisplaySettings&)> field, bool signedNumber) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (signedNumber) uESP32Tool::InstallSignedNumberFilter(e);
    // textEdited is emitted for the user's typing and not for setText, so this handler needs no
    // check of filling, unlike those of the check boxes and combo boxes.
    connect(e, &QLineEdit::textEdited, this, [this, field, name](const QString& text) {
        TDisplaySettings& d = display(Model);
        // The text must be stored before ReadMipiValues runs, because that call gets nothing but
        // the settings and would otherwise work with the value from before this keystroke. Typing
        // in edMipi3 on the mipi_dsi bus takes that path; typing in EdTFTCS does not.
        field(d) = text;
        // The DSI boxes and the panel size feed the twelve values on that bus.
        if ((name.startsWith("edMipi") || name == "EdTFTWidth" || name == "EdTFTHeight") &&
            uESP32Display::DisplayBusKey(d) == "mipi_dsi")
            uESP32Display::ReadMipiValues(d);
        edited();
    });
    // The way back from the model to the box. An equal text is left alone, since setText moves the
    // cursor to the end and clears the undo history.
    pulls.push_back([this, e, field] {
        const QString& v = field(display(Model));
        if (e->text() != v) e->setText(v);
    });
    return e;
}

// The short form for a plain member: it wraps the member pointer in an accessor and passes it on.
// A lambda does not convert to a member pointer, so the call picks the other overload and cannot
// recurse.
QLineEdit* TFormESP32::displayEdit(QWidget* parent, const char* name, QString TDisplaySettings::*field,
                                   bool signedNumber) {
    return displayEdit(parent, QString(name), [field](TDisplaySettings& d) -> QString& { return d.*field; },
                       signedNumber);
}

QCheckBox* TFormESP32::displayCheck(QWidget* parent, const char* name, const QString& caption,
                                    bool TDisplaySettings::*field) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    // toggled is also emitted when setChecked changes the state from code, so without the filling
    // check a refresh would write to the model and run edited() for each box it changes.
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
        if (filling) return;
        display(Model).*field = on;
        edited();
    });
    pulls.push_back([this, c, field] { c->setChecked(display(Model).*field); });
    return c;
}

// Binds a combo box to a setting by its text, not by its index, so the order of the items can
// change without altering the meaning of stored settings.
QComboBox* TFormESP32::displayChoice(QWidget* parent, const char* name, const QStringList& items,
                                     QString TDisplaySettings::*field, bool editable) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    connect(c, &QComboBox::currentTextChanged, this, [this, field](const QString& text) {
        if (filling) return;
        display(Model).*field = text;
        edited();
    });
    pulls.push_back([this, c, field] {
        const QString& v = display(Model).*field;
        // findText gives -1 for a text that is not listed, and the box type decides what follows.
        // A write frequency of "60 Mhz" is not in the list, but that box is editable, so it is
        // shown as typed text. A rotation of "9" in the fixed list selects index -1 and shows
        // blank, while the model keeps "9" because filling is on during a refresh.
        const int i = c->findText(v);
        if (i >= 0 || !c->isEditable())
            c->setCurrentIndex(i);
        else
            c->setEditText(v);
    });
    return c;
}

// Shared by the controller and bus boxes. It stores both texts, so it does not matter which of the
// two was changed.
void TFormESP32::displayChoiceChanged() {
    // A refresh sets the controller box before the bus box. Without this return the first of them
    // would store a new controller together with the old bus text, and the refresh at the end
    // would start the slot again.
    if (filling) return;
    TDisplaySettings& d = display(Model);
    d.cbDisplayBus = cbDisplayBus->currentText();
    d.CbControllerModel = CbControllerModel->currentText();
    // Both texts have to be in d by now, as the call works from the settings and not from the
    // boxes.
    uESP32Display::DisplayBusChanged(d, Model.Settings.ComboBox1);
    // A full refresh and not just edited(), because edited() runs the rules but refills no box, so
    // fields changed by the call above would stay stale on the page.
    RefreshFromModel();
}

// Creates the boxes of all buses once and lets ApplyDisplayBusLayout choose what is seen. The
// constructor calls it with filling on, so the signals that addItems causes have no effect. The
// page has no parent until Notebook1 takes it.
QWidget* TFormESP32::buildDisplayPage() {
    using namespace uESP32Display;
    auto* page = new QWidget;
    page->setObjectName("Page2");
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QString::fromUtf8(" \U0001F5A5\uFE0F Display Configuration"), page));

    // Panel settings.
    auto* panelBox = new QGroupBox("Panel Settings", page);
    auto* pf = new QGridLayout(panelBox);
    CbControllerModel = new QComboBox(panelBox);
    CbControllerModel->setObjectName("CbControllerModel");
    CbControllerModel->addItems(ControllerCatalogue());
    pulls.push_back([this] { CbControllerModel->setCurrentText(display(Model).CbControllerModel); });
    // displayChoiceChanged also reads cbDisplayBus, which does not exist until the next statement.
    // Filling the list before connecting keeps the slot from running for the first entry that
    // addItems selects.
    connect(CbControllerModel, &QComboBox::currentTextChanged, this, &TFormESP32::displayChoiceChanged);
    cbDisplayBus = new QComboBox(panelBox);
    cbDisplayBus->setObjectName("cbDisplayBus");
    cbDisplayBus->addItems(BusTexts());
    pulls.push_back([this] { cbDisplayBus->setCurrentText(display(Model).cbDisplayBus); });
    connect(cbDisplayBus, &QComboBox::currentTextChanged, this, &TFormESP32::displayChoiceChanged);
    auto* rotation = displayChoice(panelBox, "CbControllerOffsetRotation", {"0", "1", "2", "3", "4", "5", "6", "7"},
                                   &TDisplaySettings::CbControllerOffsetRotation, false);
    const QString secondCoreHint = "The image is sent to the display from the second core, so the program does not "
                                   "wait for it. Untick it if the picture comes out wrong.";
    // The order here is the order on the page, two cells to a row, and the last position is used
    // by index below.
    QWidget* panelCells[] = {
        displayCell(panelBox, "Controller: ", CbControllerModel),
        displayCell(panelBox, "Bus:", cbDisplayBus),
        displayCell(panelBox, "Width: ", displayEdit(panelBox, "EdTFTWidth", &TDisplaySettings::EdTFTWidth, true)),
        displayCell(panelBox, "Height: ", displayEdit(panelBox, "EdTFTHeight", &TDisplaySettings::EdTFTHeight, true)),
        displayCell(panelBox, "Offset x:", displayEdit(panelBox, "EdTFTOffsetX", &TDisplaySettings::EdTFTOffsetX, true)),
        displayCell(panelBox, "Offset y:", displayEdit(panelBox, "EdTFTOffsetY", &TDisplaySettings::EdTFTOffsetY, true)),
        displayCell(panelBox, "Offset Rotation:", rotation),
        displayCell(panelBox, "Invert Color: ", displayCheck(panelBox, "cbInvert", "", &TDisplaySettings::cbInvert)),
        displayCell(panelBox, "Second core: ",
                    displayCheck(panelBox, "chkSecondCore", "", &TDisplaySettings::chkSecondCore), secondCoreHint)};
    // Cell 5, Offset y, goes to row 2, column 1; cell 8, Second core, stands alone in row 4,
    // column 0. The limit 9 has to follow the length of the array.
    for (int i = 0; i < 9; ++i) pf->addWidget(panelCells[i], i / 2, i % 2);
    // Kept apart because the bus layout shows or hides this cell; index 8 depends on its place in
    // the array.
    secondCoreCell = panelCells[8];
    v->addWidget(panelBox);

    // The bus panel.
    auto* busBox = new QGroupBox(page);
    busBox->setObjectName("pnlSPI");
    auto* bv = new QVBoxLayout(busBox);
    Label78 = new QLabel("SPI Configuration", busBox);
    Label78->setObjectName("Label78");
    bv->addWidget(Label78);
    auto* spi = new QFormLayout;
    bv->addLayout(spi);
    // The object names matter: ApplyDisplayBusLayout finds Label56, Label57 and Label59 by name,
    // while the labels whose text changes with the bus are kept as members.
    auto labelled = [&](const char* name, const QString& caption) {
        auto* l = new QLabel(caption, busBox);
        l->setObjectName(name);
        return l;
    };
    // Not made with displayChoice, because its items come from the settings and not from a fixed
    // list.
    CbSPIHost = new QComboBox(busBox);
    CbSPIHost->setObjectName("CbSPIHost");
    CbSPIHost->setEditable(true);
    connect(CbSPIHost, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling) return;
        display(Model).CbSPIHost = text;
        edited();
    });
    pulls.push_back([this] {
        const TDisplaySettings& d = display(Model);
        // The list is compared with what the box holds and rebuilt only when it differs, so most
        // refreshes leave the items and the current index alone.
        QStringList shown;
        for (int i = 0; i < CbSPIHost->count(); ++i) shown << CbSPIHost->itemText(i);
        if (shown != d.CbSPIHostItems) {
            CbSPIHost->clear();
            CbSPIHost->addItems(d.CbSPIHostItems);
        }
        // Comes after the rebuild, since clear() and addItems() both change the text in the box.
        CbSPIHost->setEditText(d.CbSPIHost);
    });
    CbSPIMode = displayChoice(busBox, "CbSPIMode", {"Mode 0", "Mode 1", "Mode 2", "Mode 3"},
                              &TDisplaySettings::CbSPIMode, true);
    CbFrequencyWrite = displayChoice(busBox, "CbFrequencyWrite", {"80 Mhz", "40 Mhz", "27 Mhz", "20 Mhz"},
                                     &TDisplaySettings::CbFrequencyWrite, true);
    CbFrequencyRead = displayChoice(busBox, "CbFrequencyRead", {"20 Mhz", "16 Mhz", "10 Mhz"},
                                    &TDisplaySettings::CbFrequencyRead, true);
    CbDMAChannel = displayChoice(busBox, "CbDMAChannel", {"Automatic", "Channel 1", "Channel 2", "Disable"},
                                 &TDisplaySettings::CbDMAChannel, true);
    auto* lock = displayCheck(busBox, "CheckBox1", "", &TDisplaySettings::CheckBox1);
    Label58 = labelled("Label58", "Frequency Write:");
    Label60 = labelled("Label60", "DMA Channel:");
    Label61 = labelled("Label61", "Enable SPI blocking:");
    spi->addRow(labelled("Label56", "Host SPI:"), CbSPIHost);
    spi->addRow(labelled("Label57", "SPI Mode:"), CbSPIMode);
    spi->addRow(Label58, CbFrequencyWrite);
    spi->addRow(labelled("Label59", "Frequency Read:"), CbFrequencyRead);
    spi->addRow(Label60, CbDMAChannel);
    spi->addRow(Label61, lock);
    memoryRow = new QWidget(busBox);
    auto* mem = new QHBoxLayout(memoryRow);
    mem->setContentsMargins(0, 0, 0, 0);
    mem->addWidget(displayCell(memoryRow, "Mem W:", displayEdit(memoryRow, "edMemWidth", &TDisplaySettings::edMemWidth, true)));
    mem->addWidget(
        displayCell(memoryRow, "Mem H:", displayEdit(memoryRow, "edMemHeight", &TDisplaySettings::edMemHeight, true)));
    bv->addWidget(memoryRow);
    auto* hint = new QLabel("i80 uses WR plus D0..D7. SPI-only options are hidden in this mode.", busBox);
    hint->setObjectName("lblI80Hint");
    hint->setWordWrap(true);
    i80Hint = hint;
    bv->addWidget(hint);

    // MIPI-DSI: four groups of the twelve values.
    mipiBlock = new QWidget(busBox);
    auto* mg = new QGridLayout(mipiBlock);
    // An entry with a group text opens a new group with its own heading; a null group continues
    // the current one.
    struct TMipiField {
        const char* group;
        const char* label;
        const char* hint;
    };
    // The position in this table is the index into edMipi, so reordering the entries would bind
    // the labels to other values.
    static const TMipiField mipi[12] = {{"DSI link", "Lanes", "Number of MIPI-DSI data lanes"},
                                        {nullptr, "Mbps", "Per-lane bitrate (Mbps)"},
                                        {nullptr, "LDO mV", "MIPI D-PHY LDO voltage (mV)"},
                                        {nullptr, "DPI MHz", "DPI pixel clock (MHz)"},
                                        {"Horizontal timing (px)", "HPW", "Horizontal sync pulse width (px)"},
                                        {nullptr, "HBP", "Horizontal back porch (px)"},
                                        {nullptr, "HFP", "Horizontal front porch (px)"},
                                        {"Vertical timing (lines)", "VPW", "Vertical sync pulse width (lines)"},
                                        {nullptr, "VBP", "Vertical back porch (lines)"},
                                        {nullptr, "VFP", "Vertical front porch (lines)"},
                                        {"Auxiliary LDO", "Channel", "Auxiliary panel LDO channel"},
                                        {nullptr, "mV", "Auxiliary panel LDO voltage (mV)"}};
    // Starting at -1 puts the first heading in row 0. Each heading takes a row and its boxes the
    // next one: entry 4 opens row 2 and its boxes go in row 3, entry 7 rows 4 and 5, entry 10 rows
    // 6 and 7. The heading spans four columns, the size of the largest group.
    int row = -1, column = 0;
    for (int n = 0; n < 12; ++n) {
        if (mipi[n].group) {
            mg->addWidget(new QLabel(mipi[n].group, mipiBlock), ++row, 0, 1, 4);
            ++row;
            column = 0;
        }
        // The edMipi prefix is what displayEdit tests before it calls ReadMipiValues, so it cannot
        // be renamed here alone. The accessor captures n by value because it outlives the loop.
        auto* e = displayEdit(mipiBlock, QString("edMipi%1").arg(n),
                              [n](TDisplaySettings& d) -> QString& { return d.edMipi[n]; }, true);
        mg->addWidget(displayCell(mipiBlock, mipi[n].label, e, mipi[n].hint), row, column++);
    }
    bv->addWidget(mipiBlock);

    // RGB timing.
    rgbBlock = new QWidget(busBox);
    auto* rg = new QGridLayout(rgbBlock);
    static const char* const timingHints[7] = {"Pixel clock (kHz)",
                                               "Horizontal sync pulse width (px)",
                                               "Horizontal back porch (px)",
                                               "Horizontal front porch (px)",
                                               "Vertical sync pulse width (lines)",
                                               "Vertical back porch (lines)",
                                               "Vertical front porch (lines)"};
    // The outer lambda captures by reference and is used only while the page is built; the
    // accessor inside it is kept and therefore captures i by value.
    auto timing = [&](int i) {
        auto* e = displayEdit(rgbBlock, QString("edRgbTiming%1").arg(i),
                              [i](TDisplaySettings& d) -> QString& { return d.edRgbTiming[i]; }, true);
        e->setToolTip(timingHints[i]);
        return e;
    };
    rg->addWidget(new QLabel("Pixel clock (kHz):", rgbBlock), 0, 0);
    rg->addWidget(timing(0), 0, 1);
    for (int c = 0; c < 3; ++c) rg->addWidget(new QLabel(QStringList{"Pulse", "Back", "Front"}[c], rgbBlock), 1, c + 1);
    rg->addWidget(new QLabel("Horizontal (px):", rgbBlock), 2, 0);
    rg->addWidget(new QLabel("Vertical (lines):", rgbBlock), 3, 0);
    // Values 1 to 3 fill the horizontal row and 4 to 6 the vertical one, both in the order pulse,
    // back, front. Value 5, the vertical back porch, lands in row 3, column (5 - 1) % 3 + 1 = 2,
    // under "Back".
    for (int i = 1; i < 7; ++i) rg->addWidget(timing(i), i < 4 ? 2 : 3, (i - 1) % 3 + 1);
    auto* neg = displayCheck(rgbBlock, "chkPclkActiveNeg", "PCLK falling edge", &TDisplaySettings::chkPclkActiveNeg);
    neg->setToolTip("Panel samples data on the falling edge of PCLK");
    rg->addWidget(neg, 4, 0, 1, 4);
    bv->addWidget(rgbBlock);

    // Carried values: kept, never shown.
    auto* carried = new QWidget(busBox);
    carried->setObjectName("pnlCarried");
    auto* cl = new QHBoxLayout(carried);
    cl->addWidget(displayCheck(carried, "chkSpi3Wire", "3-wire", &TDisplaySettings::chkSpi3Wire));
    cl->addWidget(displayCheck(carried, "chkRgbOrder", "RGB order", &TDisplaySettings::chkRgbOrder));
    cl->addWidget(displayCheck(carried, "chkReadable", "Readable", &TDisplaySettings::chkReadable));
    cl->addWidget(displayCheck(carried, "chkBusShared", "Shared", &TDisplaySettings::chkBusShared));
    cl->addWidget(displayCheck(carried, "chkDlen16Bit", "16-bit", &TDisplaySettings::chkDlen16Bit));
    cl->addWidget(displayEdit(carried, "edDummyReadPixel", &TDisplaySettings::edDummyReadPixel, false));
    cl->addWidget(displayEdit(carried, "edDummyReadBits", &TDisplaySettings::edDummyReadBits, false));
    cl->addWidget(displayEdit(carried, "edTFTTE", &TDisplaySettings::edTFTTE, false));
    cl->addWidget(displayEdit(carried, "edTFTPen", &TDisplaySettings::edTFTPen, false));
    // Hidden explicitly, so it stays out of sight when the panel around it is shown. Its boxes are
    // still bound and refilled like the others.
    carried->hide();
    bv->addWidget(carried);
    v->addWidget(busBox);

    // Pins: every bus's boxes, placed into the three groups by the layout.
    auto* pinBox = new QGroupBox("Pin Assignment", page);
    pinBox->setObjectName("pnlPins");
    auto* pv = new QVBoxLayout(pinBox);
    // The same order as the groups in ApplyDisplayBusLayout: data, control, reset.
    const char* captions[3] = {"Data bus", "Control", "Reset & Backlight"};
    for (int g = 0; g < 3; ++g) {
        auto* caption = new QLabel(captions[g], pinBox);
        caption->setTextFormat(Qt::PlainText);
        pinCaptions[g] = caption;
        pv->addWidget(caption);
        pinGroups[g] = new QGridLayout;
        pv->addLayout(pinGroups[g]);
    }
    // Makes a pin box and its cell but places it in no group; the layout does that by object name
    // when the bus needs it.
    auto pin = [&](const QString& name, const QString& label, std::function<QString&(TDisplaySettings&)> field,
                   const QString& hint, bool signedNumber) {
        QWidget* cell = displayCell(pinBox, label, displayEdit(pinBox, name, std::move(field), signedNumber), hint);
        // A cell outside any layout would otherwise appear in the corner of the pin panel.
        cell->hide();
    };
    // Turns a member pointer into the accessor form that pin() takes, so single pins and array
    // elements go through the same code.
    auto named = [](QString TDisplaySettings::*f) {
        return [f](TDisplaySettings& d) -> QString& { return d.*f; };
    };
    pin("EdTFTMOSI", "MOSI :", named(&TDisplaySettings::EdTFTMOSI), "MOSI - Master Out / Slave In", true);
    pin("EdTFTMISO", "MISO : ", named(&TDisplaySettings::EdTFTMISO), "MISO - Master In / Slave Out", true);
    pin("edTFTSCLK", "SCLK :", named(&TDisplaySettings::edTFTSCLK), "SCLK - Serial Clock", true);
    pin("EdTFTCS", "CS :", named(&TDisplaySettings::EdTFTCS), "CS - Chip Select", true);
    pin("EdTFTDC", "DC :", named(&TDisplaySettings::EdTFTDC), "DC - Data / Command select", true);
    pin("edTFTRst", "RST :", named(&TDisplaySettings::edTFTRst), "RST - Reset", true);
    pin("edTFTBl", "BL :", named(&TDisplaySettings::edTFTBl), "BL - Backlight", true);
    pin("edTFTWR", "WR :", named(&TDisplaySettings::edTFTWR), "WR - Write strobe", false);
    pin("edTFTRD", "RD :", named(&TDisplaySettings::edTFTRD), "RD - Read strobe", false);
    for (int i = 0; i < 8; ++i)
        pin(QString("edTFTD%1").arg(i), QString("D%1 :").arg(i),
            [i](TDisplaySettings& d) -> QString& { return d.edTFTD[i]; },
            QString("D%1 - Parallel data bus bit %1").arg(i), false);
    for (int i = 0; i < 4; ++i)
        pin(QString("edQspiIO%1").arg(i), QString("IO%1 :").arg(i),
            [i](TDisplaySettings& d) -> QString& { return d.edQspiIO[i]; },
            QString("IO%1 - QSPI data line %1").arg(i), true);
    // Sixteen bits in RGB565 order: 5 blue, 6 green, 5 red. D7 is therefore the third green bit,
    // G2, and D11 the first red one, R0.
    for (int i = 0; i < 16; ++i)
        pin(QString("edRgbData%1").arg(i), QString("D%1").arg(i),
            [i](TDisplaySettings& d) -> QString& { return d.edRgbData[i]; },
            QString("D%1 - RGB data bit %1 (RGB565: B0-4, G0-5, R0-4)").arg(i), true);
    // The row number is the index into edRgbControl, so DE is element 0 and DISP element 4.
    static const char* const control[5][3] = {{"edRgbDE", "DE :", "DE - Data enable"},
                                              {"edRgbPCLK", "PCLK :", "PCLK - Pixel clock"},
                                              {"edRgbHSYNC", "HSYNC :", "HSYNC - Horizontal sync"},
                                              {"edRgbVSYNC", "VSYNC :", "VSYNC - Vertical sync"},
                                              {"edRgbDISP", "DISP :", "DISP - Display on/off (-1 if the panel has none)"}};
    for (int i = 0; i < 5; ++i)
        pin(control[i][0], control[i][1], [i](TDisplaySettings& d) -> QString& { return d.edRgbControl[i]; },
            control[i][2], true);
    v->addWidget(pinBox);
    v->addStretch();

    // Registered as a rule, so it runs after each edit and each refresh; most runs end early
    // because the bus is the same.
    rules.push_back([this] { ApplyDisplayBusLayout(); });
    return page;
}

// Fits the page to the selected bus. It relies on object names and on displayCells, so it can run
// only after buildDisplayPage is done and the page is in the window, where findChild can reach it.
void TFormESP32::ApplyDisplayBusLayout() {
    const TDisplayBusLayout l = uESP32Display::DisplayBusLayout(display(Model));
    const QString bus = uESP32Display::DisplayBusKey(display(Model));
    // The rules run on each keystroke, and placing the pins again would hide the box being typed
    // in and take its focus. The return also means that what is set below may depend on the bus
    // alone: a layout difference within the same bus would not be applied.
    if (bus == laidOutBus) return;
    laidOutBus = bus;
    Label78->setText(l.Title);
    // An empty text in the layout means that the bus lacks this setting. The row is then hidden
    // and the label keeps its old text; the DMA and lock rows follow the same rule.
    if (!l.WriteFrequency.isEmpty()) Label58->setText(l.WriteFrequency);
    Label58->setVisible(!l.WriteFrequency.isEmpty());
    CbFrequencyWrite->setVisible(!l.WriteFrequency.isEmpty());
    // Host, mode and read frequency come and go together under one flag, each with its label.
    for (QWidget* w : std::initializer_list<QWidget*>{CbSPIHost, CbSPIMode, CbFrequencyRead,
                                                      findChild<QLabel*>("Label56"), findChild<QLabel*>("Label57"),
                                                      findChild<QLabel*>("Label59")})
        w->setVisible(l.HostModeRead);
    if (!l.Dma.isEmpty()) Label60->setText(l.Dma);
    Label60->setVisible(!l.Dma.isEmpty());
    CbDMAChannel->setVisible(!l.Dma.isEmpty());
    if (!l.Lock.isEmpty()) Label61->setText(l.Lock);
    Label61->setVisible(!l.Lock.isEmpty());
    findChild<QCheckBox*>("CheckBox1")->setVisible(!l.Lock.isEmpty());
    i80Hint->setVisible(l.I80Hint);
    memoryRow->setVisible(l.Memory);
    mipiBlock->setVisible(l.Mipi);
    rgbBlock->setVisible(l.Rgb);
    secondCoreCell->setVisible(l.SecondCore);
    for (QWidget* caption : pinCaptions) caption->setVisible(l.PinGroups);

    // The pin boxes: out of every group, then the bus's own back in order.
    const QStringList groups[3] = {l.DataPins, l.ControlPins, l.ResetPins};
    // Emptying a grid does not destroy the cells: they stay children of the pin panel, hidden, and
    // are used again when a bus asks for them.
    for (QGridLayout* g : pinGroups)
        while (QLayoutItem* item = g->takeAt(0)) {
            // takeAt does not hide the widget, so without this the old bus's pins would stay
            // visible at their last position.
            if (item->widget()) item->widget()->hide();
            // takeAt hands the layout item to the caller. Deleting it frees the item and not the
            // widget.
            delete item;
        }
    // For rgb, eight data pins to a row put sixteen bits in two rows, and the control pins fit in
    // one row of five. With 8 per row pin 9 goes to row 1, column 1; with 4 per row it goes to row
    // 2, column 1.
    const int perRow[3] = {bus == "rgb" ? 8 : 4, bus == "rgb" ? 5 : 4, 2};
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < groups[g].size(); ++i) {
            // There is no fallback for an unknown name, so each name in the layout's lists must
            // belong to a box that went through displayCell.
            QWidget* cell = displayCells.at(groups[g][i]);
            pinGroups[g]->addWidget(cell, i / perRow[g], i % perRow[g]);
            // Undoes the hide() from the creation of the cell or from the clearing above.
            cell->show();
        }
}
