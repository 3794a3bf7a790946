// ESP32 Tools offscreen: the real widgets over the real board-tools model, a
// project in a temporary folder, and the stand-in esptool on /dev/null.
#include "../IdeTestSupport.h"
#include "../TabsEditor.h"
#include "BoardTestSupport.h"
#include "boards/BoardCode.h"
#include "boards/uESP32ChipInfo.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uESP32Tool.h"
#include "language/uProjectCodeScan.h"
#include "shell/uIDETheme.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uPrompts.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <sys/stat.h>

using Json = nlohmann::ordered_json;

namespace {
// Fixture for the ESP32 Tools tests. Each test gets its own tools folder, model and window. The
// test drives the window's widgets and then checks three places: the model, the project on disk,
// and the questions and log lines collected on the way.
class FormESP32Test : public ProjectFixture {
protected:
    void SetUp() override {
        // The base fixture goes first, because the manager it sets up is changed a few lines
        // below.
        ProjectFixture::SetUp();
        // Linked, not copied: the test esptool finds its script beside its target.
        QFile::link(KIVO_BOARDS_TESTS "/fakechip/esptool", tools.filePath("esptool"));
        manager->PathBoardTools = tools.path();
        manager->MainFileName = "Main.kvo";
        // Starts with the computer as build target. Saving a board leaves such a target alone; a
        // target that is a board id follows the saved board instead.
        manager->TargetID = "windows";
        // The environment belongs to the whole process and is inherited by the programs it starts,
        // so each SetUp points this at the current test's own folder.
        qputenv("FAKE_FLASH", tools.filePath("flash.bin").toUtf8());
        // Records "title|text" and returns whatever answer holds at the moment of the question. A
        // test can therefore change answer between two closings without installing a new handler.
        uPrompts::SetAskHandler([this](const QString& title, const QString& text) {
            questions << title + "|" + text;
            return answer;
        });
        // Records the text without the title, unlike the handler above, and agrees every time. A
        // test that compares questions has to expect the matching form.
        uPrompts::SetConfirmDestructiveHandler([this](const QString&, const QString& text) {
            questions << text;
            return true;
        });
    }
    void TearDown() override {
        // The window goes first, while the handlers, the model and the project it works with still
        // exist.
        form.reset();
        // Both handlers capture this fixture, so they must not stay installed after it is gone.
        uPrompts::SetAskHandler(nullptr);
        uPrompts::SetConfirmDestructiveHandler(nullptr);
        ProjectFixture::TearDown();
    }
    TFormESP32& open() {
        // Building the window is what loads the boards, so files and manager fields a test
        // prepares must be in place before open(). On a second call the new window is built before
        // the old one is destroyed; a test that wants them strictly one after the other resets
        // form first.
        form = std::make_unique<TFormESP32>(model);
        return *form;
    }
    template <class T>
    T* child(const char* name) const {
        T* w = form->findChild<T*>(name);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. A missing widget is reported by name, and the caller still receives the null
        // pointer.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Typing into a box as the user does: the text and its edit signal.
    void type(const char* name, const QString& text) {
        auto* e = child<QLineEdit>(name);
        e->setText(text);
        // QLineEdit sends textEdited for the user's typing but not for setText, so the signal is
        // sent by hand. Without it, handlers that listen for edits would not run.
        emit e->textEdited(text);
    }
    QString storeFile() const { return uESP32Paths::DeviceProfilesFile(folder.path()); }
    // Two boards in the project's store; the first is active.
    QStringList twoBoards() {
        // Writes the store directly, without a window, so this has to run before open() for the
        // window to see the boards.
        TESP32DeviceStore store(storeFile());
        QStringList ids;
        for (const char* name : {"Kitchen", "Garage"}) {
            TBoardTools defaults;
            defaults.Settings.ComboBox1 = "ESP32-S3";
            // Runs after the chip is set and before the document is built, so that the stored
            // configuration belongs to an ESP32-S3.
            defaults.RefreshChipOptions();
            TESP32Device d{"", name, "/dev/null", "ESP32-S3", "8 MB", "",
                           QString::fromStdString(CompactJson(defaults.BuildConfigDocument()))};
            store.SaveDevice(d);
            // The id is read from d after SaveDevice, since none of the values given above is a
            // usable id. The list keeps the order of the names: ids[0] is Kitchen, ids[1] is
            // Garage.
            ids << d.ProfileId;
        }
        store.Save();
        manager->ActiveESP32ProfileID = ids[0];
        // Writes the active id into the project file too, so that memory and disk agree before a
        // test starts to compare them.
        manager->SaveProject();
        return ids;
    }
    QTemporaryDir tools;
    // Declared before form, so it is destroyed after it: the window is built on this model and
    // must not outlive it.
    TBoardTools model;
    std::unique_ptr<TFormESP32> form;
    QStringList questions;
    // Cancel is the default, so a question that a test did not plan for keeps the window open
    // instead of saving or discarding.
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
};

TEST_F(FormESP32Test, AProjectWithoutBoardsGetsTheDefaultBoardSavedWithTheProjectsChip) {
    // Set before open(), because the default board takes its chip from the project while the
    // window is being built.
    manager->ActiveESP32Chip = "ESP32-P4";
    open();
    EXPECT_TRUE(exists("Config/ESP32/device_profiles.json"));
    EXPECT_TRUE(log.contains("Default ESP32 device profile created for this project.")) << log.join('\n').toStdString();
    ASSERT_EQ(form->CbDevices->count(), 1);
    EXPECT_EQ(form->CbDevices->currentText(), "Default ESP32");
    EXPECT_EQ(form->ComboBox1->currentText(), "ESP32-P4");
    EXPECT_FALSE(manager->ActiveESP32ProfileID.isEmpty());
    // Reads the project back, so the id compared next is the one that was saved and not merely the
    // one in memory.
    reload();
    EXPECT_EQ(manager->ActiveESP32ProfileID, model.SelectedProfileId);
    // The port box said "None": the board has no port.
    EXPECT_EQ(model.SelectedComPort(), "");
    // Creating the default board must not count as a change by the user; otherwise closing an
    // untouched window would ask a question.
    EXPECT_EQ(model.UnsavedChangesReason(), "");
    EXPECT_EQ(form->Notebook1->currentIndex(), 0);
}

TEST_F(FormESP32Test, AStaleActiveBoardGivesWayToTheFirstAndTheProjectIsSaved) {
    const QStringList ids = twoBoards();
    // No board in the store has this id. The window has to fall back to a board that exists and
    // record it in the project, or the warning would return at each opening.
    manager->ActiveESP32ProfileID = "gone";
    open();
    EXPECT_TRUE(log.contains("Warning: active ESP32 device profile not found in this project: gone"));
    EXPECT_EQ(form->CbDevices->currentText(), "Kitchen");
    reload();
    EXPECT_EQ(manager->ActiveESP32ProfileID, ids[0]);
    EXPECT_EQ(form->EdDeviceName->text(), "Kitchen");
}

TEST_F(FormESP32Test, PageButtonsShowTheirPagesAndExactlyOneLooksActive) {
    open();
    // The page index is the position in the stack and does not follow the number in the page's
    // name: index 1 is Page3 and index 4 is Page2. Both are checked, so a reordered stack shows up
    // here.
    const struct {
        QToolButton* button;
        int page;
        const char* pageName;
    } pages[] = {{form->btConfigDevice, 0, "Page1"},  {form->btConfigSDCard, 1, "Page3"},
                 {form->btConfigWiFi, 2, "Page4"},    {form->btDeploy, 3, "Page6"},
                 {form->btConfigDisplay, 4, "Page2"}, {form->btConfigAudio, 5, "PageAudio"}};
    // Looks are compared through the style sheet they produce, so two looks count as equal when
    // they would be drawn the same.
    const QString active = uIDETheme::ButtonStyleSheet(uIDETheme::ButtonLook(4, true));
    for (const auto& p : pages) {
        p.button->click();
        EXPECT_EQ(form->Notebook1->currentIndex(), p.page);
        EXPECT_EQ(form->Notebook1->currentWidget()->objectName(), p.pageName);
        // Counted over all the page buttons after every click: a button that kept its active look
        // would make 2, and none active would make 0.
        int activeCount = 0;
        for (const auto& q : pages) {
            uIDETheme::TButtonLook look;
            ASSERT_TRUE(uIDETheme::ButtonLookOf(q.button, look));
            activeCount += uIDETheme::ButtonStyleSheet(look) == active;
        }
        EXPECT_EQ(activeCount, 1);
    }
    // Deploy refreshes the summary from the boxes.
    form->btDeploy->click();
    // The summary is filled when the Deploy page is opened, hence the click just before. The
    // program name comes from the MainFileName of SetUp: Main.kvo becomes Main.kxr.
    EXPECT_EQ(child<QLabel>("lblSumChip")->text(), "ESP32");
    EXPECT_EQ(child<QLabel>("lblSumApp")->text(), "Main.kxr");
}

TEST_F(FormESP32Test, SaveDeviceWritesProfileProjectAndBootCfgAndNoPasswordIsShown) {
    open();
    form->btConfigWiFi->click();
    child<QCheckBox>("CheckBoxWiFiEnable")->setChecked(true);
    type("EditWiFiSSID", "HomeNet");
    // Both passwords share the start "s3cr3t", so the single search further down covers the two of
    // them.
    type("edWifiPassword", "s3cr3t-wifi");
    type("edMQTTPassword", "s3cr3t-mqtt");
    EXPECT_EQ(child<QLineEdit>("edWifiPassword")->echoMode(), QLineEdit::Password);
    // An edit in a text box gives the plain message. A change with a recorded reason, such as
    // another chip, adds that reason in brackets.
    EXPECT_EQ(model.UnsavedChangesReason(),
              "ESP32 Tools has changes that are not saved: the user has to save or discard them there first.");
    type("EdDeviceName", "Porch");
    form->btSaveConfig->click();
    EXPECT_EQ(model.UnsavedChangesReason(), "");
    EXPECT_EQ(form->CbDevices->currentText(), "Porch");
    // Parsed after the save, since saving a board also writes the boot configuration into the
    // build folder.
    const Json boot = Json::parse(read("Build/Flash/boot.cfg").toStdString());
    EXPECT_EQ(boot["wifi"]["password"], "s3cr3t-wifi");
    EXPECT_FALSE(boot.contains("chip_type"));
    // The passwords have to reach the files, because the board needs them; what the test rules out
    // is their showing up in the log or the labels.
    EXPECT_TRUE(read("Config/ESP32/device_profiles.json").contains("s3cr3t-mqtt"));
    reload();
    EXPECT_EQ(manager->ActiveESP32ProfileID, model.SelectedProfileId);
    form->btDeploy->click();
    // The log and the three labels are joined into one text, so one search covers each place where
    // a setting is repeated to the user.
    const QString shown = log.join('\n') + child<QLabel>("lblSumWiFi")->text() +
                          child<QLabel>("lblSumWarnings")->text() + child<QLabel>("lblDeviceDetails")->text();
    EXPECT_FALSE(shown.contains("s3cr3t")) << shown.toStdString();
    EXPECT_EQ(child<QLabel>("lblSumWiFi")->text(), "Enabled - HomeNet");
}

TEST_F(FormESP32Test, ClosingWithAChangedChipAsksAndEachAnswerDoesWhatItSays) {
    twoBoards();
    open();
    // The store holds ESP32-S3 for this board, so choosing another chip is a real difference and
    // sets a reason that the question repeats.
    form->ComboBox1->setCurrentText("ESP32-P4");
    EXPECT_EQ(model.UnsavedChangesReason(),
              "ESP32 Tools has changes that are not saved (Device profile MCU changed.): the user has to save or "
              "discard them there first.");
    answer = uPrompts::TAnswer::Cancel;
    // False means the window must stay open. The changed chip stays in the box, which is why the
    // next closing asks again.
    EXPECT_FALSE(form->FormClose());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "ESP32 Tools|The ESP32 configuration has unsaved changes.\r\nDevice profile MCU "
                            "changed.\r\n\r\nSave changes before closing?");
    answer = uPrompts::TAnswer::No;
    // No lets the window close and puts the stored values back, in the box as well as in the
    // project's active chip. After that nothing is left unsaved.
    EXPECT_TRUE(form->FormClose());
    EXPECT_EQ(form->ComboBox1->currentText(), "ESP32-S3");
    EXPECT_EQ(manager->ActiveESP32Chip, "ESP32-S3");
    EXPECT_EQ(model.UnsavedChangesReason(), "");

