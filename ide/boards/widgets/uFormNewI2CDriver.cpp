/*
 * Collects a new I2C driver's data and writes its source file, taken either from a template or
 * from code an AI agent produced. The agent runs in a thread of its own and reports through calls
 * queued to the main thread, so widgets are touched there alone. Its result is first a preview;
 * accepting it copies code, file name and a signature of the form into the Accepted fields, which
 * CreateClick reads. While agentThread is set, a second run, Create and closing the dialog are
 * held off. CreatedFile is set once the file has been written.
 */
#include "boards/widgets/uFormNewI2CDriver.h"

#include "boards/uDriverLibrary.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QCheckBox>
#include <QApplication>
#include <QDateTime>
#include <QTime>
#include <QThread>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the form on the left and the code, details and warnings on the right, then connects the
// buttons.
TfrmI2CNewDriver::TfrmI2CNewDriver(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Create New I2C Driver");
    setObjectName("frmI2CNewDriver");
    // A default for callers that set nothing; it can be replaced before exec, since the folder is
    // not read until CreateClick.
    DriversFolder = uDriverLibrary::DefaultDriversFolder();
    auto* root = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    root->addLayout(left);
    auto* fields = new QGroupBox("DRIVER", this);
    auto* f = new QFormLayout(fields);
    auto line = [&](const char* name, const QString& label, const QString& text = {}) {
        auto* e = new QLineEdit(text, fields);
        e->setObjectName(name);
        f->addRow(label, e);
        return e;
    };
    edtName = line("edtName", "Driver Name *");
    edtVersion = line("edtVersion", "Version", "1.0.0");
    edtDescription = line("edtDescription", "Description");
    edtChip = line("edtChip", "Chip Name *");
    edtAddr = line("edtAddr", "I2C Address (optional with AI)");
    // The index of the entry, not its caption, goes into TDriverInfo and from there to
    // CategoryName, so the order of the items must not change on its own.
    cmbCategory = new QComboBox(fields);
    cmbCategory->setObjectName("cmbCategory");
    cmbCategory->addItems({QString::fromUtf8("\U0001F50B PMU (Power Management)"),
                           QString::fromUtf8("\u23F0 RTC (Real Time Clock)"), QString::fromUtf8("\U0001F321\uFE0F Sensor"),
                           QString::fromUtf8("\U0001F4FA Display"), QString::fromUtf8("\U0001F4E1 Radio"),
                           QString::fromUtf8("\U0001F50A Audio"), QString::fromUtf8("\U0001F4E6 Other")});
    // Index 2 is the sensor entry.
    cmbCategory->setCurrentIndex(2);
    f->addRow("Category", cmbCategory);
    left->addWidget(fields);
    auto* methods = new QGroupBox("INITIAL METHODS", this);
    auto* mv = new QVBoxLayout(methods);
    auto box = [&](const char* name, const QString& caption, bool on) {
        auto* c = new QCheckBox(caption, methods);
        c->setObjectName(name);
        c->setChecked(on);
        mv->addWidget(c);
        return c;
    };
    chkRead = box("chkRead", "read(reg)", true);
    chkWrite = box("chkWrite", "write(reg, val)", true);
    chkReadWord = box("chkReadWord", "readWord(reg)", false);
    chkSetBit = box("chkSetBit", "setBit(reg, bit, state)", false);
    left->addWidget(methods);
    auto* ai = new QGroupBox("AI", this);
    auto* av = new QVBoxLayout(ai);
    av->addWidget(new QLabel("Datasheet (URL, local file path or pasted text). Empty = the agent searches the web.", ai));
    mmoDatasheetText = new QPlainTextEdit(ai);
    mmoDatasheetText->setObjectName("mmoDatasheetText");
    av->addWidget(mmoDatasheetText);
    edtUserNotes = new QLineEdit(ai);
    edtUserNotes->setObjectName("edtUserNotes");
    edtUserNotes->setPlaceholderText("Notes for the AI (board, variant, features you need...)");
    av->addWidget(edtUserNotes);
    btnGenerateAI = new QPushButton("Generate with AI", ai);
    btnGenerateAI->setObjectName("btnGenerateAI");
    {
        // Only tries whether an agent command can be found. If not, the reason becomes the
        // button's tooltip; the button stays enabled, and the resolved command itself is dropped.
        TKivoI2CAgentLaunch launch;
        QString error;
        if (!uI2CAgent::ResolveAgentCommand(launch, error)) btnGenerateAI->setToolTip(error);
    }
    av->addWidget(btnGenerateAI);
    lblAIStatus = new QLabel("AI preview not generated.", ai);
    lblAIStatus->setObjectName("lblAIStatus");
    lblAIStatus->setWordWrap(true);
    av->addWidget(lblAIStatus);
    pbAgent = new QProgressBar(ai);
    pbAgent->setObjectName("pbAgent");
    pbAgent->setRange(0, 0);  // no end known: the bar runs to and fro
    pbAgent->setTextVisible(false);
    pbAgent->hide();
    av->addWidget(pbAgent);
    auto* aiButtons = new QHBoxLayout;
    btnUseAICode = new QPushButton("Use AI Code", ai);
    btnUseAICode->setObjectName("btnUseAICode");
    btnDiscardAI = new QPushButton("Discard", ai);
    btnDiscardAI->setObjectName("btnDiscardAI");
    // There is nothing to accept or discard until OnAgentDone delivers a preview.
    btnUseAICode->setEnabled(false);
    btnDiscardAI->setEnabled(false);
    aiButtons->addWidget(btnUseAICode);
    aiButtons->addWidget(btnDiscardAI);
    av->addLayout(aiButtons);
    left->addWidget(ai);

    auto* right = new QVBoxLayout;
    root->addLayout(right, 1);
    right->addWidget(new QLabel("Generated code", this));
    mmoGeneratedCode = new QPlainTextEdit(this);
    mmoGeneratedCode->setObjectName("mmoGeneratedCode");
    mmoGeneratedCode->setReadOnly(true);
    mmoGeneratedCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    mmoGeneratedCode->setFont(mono);
    right->addWidget(mmoGeneratedCode, 1);
    auto* views = new QHBoxLayout;
    // The inner handler takes view by value because it runs long after this helper and its
    // arguments are gone.
    auto viewButton = [&](const char* name, const QString& caption, int view) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        views->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, view] { SelectDetailsView(view); });
        return b;
    };
    btnViewLog = viewButton("btnViewLog", "Activity Log", 0);
    btnViewExplanation = viewButton("btnViewExplanation", "Explanation", 1);
    btnViewSources = viewButton("btnViewSources", "Sources", 2);
    views->addStretch();
    right->addLayout(views);
    mmoDetails = new QPlainTextEdit(this);
    mmoDetails->setObjectName("mmoDetails");
    mmoDetails->setReadOnly(true);
    right->addWidget(mmoDetails);
    pnlWarnings = new QWidget(this);
    pnlWarnings->setObjectName("pnlWarnings");
    auto* wv = new QVBoxLayout(pnlWarnings);
    wv->setContentsMargins(0, 0, 0, 0);
    auto* warningsTitle = new QLabel("WARNINGS", pnlWarnings);
    warningsTitle->setFixedHeight(28);
    wv->addWidget(warningsTitle);
    mmoWarnings = new QPlainTextEdit(pnlWarnings);
    mmoWarnings->setObjectName("mmoWarnings");
    mmoWarnings->setReadOnly(true);
    wv->addWidget(mmoWarnings);
    pnlWarnings->hide();
    right->addWidget(pnlWarnings);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCancel = new QPushButton("Cancel", this);
    btnCancel->setObjectName("btnCancel");
    btnCreate = new QPushButton("Create", this);
    btnCreate->setObjectName("btnCreate");
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnCreate);
    right->addLayout(buttons);
    resize(1240, 832);
    // Must come after the three view buttons and mmoDetails exist, as it writes to them.
    SelectDetailsView(0);

    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& name) {
        if (!edtChip->text().isEmpty()) return;
        QString upper = name;
        for (QChar& c : upper)
            if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 'a' + 'A');
        edtChip->setText(upper);
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnGenerateAI, &QPushButton::clicked, this, &TfrmI2CNewDriver::GenerateAIClick);
    connect(btnUseAICode, &QPushButton::clicked, this, &TfrmI2CNewDriver::UseAICodeClick);
    connect(btnDiscardAI, &QPushButton::clicked, this, &TfrmI2CNewDriver::DiscardAIClick);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmI2CNewDriver::CreateClick);
}

