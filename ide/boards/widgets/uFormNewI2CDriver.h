// Create New I2C Driver: the wizard that files a new driver source from its
// fields and the driver template, in the library's folder of its category.
#pragma once

#include "boards/DriverTemplate.h"
#include "boards/uI2CAgent.h"

#include <QDialog>
#include <QPointer>
#include <atomic>
#include <memory>

class QThread;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

class TfrmI2CNewDriver : public QDialog {
    Q_OBJECT
public:
    explicit TfrmI2CNewDriver(QWidget* parent = nullptr);
    ~TfrmI2CNewDriver() override;

    // The first failing check's message is shown and its field focused.
    bool ValidateInputs(bool addressRequired);
    TDriverInfo BuildDriverInfo() const;
    // Writes the driver; the dialog closes with OK when it was written.
    void CreateClick();
    // The twelve fields joined with "|": what an accepted AI result was made for.
    QString FormSignature() const;
    void GenerateAIClick();
    void UseAICodeClick();
    void DiscardAIClick();
    void OnAgentDone(const TKivoI2CAgentResponse& response);
    // 0 the activity log, 1 the explanation, 2 the sources.
    void SelectDetailsView(int view);
    // The warnings panel grows with its lines: 64 for one, 22 a line + 36, at most 148.
    void ShowWarnings(const QString& text);
    void HideWarnings();
    static int WarningsPanelHeight(int lines);
    bool AgentRunning() const { return agentThread != nullptr; }

    bool PreviewReady = false, AIAccepted = false;
    TKivoI2CAgentResponse LastResponse;
    QString AcceptedCode, AcceptedFileName, AcceptedSignature, ActivityLog, ExplanationText, SourcesText;
    int DetailsView = 0, WarningsHeight = 0;

    QString DriversFolder;  // with a trailing "/"
    QString CreatedFile;

    QLineEdit *edtName, *edtVersion, *edtDescription, *edtChip, *edtAddr, *edtUserNotes;
    QComboBox* cmbCategory;
    QCheckBox *chkRead, *chkWrite, *chkReadWord, *chkSetBit;
    QPlainTextEdit *mmoDatasheetText, *mmoGeneratedCode;
    QPushButton *btnGenerateAI, *btnCancel, *btnCreate, *btnUseAICode, *btnDiscardAI;
    QPlainTextEdit *mmoDetails, *mmoWarnings;
    QToolButton *btnViewLog, *btnViewExplanation, *btnViewSources;
    QWidget* pnlWarnings;
    QProgressBar* pbAgent;
    QLabel* lblAIStatus;

protected:
    void reject() override;

private:
    void clearPreview();
    QThread* agentThread = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
};
