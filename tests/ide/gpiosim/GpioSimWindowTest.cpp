// The window without a VM, on blocks the test makes by hand, its pin file
// and its registration with the IDE.
#include "GpioSimSupport.h"

#include "debugger/uGpioSimService.h"
#include "debugger/widgets/GpioSimSubsystem.h"
#include "debugger/widgets/uDeviceCards.h"
#include "debugger/widgets/uLedIndicator.h"
#include "debugger/widgets/uPotentiometer.h"
#include "debugger/widgets/uSignalGenerator.h"
#include "debugger/widgets/uWS2812Display.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QInputDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <sys/stat.h>
#include <QLabel>
#include <QTreeView>
#include <QHeaderView>
#include <QHoverEvent>
#include <QScrollBar>

namespace {

// Adds a project in a temporary folder and a log capture to the base fixture. The global
// ProjectManager points at the manager held here from before the base SetUp until after the base
// TearDown, so whatever the base builds and takes down finds a project in place.
class GpioSimProject : public GpioSimFixture {
protected:
    void SetUp() override {
        manager = std::make_unique<TProjectManager>();
        manager->ProjectFolder = project.path();
        ProjectManager = manager.get();
        uOutputWin::SetLogSink([this](const QString& text, TColor) { log << text; });
        GpioSimFixture::SetUp();
    }
    void TearDown() override {
        GpioSimFixture::TearDown();
        // The sink holds this fixture's address, so it has to go before the fixture does.
        uOutputWin::SetLogSink(nullptr);
        // Clear the global before the object it points at is destroyed, so it never dangles.
        ProjectManager = nullptr;
        manager.reset();
    }
    QString pinFile() const { return project.filePath("Config/kivo_sim.json"); }
    // The file is closed when f leaves scope, so the text is on disk by the time a test loads it.
    // A failed ASSERT here returns from this helper only; the calling test runs on.
    void writePinFile(const QByteArray& text) {
        QDir().mkpath(project.filePath("Config"));
        QFile f(pinFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QTemporaryDir project;
    std::unique_ptr<TProjectManager> manager;
    // One entry for each call of the sink, so its size counts the messages written.
    QStringList log;
};

// Runs the poll by calling the timer's handler directly. The tests stop tmrUpdate first, so that
// no poll of its own falls between two steps and the outcome does not depend on the clock.
void Tick(TfrmKivoSim& w, int times = 1) {
    for (int i = 0; i < times; ++i) w.tmrUpdateTimer();
}

}  // namespace

TEST_F(GpioSimFixture, WithoutAVmTheListStaysEditable) {
    window->tmrUpdate.stop();
    window->AddPinRow(17);
    wire(34, "Potentiometer");
    // The test has made no shared block, so none of the three polls finds anything to connect to.
    Tick(*window, 3);
    EXPECT_EQ(window->StatusText(), "Status: Disconnected");
    QTreeView* list = window->VSTPinList;
    // Row 0 is GPIO 17. Without a VM a click in its status cell must leave the level low.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, pcStatus)).center());
    EXPECT_FALSE(window->Rows()[0].Level);
    auto* pot = dynamic_cast<TPotDeviceCard*>(window->FindCard(34));
    // The knob's scale ends at 100, which is the 12-bit maximum of 4095. Row 1, GPIO 34, takes the
    // value at once, with no poll in between.
    pot->Knob->SetPosition(100);
    EXPECT_EQ(window->Rows()[1].AnalogValue, 4095);
    EXPECT_EQ(pot->ValueLabel->text(), "4095 / 4095");
}

TEST_F(GpioSimFixture, BlocksOfAnotherSizeOrMagicAreLeftAlone) {
    window->tmrUpdate.stop();
    // A block of 100 bytes instead of sim::kSize: the poll must refuse it by its size.
    makeBlock(100);
    Tick(*window);
    EXPECT_FALSE(window->Connected());
    EXPECT_EQ(window->StatusText(), "Status: Disconnected");
    // Both steps are needed before the next makeBlock: closing drops this test's own mapping, and
    // unlinking removes the name, which would otherwise still lead to the small block.
    kivo::shared_memory_close(&own);
    shm_unlink(name.c_str());
    std::uint8_t* v = makeBlock(sim::kSize, false);
    // The size is right now and only the magic number is wrong.
    sim::put32(v, 0, 0x12345678);
    Tick(*window);
    EXPECT_FALSE(window->Connected());
    EXPECT_EQ(window->StatusText(), "Status: Disconnected");
    // With the right magic and a version of 1 the same block is accepted at the next poll, without
    // being made again.
    sim::put32(v, 0, sim::kMagic);
    sim::put8(v, sim::kVersion, 1);
    Tick(*window);
    EXPECT_TRUE(window->Connected());
    EXPECT_EQ(window->StatusText(), "Status: CONNECTED TO VM");
    // A VM killed without closing leaves the block alive: the window stays.
    Tick(*window, 3);
    EXPECT_TRUE(window->Connected());
    // A version of 0 is how the block says that the VM has closed. The status text differs from
    // the plain "Disconnected" of a block that was never accepted.
    sim::put8(v, sim::kVersion, 0);
    Tick(*window);
    EXPECT_FALSE(window->Connected());
    EXPECT_EQ(window->StatusText(), "Status: VM CLOSED (Disconnecting...)");
}

// Fills the block with values far out of range and checks that counts, offsets and resolutions are
// cut down to what the pool and the display can hold.
TEST_F(GpioSimFixture, HostileBlockGivesBoundedResults) {
    window->tmrUpdate.stop();
    std::uint8_t* v = makeBlock();
    wire(5, "WS2812 Strip");
    wire(4, "Red LED");
    window->AddPinRow(6);
    const std::size_t strip = sim::strip_at(0);
    sim::put8(v, strip + sim::kStripActive, 1);
    sim::put8(v, strip + sim::kStripPin, 5);
    // 65535 LEDs at three bytes each would need 196605 bytes, far more than the pool has. The
    // display settles at 1024 LEDs, which take 3072 bytes.
    sim::put16(v, strip + sim::kStripCount, 65535);
    sim::put8(v, strip + sim::kStripChanged, 1);
    sim::put8(v, strip + sim::kStripBrightness, 255);
    for (std::size_t i = 0; i < sim::kPoolSize; ++i) sim::put8(v, sim::kPoolBase + i, 200);
    // Pins 4 and 6 on a channel of 200 bits, at 1 Hz.
    for (int pin : {4, 6}) {
        sim::put8(v, sim::pin_at(pin) + sim::kPinMode, 3);
        sim::put8(v, sim::pin_at(pin) + sim::kPinChannel, 0);
    }
    // At 1 Hz the channel is slow enough to be shown as a blinking digital level, which is why the
    // type of GPIO 6 is expected to be ptDigital although mode 3 decodes as an analog output.
    sim::put32(v, sim::channel_at(0), 1);
    sim::put8(v, sim::channel_at(0) + sim::kChanResolution, 200);
    // 200 bits count as 16, so full scale is 65535 and this duty is 100%. The level is then high
    // at whatever moment the poll runs, and the check needs no timing.
    sim::put16(v, sim::channel_at(0) + sim::kChanDuty, 65535);
    Tick(*window, 2);
    auto* card = dynamic_cast<TWS2812DeviceCard*>(window->FindCard(5));
    EXPECT_EQ(card->Display->LedCount(), 1024);
    // From offset 6000 the pool has 144 bytes left, enough for 48 of the 100 LEDs asked for.
    sim::put16(v, strip + sim::kStripOffset, 6000);
    sim::put16(v, strip + sim::kStripCount, 100);
    // The changed flag is written again with each new strip layout, as it was with the first.
    sim::put8(v, strip + sim::kStripChanged, 1);
    Tick(*window);
    EXPECT_EQ(card->Display->LedCount(), 48);
    // This offset lies wholly outside the pool, while the count is still 100.
    sim::put16(v, strip + sim::kStripOffset, 65535);
    sim::put8(v, strip + sim::kStripChanged, 1);
    Tick(*window);
    EXPECT_EQ(card->Display->LedCount(), 48);   // nothing read, the last picture kept
    auto* led = dynamic_cast<TLedDeviceCard*>(window->FindCard(4));
    EXPECT_EQ(led->ValueLabel->text(), "Duty: 65535 / 65535  (100%)");
    // Row 2 is GPIO 6, the one pin here without a device. It shows that the list gets its values
    // from the poll and not from a card.
    const TPinRow& row = window->Rows()[2];
    EXPECT_TRUE(row.Level);
    EXPECT_EQ(row.PinType, ptDigital);
    // The result is not looked at: painting the 48 LEDs just has to come through.
    card->Display->Picture();
}

TEST_F(GpioSimProject, PinFileRoundTripAndBadFiles) {
    window->tmrUpdate.stop();
    wire(13, "Red LED");
    // A free pin is saved like the others but gets no card, hence four rows and three cards after
    // loading.
    wire(4, "-- Free --");
    wire(34, "Signal generator");
    wire(9, "Phototransistor");
    window->SaveSimConfig();
    // Saving again replaces the file by a new one, never rewrites it in place.
    struct stat before {}, after {};
    ASSERT_EQ(stat(pinFile().toLocal8Bit().constData(), &before), 0);
    window->SaveSimConfig();
    ASSERT_EQ(stat(pinFile().toLocal8Bit().constData(), &after), 0);
    // The old file still holds its inode while the new one is written beside it, so a replaced
    // file must show another number.
    EXPECT_NE(before.st_ino, after.st_ino);
    // Empty the window first, so that what is found after the load can have come from the file
    // alone.
    window->ClearPins();
    EXPECT_TRUE(window->Rows().empty());
    EXPECT_TRUE(window->Cards().empty());
    window->LoadSimConfig();
    // ASSERT, because the loop below indexes four rows.
    ASSERT_EQ(window->Rows().size(), 4u);
    const int gpios[] = {13, 4, 34, 9};
    // The file keeps the GPIO and the device name; colour and pin type are worked out again from
    // the name when it is loaded. Grey stands for a name without a colour rule, which covers the
    // free pin and the phototransistor alike.
    const TSimColor colours[] = {0xFF0000, 0x808080, 0x00FF00, 0x808080};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(window->Rows()[i].Gpio, gpios[i]);
        EXPECT_EQ(window->Rows()[i].Color, colours[i]);
    }
    EXPECT_EQ(window->Rows()[2].PinType, ptAdcInput);
    EXPECT_EQ(window->Cards().size(), 3u);
    // Grey like a free pin, yet the phototransistor does have a card.
    EXPECT_NE(dynamic_cast<TPhotoDeviceCard*>(window->FindCard(9)), nullptr);

