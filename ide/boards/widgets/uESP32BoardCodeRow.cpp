// The board-code row of the Hardware Profiles panel: where the board's code
// lives, a button that opens it, and the main file's import of Board.gen.kvo.
#include "boards/BoardCode.h"
#include "boards/widgets/uESP32Tool.h"
#include "shell/IdeServices.h"
#include "shell/uHostNames.h"
#include "shell/uProjectManager.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Colours of the row (RGB): captions, values.
constexpr char kCaption[] = "color: #9AA0AE; font-size: 15px;";
constexpr char kValue[] = "color: #D6DAE2; font-size: 15px;";
constexpr char kNote[] = "color: #9AA0AE; font-size: 13px;";
}  // namespace

// Builds the row and its note inside pnlProfiles and connects the controls. It sets no state from
// the project: the texts, the tick and the enabled states come from RefreshBoardCodePanel. The
// event filters go on last, when the widgets of the row exist.
void TFormESP32::createBoardCodePanel(QFormLayout* form) {
    auto* title = new QLabel("Board code :", pnlProfiles);
    title->setStyleSheet(kCaption);
    lblBoardCodeValue = new QLabel(pnlProfiles);
    lblBoardCodeValue->setObjectName("lblBoardCodeValue");
    lblBoardCodeValue->setStyleSheet(kValue);
    // Keeps the button from moving up against a short location text.
    lblBoardCodeValue->setMinimumWidth(340);
    btEditBoardCode = actionButton("btEditBoardCode", "Edit Board Code");
    btEditBoardCode->setToolTip("Open the code of this board in the editor: what the board needs before a program "
                                "runs on it (a power latch, a codec...). The first time, the project takes it from "
                                "the hardware profile");
    auto* row = new QHBoxLayout;
    row->addWidget(lblBoardCodeValue, 1);
    row->addWidget(btEditBoardCode);
    form->addRow(title, row);

    cbUseBoardCode = new QCheckBox("Use the board code in this project", pnlProfiles);
    cbUseBoardCode->setObjectName("cbUseBoardCode");
    cbUseBoardCode->setStyleSheet(kValue);
    cbUseBoardCode->setToolTip("The main file of the project imports \"Board.gen.kvo\", which runs the code of the "
                               "board the program is built for. On " + uHostNames::Host() +
                               ", or on a board without code, it does nothing");
    form->addRow(cbUseBoardCode);
    lblBoardCodeNote = new QLabel(pnlProfiles);
    lblBoardCodeNote->setObjectName("lblBoardCodeNote");
    lblBoardCodeNote->setStyleSheet(kNote);
    // The indent shows that the note belongs to the checkbox above it.
    lblBoardCodeNote->setContentsMargins(20, 0, 0, 0);
    form->addRow(lblBoardCodeNote);

    connect(btEditBoardCode, &QToolButton::clicked, this, [this] {
        QString message;
        if (!BoardCode::OpenBoardCode(Model.SourceHwProfile, EdDeviceName->text(), message))
            uDialogs::ShowMessage("ESP32 Tools", message, TMsgDlgType::mtError);
        // Runs after success and failure alike, since opening the code for the first time can
        // change the location shown.
        RefreshBoardCodePanel();
    });
    // clicked, not toggled: the refresh's own setChecked is no user's choice.
    connect(cbUseBoardCode, &QCheckBox::clicked, this, [this](bool checked) {
        QString message;
        if (!BoardCode::SetBoardCodeImport(checked, message))
            uDialogs::ShowMessage("ESP32 Tools", message, TMsgDlgType::mtError);
        // The click has already changed the tick. If the import could not be changed, this puts
        // the tick back to what the project's files say.
        RefreshBoardCodePanel();
    });
    // The main file may change in the editor or the explorer meanwhile.
    for (QWidget* w : std::initializer_list<QWidget*>{pnlProfiles, btEditBoardCode, cbUseBoardCode})
        w->installEventFilter(this);
}

// Reads the state afresh from the project's files on each call and keeps no copy, so edits made
// elsewhere show up at the next refresh.
void TFormESP32::RefreshBoardCodePanel() {
    // The checkbox stands for the whole row: until createBoardCodePanel has made it, there is
    // nothing to update.
    if (!cbUseBoardCode) return;
    lblBoardCodeValue->setText(BoardCode::BoardCodeLocation(Model.SourceHwProfile, EdDeviceName->text()));
    const QString importing = BoardCode::FileImportingBoardCode();
    // The tick means that some file imports the board code. Setting it emits toggled but not
    // clicked, so the handler that edits the import does not run.
    cbUseBoardCode->setChecked(!importing.isEmpty());
    TProjectNode* main = BoardCode::MainCodeNode();
    cbUseBoardCode->setEnabled(main != nullptr);
    // Editing needs an open project folder but no main file, so the button can be enabled while
    // the checkbox is not.
    btEditBoardCode->setEnabled(ProjectManager && !ProjectManager->ProjectFolder.isEmpty());
    // The order matters: the null test comes before the branches that read main->FullPath, and an
    // import already found is reported before asking whether the main file could have one. The
    // last branch, with no import yet and a main file that can see Board.gen.kvo, tells what
    // ticking the box will do.
    if (!main)
        lblBoardCodeNote->setText("The project has no main code file.");
    else if (!importing.isEmpty())
        lblBoardCodeNote->setText(importing + " imports \"Board.gen.kvo\".");
    else if (!BoardCode::SeesBoardGen(main->FullPath))
        lblBoardCodeNote->setText(QFileInfo(main->FullPath).fileName() +
                                  " is outside the Code folder: it cannot import \"Board.gen.kvo\".");
    else
        lblBoardCodeNote->setText("Adds import \"Board.gen.kvo\" to " + QFileInfo(main->FullPath).fileName() + ".");
}
