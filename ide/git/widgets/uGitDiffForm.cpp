/*
 * Shows one comparison of two versions of a file in a single reused window. ShowRequest empties
 * the window and picks one of three pages: a line diff in a read-only editor, two pictures side by
 * side, or a message with the sizes. In the line diff, viewLines has one entry per shown row and
 * changeStarts holds the 1-based rows where a run of changes begins; the navigation buttons and F7
 * step through the latter. Closing empties and hides the window, and the next ShowGitDiff fills it
 * again with its own request and discard callback.
 */
#include "git/widgets/uGitDiffForm.h"

#include "editor/uGitGutter.h"
#include "editor/uTextDiff.h"
#include "editor/widgets/uSynKIVOColor.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/JsonReader.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace uGitDiffForm {

// Goes by the suffix alone, without regard to case, so photo.PNG counts and the bytes are not
// looked at. ShowRequest deals with an image that then fails to load.
bool IsImageFile(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    return QStringList{"bmp", "png", "jpg", "jpeg", "gif", "ico"}.contains(ext);
}

QString CapitalizeFirst(const QString& text) { return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1); }

// Switches to KB from 1024 on: 1023 gives "1023 bytes", 1536 gives 1.5 KB with the decimal sign of
// the user's locale.
QString FormatByteSize(qint64 count) {
    if (count > 1023) return QLocale().toString(double(count) / 1024.0, 'f', 1) + " KB";
    return QString::number(count) + " bytes";
}

// Replaces lines by an indented form when the text is JSON packed into one or two lines, so that a
// small edit does not mark the whole file. Texts under 80 bytes are left alone. On false, lines is
// unchanged, since it is assigned after both parsing and dumping have succeeded.
bool ExpandCompactJson(const QByteArray& text, QStringList& lines) {
    if (lines.size() >= 3 || text.size() < 80) return false;
    // A UTF-8 byte order mark takes three bytes and must be passed over before the first bracket
    // is looked for.
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size() && (text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == ' ')) ++i;
    if (i >= text.size() || (text[i] != '[' && text[i] != '{')) return false;
    try {
        // The ordered type keeps the keys in the order of the file; sorted keys would show lines
        // in places where the file does not have them.
        const auto json = JsonReader::Parse<nlohmann::ordered_json>(text.mid(i), JsonReader::Message);
        // Invalid UTF-8 inside a string is replaced here instead of making dump throw, so such a
        // file can still be shown.
        const std::string pretty = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        lines = QString::fromStdString(pretty).split('\n');
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Makes the margin text of the 1-based row n: old number, a space, new number, each padded to
// width. A number of 0 is left blank: with width 3, Before 12 and Now 0 give " 12" and four
// spaces. A row out of range gives blanks of the same length.
QString FormatLineNumber(const std::vector<TDiffViewLine>& lines, int n, int width) {
    QString before, now;
    if (n >= 1 && n <= int(lines.size())) {
        const TDiffViewLine& l = lines[size_t(n - 1)];
        if (l.Before) before = QString::number(l.Before);
        if (l.Now) now = QString::number(l.Now);
    }
    return before.rightJustified(width) + " " + now.rightJustified(width);
}

// Expects starts in ascending order and wraps around at both ends. With starts 4, 10 and 20, next
// from 10 gives 20 and next from 20 gives 4, while previous from 4 gives 20. An empty list gives
// 0, which is no row.
int ChangeTarget(const std::vector<int>& starts, int caret, bool next) {
    if (starts.empty()) return 0;
    if (next) {
        for (int s : starts)
            if (s > caret) return s;
        return starts.front();
    }
    for (auto it = starts.rbegin(); it != starts.rend(); ++it)
        if (*it < caret) return *it;
    return starts.back();
}

}  // namespace uGitDiffForm

using namespace uGitDiffForm;

