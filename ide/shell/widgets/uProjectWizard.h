// The window through which work starts: a new project, a recent project, a
// project made from an example, or the main window's open dialog. The
// creation itself is TProjectCreator's; this is its window, two pages and two
// lists of cards.
#pragma once

#include "shell/IdeServices.h"
#include "shell/uProjectCreation.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TProjectManager;

class TFormProjectWizard : public QDialog {
    Q_OBJECT
public:
    // Modal results besides 0 (keep open).
    static constexpr int mrOK = 1, mrCancel = 2, mrYes = 6;
    // Between the fields of a list row: no name, path or text can hold it.
    static constexpr QChar RowSeparator = QChar(0);
    static QString JoinRow(const QStringList& fields);
    // The fields of a row, trimmed; a row of fewer than three fields is all title.
    static QStringList SplitRow(const QString& row);

    explicit TFormProjectWizard(TProjectManager& manager, QWidget* parent = nullptr);

    void FormCreate();
    void FormActivate();
    void BCButtonNewProjectClick();
    void BCBLoadProjectClick() { done(mrYes); }
    void BCButtonFinishClick();
    void BCButtonCancelClick();
    void BCButtonBrowseClick();
    void EditProjectNameChange();
    void CheckBoxCreateLicenseChange();
    void PageControl1Change(int page);
    void ListBoxRecentProjectsDblClick();
    void ListBoxExampleProjectsDblClick();
    void LoadRecentList();
    void LoadExamples();
    void LoadLicenses();
    void DrawLogo();
    void UpdateFinishButton();
    void UpdateDirectoryFromName();
    // The fields of the configuration page into the creator.
    void CollectConfig();

    // Set for the first show: Cancel then ends the IDE (result Cancel with
    // no project) instead of returning to it.
    bool TerminateOnCancel = false;
    bool Terminated = false;
    // The folder dialog of "Browse..." (empty: cancelled); a seam for tests.
    std::function<QString(QWidget*)> PickFolder;

    TProjectCreator Creator;
    int PageIndex = 0;
    QString ChosenExample;

    QTabWidget* PageControl1 = nullptr;
    QLabel* LabelSubTitle = nullptr;
    QLabel* ImageLogo = nullptr;
    QPushButton* BCButtonNewProject = nullptr;
    QPushButton* BCButtonLoadProject1 = nullptr;
    QListWidget* ListBoxRecentProjects = nullptr;
    QListWidget* ListBoxExampleProjects = nullptr;
    QLineEdit* EditProjectName = nullptr;
    QLineEdit* EditProjectDirectory = nullptr;
    QPushButton* BCButtonBrowse = nullptr;
    QLineEdit* EditAuthor = nullptr;
    QLineEdit* EditVersion = nullptr;
    QPlainTextEdit* MemoProjectDescription = nullptr;
    QComboBox* ComboBoxLicense1 = nullptr;
    QCheckBox* CheckBoxCreateGitRepo1 = nullptr;
    QCheckBox* CheckBoxCreateReadme1 = nullptr;
    QCheckBox* CheckBoxCreateLicense1 = nullptr;
    QPushButton* BCButtonFinish = nullptr;
    QPushButton* BCButtonCancel = nullptr;

    static constexpr TColor NameValidColor = 0xE2DAD6;    // #D6DAE2
    static constexpr TColor NameInvalidColor = 0x727AE0;  // #E07A72

    // Escape and the window's close button are the Cancel button.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TProjectManager& manager;
};