    // Changing a box and changing it back asks nothing.
    questions.clear();
    type("EditNTPServer", "time.example");
    // This is the value the board was stored with. What counts is whether the settings differ from
    // the stored ones, not whether a box was touched, so two edits that cancel out ask nothing.
    type("EditNTPServer", "pool.ntp.org");
    EXPECT_TRUE(form->FormClose());
    EXPECT_TRUE(questions.isEmpty());

    form->ComboBox1->setCurrentText("ESP32");
    answer = uPrompts::TAnswer::Yes;
    EXPECT_TRUE(form->FormClose());
    // A separate store loaded from disk, so the checks see what was written and not the model's
    // own copy.
    TESP32DeviceStore store(storeFile());
    store.Load();
    // Saved: the profile moved to the end with its new chip.
    EXPECT_EQ(store.GetDevice(1).Name, "Kitchen");
    EXPECT_EQ(store.GetDevice(1).Chip, "ESP32");
}

TEST_F(FormESP32Test, ForgettingABoardThatIsNotActiveLeavesTheProjectFileAlone) {
    const QStringList ids = twoBoards();
    open();
    // Read after open(), so that whatever opening the window writes is already in the bytes
    // compared later.
    const QByteArray project = read("Demo.kpr");
    // Setting the index from code does not send activated, the signal of a user's choice. Garage
    // is shown in the box while Kitchen stays the project's active board, which is the case under
    // test.
    form->CbDevices->setCurrentIndex(1);
    form->btForgetDevice->click();
    EXPECT_EQ(questions, QStringList{"Forget device \"Garage\"?"});
    EXPECT_EQ(form->CbDevices->count(), 1);
    EXPECT_EQ(read("Demo.kpr"), project);
    EXPECT_TRUE(log.contains("Device profile forgotten: Garage"));
}

TEST_F(FormESP32Test, NewWithoutOtherProjectsDetachesAtOnceAndWithThemOffersTheirBoards) {
    open();
    // There is no other project to copy from, so the click makes no menu and goes straight to an
    // empty profile.
    form->btNewDevice->click();
    EXPECT_EQ(form->NewDeviceMenu, nullptr);
    // Index -1 means no stored board is selected. The project's active id is emptied with it,
    // until the new profile is saved.
    EXPECT_EQ(form->CbDevices->currentIndex(), -1);
    EXPECT_EQ(form->lblDeviceDetails->text(), "New project device profile. Adjust hardware, then Save.");
    EXPECT_EQ(manager->ActiveESP32ProfileID, "");

    // Two other projects called "Demo", one board "R&D" each.
    QTemporaryDir others;
    for (const char* sub : {"a/Demo", "b/Demo"}) {
        const QString dir = others.path() + "/" + sub;
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(dir));
        // The folder must exist before Save() below writes into it, as these projects were never
        // created by the manager.
        QDir().mkpath(uESP32Paths::JoinPath(dir, "Config/ESP32"));
        TESP32Device d{"", "R&D", "/dev/null", "ESP32-S3", "8 MB", "", "{}"};
        store.SaveDevice(d);
        store.Save();
        uSettingsManagerIDE::AddRecentProject("Demo", dir);
    }
    uSettingsManagerIDE::AddRecentProject("Demo", folder.path());
    // Three projects are in the recent list but two are offered: the open project is not a source
    // for its own copies.
    ASSERT_EQ(form->CollectCopySources().size(), 2u);
    form->btNewDevice->click();
    ASSERT_NE(form->NewDeviceMenu, nullptr);
    QStringList captions;
    for (QAction* a : form->NewDeviceMenu->actions()) {
        // Separators have no caption to compare. They still count as positions in actions(), which
        // matters for the index used further down.
        if (a->isSeparator()) continue;
        captions << a->text();
        if (a->menu())
            for (QAction* item : a->menu()->actions()) captions << "  " + item->text();
    }
    // The project added last comes first, so b stands before a. Both are called "Demo", so the end
    // of the folder path tells them apart. The ampersand is doubled because Qt takes a single one
    // in a menu text as the mark of a shortcut letter.
    EXPECT_EQ(captions, QStringList({"Empty profile", "From Demo  (b/Demo)", "  R&&D  (ESP32-S3)",
                                     "From Demo  (a/Demo)", "  R&&D  (ESP32-S3)"}));
    form->NewDeviceMenu->hide();