namespace {
constexpr int RemovedMarker = 1, AddedMarker = 2;
constexpr int LineNumberStyle = 33;

QPushButton* ToolButton(QWidget* parent, const QString& caption, const QString& hint, int kind) {
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(hint);
    b->setFixedHeight(30);
    uIDETheme::StyleButton(b, kind, false);
    return b;
}
}  // namespace

// Builds a header with the titles and buttons above a stack of three pages: editor, pictures and
// message. The show methods switch between the pages; nothing is built per request.
TFormGitDiff::TFormGitDiff(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("GitDiffForm");
    setWindowTitle("Changes");
    resize(980, 680);
    setMinimumSize(520, 300);
    setStyleSheet("TFormGitDiff { background: #262931; } QLabel { color: #d6dae2; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* top = new QWidget(this);
    top->setFixedHeight(58);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(12, 6, 10, 6);
    auto* texts = new QVBoxLayout;
    titleLabel = new QLabel(top);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    summaryLabel = new QLabel(top);
    summaryLabel->setStyleSheet("color: #9aa0ae;");
    texts->addWidget(titleLabel);
    texts->addWidget(summaryLabel);
    topLayout->addLayout(texts, 1);
    prevButton = ToolButton(top, "Previous change", "Go to the previous change (Shift+F7)", 0);
    nextButton = ToolButton(top, "Next change", "Go to the next change (F7)", 0);
    discardButton = ToolButton(top, "Discard changes...", "Put the file back as it is in the last commit", 3);
    prevButton->setFixedWidth(130);
    nextButton->setFixedWidth(130);
    discardButton->setFixedWidth(152);
    topLayout->addWidget(prevButton);
    topLayout->addWidget(nextButton);
    topLayout->addWidget(discardButton);
    layout->addWidget(top);
    connect(prevButton, &QPushButton::clicked, this, [this] { GoToChange(false); });
    connect(nextButton, &QPushButton::clicked, this, [this] { GoToChange(true); });
    // The form does not discard anything itself. The callback gets the form, and without a
    // callback the click has no effect.
    connect(discardButton, &QPushButton::clicked, this, [this] {
        if (OnDiscard) OnDiscard(this);
    });

    body = new QStackedWidget(this);
    layout->addWidget(body, 1);

    editor = new QsciScintilla(body);
    editor->setReadOnly(true);
    editor->setFrameShape(QFrame::NoFrame);
    const QFont mono("DejaVu Sans Mono", 10);
    editor->setFont(mono);
    // Has to come before plainStyles, which copies the default style, font included, onto all the
    // others.
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, QsciScintillaBase::STYLE_DEFAULT, mono.family().toUtf8().constData());
    plainStyles();
    // The caret is invisible but still in use: its line is where GoToChange starts from.
    editor->setCaretWidth(0);
    editor->setCaretLineVisible(false);
    editor->setEdgeMode(QsciScintilla::EdgeNone);
    // A text margin, because each row carries two numbers of our own, which the editor's built-in
    // numbering cannot show.
    editor->setMarginType(0, QsciScintilla::TextMarginRightJustified);
    editor->setMarginsBackgroundColor(QColor(26, 28, 34));
    editor->setMarginsForegroundColor(QColor(110, 117, 133));
    editor->setMarginsFont(mono);
    editor->setMarginWidth(1, 0);
    editor->setMarginWidth(2, 0);
    editor->setFolding(QsciScintilla::NoFoldStyle);
    editor->markerDefine(QsciScintilla::Background, RemovedMarker);
    editor->setMarkerBackgroundColor(QColor(76, 37, 40), RemovedMarker);
    editor->markerDefine(QsciScintilla::Background, AddedMarker);
    editor->setMarkerBackgroundColor(QColor(31, 62, 43), AddedMarker);
    body->addWidget(editor);
    // The editor takes Escape and F7 for itself: the window's keys come first.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);

    imagePanel = new QWidget(body);
    imagePanel->setStyleSheet("background: #1e2027;");
    auto* sides = new QHBoxLayout(imagePanel);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(2);
    // Takes the label members by reference to the pointer, so that each call creates one side and
    // stores its labels in the form.
    auto addSide = [&](QLabel*& caption, QLabel*& image, const QString& text) {
        auto* side = new QWidget(imagePanel);
        side->setStyleSheet("background: #1a1c22;");
        auto* v = new QVBoxLayout(side);
        caption = new QLabel(text, side);
        caption->setAlignment(Qt::AlignCenter);
        caption->setStyleSheet("color: #9aa0ae;");
        image = new QLabel(side);
        image->setAlignment(Qt::AlignCenter);
        // Without an explicit minimum a label asks for the full size of its pixmap, and the window
        // could not be made smaller than the pictures.
        image->setMinimumSize(1, 1);
        v->addWidget(caption);
        v->addWidget(image, 1);
        sides->addWidget(side, 1);
    };
    addSide(beforeCaption, beforeImage, "Before");
    addSide(nowCaption, nowImage, "Now");
    body->addWidget(imagePanel);

    messageLabel = new QLabel(body);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setStyleSheet("color: #9aa0ae;");
    body->addWidget(messageLabel);
}

