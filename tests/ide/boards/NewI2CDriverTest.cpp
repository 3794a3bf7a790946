// The new-driver wizard offscreen: its checks, the chip following the name,
// and Create filing the template in the category's folder.
#include "../IdeTestSupport.h"
#include "BoardTestSupport.h"
#include "boards/uDriverMetadataParser.h"
#include "boards/widgets/uFormNewI2CDriver.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"
#include "shell/uPrompts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {
// The wizard is never shown; the tests fill its fields and call its click methods directly.
// DriversFolder points into the temporary project, so Create does not write into a real driver
// library.
class NewI2CDriverTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        InstallSceneModelProvider();
        wizard = std::make_unique<TfrmI2CNewDriver>();
        wizard->DriversFolder = path("library") + "/";
        uPrompts::SetConfirmHandler([this](const QString& title, const QString&) {
            asked << title;
            // Read when the question comes, not when the handler is set, so a test can switch from
            // no to yes midway.
            return overwrite;
        });
    }
    void TearDown() override {
        // The wizard goes first, while the scene model service and the project are still there.
        wizard.reset();
        uPrompts::SetConfirmHandler(nullptr);
        ProvideService<ISceneModelService>(nullptr);
        ProjectFixture::TearDown();
    }
    std::unique_ptr<TfrmI2CNewDriver> wizard;
    QStringList asked;
    bool overwrite = false;
};

TEST_F(NewI2CDriverTest, TheChecksSayWhatIsMissingInOrder) {
    // Each row passes the checks of the rows before it, so the message shows which check comes
    // next. "While" shows that reserved words are matched without regard to case, and the long
    // name has 50 characters, two over the limit.
    const struct {
        const char *name, *chip, *addr;
        bool addressRequired;
        const char* message;
    } cases[] = {{" ", "X", "0x10", true, "The driver name is required."},
                 {"my driver", "X", "0x10", true, "A driver name can only have letters, digits and \"_\"."},
                 {"X\"); INJ(\"q", "X", "0x10", true, "A driver name can only have letters, digits and \"_\"."},
                 {"9lives", "X", "0x10", true, "A driver name has to start with a letter."},
                 {"end", "X", "0x10", true, "\"end\" is a reserved word of the KIVO language. Pick another name."},
                 {"While", "X", "0x10", true, "\"While\" is a reserved word of the KIVO language. Pick another name."},
                 {"this", "X", "0x10", true, "\"this\" is a reserved word of the KIVO language. Pick another name."},
                 {"println", "X", "0x10", true, "\"println\" is a reserved word of the KIVO language. Pick another name."},
                 {"Abcdefghijklmnopqrstuvwxyz_abcdefghijklmnopqrstuvw", "X", "0x10", true,
                  "A driver name can have at most 48 characters."},
                 {"Ok_1", "", "0x10", true, "The chip name is required."},
                 {"Ok_1", "X", "", true,
                  "The I2C address is required to create the driver manually.\r\nLeave it empty only when generating "
                  "with AI."},
                 {"Ok_1", "X", "zz", false, "The I2C address is invalid. Use 0x76 format or decimal 118."}};
    for (const auto& c : cases) {
        messages.clear();
        wizard->edtChip->setText(c.chip);
        wizard->edtName->setText(c.name);
        // Setting the name fills an empty chip, so the chip is set once more. Otherwise the row
        // without a chip would hold "OK_1" and pass that check.
        wizard->edtChip->setText(c.chip);
        wizard->edtAddr->setText(c.addr);
        EXPECT_FALSE(wizard->ValidateInputs(c.addressRequired)) << c.message;
        EXPECT_EQ(messages, QStringList{QString("Create New I2C Driver: ") + c.message});
    }
    wizard->edtAddr->clear();
    // The name and chip of the last row are still valid, so only the empty address is judged here,
    // and it passes when it is not required.
    EXPECT_TRUE(wizard->ValidateInputs(false));
}

TEST_F(NewI2CDriverTest, TheChipFollowsTheNameWhileItIsEmpty) {
    wizard->edtName->setText("b");  // typed: the first letter fills the chip
    // The chip already holds "B" and is no longer empty, so this second change leaves it alone.
    wizard->edtName->setText("bm");
    EXPECT_EQ(wizard->edtChip->text(), "B");
    wizard->edtChip->clear();
    wizard->edtName->setText("bmp280");  // pasted whole
    EXPECT_EQ(wizard->edtChip->text(), "BMP280");
}