// Checks the fields in order and stops at the first bad one, which gets a message and the focus.
// addressRequired is false when the agent generates or its code is used; an address that was typed
// must be valid even then.
bool TfrmI2CNewDriver::ValidateInputs(bool addressRequired) {
    auto fail = [](QLineEdit* field, const QString& text) {
        uDialogs::ShowMessage("Create New I2C Driver", text, TMsgDlgType::mtWarning);
        field->setFocus();
        return false;
    };
    if (edtName->text().trimmed().isEmpty()) return fail(edtName, "The driver name is required.");
    QString refused;
    if (!DriverTemplate::CheckDriverName(edtName->text(), refused)) return fail(edtName, refused);
    if (edtChip->text().trimmed().isEmpty()) return fail(edtChip, "The chip name is required.");
    const QString addr = edtAddr->text().trimmed();
    if (addressRequired && addr.isEmpty())
        return fail(edtAddr, "The I2C address is required to create the driver manually.\r\nLeave it empty only when "
                             "generating with AI.");
    // The parser's 0 means "not an address", so an entered 0 is refused as well. 0x76 and 118 are
    // two ways to write the same address.
    if (!addr.isEmpty() && DriverTemplate::ParseI2CAddress(addr) == 0)
        return fail(edtAddr, "The I2C address is invalid. Use 0x76 format or decimal 118.");
    return true;
}

