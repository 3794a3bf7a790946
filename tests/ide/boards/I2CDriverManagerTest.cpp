// The I2C Driver Manager offscreen over a library of its own: categories,
// search, details, the example with the board's bus, and a driver put into
// the project through a stand-in code editor.
#include "../IdeTestSupport.h"
#include "boards/uDriverLibrary.h"
#include "boards/uESP32Board.h"
#include "boards/widgets/uFormI2CDriverManager.h"
#include "shell/uCodeEditorService.h"
#include "shell/uPrompts.h"

#include <QComboBox>
#include <QDirIterator>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {
// The active tab of a code file, and the text put into it.
class TFakeEditor : public ICodeEditorService {
public:
    bool ActiveTab(TTabState& tab) override {
        if (Path.isEmpty()) return false;
        tab.Path = Path;
        tab.Active = true;
        tab.Text = Text;
        tab.CaretLine = 2;
        tab.CaretColumn = 1;
        return true;
    }
    // A range is a pair of byte offsets, the second one exclusive, which is why Text is a
    // QByteArray and the new text goes in as UTF-8. A range with equal ends inserts without
    // removing. Another path, or a number of ranges other than one, is refused and leaves Text as
    // it was.
    bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                     const QString& text) override {
        if (path != Path || ranges.size() != 1) return false;
        Text.replace(ranges[0].first, ranges[0].second - ranges[0].first, text.toUtf8());
        return true;
    }
    QString Path;
    QByteArray Text = "use I2C\nprintln(1)\n";
};

// SetUp writes the library but opens no form, so a test can still change the folder, the editor or
// the board profile before it calls open(). The editor is shared with the service registry, which
// lets a test set its path and read its text while the form uses it.
class I2CDriverManagerTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        library = path("library");
        // The three drivers differ on purpose: this one has pins, a method and no example.
        writeDriver("sensor/DRV_BME280.kvo", "// @driver BME280\n// @category sensor\n// @chip BME280\n"
                                             "// @i2c_addr 0x76\n// @default_sda 4\n// @default_scl 5\n"
                                             "// @description Weather\nclass BME280\n// @method temp\n"
                                             "// @returns float\n// @desc Celsius\ndef temp()\nend\n");
        // This one has an example with placeholders but no pins, so the pins in its example must
        // come from elsewhere.
        writeDriver("rtc/DRV_DS3231.kvo", "// @driver DS3231\n// @category rtc\n// @i2c_addr 0x68\n// @example\n"
                                          "// var {{INSTANCE}} = {{CLASS}}({{PORT}}) // {{SDA}} {{SCL}} {{PATH}}\n"
                                          "// @endexample\n");
        // No category of the form is called "gadget", and the file lies in the library's root.
        writeDriver("DRV_ODD.kvo", "// @driver Odd\n// @category gadget\n// @i2c_addr 0x10\n");
        editor = std::make_shared<TFakeEditor>();
        ProvideService<ICodeEditorService>(editor);
        // Each question is answered with yes, and its title is kept for the tests to compare.
        uPrompts::SetConfirmHandler([this](const QString& title, const QString&) {
            asked << title;
            return true;
        });
    }
    void TearDown() override {
        // The form goes first, while the editor service and the project still exist. The confirm
        // handler captures this fixture, so it must not outlive it.
        form.reset();
        ProvideService<ICodeEditorService>(nullptr);
        uPrompts::SetConfirmHandler(nullptr);
        ProjectFixture::TearDown();
    }
    void writeDriver(const QString& relative, const QByteArray& text) { write("library/" + relative, text); }
    // Builds the form over the current library folder. The assignment constructs the new form
    // before it destroys an old one, so a test that reopens calls form.reset() first.
    TFormI2CDriverManager& open() {
        form = std::make_unique<TFormI2CDriverManager>(nullptr, library);
        return *form;
    }
    QStringList rows() const {
        QStringList names;
        for (int i = 0; i < form->lvDrivers->topLevelItemCount(); ++i) names << form->lvDrivers->topLevelItem(i)->text(0);
        return names;
    }
    // Needs exactly one row with that name in the list as it is filtered now. The assertion
    // returns from this helper only: the test goes on after a failure, with the earlier selection.
    void select(const QString& name) {
        const QList<QTreeWidgetItem*> found = form->lvDrivers->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        form->lvDrivers->setCurrentItem(found.first());
    }
    QString library;
    std::shared_ptr<TFakeEditor> editor;
    std::unique_ptr<TFormI2CDriverManager> form;
    QStringList asked;
};