    // Not JSON: one line in the log, the list and cards as they were.
    writePinFile("{\"pins\": [ {\"gpio\": 1,");
    window->LoadSimConfig();
    EXPECT_EQ(window->Rows().size(), 4u);
    EXPECT_EQ(window->Cards().size(), 3u);
    // Exactly one message also shows that the saves and the good load before it logged nothing.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains("kivo_sim.json")) << log[0].toStdString();
    // Three entries, each off in its own way: GPIO 60 is above 48, the second has no GPIO, and the
    // third names an unknown device. The first two are dropped; the third stays as a row without a
    // card. The file as a whole is good, so it replaces the four old rows.
    writePinFile("{\"pins\": [{\"gpio\": 60, \"connectedTo\": \"Red LED\"}, {\"connectedTo\": \"Switch\"}, "
                 "{\"gpio\": 7, \"connectedTo\": \"Toaster\"}]}");
    window->LoadSimConfig();
    ASSERT_EQ(window->Rows().size(), 1u);
    EXPECT_EQ(window->Rows()[0].Gpio, 7);
    EXPECT_TRUE(window->Cards().empty());
}

TEST_F(GpioSimProject, RegistrationAnswersTheShell) {
    // The registry is global; start from an empty one so that the lookups and the listener count
    // below see this subsystem alone.
    ClearIdeSubsystems();
    RegisterGpioSimSubsystem();
    const TDockEntry* dock = FindDock("frmKivoSim");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->Title, "KIVO GPIO Simulator");
    const TCommand* command = FindCommand(uCommandIds::GpioSim);
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->Run);
    EXPECT_FALSE(Service<TGpioSimService>().SimulatorExists());   // the stand-in
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();
    // Destroy the fixture's window, so that the one the dock creates becomes the only simulator
    // window. Until then the started service still has to answer that there is none.
    window.reset();
    EXPECT_FALSE(Service<TGpioSimService>().SimulatorExists());
    QWidget parent;
    QWidget* made = dock->Create(&parent);
    auto* sim = qobject_cast<TfrmKivoSim*>(made);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(KivoSimWindow(), sim);
    EXPECT_TRUE(Service<TGpioSimService>().SimulatorExists());
    EXPECT_EQ(sim->windowTitle(), "KIVO GPIO Simulator");
    sim->AddPinRow(21);
    sim->ChooseDevice(0, "Switch");
    ASSERT_EQ(ProjectListeners().size(), 1u);
    // The listener saves on closing and loads on opening. ProjectClosed must write the file before
    // it empties the list, or GPIO 21 would not come back with ProjectOpened.
    IProjectListener* listener = ProjectListeners()[0];
    EXPECT_TRUE(listener->ProjectMayClose());
    listener->ProjectClosed();
    EXPECT_TRUE(sim->Rows().empty());
    EXPECT_TRUE(QFileInfo::exists(pinFile()));
    listener->ProjectOpened(*manager);
    ASSERT_EQ(sim->Rows().size(), 1u);
    EXPECT_EQ(sim->Rows()[0].Gpio, 21);
    EXPECT_NE(sim->FindCard(21), nullptr);
    // In the dock the shell makes for it, closed: the pins are saved, the
    // window is freed and the one reference cleared.
    EXPECT_TRUE(dock->FreeOnClose);
    auto* frame = new QDockWidget(&parent);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(made);
    // A QPointer turns null when its object is destroyed, so it can be tested safely after the
    // close.
    QPointer<QWidget> alive = made;
    // Remove the file written by ProjectClosed, so that finding one later proves that closing the
    // dock saved the pins.
    ASSERT_TRUE(QFile::remove(pinFile()));
    frame->close();
    // WA_DeleteOnClose only posts a deferred delete, and no event loop runs here to carry it out.
    // Deliver it by hand; the simulator window goes with the dock as its child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QFileInfo::exists(pinFile()));
    EXPECT_FALSE(alive);
    EXPECT_EQ(KivoSimWindow(), nullptr);
    EXPECT_FALSE(Service<TGpioSimService>().SimulatorExists());
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();
    // Leave nothing registered for the tests that follow.
    ClearIdeSubsystems();
}