// Takes a trimmed snapshot of the form for the template and for the agent's request. It does no
// checks of its own; both callers run ValidateInputs first.
TDriverInfo TfrmI2CNewDriver::BuildDriverInfo() const {
    TDriverInfo info;
    info.Name = edtName->text().trimmed();
    info.Version = edtVersion->text().trimmed();
    info.Description = edtDescription->text().trimmed();
    // A combo without a selection reports -1; that becomes 6, the last entry, "Other".
    info.Category = cmbCategory->currentIndex() < 0 ? 6 : cmbCategory->currentIndex();
    info.Chip = edtChip->text().trimmed();
    info.I2CAddr = edtAddr->text().trimmed();
    info.I2CAddrDec = DriverTemplate::ParseI2CAddress(info.I2CAddr);
    info.Author = "User";
    info.IncludeRead = chkRead->isChecked();
    info.IncludeWrite = chkWrite->isChecked();
    info.IncludeReadWord = chkReadWord->isChecked();
    info.IncludeSetBit = chkSetBit->isChecked();
    return info;
}

// Writes the driver file and closes the dialog. Every way out before accept() leaves the wizard
// open with its fields intact, so the user can correct something and try again.
void TfrmI2CNewDriver::CreateClick() {
    // Accepted but empty code does not count: the template is used then, and the address becomes
    // required.
    const bool useAI = AIAccepted && !AcceptedCode.isEmpty();
    if (!ValidateInputs(!useAI)) return;
    const TDriverInfo info = BuildDriverInfo();
    // The accepted code was made for the form as it stood at acceptance. If a field differs now,
    // the user decides whether the code still fits.
    if (AIAccepted && FormSignature() != AcceptedSignature &&
        !uPrompts::Confirm("AI Preview Changed",
                           "The form fields changed after generating the AI preview. Use the existing AI code anyway?"))
        return;
    QString text = AcceptedCode;
    try {
        // The template builder can refuse the data with an exception; its message is shown and
        // nothing has been written yet.
        if (!useAI) text = DriverTemplate::BuildDriverTemplate(info);
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage("Create New I2C Driver", e.Message, TMsgDlgType::mtWarning);
        return;
    }
    if (!useAI) mmoGeneratedCode->setPlainText(text);
    QString folder = DriversFolder;
    if (!folder.endsWith('/')) folder += '/';
    folder += DriverTemplate::CategoryName(info.Category) + "/";
    // Creates the category's folder, and those above it, if they are not there yet.
    QDir().mkpath(folder);
    // The agent's proposal keeps only its last component: the file lands in the category's folder.
    const QString fileName = AIAccepted && !AcceptedFileName.isEmpty()
                                 ? QString(AcceptedFileName).replace('\\', '/').section('/', -1)
                                 : DriverTemplate::DriverFileName(info.Name);
    // A proposed name such as "sensors\bme280.kvo" has become "bme280.kvo" here. One that ends in
    // a slash has become empty and is refused below.
    const QString path = folder + fileName;
    if (QFileInfo::exists(path) &&
        !uPrompts::Confirm("Existing File", "The file " + fileName + " already exists. Do you want to overwrite it?"))
        return;
    try {
        // An empty name, "." and "..", or the name of an existing folder, do not name a file, so
        // they are refused before anything is written.
        if (fileName.isEmpty() || fileName == "." || fileName == ".." || QFileInfo(path).isDir())
            throw EIdeError("\"" + fileName + "\" is not a file name.");
        WriteFileAtomically(path, text.toUtf8());
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("Create New I2C Driver", "Error creating the file: " + QString::fromUtf8(e.what()),
                              TMsgDlgType::mtError);
        return;
    }
    // Set before accept(), so the caller finds the path when exec returns.
    CreatedFile = path;
    uDialogs::ShowMessage("Create New I2C Driver", "Driver created successfully:\r\n" + folder + fileName,
                          TMsgDlgType::mtInformation);
    accept();
}