TEST_F(I2CDriverManagerTest, CategoriesCountTheirDriversAndOthersOnlyUnderAll) {
    open();
    QStringList captions;
    for (int i = 0; i < form->tvCategories->topLevelItemCount(); ++i)
        captions << form->tvCategories->topLevelItem(i)->text(0);
    // "Odd" is part of the 3 under All drivers but in none of the other counts, which add up to 2.
    EXPECT_EQ(captions, QStringList({"All drivers (3)", "PMU (0)", "RTC (1)", "Sensors (1)", "Display (0)",
                                     "Radio (0)", "Audio (0)", "Input (0)", "Miscellaneous (0)"}));
    // The order is not by name: the driver in the root comes first, then the one in rtc, then the
    // one in sensor.
    EXPECT_EQ(rows(), QStringList({"Odd", "DS3231", "BME280"}));
    select("Odd");
    EXPECT_EQ(form->lblType->text(), "Other");

    // A search looks in every category; one of spaces shows the category again.
    form->SelectCategory(2);
    // Index 2 is RTC, since All drivers is 0 and PMU is 1.
    EXPECT_EQ(rows(), QStringList({"DS3231"}));
    // RTC is still the chosen category. The match comes from the description "Weather", so the
    // search covers more than names and ignores case.
    form->edtSearch->setText("weather");
    EXPECT_EQ(rows(), QStringList({"BME280"}));
    form->edtSearch->setText("   ");
    EXPECT_EQ(rows(), QStringList({"DS3231"}));
    form->edtSearch->setText("bme");
    select("BME280");
    // The decimal form is derived from the tag: 7 * 16 + 6 = 118.
    EXPECT_EQ(form->lblAddr->text(), "0x76 (118)");
    // Choosing a category empties the search and drops the selection, so there is no driver left
    // for the button to use.
    form->SelectCategory(3);
    EXPECT_EQ(form->edtSearch->text(), "");
    EXPECT_EQ(form->lblName->text(), "Select a driver");
    EXPECT_FALSE(form->btnUseDriver->isEnabled());
}

// The drivers the IDE ships carry the tags the library needs, and the gamepad's
// compiles and runs with the real compiler and VM (no pad on a PC: begin fails).
TEST_F(I2CDriverManagerTest, TheShippedLibraryListsTheGamepadDriverWhichCompiles) {
    // A fresh folder, set before open(), keeps the three drivers from SetUp out of the count.
    library = path("factory");
    auto bytesOf = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QDirIterator it(KIVO_DRIVERS_I2C, {"*.kvo"}, QDir::Files, QDirIterator::Subdirectories);
    int shipped = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        write("factory/" + QDir(KIVO_DRIVERS_I2C).relativeFilePath(file), bytesOf(file));
        ++shipped;
    }
    // Without this, a wrong source folder would give "All drivers (0)" and the count below would
    // still agree.
    ASSERT_GT(shipped, 0);
    open();
    EXPECT_EQ(form->tvCategories->topLevelItem(0)->text(0), QString("All drivers (%1)").arg(shipped));
    EXPECT_TRUE(rows().contains("SeesawGamepad")) << rows().join('|').toStdString();
    select("SeesawGamepad");
    EXPECT_EQ(form->lblAddr->text(), "0x50 (80)");
    EXPECT_EQ(form->lblType->text(), "Input");

    write("Code/main.kvo", "use I2C, Input\nimport \"Drivers/DRV_SEESAW_GAMEPAD.kvo\"\n"
                           "var pad = SeesawGamepad(0)\npad.bind(0, pad.BTN_A)\npad.bindAxes(1, 2, -1, -1, 200)\n"
                           "if (pad.begin()) then\n    println(\"pad on\")\nelse\n    println(\"pad off\")\nend\n"
                           "pad.update()\nprintln(\"updated\")\n");
    // The import in main.kvo is relative to Code, which is also the working folder of the compiler
    // and the VM, so the driver has to lie in Code/Drivers.
    write("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo", bytesOf(QString(KIVO_DRIVERS_I2C) + "/input/DRV_SEESAW_GAMEPAD.kvo"));
    QProcess compiler;
    compiler.setWorkingDirectory(path("Code"));
    compiler.setProcessChannelMode(QProcess::MergedChannels);
    compiler.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo"});
    ASSERT_TRUE(compiler.waitForFinished(60000));
    // The output is read only for the failure message; with the channels merged it includes what
    // the compiler wrote to standard error. A successful compile leaves main.kxr for the VM below.
    ASSERT_EQ(compiler.exitCode(), 0) << compiler.readAll().toStdString();
    QProcess vm;
    vm.setWorkingDirectory(path("Code"));
    vm.setProcessChannelMode(QProcess::MergedChannels);
    vm.start(KIVO_VM_BINARY, {"main.kxr"});
    ASSERT_TRUE(vm.waitForFinished(60000));
    const QString output = QString::fromUtf8(vm.readAll());
    EXPECT_EQ(vm.exitCode(), 0) << output.toStdString();
    // The two lines must follow each other: "updated" shows that update() can be called after
    // begin() has failed.
    EXPECT_TRUE(output.contains("pad off\nupdated")) << output.toStdString();
}

