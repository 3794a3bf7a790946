// The change viewer: one file between two versions, as one merged listing on
// a read-only editor (removed lines on dark red, added on dark green, the
// line numbers before and now in the margin), two pictures side by side for
// an image, or the two sizes for anything else. One window, reused.
#pragma once

#include "git/uSourceControl.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;
class QsciScintilla;
class TSynKIVOColor;

struct TDiffViewLine {
    std::int32_t Kind = 0;  // 0 same, 1 removed, 2 added
    std::int32_t Before = 0;
    std::int32_t Now = 0;
};

namespace uGitDiffForm {
bool IsImageFile(const QString& path);
QString CapitalizeFirst(const QString& text);
QString FormatByteSize(qint64 count);
// A short (under 3 lines, at least 80 characters) JSON text as its indented
// lines; false, lines untouched, for anything else.
bool ExpandCompactJson(const QByteArray& text, QStringList& lines);
// The margin text of editor line n (1-based): both numbers right-aligned.
QString FormatLineNumber(const std::vector<TDiffViewLine>& lines, int n, int width);
// The block start to jump to from the caret's line; wraps around; 0 for none.
int ChangeTarget(const std::vector<int>& starts, int caretLine, bool next);
}  // namespace uGitDiffForm

class TFormGitDiff : public QWidget {
    Q_OBJECT
public:
    enum TViewMode { vmText, vmImage, vmBinary };

    explicit TFormGitDiff(QWidget* parent = nullptr);

    void ShowRequest(const TGitDiffRequest& request);
    void GoToChange(bool next);
    void GoToLine(int line);

    QString FilePath() const { return filePath; }
    TViewMode ViewMode() const { return viewMode; }
    QString Summary() const;
    QString Title() const;
    QString MessageText() const;
    QString BeforeCaption() const;
    QString NowCaption() const;
    int AddedCount() const { return added; }
    int DeletedCount() const { return deleted; }
    int NumberWidth() const { return numberWidth; }
    const std::vector<TDiffViewLine>& ViewLines() const { return viewLines; }
    const std::vector<int>& ChangeStarts() const { return changeStarts; }
    bool NavigationVisible() const;
    bool DiscardVisible() const;
    QsciScintilla* Editor() const { return editor; }
    // The caret's 1-based line.
    int CaretLine() const;

    std::function<void(TFormGitDiff*)> OnDiscard;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTextDiff(const TGitDiffRequest& request);
    bool showImageDiff(const TGitDiffRequest& request);
    void showBinaryInfo(const TGitDiffRequest& request);
    bool loadImageSide(QLabel* image, QLabel* caption, const QString& title, bool exists, const QByteArray& bytes);
    void clear();
    void plainStyles();
    void setHighlighted(bool kvo);
    // Escape, F7 and Shift+F7; false for any other key.
    bool handleKey(QKeyEvent* event);

    QLabel* titleLabel;
    QLabel* summaryLabel;
    QLabel* messageLabel;
    QLabel* beforeCaption;
    QLabel* nowCaption;
    QLabel* beforeImage;
    QLabel* nowImage;
    QPushButton* prevButton;
    QPushButton* nextButton;
    QPushButton* discardButton;
    QStackedWidget* body;
    QWidget* imagePanel;
    QsciScintilla* editor;
    // The code colours of a .kvo file (a lexer serves one editor).
    TSynKIVOColor* kvoLexer = nullptr;
    std::vector<TDiffViewLine> viewLines;
    std::vector<int> changeStarts;
    int numberWidth = 3;
    TViewMode viewMode = vmText;
    QString filePath;
    int added = 0, deleted = 0;
    bool placed = false;
};

namespace uGitDiffForm {
// The one viewer, made on first use.
TFormGitDiff* GitDiffForm();
void ShowGitDiff(const TGitDiffRequest& request, std::function<void(TFormGitDiff*)> onDiscard);
void CloseGitDiff();
}  // namespace uGitDiffForm