// The text's colours on every style. Without a lexer QScintilla's own
// colour setters touch style 0 only, and a style clear copies the default
// style (black text) over it: the default style is set first.
void TFormGitDiff::plainStyles() {
    const QColor text(232, 232, 232), paper(26, 28, 34);
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, QsciScintillaBase::STYLE_DEFAULT, text);
    editor->SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, QsciScintillaBase::STYLE_DEFAULT, paper);
    editor->SendScintilla(QsciScintillaBase::SCI_STYLECLEARALL);
    editor->setColor(text);
    editor->setPaper(paper);
}

// Switches between the code colours and plain text. The lexer is created at the first .kvo text,
// belongs to the form and is reused afterwards. When it is taken off, plainStyles has to set the
// dark colours again on all styles.
void TFormGitDiff::setHighlighted(bool kvo) {
    if (kvo) {
        if (!kvoLexer) kvoLexer = new TSynKIVOColor(this);
        if (editor->lexer() != kvoLexer) editor->setLexer(kvoLexer);
    } else if (editor->lexer()) {
        editor->setLexer(nullptr);
        plainStyles();
    }
    // A lexer brings its own margin style: the numbers keep the gutter's colours.
    editor->setMarginsBackgroundColor(QColor(26, 28, 34));
    editor->setMarginsForegroundColor(QColor(110, 117, 133));
    const QFont mono("DejaVu Sans Mono", 10);
    editor->setMarginsFont(mono);
}

// Returning true keeps the key from the editor. Keys that handleKey does not know go on, so
// scrolling and copying work as usual.
bool TFormGitDiff::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == editor || watched == editor->viewport()) && event->type() == QEvent::KeyPress &&
        handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Shared by the event filter and keyPressEvent; the result tells whether the key was used up.
// Escape goes through close and so through closeEvent.
bool TFormGitDiff::handleKey(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
    } else if (event->key() == Qt::Key_F7) {
        // Plain F7 goes forward, with Shift it goes back.
        GoToChange(!(event->modifiers() & Qt::ShiftModifier));
    } else {
        return false;
    }
    event->accept();
    return true;
}

QString TFormGitDiff::Summary() const { return summaryLabel->text(); }
QString TFormGitDiff::Title() const { return titleLabel->text(); }
QString TFormGitDiff::MessageText() const { return messageLabel->text(); }
QString TFormGitDiff::BeforeCaption() const { return beforeCaption->text(); }
QString TFormGitDiff::NowCaption() const { return nowCaption->text(); }
// Asks for the button's own hidden state: isVisible would also be false whenever the window itself
// is not on screen.
bool TFormGitDiff::NavigationVisible() const { return !nextButton->isHidden(); }
bool TFormGitDiff::DiscardVisible() const { return !discardButton->isHidden(); }