// Joins the form's values into one text that is compared as a whole and not taken apart again. A
// form with no description, datasheet or notes gives
// "bme280|1.0.0||BME280|0x76|2|True|True|False|False||". Texts are trimmed, so a space added at
// the end of a field is no change.
QString TfrmI2CNewDriver::FormSignature() const {
    return QStringList{edtName->text().trimmed(),
                       edtVersion->text().trimmed(),
                       edtDescription->text().trimmed(),
                       edtChip->text().trimmed(),
                       edtAddr->text().trimmed(),
                       QString::number(cmbCategory->currentIndex()),
                       chkRead->isChecked() ? "True" : "False",
                       chkWrite->isChecked() ? "True" : "False",
                       chkReadWord->isChecked() ? "True" : "False",
                       chkSetBit->isChecked() ? "True" : "False",
                       mmoDatasheetText->toPlainText().trimmed(),
                       edtUserNotes->text().trimmed()}
        .join('|');
}

// Starts one agent run; a click during a run or with invalid fields does nothing more. The address
// may stay empty, as the agent can supply it.
void TfrmI2CNewDriver::GenerateAIClick() {
    if (agentThread || !ValidateInputs(false)) return;
    const TDriverInfo info = BuildDriverInfo();
    lblAIStatus->setText("Generating AI preview (research + generation, may take a few minutes)...");
    btnGenerateAI->setEnabled(false);
    btnCreate->setEnabled(false);
    // The old preview and log go before the log view is selected, so that view starts with its "No
    // activity yet." text.
    clearPreview();
    ActivityLog.clear();
    SelectDetailsView(0);
    pbAgent->show();
    // The worker must not read widgets, so everything it needs is copied into the request here, on
    // the main thread.
    TKivoI2CAgentRequest request;
    // The time down to the millisecond keeps the ids of successive runs apart.
    request.RequestId = "new-i2c-driver-" + QDateTime::currentDateTime().toString("yyyyMMddHHmmsszzz");
    request.Name = info.Name;
    request.Chip = info.Chip;
    request.Address = info.I2CAddr;
    request.Category = DriverTemplate::CategoryName(info.Category);
    request.Description = info.Description;
    request.Version = info.Version;
    request.DatasheetText = mmoDatasheetText->toPlainText();
    request.UserNotes = edtUserNotes->text().trimmed();
    request.Board = "generic";
    request.IncludeRead = info.IncludeRead;
    request.IncludeWrite = info.IncludeWrite;
    request.IncludeReadWord = info.IncludeReadWord;
    request.IncludeSetBit = info.IncludeSetBit;
    // The wizard may be gone when the agent ends (the IDE quitting): every
    // call back is queued to it through a guarded pointer.
    const QPointer<TfrmI2CNewDriver> self(this);
    // The thread keeps its own share of the stop flag. The agent gets a plain pointer to it, which
    // therefore stays valid even if the wizard is destroyed during the run.
    const std::shared_ptr<std::atomic<bool>> stop = cancel;
    agentThread = QThread::create([self, request, stop] {
        TKivoI2CAgentResponse response;
        uI2CAgent::RunI2CAgent(
            request, response, 600000,
            [self](const QString& text) {
                // The call is queued to the application object, not to the wizard, which may no
                // longer exist.
                QMetaObject::invokeMethod(qApp, [self, text] {
                    // Tested in the main thread, where the wizard is also destroyed, so it cannot
                    // disappear between this test and the lines below.
                    if (!self) return;
                    self->lblAIStatus->setText(text);
                    self->lblAIStatus->setToolTip(text);
                    self->ActivityLog += QTime::currentTime().toString("HH:mm:ss") + "  " + text + "\r\n";
                    // Redraws the details if the log is the view on show; another view is left
                    // undisturbed, and the new line appears when the user returns to the log.
                    if (self->DetailsView == 0) self->SelectDetailsView(0);
                }, Qt::QueuedConnection);
            },
            stop.get());
        // Posted after the agent has returned and to the same receiver, so progress lines queued
        // earlier are handled first.
        QMetaObject::invokeMethod(qApp, [self, response] {
            if (self) self->OnAgentDone(response);
        }, Qt::QueuedConnection);
    });
    // The thread object deletes itself once it has finished. OnAgentDone was queued before that
    // and drops the pointer, so agentThread is not left pointing to a deleted object.
    connect(agentThread, &QThread::finished, agentThread, &QObject::deleteLater);
    agentThread->start();
}