    // A copy keeps the source's fields under a new id and is saved.
    form->NewDeviceMenu->actions().at(2)->menu()->actions().at(0)->trigger();
    EXPECT_TRUE(log.contains("Device profile copied from Demo: R&D")) << log.join('\n').toStdString();
    EXPECT_EQ(form->CbDevices->currentText(), "R&D");
    EXPECT_EQ(form->ComboBox1->currentText(), "ESP32-S3");
    EXPECT_EQ(model.UnsavedChangesReason(), "");
    EXPECT_TRUE(exists("Build/Flash/boot.cfg"));
}

TEST_F(FormESP32Test, SignedNumberBoxesTakeDigitsAndOneLeadingMinus) {
    open();
    auto* pin = child<QLineEdit>("EditI2CSDA");
    // Each row is text, caret, key, result. "-5" with the caret in front refuses a second minus;
    // "5" with the caret behind it refuses a minus that would not lead; "12" with the caret in
    // front becomes "-12". A lone "-" is accepted, or a negative number could not be typed.
    const struct {
        QString start;
        int caret;
        QString key;
        QString after;
    } cases[] = {{"", 0, "-", "-"},   {"-5", 0, "-", "-5"}, {"5", 1, "-", "5"},
                 {"5", 1, "7", "57"}, {"5", 1, "a", "5"},   {"12", 0, "-", "-12"}};
    for (const auto& c : cases) {
        pin->setText(c.start);
        pin->setCursorPosition(c.caret);
        // The key code is 0 and just the text is filled in, so the box has to decide by the
        // character and not by the key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c.key);
        QApplication::sendEvent(pin, &press);
        EXPECT_EQ(pin->text(), c.after) << c.start.toStdString() << " + " << c.key.toStdString();
    }
    // A paste that is no signed number is refused whole.
    int pos = 0;
    QString pasted = "1a";
    // Invalid and not Intermediate: QLineEdit rejects a change that the validator calls Invalid,
    // while Intermediate would let it in.
    EXPECT_EQ(pin->validator()->validate(pasted, pos), QValidator::Invalid);
}