// The editor counts from 0, while changeStarts and GoToLine count from 1.
int TFormGitDiff::CaretLine() const {
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    return line + 1;
}

// The row lists describe the text in the editor, so they are emptied together with it; a leftover
// changeStarts would send F7 to rows that are gone. The labels keep their text until the next
// request.
void TFormGitDiff::clear() {
    editor->markerDeleteAll();
    editor->clearMarginText();
    editor->clear();
    beforeImage->clear();
    nowImage->clear();
    viewLines.clear();
    changeStarts.clear();
}

void TFormGitDiff::ShowRequest(const TGitDiffRequest& request) {
    clear();
    // Must be set before showImageDiff, since loadImageSide takes the picture format from this
    // path.
    filePath = request.Path;
    setWindowTitle("Changes - " + request.Path);
    titleLabel->setText(request.Path);
    added = deleted = 0;
    // Both start hidden; showTextDiff is the one that shows them again, when there is a change to
    // go to.
    prevButton->hide();
    nextButton->hide();
    discardButton->setVisible(request.CanDiscard);
    // One binary side is enough to rule out the line diff. A side that does not exist is not
    // examined.
    const bool binary = (request.LeftExists && uGitGutter::LooksBinary(request.LeftText)) ||
                        (request.RightExists && uGitGutter::LooksBinary(request.RightText));
    // An image suffix keeps a file out of the text view even if its bytes look like text. If
    // either picture cannot be decoded, the last branch shows sizes instead.
    if (!binary && !IsImageFile(request.Path)) {
        viewMode = vmText;
        showTextDiff(request);
    } else if (IsImageFile(request.Path) && showImageDiff(request)) {
        viewMode = vmImage;
    } else {
        viewMode = vmBinary;
        showBinaryInfo(request);
    }
}

// Merges both versions into one text, with removed and added rows in place, and marks them by
// colour. A missing side stays an empty list, so the other one appears as wholly added or removed.
void TFormGitDiff::showTextDiff(const TGitDiffRequest& r) {
    QStringList left, right;
    if (r.LeftExists) uGitGutter::SplitTextIntoLines(r.LeftText, left);
    if (r.RightExists) uGitGutter::SplitTextIntoLines(r.RightText, right);
    bool json = false;
    // Indenting is tried when every existing side has fewer than three lines. If one version is
    // already spread over many lines, both stay as they are in the file.
    if ((!r.LeftExists || left.size() < 3) && (!r.RightExists || right.size() < 3)) {
        if (r.LeftExists) json |= ExpandCompactJson(r.LeftText, left);
        if (r.RightExists) json |= ExpandCompactJson(r.RightText, right);
    }
    const TLineDiffScript script = uTextDiff::DiffLines(left, right);
    uTextDiff::CountChanges(script, added, deleted);
    QStringList merged;
    int previousKind = 0;
    for (const TLineDiffOp& op : script) {
        // Indices count from 0 and shown numbers from 1; a result of 0 is what FormatLineNumber
        // leaves blank.
        viewLines.push_back({op.Kind, op.IndexA + 1, op.IndexB + 1});
        // Kind 1 is a removed line, which exists on the left only; other rows take their text from
        // the right.
        merged << (op.Kind == 1 ? left[op.IndexA] : right[op.IndexB]);
        // Records the first row of each run of changes, so a removed line followed by its
        // replacement is one stop. Kinds 0, 1, 2, 0, 2 give the starts 2 and 5.
        if (op.Kind != 0 && (viewLines.size() == 1 || previousKind == 0)) changeStarts.push_back(int(viewLines.size()));
        previousKind = op.Kind;
    }
    // The digits of the longer side's line count, at least 3: 12000 lines give 5.
    numberWidth = std::max<int>(3, int(QString::number(std::max(left.size(), right.size())).size()));
    // A .kvo file in the code editor's colours; JSON shown indented is plain.
    setHighlighted(r.Kvo && !json);
    // The text goes in before the margin texts and markers, because both are attached to lines
    // that must already exist.
    editor->setText(merged.join('\n'));
    // The width is measured on a string of zeros: for 5 digits that is 12 characters, one more
    // than the 11 that FormatLineNumber produces.
    editor->setMarginWidth(0, QString(numberWidth * 2 + 2, '0'));
    for (int i = 0; i < int(viewLines.size()); ++i) {
        editor->setMarginText(i, FormatLineNumber(viewLines, i + 1, numberWidth), LineNumberStyle);
        if (viewLines[size_t(i)].Kind == 1) editor->markerAdd(i, RemovedMarker);
        if (viewLines[size_t(i)].Kind == 2) editor->markerAdd(i, AddedMarker);
    }
    // Missing sides are tested before the counts, as a new or deleted file has counted lines too.
    QString summary;
    if (!r.LeftExists)
        summary = "New file: it is not in " + r.LeftTitle + ".";
    else if (!r.RightExists)
        summary = "Deleted file: this is what it had in " + r.LeftTitle + ".";
    else if (added == 0 && deleted == 0)
        summary = "No changes in the text between " + r.LeftTitle + " and " + r.RightTitle + ".";
    else
        summary = QString("+%1  -%2    from %3 to %4").arg(added).arg(deleted).arg(r.LeftTitle, r.RightTitle);
    if (json) summary += "   (JSON shown indented: in the file it is a single line)";
    if (!r.Note.isEmpty()) summary += "   " + r.Note;
    summaryLabel->setText(summary);
    prevButton->setVisible(!changeStarts.empty());
    nextButton->setVisible(!changeStarts.empty());
    body->setCurrentWidget(editor);
    if (changeStarts.empty()) {
        editor->setCursorPosition(0, 0);
        editor->setFirstVisibleLine(0);
    } else {
        GoToLine(changeStarts.front());
    }
}