// Runs in the main thread at the end of a run. agentThread is cleared first, since reject() and
// GenerateAIClick take it as the sign of a run in progress.
void TfrmI2CNewDriver::OnAgentDone(const TKivoI2CAgentResponse& response) {
    agentThread = nullptr;
    btnGenerateAI->setEnabled(true);
    btnCreate->setEnabled(true);
    pbAgent->hide();
    // On failure the preview stays empty, as GenerateAIClick left it, and the two preview buttons
    // stay disabled.
    if (!response.Ok) {
        lblAIStatus->setText("AI preview failed.");
        uDialogs::ShowMessage("Create New I2C Driver",
                              "KIVO I2C agent failed:\r\n" + response.ErrorMessage + "\r\n\r\nCommand: " +
                                  response.CommandLine,
                              TMsgDlgType::mtError);
        return;
    }
    // The result is kept as a preview only; CreateClick does not use it until UseAICodeClick has
    // copied it.
    LastResponse = response;
    PreviewReady = true;
    mmoGeneratedCode->setPlainText(response.Code);
    ExplanationText = response.Explanation;
    SourcesText = response.Sources.trimmed().isEmpty() ? QString("No web sources returned.") : response.Sources.trimmed();
    ShowWarnings(response.Warnings);
    SelectDetailsView(1);
    btnUseAICode->setEnabled(true);
    btnDiscardAI->setEnabled(true);
    // The fallback is tested first, so a fallback template is announced as such even if it passed
    // validation.
    lblAIStatus->setText((response.FallbackUsed ? "AI preview ready (fallback template, review warnings): "
                          : response.Passed     ? "AI preview ready: "
                                                : "AI preview ready with validation warnings: ") +
                         response.FileName);
}

// Turns the preview into the code that Create will write.
void TfrmI2CNewDriver::UseAICodeClick() {
    if (!PreviewReady) return;
    AcceptedCode = LastResponse.Code;
    AcceptedFileName = LastResponse.FileName;
    // An address the agent found fills an empty box, but one the user typed is kept.
    if (edtAddr->text().trimmed().isEmpty() && !LastResponse.ResolvedAddress.isEmpty())
        edtAddr->setText(LastResponse.ResolvedAddress);
    // Taken after the address was filled in. Taken earlier, the wizard's own change would look
    // like an edit by the user, and Create would ask about it.
    AcceptedSignature = FormSignature();
    AIAccepted = true;
    lblAIStatus->setText((LastResponse.FallbackUsed ? "AI code accepted (fallback template, review warnings): "
                          : LastResponse.Passed     ? "AI code accepted: "
                                                    : "AI code accepted with validation warnings: ") +
                         AcceptedFileName);
}