TEST_F(FormESP32Test, GetMacFillsTheIdentityAndTheClientIdOnlyWhileItIsTheDefault) {
    open();
    form->cmbSelectComPort->setEditText("/dev/null");
    form->btGetMacAddress->click();
    // The board is busy while esptool reads: its buttons wait.
    EXPECT_FALSE(form->btSaveConfig->isEnabled());
    EXPECT_FALSE(form->ComboBox1->isEnabled());
    // The end of the busy state and the arrival of the result in the boxes are separate events, so
    // each gets its own wait.
    ASSERT_TRUE(WaitUntil([] { return !uESP32ChipInfo::ESP32Busy(); }));
    // The id is "ESP32" and the MAC bytes in another order. For 24:6f:28:ab:cd:ef, the first four
    // bytes reversed give AB286F24 and the last two reversed give EFCD.
    ASSERT_TRUE(WaitUntil([&] { return form->EditDevID->text() == "ESP32AB286F24EFCD"; }));
    // Called directly, so the check of the buttons does not depend on when the window next looks
    // at the busy state itself.
    form->UpdateBusyState();
    EXPECT_TRUE(form->btSaveConfig->isEnabled());
    EXPECT_EQ(form->EditViewMAC->text(), "24:6f:28:ab:cd:ef");
    // The client id still had its default value, so it follows the device id. Once the user has
    // typed one, as below, a later reading must leave it alone.
    EXPECT_EQ(child<QLineEdit>("EditMQTTID")->text(), "ESP32AB286F24EFCD");
    EXPECT_EQ(model.ModifiedReason, "Device identity read.");

    type("EditMQTTID", "my-client");
    // Set before the click, because a started program receives the environment as it is at its
    // start. The different MAC makes the second reading visible as a new device id.
    qputenv("FAKE_MAC", "24:6f:28:00:00:01");
    form->btGenerateDevID->click();
    ASSERT_TRUE(WaitUntil([&] { return form->EditDevID->text() != "ESP32AB286F24EFCD"; }));
    // Removed again, so that later tests in the same process read the usual MAC.
    qunsetenv("FAKE_MAC");
    EXPECT_EQ(child<QLineEdit>("EditMQTTID")->text(), "my-client");
}

TEST_F(FormESP32Test, ABoardWithoutPortNamesTheProfilesPort) {
    const QStringList ids = twoBoards();
    open();
    // "None" in the box means no choice was made, so the port stored with the profile is used. For
    // a board that has no stored port the same text gives an empty result.
    form->cmbSelectComPort->setEditText("None");
    EXPECT_EQ(model.SelectedComPort(), "/dev/null");
    // An empty chip cannot be saved, and nothing is stored.
    const QByteArray before = read("Config/ESP32/device_profiles.json");
    model.Settings.ComboBox1.clear();
    // The missing chip is noticed before the store is written, so the profile file keeps its bytes
    // exactly.
    EXPECT_THROW(model.SaveDeviceProfile(), EIdeError);
    EXPECT_EQ(read("Config/ESP32/device_profiles.json"), before);
}

TEST_F(FormESP32Test, TheBuildTargetFollowsASavedBoardUnlessItIsTheComputer) {
    const QStringList ids = twoBoards();
    // The target is Garage while Kitchen is the active board. Saving Kitchen moves the target to
    // Kitchen, because the old target was a board too.
    manager->TargetID = ids[1];
    open();
    form->btSaveConfig->click();
    EXPECT_EQ(manager->TargetID, ids[0]);
    manager->TargetID = "Windows";
    form->CbDevices->setCurrentIndex(form->CbDevices->findData(ids[1]));
    // setCurrentIndex does not send activated, so it is sent by hand, as if the user had chosen
    // Garage in the list.
    emit form->CbDevices->activated(form->CbDevices->currentIndex());
    form->btSaveConfig->click();
    EXPECT_EQ(manager->TargetID, "Windows");
    // A board without a name is stored as the chip's profile.
    form->btNewDevice->click();
    type("EdDeviceName", "");
    form->btSaveConfig->click();
    // A new profile keeps the chip of the board shown before it, here ESP32-S3, and the missing
    // name is made from that chip.
    EXPECT_EQ(form->CbDevices->currentText(), "ESP32-S3 profile");
}
}  // namespace

namespace {
TEST_F(FormESP32Test, AudioBoxesFollowTheBackendAndAreNeverHidden) {
    open();
    form->btConfigAudio->click();
    auto* enable = child<QCheckBox>("CheckBoxAudioEnable");
    auto* backend = child<QComboBox>("CbAudioBackend");
    auto* bclk = child<QLineEdit>("EdAudioBCLK");
    auto* buzzer = child<QLineEdit>("EdAudioBuzzerPin");
    auto* rate = child<QComboBox>("CbAudioSampleRate");
    // The switch outranks the backend: with audio off, even "i2s" leaves every box disabled.
    // "null" enables just the general settings, while "i2s" and "buzzer" each add their own pins.
    const struct {
        bool on;
        const char* backend;
        bool general, i2s, buzzerPin;
    } cases[] = {{false, "i2s", false, false, false},
                 {true, "null", true, false, false},
                 {true, "i2s", true, true, false},
                 {true, "buzzer", true, false, true}};
    for (const auto& c : cases) {
        enable->setChecked(c.on);
        backend->setCurrentText(c.backend);
        EXPECT_EQ(rate->isEnabled(), c.general) << c.backend;
        EXPECT_EQ(bclk->isEnabled(), c.i2s) << c.backend;
        EXPECT_EQ(buzzer->isEnabled(), c.buzzerPin) << c.backend;
        // Disabled boxes must stay visible. isVisibleTo asks whether the box would show together
        // with the form; isVisible would be false throughout, as the form is never shown.
        EXPECT_TRUE(bclk->isVisibleTo(form.get()));
    }
    // A stored backend in capitals still counts as I2S.
    model.Settings.cmbAudioBackend = "I2S";
    // The states are worked out from the settings alone, so stored text can be tested without
    // going through the combo box, whose entries are in small letters.
    EXPECT_TRUE(AudioControlStates(model.Settings).I2S);
}
}  // namespace