TEST_F(I2CDriverManagerTest, TheExampleTakesTheBoardsBusOrTheDriversPins) {
    open();
    form->Refresh();  // parsed again: the default pins are known
    select("BME280");
    EXPECT_EQ(form->edtSDA->text(), "4");
    // The instance name goes with the category: "sensor" here, "rtc" for the DS3231 below.
    EXPECT_EQ(form->edtInstance->text(), "sensor");
    // Without an example block: the built-in one, importing the library path.
    EXPECT_EQ(form->mmoCode->toPlainText(),
              "use I2C\n\nimport \"drivers/sensor/DRV_BME280.kvo\"\n\n// Inicializar I2C\nI2C.init(0, 4, 5, 100000)\n\n"
              "// Crear instancia\nvar sensor = BME280(0)\n");
    ASSERT_EQ(form->sgMethods->rowCount(), 1);
    EXPECT_EQ(form->sgMethods->item(0, 0)->text(), "temp\n()");
    form->InsertMethodCall(-1);  // the header row
    // Row -1 must leave the editor's text untouched.
    EXPECT_EQ(editor->Text, "use I2C\nprintln(1)\n");

    // The active board's I2C bus wins over the driver's pins.
    TBoardTools board;
    // These pins differ from the driver's 4 and 5, and the port from 0, so the result shows which
    // source was used.
    board.Settings.cmbI2CPort = 1;
    board.Settings.edI2CSda = "8";
    board.Settings.edI2CScl = "9";
    board.DeviceName = "Bench";
    board.SaveDeviceProfile();
    // The old form is gone before the new one is built, so the form checked below was opened with
    // the profile already saved.
    form.reset();
    open();
    EXPECT_EQ(form->cmbPort->currentText(), "1");
    select("DS3231");
    // The driver names no pins, so 8 and 9 can only be the board's. The import path is filled in
    // relative to the library, with forward slashes.
    EXPECT_EQ(form->mmoCode->toPlainText(), "var rtc = DS3231(1) // 8 9 drivers/rtc/DRV_DS3231.kvo");
}

TEST_F(I2CDriverManagerTest, InserDriverCopiesIntoCodeDriversAndImportsItOnce) {
    open();
    select("BME280");
    // No code tab: the message, nothing copied.
    form->btnUseDriver->click();
    EXPECT_EQ(messages.last(), "No file open: You must have a code file open in the editor to insert the driver.");
    editor->Path = path("Code/main.kvo");
    form->btnUseDriver->click();
    EXPECT_EQ(messages.last(), "Driver inserted: The driver \"BME280\" was added to the project.\r\nThe import line was "
                               "inserted into the editor.");
    // The copy is byte for byte, and the "sensor" folder is not carried over: drivers lie directly
    // in Code/Drivers.
    EXPECT_EQ(read("Code/Drivers/DRV_BME280.kvo"), read("library/sensor/DRV_BME280.kvo"));
    // A file on disk is not enough; the project tree must have the folder and the file too.
    TProjectNode* drivers = manager->FindFolderByName("Drivers", manager->FindFolderByName("Code"));
    ASSERT_NE(drivers, nullptr);
    EXPECT_TRUE(TProjectManager::FolderHasFile("DRV_BME280.kvo", drivers));
    // The import goes below the "use" line. The inserted line ends in CR LF although the rest of
    // this text uses LF.
    EXPECT_EQ(editor->Text, "use I2C\nimport \"Drivers/DRV_BME280.kvo\"\r\nprintln(1)\n");

    // Again: asked, overwritten, no second import.
    form->btnUseDriver->click();
    EXPECT_EQ(asked, QStringList{"Driver already exists"});
    EXPECT_EQ(messages.last(), "Driver updated: The driver \"BME280\" was updated in the project.");
    // The second insertion has to find the existing import in the editor's text, or the line would
    // appear twice.
    EXPECT_EQ(editor->Text.count("import"), 1);

    // Copy Code puts the preview at the caret.
    form->btnInsert->click();
    EXPECT_TRUE(editor->Text.contains("var sensor = BME280(0)"));
}
}  // namespace