TEST_F(GpioSimFixture, AddDeleteAndTheInPlaceEditors) {
    window->tmrUpdate.stop();
    QStringList messages;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { messages << text; });
    // Arms the reply before the dialog opens. The click handler blocks in a modal dialog, so the
    // zero timer fires inside that dialog's own event loop, fills in the text and accepts. The
    // text is captured by value because this lambda has returned by then.
    auto answer = [](const QString& text) {
        QTimer::singleShot(0, [text] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Add GPIO");
            EXPECT_EQ(box->labelText(), "GPIO Number (0-48):");
            box->setTextValue(text);
            box->accept();
        });
    };
    // The first 12 is added, the second is refused as a duplicate and "x1" as no number, which
    // leaves one row and two messages.
    answer("12");
    window->btnNewGPIOClick();
    answer("12");
    window->btnNewGPIOClick();
    answer("x1");
    window->btnNewGPIOClick();
    EXPECT_EQ(messages, (QStringList{"GPIO 12 already exists in the list.", "Error: \"x1\" is not a valid number."}));
    ASSERT_EQ(window->Rows().size(), 1u);
    // The handler refers to the local list of messages, so it is removed before the test ends.
    uDialogs::SetMessageHandler(nullptr);

    // The drop-down over "Connected to": Enter applies, Escape leaves it.
    QTreeView* list = window->VSTPinList;
    const QPoint connected = list->visualRect(list->model()->index(0, pcConnected)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, connected);
    ASSERT_TRUE(window->DeviceEditor->isVisible());
    EXPECT_EQ(window->DeviceEditor->currentText(), "-- Free --");
    // The text is changed before Escape is pressed, so a missing card shows that the change was
    // dropped.
    window->DeviceEditor->setCurrentText("Temperature");
    QTest::keyClick(window->DeviceEditor, Qt::Key_Escape);
    EXPECT_FALSE(window->DeviceEditor->isVisible());
    EXPECT_EQ(window->FindCard(12), nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, connected);
    window->DeviceEditor->setCurrentText("Temperature");
    QTest::keyClick(window->DeviceEditor, Qt::Key_Return);
    auto* temp = dynamic_cast<TTempDeviceCard*>(window->FindCard(12));
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(window->Rows()[0].PinType, ptAdcInput);
    EXPECT_EQ(window->Rows()[0].Color, 0xFF00FFu);

    // The spin edit follows on the card.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, pcStatus)).center());
    ASSERT_TRUE(window->AnalogEditor->isVisible());
    window->AnalogEditor->setValue(4095);
    QTest::keyClick(window->AnalogEditor, Qt::Key_Enter);
    // 4095 is full scale, which the temperature card shows as 100 degrees.
    EXPECT_EQ(temp->TempLabel->text(), QString::fromUtf8("100.0 \u00B0C"));
    EXPECT_EQ(temp->ValueLabel->text(), "Raw: 4095");
    EXPECT_EQ(window->Rows()[0].AnalogValue, 4095);

    // Make the row current, so that the delete button has a row to act on.
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::mouseClick(window->btnDeleteGPIO1, Qt::LeftButton);
    EXPECT_TRUE(window->Rows().empty());
    EXPECT_TRUE(window->Cards().empty());
}