TEST_F(NewI2CDriverTest, CreateFilesTheTemplateInItsCategoryAndAsksBeforeReplacing) {
    wizard->edtName->setText("Bmp280");
    wizard->edtAddr->setText("0x76");
    wizard->cmbCategory->setCurrentIndex(6);
    wizard->CreateClick();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    const QString file = path("library/misc/DRV_BMP280.kvo");
    EXPECT_EQ(wizard->CreatedFile, file);
    // Reading the file back with the library's own parser shows that the template carries the tags
    // a listed driver needs.
    const TDriverMetadata back = TDriverParser().ParseFile(file);
    EXPECT_TRUE(back.IsValid);
    EXPECT_EQ(back.Author, "User");
    EXPECT_EQ(back.Category, "misc");
    EXPECT_EQ(back.I2CAddrDec, 118);

    // Other content makes it visible whether the second Create has touched the file.
    write("library/misc/DRV_BMP280.kvo", "mine");
    // The first Create left the result at Accepted. It is put back so that the last check can tell
    // that a refused overwrite does not accept the dialog.
    wizard->setResult(QDialog::Rejected);
    wizard->CreateClick();
    EXPECT_EQ(asked, QStringList{"Existing File"});
    EXPECT_EQ(read("library/misc/DRV_BMP280.kvo"), "mine");
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
}
TEST_F(NewI2CDriverTest, TheAgentsCodeIsPreviewedAcceptedAndFiledUnderItsLastName) {
    QTemporaryDir agent;
    ASSERT_TRUE(QFile::copy(KIVO_BOARDS_TESTS "/fake_i2c_agent.py", agent.filePath("agent.py")));
    qputenv("KIVO_I2C_AGENT", agent.filePath("agent.py").toUtf8());
    qputenv("AGENT_MODE", "ok");
    wizard->edtName->setText("Bmp280");
    wizard->GenerateAIClick();
    // GenerateAIClick returns while the agent is still running, and Create is locked for that
    // time.
    EXPECT_FALSE(wizard->btnCreate->isEnabled());
    // isVisible() would be false for every child of a window that is not shown. isVisibleTo asks
    // whether the bar would show if the wizard did.
    EXPECT_TRUE(wizard->pbAgent->isVisibleTo(wizard.get()));
    ASSERT_TRUE(WaitUntil([&] { return !wizard->AgentRunning(); }, 30000));
    ASSERT_TRUE(wizard->PreviewReady) << messages.join('\n').toStdString();
    EXPECT_FALSE(wizard->pbAgent->isVisibleTo(wizard.get()));
    EXPECT_EQ(wizard->mmoGeneratedCode->toPlainText(), "// code");
    // The preview opens on the explanation; the other two views are a click away.
    EXPECT_TRUE(wizard->mmoDetails->toPlainText().startsWith("Why"));
    wizard->btnViewSources->click();
    EXPECT_TRUE(wizard->mmoDetails->toPlainText().contains("http://only-url")) << wizard->mmoDetails->toPlainText().toStdString();
    wizard->btnViewLog->click();
    const QString activity = wizard->mmoDetails->toPlainText();
    EXPECT_TRUE(activity.contains("  Researching") && activity.contains("  Writing")) << activity.toStdString();
    // The agent's warnings come with CR LF; the text box gives its lines back with LF alone. Two
    // lines make the panel 80 high.
    EXPECT_EQ(wizard->mmoWarnings->toPlainText(), "check the pins\nuntested");
    EXPECT_EQ(wizard->pnlWarnings->height(), 80);
    wizard->UseAICodeClick();
    EXPECT_EQ(wizard->edtAddr->text(), "0x76");  // the resolved address fills the empty field
    EXPECT_EQ(wizard->lblAIStatus->text(), "AI code accepted (fallback template, review warnings): drivers/DRV_BMP280.kvo");
    // A field changed after the code was accepted no longer matches the preview, so Create asks
    // first. The answer is no here, and nothing may be written.
    wizard->edtDescription->setText("changed");
    wizard->CreateClick();
    EXPECT_EQ(asked, QStringList{"AI Preview Changed"});
    EXPECT_FALSE(QFileInfo::exists(path("library/sensor/DRV_BMP280.kvo")));
    overwrite = true;
    wizard->CreateClick();
    // The accepted code is filed as it is, not the template, under the category the wizard started
    // with.
    EXPECT_EQ(read("library/sensor/DRV_BMP280.kvo"), "// code");

    // Closed while the agent is silent: the agent is ended, nothing crashes.
    qputenv("AGENT_MODE", "silent");
    auto second = std::make_unique<TfrmI2CNewDriver>();
    second->edtName->setText("Other");
    second->GenerateAIClick();
    ASSERT_TRUE(second->AgentRunning());
    QElapsedTimer t;
    t.start();
    // Destroying the wizard has to end its running agent without waiting for an answer that will
    // not come.
    second.reset();
    // Delivers what the ended process may have left in the event queue; none of it may reach the
    // destroyed wizard.
    QCoreApplication::processEvents();
    EXPECT_LT(t.elapsed(), 10000);
    qunsetenv("KIVO_I2C_AGENT");
    qunsetenv("AGENT_MODE");
}
TEST_F(NewI2CDriverTest, TheDetailsSayWhenTheyAreEmptyAndTheWarningsPanelGrowsWithItsLines) {
    // Before there is a preview, the details start on the activity view.
    EXPECT_EQ(wizard->mmoDetails->toPlainText(), "No activity yet.");
    wizard->btnViewExplanation->click();
    EXPECT_EQ(wizard->mmoDetails->toPlainText(), "No AI preview generated.");
    wizard->btnViewSources->click();
    EXPECT_EQ(wizard->mmoDetails->toPlainText(), "No sources yet.");
    EXPECT_FALSE(wizard->pbAgent->isVisibleTo(wizard.get()));
    EXPECT_FALSE(wizard->pnlWarnings->isVisibleTo(wizard.get()));
    // The height is 36 plus 22 for each line, kept between 64 and 148: 2 lines give 80 and 5 give
    // 146, while 1 line would give 58 and 6 would give 168.
    for (const auto& [lines, height] : {std::pair{1, 64}, {2, 80}, {3, 102}, {5, 146}, {6, 148}, {40, 148}})
        EXPECT_EQ(TfrmI2CNewDriver::WarningsPanelHeight(lines), height) << lines;
    // Line ends at the start and end do not count as lines, so this is three: the panel is 36 + 66
    // = 102, and the text box gets the 66.
    wizard->ShowWarnings("\r\none\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(wizard->pnlWarnings->height(), 102);
    EXPECT_EQ(wizard->mmoWarnings->height(), 66);
    // Spaces alone count as no warnings and hide the panel again.
    wizard->ShowWarnings("  ");
    EXPECT_FALSE(wizard->pnlWarnings->isVisibleTo(wizard.get()));
}
}  // namespace