namespace {
TEST_F(FormESP32Test, TheDisplayPageShowsWhatTheBusUsesAndItsPresets) {
    open();
    form->btConfigDisplay->click();
    auto* bus = child<QComboBox>("cbDisplayBus");
    auto shown = [&](const char* name) { return child<QWidget>(name)->isVisibleTo(form.get()); };
    auto caption = [&](const char* name) { return child<QLabel>(name)->text(); };
    EXPECT_EQ(bus->currentText(), "SPI");
    EXPECT_EQ(child<QComboBox>("CbControllerModel")->count(), 9);
    // Each row names boxes that must show and boxes that must not. SPI, the bus at the start,
    // comes last, so its boxes have to come back after the other buses have hidden them.
    const struct {
        const char* bus;
        const char* title;
        std::vector<const char*> visible, hidden;
    } cases[] = {
        {"i80", "Bus Configuration (i80)", {"edTFTWR", "edTFTD7", "lblI80Hint", "chkSecondCore", "edTFTRst"},
         {"CbSPIHost", "EdTFTMOSI", "CbDMAChannel", "edMipi0", "edRgbData0"}},
        {"MIPI-DSI", "MIPI-DSI Configuration", {"edMipi0", "edMipi11", "edTFTBl"},
         {"chkSecondCore", "CbFrequencyWrite", "EdTFTCS", "edTFTD0"}},
        {"RGB", "RGB Configuration", {"edRgbData15", "edRgbDISP", "edRgbTiming0", "chkPclkActiveNeg"},
         {"chkSecondCore", "edMipi0", "EdTFTMOSI"}},
        {"QSPI", "QSPI Configuration", {"edQspiIO3", "edMemWidth", "CbSPIHost", "edTFTSCLK"}, {"EdTFTMOSI", "edTFTWR"}},
        {"SPI", "SPI Configuration", {"EdTFTMOSI", "CbSPIMode", "CheckBox1"}, {"edQspiIO0", "edMemWidth", "lblI80Hint"}},
    };
    for (const auto& c : cases) {
        bus->setCurrentText(c.bus);
        EXPECT_EQ(caption("Label78"), c.title);
        for (const char* name : c.visible) EXPECT_TRUE(shown(name)) << c.bus << " " << name;
        for (const char* name : c.hidden) EXPECT_FALSE(shown(name)) << c.bus << " " << name;
        // These boxes are shown for none of the buses in the table.
        for (const char* carried : {"chkSpi3Wire", "edDummyReadPixel", "edTFTTE"}) EXPECT_FALSE(shown(carried));
        // The caption is checked just where the label is visible, since some buses hide the write
        // frequency.
        if (shown("Label58")) {
            // Turned into std::string, because == on two C strings would compare addresses and not
            // their text.
            EXPECT_EQ(caption("Label58"), std::string(c.bus) == "i80" ? "Write Frequency:" : "Frequency Write:");
        }
        if (std::string(c.bus) == "QSPI") {
            EXPECT_EQ(caption("Label61"), "Lock:");
            EXPECT_EQ(caption("Label60"), "DMA:");
        }
    }

    // The ESP32-P4 panel preset fills the boxes; typing into a DSI box reaches the document.
    form->ComboBox1->setCurrentText("ESP32-P4");
    bus->setCurrentText("MIPI-DSI");
    child<QComboBox>("CbControllerModel")->setCurrentText("ST7703");
    EXPECT_EQ(child<QLineEdit>("EdTFTWidth")->text(), "720");
    EXPECT_EQ(child<QLineEdit>("edMipi10")->text(), "4");
    EXPECT_EQ(child<QLineEdit>("edTFTRst")->text(), "27");
    type("edMipi1", "600");
    const Json tft = Json::parse(model.CurrentConfigText().toStdString())["tft"];
    // The typed text "600" reaches the document as a number. The other preset values stay as they
    // were, so one edit does not undo the preset.
    EXPECT_EQ(tft["dsi_freq_mhz"], 600);
    EXPECT_EQ(tft["aux_ldo_mv"], 3300);
    EXPECT_EQ(tft["type"], "ST7703");
    // The box for this setting is hidden on the DSI page, and its key is left out of the document
    // as well.
    EXPECT_FALSE(tft.contains("second_core"));
}

TEST_F(FormESP32Test, AddingABoardFromAHardwareProfileForTheAiTools) {
    open();  // the project now has "Default ESP32"
    const QString defaultId = manager->ActiveESP32ProfileID;
    QDir().mkpath(uESP32Paths::HWProfilesFolder());
    // The folder text ends with its separator, so a file name can be appended directly.
    auto profile = [](const QString& name, const QByteArray& text) {
        QFile f(uESP32Paths::HWProfilesFolder() + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Spaces before the colons and CRLF line ends: the chip must be read by parsing the JSON, not
    // by searching for a fixed text.
    profile("S3Board.khp", "{\r\n  \"profile_version\" : \"1.0\",\r\n  \"target_chip\" : \"ESP32-S3\"\r\n}");
    profile("NoChip.khp", "{\"profile_version\": \"1.0\"}");
    profile("notes.json", "{\"target_chip\": \"ESP32\"}");
    write("elsewhere/Outside.khp", "{\"target_chip\": \"ESP32\"}");
    QString id, error;
    // Four refused paths: a .khp file in another folder, a file with another extension, a path
    // that begins with the folder's text but climbs out through "..", and an absolute path
    // elsewhere. In the list, path(...) is still the fixture's function, since the loop variable
    // of the same name is not in scope there yet.
    for (const QString& path : {path("elsewhere/Outside.khp"), uESP32Paths::HWProfilesFolder() + "notes.json",
                                uESP32Paths::HWProfilesFolder() + "../HWProfiles/../x.khp", QString("/etc/passwd")}) {
        EXPECT_FALSE(model.AddBoardFromHardwareProfile(path, "Bench", "/dev/null", false, id, error));
        EXPECT_EQ(error, "The hardware profile must be a .khp file of the HWProfiles folder.") << path.toStdString();
    }
    // The name check ignores case, so "default esp32" collides with "Default ESP32". The profile
    // may be given without its extension.
    EXPECT_FALSE(model.AddBoardFromHardwareProfile("S3Board", "default esp32", "", false, id, error));
    EXPECT_EQ(error, "The project already has a board called \"default esp32\": give another name.");
    EXPECT_FALSE(model.AddBoardFromHardwareProfile("NoChip", "Bench", "", false, id, error));
    EXPECT_EQ(error, "The board could not be saved: the hardware profile names no chip.");
    // After all the failed calls the active board and the list are as before: a refused board
    // leaves nothing half done.
    EXPECT_EQ(manager->ActiveESP32ProfileID, defaultId);
    EXPECT_EQ(form->CbDevices->currentText(), "Default ESP32");

    // The new board replaces the default one and is the project's.
    ASSERT_TRUE(model.AddBoardFromHardwareProfile("S3Board.khp", "Bench", " /dev/null ", true, id, error))
        << error.toStdString();
    EXPECT_EQ(manager->ActiveESP32ProfileID, id);
    EXPECT_EQ(form->CbDevices->count(), 1);
    EXPECT_EQ(form->CbDevices->currentText(), "Bench");
    EXPECT_EQ(form->ComboBox1->currentText(), "ESP32-S3");
    TESP32Device bench;
    ASSERT_TRUE(model.DeviceStore().FindDevice(id, bench));
    EXPECT_EQ(bench.SourceHwProfile, "S3Board");
    EXPECT_EQ(bench.LastComPort, "/dev/null");
    EXPECT_EQ(model.UnsavedChangesReason(), "");
    EXPECT_TRUE(exists("Build/Flash/boot.cfg"));

    // The user's own Import takes a profile from anywhere; applied, not saved.
    uPrompts::SetOpenFileHandler([this](const QString&, const QString&, const QString&, QString& chosen) {
        chosen = path("elsewhere/Outside.khp");
        return true;
    });
    form->btImportProfile->click();
    uPrompts::SetOpenFileHandler(nullptr);
    EXPECT_EQ(form->ComboBox1->currentText(), "ESP32");
    // Import changes the settings and leaves a reason behind, so the user still has to save.
    // AddBoardFromHardwareProfile above saves the board itself.
    EXPECT_EQ(model.ModifiedReason, "Hardware profile applied.");
}

TEST_F(FormESP32Test, ADamagedProfilesFileIsKeptAsideWhenTheWindowMakesTheDefaultBoard) {
    write("Config/ESP32/device_profiles.json", "{ not json");
    open();
    // Exactly one matching line, so the damaged file is reported once and not again when the
    // default board is written.
    EXPECT_TRUE(log.filter("Warning: could not load project device profiles: ").size() == 1) << log.join('\n').toStdString();
    // The unreadable bytes are kept under a second name before the new store takes the original
    // one, so the user can still recover boards from them.
    EXPECT_EQ(read("Config/ESP32/device_profiles.json.damaged"), "{ not json");
    EXPECT_EQ(form->CbDevices->currentText(), "Default ESP32");
}
}  // namespace

namespace {
TEST_F(FormESP32Test, TheDeployButtonsRunTheirOperations) {
    manager->PathESP32VM = path("VM");
    // The storage partition starts at 0x290000 and its size is a placeholder. With the 4 MB of
    // flash chosen below, 0x400000 - 0x290000 leaves 0x170000 bytes, which is 1472 KB.
    write("VM/ESP32/partitions_template.csv",
          "nvs, data, nvs, 0x9000, 0x5000,\napp0, app, factory, 0x10000, 0x280000,\n"
          "storage, data, littlefs, 0x290000, {LITTLEFS_SIZE},\n");
    write("Build/Flash/main.kxr", QByteArray(10000, 'x'));
    open();
    form->cmbFlashSize->setEditText("4 MB");
    // Saved before building, so that the profile and the boot configuration match the flash size
    // just entered.
    form->btSaveConfig->click();
    form->btConfigSDCard->click();
    form->btBuildLittleFS->click();
    // The image is built while the event loop runs, so the test waits for the status panel instead
    // of reading it straight after the click.
    ASSERT_TRUE(WaitUntil([&] { return form->pnDiskStatus->isVisibleTo(form.get()); }, 20000))
        << log.join('\n').toStdString();
    EXPECT_TRUE(form->lblDiskInfo->text().startsWith("OK. Used Space: ")) << form->lblDiskInfo->text().toStdString();

    // Without esptool every button that talks to the board says so and starts nothing.
    manager->PathBoardTools = path("empty");
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", path("empty").toUtf8());
    form->btFlashFirmware->click();
    form->btUploadProgram->click();
    form->btGetChipInfo->click();
    // Restored before the checks, since PATH applies to the whole process and later tests need it.
    qputenv("PATH", savedPath);
    // Upload Program builds first and says so when it cannot.
    EXPECT_EQ(log.filter(uESP32ChipInfo::kEsptoolMissing).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("--- Starting the LittleFS build and save process ---"));
    EXPECT_TRUE(log.contains("--- PROCESS CANCELED: Error during the LittleFS image build. ---"));
    // Get Info asks for a port first.
    EXPECT_TRUE(log.contains("No COM port has been selected. Please select a valid COM port to proceed."));
    EXPECT_FALSE(uESP32ChipInfo::ESP32Busy());
}

// Scan Ports: the box lists the ports' paths alone (a port without a device
// name by its bare path), and picks the likeliest board unless the chosen port
// is as likely; the scan says what it found.
TEST_F(FormESP32Test, ScanPortsListsThePathsAndPicksTheLikeliestBoard) {
    QList<uSerialPorts::TSerialPortEntry> ports = {{"/dev/rfcomm0", "Bluetooth serial link"},
                                                   {"/dev/ttyS4", ""},
                                                   {"/dev/ttyUSB9", "usb-Silicon_Labs_CP2102"},
                                                   {"/dev/ttyUSB2", "usb-FTDI_FT232R"}};
    // The lister captures ports by reference, so clearing the list further down changes what the
    // next scan finds. It must be removed before ports goes out of scope.
    uSerialPorts::SetPortLister([&ports] { return ports; });
    open();
    struct Case {
        const char* before;
        const char* after;
    };
    // The Bluetooth link and the port without a name both lose to a USB port. The two USB ports
    // rank alike: from elsewhere the first in the list, ttyUSB9, is taken, but ttyUSB2 stays when
    // it was already chosen. "None" is no port, so it gives way as well.
    for (const Case& c : {Case{"/dev/rfcomm0", "/dev/ttyUSB9"}, Case{"/dev/ttyS4", "/dev/ttyUSB9"},
                          Case{"/dev/ttyUSB2", "/dev/ttyUSB2"}, Case{"None", "/dev/ttyUSB9"}}) {
        form->cmbSelectComPort->setEditText(c.before);
        // Cleared for every case, so the full comparison after the loop sees the lines of the last
        // scan alone.
        log.clear();
        form->btComScan->click();
        QStringList items;
        for (int i = 0; i < form->cmbSelectComPort->count(); ++i) items << form->cmbSelectComPort->itemText(i);
        EXPECT_EQ(items, QStringList({"/dev/rfcomm0", "/dev/ttyS4", "/dev/ttyUSB9", "/dev/ttyUSB2"}));
        EXPECT_EQ(form->cmbSelectComPort->currentText(), c.after) << c.before;
        // The setting in the model has to change with the box, or later operations would use the
        // old port.
        EXPECT_EQ(model.Settings.cmbSelectComPort, c.after) << c.before;
    }
    EXPECT_EQ(log, QStringList({"Scanning serial ports...", "  Found: /dev/rfcomm0 - Bluetooth serial link",
                                "  Found: /dev/ttyS4", "  Found: /dev/ttyUSB9 - usb-Silicon_Labs_CP2102",
                                "  Found: /dev/ttyUSB2 - usb-FTDI_FT232R", "Scan complete: 4 port(s) found."}));
    EXPECT_EQ(model.SelectedComPort(), "/dev/ttyUSB9");
    ports.clear();
    log.clear();
    form->btComScan->click();
    EXPECT_EQ(log, QStringList({"Scanning serial ports...", "Scan complete: No serial ports detected."}));
    // A scan that finds nothing leaves the port in the box, so a board that is unplugged for a
    // moment does not lose its choice.
    EXPECT_EQ(form->cmbSelectComPort->currentText(), "/dev/ttyUSB9");
    uSerialPorts::SetPortLister(nullptr);

    struct Rank {
        const char* name;
        int rank;
    };
    // Three levels: 0 for ports that are unlikely to be a board, 2 for a USB name, 1 for all the
    // rest. An empty name gets 1, because nothing speaks for or against it.
    for (const Rank& r : {Rank{"Intel(R) Active Management Technology - SOL", 0}, Rank{"bluetooth link", 0},
                          Rank{"usb-Espressif_USB_JTAG", 2}, Rank{"Communications Port", 1}, Rank{"", 1}})
        EXPECT_EQ(uESP32Tool::PortKindRank(r.name), r.rank) << r.name;
}

// The hardware-profile panel: its texts with and without profiles, Apply
// without a choice and with one, and an export selected in the list.
TEST_F(FormESP32Test, HardwareProfilePanelTextsStatesAndExport) {
    const QString folder = uESP32Paths::HWProfilesFolder();
    // The folder may hold profiles from another test, so it is removed before the window looks for
    // them.
    QDir(folder).removeRecursively();
    open();
    auto* box = child<QComboBox>("CbHWProfiles");
    auto* apply = child<QToolButton>("btApplyHWProfile");
    auto* details = child<QLabel>("lblHWProfileDetails");
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_EQ(details->text(), "No hardware profiles found in HWProfiles.");
    // Opening the window creates the missing folder, which the files written next depend on.
    EXPECT_TRUE(QFileInfo(folder).isDir());

    WriteFileAtomically(folder + "Bench.khp", "{\"target_chip\":\"ESP32-S3\"}");
    WriteFileAtomically(folder + "broken.khp", "not json");
    // The list of profiles is read while the window is built, so a new window is needed to see the
    // new files. The pointers above belonged to the old one and are looked up again.
    form.reset();
    open();
    box = child<QComboBox>("CbHWProfiles");
    apply = child<QToolButton>("btApplyHWProfile");
    details = child<QLabel>("lblHWProfileDetails");
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(box->currentText(), "Bench");
    EXPECT_EQ(details->text(), "ESP32-S3 | Display: not configured | SD: off | Audio: off");
    // Index 1 is broken.khp. An unreadable profile stays in the list and shows this text, instead
    // of being dropped or stopping the window.
    box->setCurrentIndex(1);
    EXPECT_EQ(details->text(), "Unable to read profile summary.");
    // Without a selection the text is the same as for an empty folder, although two profiles are
    // in the list.
    box->setCurrentIndex(-1);
    EXPECT_EQ(details->text(), "No hardware profiles found in HWProfiles.");
    // Apply stays enabled without a selection, so the click itself has to handle that case: it
    // shows a message and applies nothing.
    apply->click();
    EXPECT_EQ(messages, QStringList{"ESP32 Tools: Select a hardware profile first."});
    box->setCurrentIndex(0);
    log.clear();
    apply->click();
    EXPECT_EQ(model.Settings.ComboBox1, "ESP32-S3");
    EXPECT_EQ(model.SourceHwProfile, "Bench");
    EXPECT_EQ(log.last(), "Selected hardware profile applied: Bench.khp") << log.join('\n').toStdString();

    QStringList dialogs;
    uPrompts::SetSaveFileHandler([&](const QString& title, const QString&, const QString& filter,
                                      const QString& extension, QString& file) {
        dialogs << title + "|" + filter + "|" + extension;
        // The handler gives its answer through the file argument; the return value says whether
        // the user confirmed.
        file = folder + "Garden.khp";
        return true;
    });
    child<QToolButton>("btExportProfile")->click();
    uPrompts::SetSaveFileHandler(nullptr);
    uPrompts::SetOpenFileHandler([&](const QString& title, const QString&, const QString& filter, QString&) {
        dialogs << title + "|" + filter;
        // False stands for a cancelled dialog. Just the title and the filter are of interest here,
        // so nothing is imported.
        return false;
    });
    form->btImportProfile->click();
    uPrompts::SetOpenFileHandler(nullptr);
    EXPECT_EQ(dialogs, QStringList({"Save HW Profile|Kivo Hardware Profile (*.khp)|khp",
                                    "Import HW profile|Kivo Hardware Profile (*.khp);;All Files (*.*)"}));
    EXPECT_TRUE(QFileInfo::exists(folder + "Garden.khp"));
    // The export went into the profiles folder, so the list is read again and the new entry
    // selected, and the details below it must describe that file.
    EXPECT_EQ(box->currentText(), "Garden");
    EXPECT_TRUE(details->text().startsWith("ESP32-S3 | Display: ")) << details->text().toStdString();
    EXPECT_EQ(details->text(), uESP32HWProfiles::HardwareProfileSummary(folder + "Garden.khp"));
}

TEST_F(FormESP32Test, TheApplicationIsChosenAmongTheBuiltProgramsAndCountsAsAChange) {
    open();
    form->btDeploy->click();
    EXPECT_TRUE(child<QLineEdit>("EditKivoApp")->isReadOnly());
    QString askedFolder, askedFilter;
    // Empty at first, which makes the handler below return false, so the first click acts as a
    // cancelled dialog. Once it holds a path, the same handler confirms.
    QString chosen;
    uPrompts::SetOpenFileHandler([&](const QString& title, const QString& folder, const QString& filter, QString& file) {
        EXPECT_EQ(title, "Select a file");
        askedFolder = folder;
        askedFilter = filter;
        file = chosen;
        return !chosen.isEmpty();
    });
    form->BCButtonOpenFile->click();  // cancelled: nothing changes
    EXPECT_EQ(model.UnsavedChangesReason(), "");
    // Both sides go through QDir, so a difference in the way the path is written, such as a slash
    // at the end, does not count.
    EXPECT_EQ(QDir(askedFolder).absolutePath(), QDir(path("Build/Flash")).absolutePath());
    EXPECT_EQ(askedFilter, "Kivo Executables (*.kxr)");
    // The name has two dots on purpose: just the last part is the extension, so "Level.two" must
    // remain. Cutting at the first dot would leave "Level".
    chosen = path("Build/Flash/Level.two.kxr");
    form->BCButtonOpenFile->click();
    uPrompts::SetOpenFileHandler(nullptr);
    EXPECT_EQ(child<QLineEdit>("EditKivoApp")->text(), "Level.two");
    EXPECT_EQ(child<QLabel>("lblSumApp")->text(), "Level.two.kxr");
    EXPECT_TRUE(model.UnsavedChangesReason().contains("KIVO application changed.")) << model.UnsavedChangesReason().toStdString();
}

TEST_F(FormESP32Test, TheBoardCodeRowAddsTheImportInTheEditorAndOpensTheBoardsCode) {
    auto editor = std::make_shared<TTabsEditor>();
    ProvideService<ICodeEditorService>(editor);
    // Captures the fixture and reads the files through its manager, so it is removed at the end of
    // the test.
    BoardCode::SetCodeFileLister([this] {
        QStringList files;
        ProjectCodeScan::ListProjectCodeFiles(manager.get(), files);
        return files;
    });
    twoBoards();
    const QByteArray original = "// A game\r\n\r\nprintln(\"main\");\r\n";
    const QString mainPath = write("Code/Main.kvo", original);
    // The row works on the project's main file, so the file has to be in the project and marked as
    // main before the window opens.
    manager->MainFileID = manager->AddCodeFile(mainPath, root("Code")->ID)->ID;
    open();
    EXPECT_EQ(form->lblBoardCodeValue->text(), "none for this board");
    EXPECT_FALSE(form->cbUseBoardCode->isChecked());
    EXPECT_EQ(form->lblBoardCodeNote->text(), "Adds import \"Board.gen.kvo\" to Main.kvo.");
    EXPECT_TRUE(form->cbUseBoardCode->toolTip().contains("On Linux, or on a board without code"));

    // Ticked: the line goes into the editor's text (one edit, not saved), and Board.gen.kvo is made.
    form->cbUseBoardCode->click();
    // The line goes after the opening comment and its blank line, before the first statement, with
    // the CRLF line end that the file uses.
    EXPECT_EQ(editor->tabs[mainPath], "// A game\r\n\r\nimport \"Board.gen.kvo\"    // the code of the board "
                                      "(Config > ESP32)\r\nprintln(\"main\");\r\n");
    EXPECT_EQ(editor->edits, 1);
    // The main file on disk is untouched, as the user has not saved the editor yet, while
    // Board.gen.kvo is written at once.
    EXPECT_EQ(read("Code/Main.kvo"), original);
    EXPECT_TRUE(exists("Code/Board.gen.kvo"));
    EXPECT_TRUE(form->cbUseBoardCode->isChecked());
    EXPECT_EQ(form->lblBoardCodeNote->text(), "Main.kvo imports \"Board.gen.kvo\".");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Cleared: the line goes again; with another file importing it, that file is named and nothing changes.
    form->cbUseBoardCode->click();
    // Equal to the last byte: taking the line out leaves no blank line or changed line end behind.
    EXPECT_EQ(editor->tabs[mainPath], original);
    EXPECT_FALSE(form->cbUseBoardCode->isChecked());
    manager->AddCodeFile(write("Code/Other.kvo", "import \"Board.gen.kvo\"\n"), root("Code")->ID);
    // The file was added without the window's knowledge, so the row is refreshed by hand.
    form->RefreshBoardCodePanel();
    // An import in any of the project's files counts, not just one in the main file.
    EXPECT_TRUE(form->cbUseBoardCode->isChecked());
    EXPECT_EQ(form->lblBoardCodeNote->text(), "Other.kvo imports \"Board.gen.kvo\".");
    form->cbUseBoardCode->click();
    EXPECT_EQ(messages, QStringList{"ESP32 Tools: Other.kvo imports \"Board.gen.kvo\": remove that line there."});
    // A click flips a check box by itself, so after refusing the window has to set the tick back
    // to what the project really contains.
    EXPECT_TRUE(form->cbUseBoardCode->isChecked());
    EXPECT_EQ(editor->tabs[mainPath], original);

    // Edit Board Code: the board's file is made from the template, put into the project and opened.
    form->btEditBoardCode->click();
    EXPECT_TRUE(read("Code/Boards/Kitchen.kvo").startsWith("// Board code: Kitchen\r\n"));
    EXPECT_NE(manager->FindNodeByRelativePath("Code\\Boards\\Kitchen.kvo"), nullptr);
    EXPECT_EQ(editor->opened.last(), "Kitchen.kvo");
    EXPECT_EQ(form->lblBoardCodeValue->text(), "Boards\\Kitchen.kvo");
    // A second click opens the user's file as it is.
    write("Code/Boards/Kitchen.kvo", "// mine\n");
    form->btEditBoardCode->click();
    EXPECT_EQ(read("Code/Boards/Kitchen.kvo"), "// mine\n");
    messages.clear();
    // The board's code file is named after the device, so without a name there is no file to
    // create or open.
    type("EdDeviceName", "");
    form->btEditBoardCode->click();
    EXPECT_EQ(messages, QStringList{"ESP32 Tools: Give the device a name first."});

    // No editor: the check box says so and leaves the file alone.
    ProvideService<ICodeEditorService>(nullptr);
    messages.clear();
    // Removes the other import, so that the click concerns Main.kvo again and needs the editor,
    // which is gone now.
    QFile::remove(path("Code/Other.kvo"));
    form->cbUseBoardCode->click();
    EXPECT_EQ(messages, QStringList{"ESP32 Tools: Could not open Main.kvo in the editor."});
    EXPECT_EQ(read("Code/Main.kvo"), original);
    BoardCode::SetCodeFileLister(nullptr);
}
TEST_F(FormESP32Test, AMainFileOutsideCodeIsToldItCannotImportTheBoardCode) {
    auto editor = std::make_shared<TTabsEditor>();
    ProvideService<ICodeEditorService>(editor);
    const QString mainPath = write("main.kvo", "println(1)\n");
    // The file lies in the project folder itself, beside Code and not inside it, so it cannot
    // reach the generated file.
    manager->MainFileID = manager->AddCodeFile(mainPath, -1)->ID;
    open();
    EXPECT_EQ(form->lblBoardCodeNote->text(), "main.kvo is outside the Code folder: it cannot import \"Board.gen.kvo\".");
    form->cbUseBoardCode->click();
    EXPECT_EQ(messages, QStringList{"ESP32 Tools: The main file main.kvo is outside the Code folder, where "
                                    "Board.gen.kvo is written, so it cannot import it. Move it into Code to use the "
                                    "board code."});
    // The refusal comes before any work: no tab is opened, no file is generated, and the tick is
    // taken back.
    EXPECT_TRUE(editor->tabs.empty());
    EXPECT_FALSE(exists("Code/Board.gen.kvo"));
    EXPECT_FALSE(form->cbUseBoardCode->isChecked());
    ProvideService<ICodeEditorService>(nullptr);
}
}  // namespace