// The generator's own ticks paint nothing by themselves: the poll paints the
// new trace and value in its cycle, connected to a program or not.
TEST_F(GpioSimFixture, GeneratorTicksArePaintedByThePoll) {
    window->tmrUpdate.stop();
    // Fixes the decimal sign; the expected text below is built with the same default locale.
    QLocale::setDefault(QLocale::c());
    wire(36, "Signal generator");
    auto* card = dynamic_cast<TSigGenDeviceCard*>(window->FindCard(36));
    TSignalGenerator* g = card->Generator;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Let the first paints finish, or they would be counted as the generator's.
    QApplication::processEvents();
    const int before = g->RenderCount();
    for (int i = 0; i < 3; ++i) g->Tick();
    QApplication::processEvents();
    EXPECT_EQ(g->RenderCount(), before);
    Tick(*window);
    QApplication::processEvents();
    // Three ticks and one poll make one paint, not three.
    EXPECT_EQ(g->RenderCount(), before + 1);
    EXPECT_EQ(card->ValueLabel->text(),
              QLocale().toString(g->Voltage(), 'f', 2) + "V | ADC: " + QString::number(g->AdcValue()));
    // Nothing new: the poll paints nothing more.
    Tick(*window);
    QApplication::processEvents();
    EXPECT_EQ(g->RenderCount(), before + 1);
}