// Fills one half of the image page. A side that does not exist is a success with a caption of its
// own; false means that the bytes could not be decoded.
bool TFormGitDiff::loadImageSide(QLabel* image, QLabel* caption, const QString& title, bool exists,
                                 const QByteArray& bytes) {
    image->clear();
    if (!exists) {
        caption->setText(title + ": the file does not exist");
        return true;
    }
    QString format = QFileInfo(filePath).suffix().toLower();
    if (format == "jpeg") format = "jpg";
    const QImage picture = QImage::fromData(bytes, format.toLatin1().constData());
    if (picture.isNull()) return false;
    // Gives the size of the picture itself, not of the scaled copy below it.
    caption->setText(QString("%1: %2 x %3, %4").arg(title).arg(picture.width()).arg(picture.height()).arg(FormatByteSize(bytes.size())));
    // Fitted into 440 x 560 with its proportions, up as well as down: 880 x 560 becomes 440 x 280,
    // and a 16 x 16 icon becomes 440 x 440. The fast mode does not smooth, which keeps the pixels
    // of small icons distinct.
    image->setPixmap(QPixmap::fromImage(picture).scaled(QSize(440, 560), Qt::KeepAspectRatio, Qt::FastTransformation));
    return true;
}

// Both sides have to load before the page is switched. On false ShowRequest puts up the message
// page, so a half-filled image page is not shown.
bool TFormGitDiff::showImageDiff(const TGitDiffRequest& r) {
    if (!loadImageSide(beforeImage, beforeCaption, CapitalizeFirst(r.LeftTitle), r.LeftExists, r.LeftText)) return false;
    if (!loadImageSide(nowImage, nowCaption, CapitalizeFirst(r.RightTitle), r.RightExists, r.RightText)) return false;
    body->setCurrentWidget(imagePanel);
    // Compares the bytes of the files: the same picture saved with another compression counts as
    // different.
    QString summary = r.LeftText == r.RightText
                          ? QStringLiteral("The two images are the same.")
                          : "Image: " + r.LeftTitle + " on the left, " + r.RightTitle + " on the right.";
    if (!r.Note.isEmpty()) summary += "   " + r.Note;
    summaryLabel->setText(summary);
    return true;
}