// Drops the accepted code as well as the preview, so Create goes back to the template and requires
// an address again.
void TfrmI2CNewDriver::DiscardAIClick() {
    AcceptedCode.clear();
    AcceptedFileName.clear();
    AcceptedSignature.clear();
    AIAccepted = false;
    clearPreview();
    lblAIStatus->setText("AI preview discarded.");
}

// Empties what the preview shows. LastResponse keeps its content, but with PreviewReady false
// UseAICodeClick will not take it.
void TfrmI2CNewDriver::clearPreview() {
    PreviewReady = false;
    mmoGeneratedCode->clear();
    ExplanationText.clear();
    SourcesText.clear();
    HideWarnings();
    // Selecting the current view again redraws it, because mmoDetails holds a copy of the text
    // just cleared.
    SelectDetailsView(DetailsView);
    btnUseAICode->setEnabled(false);
    btnDiscardAI->setEnabled(false);
}

// Shows the log (0), the explanation (1) or the sources (2). The number indexes the three arrays
// without a check, so it must be within 0 to 2, and the arrays must keep the same order.
void TfrmI2CNewDriver::SelectDetailsView(int view) {
    DetailsView = view;
    const QString texts[] = {ActivityLog, ExplanationText, SourcesText};
    const char* empty[] = {"No activity yet.", "No AI preview generated.", "No sources yet."};
    const QString& text = texts[view];
    mmoDetails->setPlainText(text.trimmed().isEmpty() ? QString(empty[view]) : text);
    QToolButton* buttons[] = {btnViewLog, btnViewExplanation, btnViewSources};
    for (int i = 0; i < 3; ++i) uIDETheme::StyleButton(buttons[i], 5, i == view);
}

// One line gets 64 pixels, more than the formula's 58. Two lines give 80 and five give 146; six
// would give 168 and are held at 148, as is anything longer.
int TfrmI2CNewDriver::WarningsPanelHeight(int lines) {
    if (lines <= 0) return 0;
    return lines == 1 ? 64 : std::min(22 * lines + 36, 148);
}

void TfrmI2CNewDriver::ShowWarnings(const QString& text) {
    const QStringList lines = text.trimmed().split('\n');
    // The text is tested, not the number of lines: splitting an empty text still yields one empty
    // line.
    if (text.trimmed().isEmpty()) return HideWarnings();
    QStringList shown;
    // The split is at "\n", so a "\r\n" ending leaves a "\r" on the line, which is removed here.
    for (const QString& line : lines) shown << QString(line).remove('\r');
    mmoWarnings->setPlainText(shown.join('\n'));
    WarningsHeight = WarningsPanelHeight(int(lines.size()));
    pnlWarnings->setFixedHeight(WarningsHeight);
    // 36 pixels are set aside for the 28 pixel title and the gap below it. Five lines leave 146 -
    // 36 = 110, or 22 for each; with more lines the box scrolls.
    mmoWarnings->setFixedHeight(WarningsHeight - 36);
    pnlWarnings->show();
}

void TfrmI2CNewDriver::HideWarnings() {
    WarningsHeight = 0;
    pnlWarnings->hide();
}

// Cancel, Escape and the window's close button all end up here, so this one test keeps the dialog
// open during a run.
void TfrmI2CNewDriver::reject() {
    if (agentThread) {
        uDialogs::ShowMessage("Create New I2C Driver", "AI generation is still in progress. Please wait until it finishes.",
                              TMsgDlgType::mtInformation);
        return;
    }
    QDialog::reject();
}

TfrmI2CNewDriver::~TfrmI2CNewDriver() {
    // Going away with the agent still running: it is ended, and its end
    // event finds no wizard.
    *cancel = true;
    // The flag is raised before this wait, so the agent can stop early instead of holding up the
    // destructor for its whole run. The wait itself ends after 10000 ms at the latest.
    if (agentThread) agentThread->wait(10000);
}