// The list paints its rows itself: the same pixels the tree view's own paint
// gives with the same model, delegate and columns, a selected and a hovered
// row included.
TEST_F(GpioSimFixture, PinListPaintsAsTheTreeViewDoes) {
    window->tmrUpdate.stop();
    wire(2, "Red LED");
    wire(34, "Potentiometer");
    wire(15, "Pushbutton");
    window->AddPinRow(17);
    QTreeView* list = window->VSTPinList;
    // Shares the model and the delegate with the list and repeats its settings, so a difference in
    // pixels can only come from the painting itself.
    QTreeView reference;
    reference.setModel(list->model());
    reference.setItemDelegate(list->itemDelegate());
    reference.setRootIsDecorated(false);
    reference.setUniformRowHeights(true);
    reference.setSelectionBehavior(QAbstractItemView::SelectRows);
    reference.setMouseTracking(true);
    reference.header()->setFixedHeight(28);
    reference.setStyleSheet(list->styleSheet());
    window->resize(1300, 260);   // two rows and a half: the list scrolls
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Sized only after the window is exposed, when the list has its final size.
    reference.resize(list->size());
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    // A stretched last section would override the column widths copied below.
    reference.header()->setStretchLastSection(false);
    for (QTreeView* view : {list, &reference}) {
        // Bars that are always shown take the same room in both views and keep the viewports equal
        // in size.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }
    for (int c = 0; c < list->model()->columnCount(); ++c) reference.setColumnWidth(c, list->columnWidth(c));
    // Sends the hover event straight to the viewport, so the real pointer plays no part and both
    // views can be hovered at once.
    auto hover = [](QTreeView* view, int row) {
        const QPoint at = view->visualRect(view->model()->index(row, 1)).center();
        QHoverEvent move(QEvent::HoverMove, at, view->viewport()->mapToGlobal(at), at);
        QApplication::sendEvent(view->viewport(), &move);
    };
    // Compares the two viewports pixel by pixel. Sizes and column widths are checked first, so
    // that a layout difference is reported as such and not as a painting one.
    auto same = [&](const char* what) {
        QApplication::processEvents();
        const QImage mine = list->viewport()->grab().toImage(), theirs = reference.viewport()->grab().toImage();
        ASSERT_EQ(mine.size(), theirs.size()) << what;
        for (int c = 0; c < list->model()->columnCount(); ++c) ASSERT_EQ(list->columnWidth(c), reference.columnWidth(c));
        EXPECT_TRUE(mine == theirs) << what;
    };
    same("plain");
    list->setCurrentIndex(list->model()->index(1, 0));
    reference.setCurrentIndex(reference.model()->index(1, 0));
    hover(list, 2);
    hover(&reference, 2);
    same("row 1 selected, row 2 hovered");
    // Without room to scroll, the last comparison would only repeat the one before it.
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    reference.verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    same("scrolled");
}