// Also the way out for image files that cannot be decoded. An existing side is given with its
// size, and equality is stated just when both sides exist.
void TFormGitDiff::showBinaryInfo(const TGitDiffRequest& r) {
    auto side = [](const QString& title, bool exists, const QByteArray& bytes) {
        return CapitalizeFirst(title) + (exists ? ": " + FormatByteSize(bytes.size()) : QString(": the file does not exist"));
    };
    QString text = "This file is not text: its changes cannot be shown line by line.\n\n" +
                   side(r.LeftTitle, r.LeftExists, r.LeftText) + "\n" + side(r.RightTitle, r.RightExists, r.RightText);
    if (r.LeftExists && r.RightExists && r.LeftText == r.RightText) text += "\n\nThe two versions are the same.";
    messageLabel->setText(text);
    body->setCurrentWidget(messageLabel);
    summaryLabel->setText("Binary file");
}

// Puts the caret on the 1-based row n and scrolls so that about a third of the screen lies above
// it. With 30 visible rows, row 50 gets 39 as the first visible line counted from 0, leaving ten
// rows above; row 8 shows the text from the top. Rows outside the text are ignored.
void TFormGitDiff::GoToLine(int n) {
    if (n < 1 || n > editor->lines()) return;
    editor->setCursorPosition(n - 1, 0);
    const int visible = int(editor->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    const int third = visible / 3;
    editor->setFirstVisibleLine(third < n ? n - third - 1 : 0);
}

// Starts from the caret, which GoToLine then moves to the target, so repeated calls walk through
// the changes. On the image and message pages it does nothing.
void TFormGitDiff::GoToChange(bool next) {
    if (viewMode != vmText || changeStarts.empty()) return;
    GoToLine(ChangeTarget(changeStarts, CaretLine(), next));
}

// Takes the keys that do not pass through the editor's filter, for instance while a button has the
// focus.
void TFormGitDiff::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event)) QWidget::keyPressEvent(event);
}

// Hides the window in place of closing it, and ignores the event so that Qt does not carry out the
// close itself. Emptying it first releases the texts and pictures, and the lexer is detached until
// the next .kvo file.
void TFormGitDiff::closeEvent(QCloseEvent* event) {
    clear();
    setHighlighted(false);
    hide();
    event->ignore();
}

namespace uGitDiffForm {

namespace {
// Becomes null by itself when the form is deleted, so GitDiffForm can build a new one and
// DeleteForm then deletes null, which does nothing.
QPointer<TFormGitDiff> theForm;
void DeleteForm() { delete theForm.data(); }
}  // namespace

TFormGitDiff* GitDiffForm() {
    if (!theForm) {
        theForm = new TFormGitDiff(nullptr);
        // A window of the application's own: it goes with the application.
        static bool registered = false;
        // Registered once, even if the form is created again; the routine deletes whichever form
        // exists when the application ends.
        if (!registered) qAddPostRoutine(DeleteForm);
        registered = true;
    }
    return theForm;
}

// The callback is replaced with each request, so the discard button cannot act for the file shown
// before. An empty callback is allowed.
void ShowGitDiff(const TGitDiffRequest& request, std::function<void(TFormGitDiff*)> onDiscard) {
    TFormGitDiff* form = GitDiffForm();
    form->OnDiscard = std::move(onDiscard);
    form->ShowRequest(request);
    form->show();
    form->raise();
    form->activateWindow();
}

// Works on the pointer directly, as GitDiffForm would create a window just to close it.
void CloseGitDiff() {
    if (theForm && theForm->isVisible()) theForm->close();
}

}  // namespace uGitDiffForm
