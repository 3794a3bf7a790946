/*
 * Gathers log calls in memory and writes them in batches to two views: a read-only coloured text
 * and a hidden message list. The append calls queue entries and schedule() decides when Flush()
 * writes them: on the next turn of the event loop, or at once when many have gathered. Code that
 * reads or changes the text directly flushes first, so that everything stays in the order it was
 * logged. Keys typed into the text are caught by the event filter, handed to KeySink and echoed at
 * the end.
 */
#include "shell/widgets/uOutputWin.h"

#include "shell/uAtomicWrite.h"
#include "shell/uOutputLog.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TOutputWin* OutputWin = nullptr;

namespace {
// Past this many gathered calls the batch is written at once, so memory stays
// bounded even when the event loop does not run.
constexpr std::size_t FlushAt = 512;
}  // namespace

QString uOutputWin::FlatButtonSheet() {
    using namespace uIDETheme;
    // The five colours go in with one arg call, so their order is the order of the placeholders:
    // background, text, hover, pressed, disabled text.
    return QString("QPushButton { background: %1; color: %2; border: none; border-radius: 0; }"
                   "QPushButton:hover { background: %3; color: white; }"
                   "QPushButton:pressed { background: %4; color: white; }"
                   "QPushButton:disabled { color: %5; }")
        .arg(ToQColor(0x5C4C45).name(), ToQColor(0xE2DAD6).name(), ToQColor(0x867168).name(),
             ToQColor(0xA6631A).name(), ToQColor(SlateMutedText).name());
}

QString uOutputWin::ComboSheet() {
    return QString("QComboBox { background: %1; color: %2; }")
        .arg(uIDETheme::ToQColor(0x52433D).name(), uIDETheme::ToQColor(0xE2DAD6).name());
}

void TOutputWin::InstallToolBarControls(QWidget* controls) {
    if (!controls) return;
    // A new parent hides a widget, hence the show() at the end.
    controls->setParent(toolBarRow->parentWidget());
    // Index 0 is "Clear Log", so the first controls go to 1 and the next to 2; the stretch stays
    // behind them all.
    toolBarRow->insertWidget(1 + installedControls++, controls);
    controls->show();
}

TOutputWin::TOutputWin(QWidget* parent) : QWidget(parent) {
    setObjectName("OutputWin");
    setWindowTitle("Output");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, uIDETheme::ToQColor(0x312926));
    pal.setColor(QPalette::WindowText, uIDETheme::ToQColor(0xE2DAD6));
    setPalette(pal);

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName("ToolBar1");
    toolBar->setFixedHeight(30);
    auto* bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(4);
    btClearLog = new QPushButton("Clear Log", toolBar);
    btClearLog->setFixedSize(88, 30);
    btClearLog->setStyleSheet(uOutputWin::FlatButtonSheet());
    bar->addWidget(btClearLog);
    bar->addStretch();
    toolBarRow = bar;
    connect(btClearLog, &QPushButton::clicked, this, [this] { ClearLog(); });

    Log = new QPlainTextEdit(this);
    Log->setObjectName("Log");
    Log->setFrameShape(QFrame::NoFrame);
    // An undo history would keep a record of all appended text.
    Log->setUndoRedoEnabled(false);
    Log->setMaximumBlockCount(uOutputLog::MaxLogLines);
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(17);
    Log->setFont(font);
    QPalette logPal = Log->palette();
    logPal.setColor(QPalette::Base, uIDETheme::ToQColor(0x221C1A));
    logPal.setColor(QPalette::Text, uIDETheme::ToQColor(0xE2DAD6));
    // A selection keeps its active colour when the focus is elsewhere.
    logPal.setColor(QPalette::Inactive, QPalette::Highlight, logPal.color(QPalette::Active, QPalette::Highlight));
    Log->setPalette(logPal);
    Log->setPlainText("Log");
    // What the build and the program wrote stays: only "Clear Log" empties
    // the log. Text can be selected and copied; typing goes to the end.
    Log->setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own. The keyboard flag lets the
    // arrow keys move and select.
    Log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Log->setAcceptDrops(false);
    Log->installEventFilter(this);
    // For tests that drive the IDE from outside: the log's text, kept in a
    // file as it changes.
    if (const QString copy = qEnvironmentVariable("KIVO_LOG_COPY"); !copy.isEmpty()) {
        // Each change restarts the one-shot timer, so a burst of changes ends in a single write
        // 100 ms after the last one. A failed write is ignored.
        auto* copyTimer = new QTimer(this);
        copyTimer->setSingleShot(true);
        copyTimer->setInterval(100);
        connect(copyTimer, &QTimer::timeout, this, [this, copy] {
            QString error;
            (void)TryWriteFileAtomically(copy, Log->toPlainText().toUtf8(), error);
        });
        connect(Log->document(), &QTextDocument::contentsChanged, copyTimer, qOverload<>(&QTimer::start));
    }

    // Filled by every log call, shown nowhere.
    ListView1 = new QListWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->hide();
    ListView1->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(Log, 1);
}

// Clears the shared pointers if they still point here; another window's registration is left
// alone. Entries not yet written are dropped, and the queued flush dies with its context object.
TOutputWin::~TOutputWin() {
    if (uOutputWin::LogWindow() == this) uOutputWin::SetLogWindow(nullptr);
    if (OutputWin == this) OutputWin = nullptr;
}

// Runs after entries are queued. With 512 or more waiting it writes at once; below that, one
// zero-delay timer serves all calls made before the event loop runs. A timer left over after an
// early flush finds the queue empty, or writes what came since.
void TOutputWin::schedule() {
    if (pending.size() >= FlushAt) {
        Flush();
        return;
    }
    if (flushQueued) return;
    flushQueued = true;
    QTimer::singleShot(0, this, [this] { Flush(); });
}

void TOutputWin::AppendLog(const QString& text, TColor shown, TColor raw, bool newLine) {
    pending.push_back({text, shown, raw, newLine, true, true});
    schedule();
}

// The block is one text entry plus one list entry per line: three lines give four entries, the
// first for the text alone and the others for the list alone. The size check comes after the whole
// block, so it is not split between batches.
void TOutputWin::AppendLogLines(const QStringList& lines, TColor shown, TColor raw) {
    if (lines.isEmpty()) return;
    // One coloured range for the block, one list entry per line.
    pending.push_back({lines.join("\r\n"), shown, raw, true, true, false});
    for (const QString& line : lines) pending.push_back({line, shown, raw, false, false, true});
    schedule();
}

void TOutputWin::Flush() {
    // Reset before the empty test, or a flush that finds nothing would keep later calls from
    // queueing a new one.
    flushQueued = false;
    if (pending.empty()) return;
    std::vector<TPending> batch;
    // The batch is moved out first, so an append made while it is being written goes to the fresh
    // queue and does not disturb the loops.
    batch.swap(pending);
    QTextCursor cursor(Log->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    for (const TPending& p : batch) {
        if (!p.InText) continue;
        // The very first text uses the block the document already has; without the test a blank
        // line would come before it.
        if (p.NewLine && !firstText) cursor.insertBlock();
        firstText = false;
        format.setForeground(uIDETheme::ToQColor(p.Shown));
        QString text = p.Text;
        // "a\r\nb" becomes "a\nb", then the two parts "a" and "b" with one new block between them.
        text.replace("\r\n", "\n");
        // Line breaks inside the text become lines of the log.
        const QStringList parts = text.split('\n');
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0) cursor.insertBlock();
            cursor.insertText(parts[i], format);
        }
    }
    cursor.endEditBlock();
    // Moving the visible cursor follows the new text and also drops any selection the user had.
    Log->moveCursor(QTextCursor::End);
    Log->verticalScrollBar()->setValue(Log->verticalScrollBar()->maximum());
    // The message list keeps the same bound as the log.
    ListView1->setUpdatesEnabled(false);
    for (const TPending& p : batch) {
        if (p.ListEntry) {
            AddToListView(p.Text, uOutputLog::ImageIndexForColor(p.Raw), p.Raw);
        }
    }
    // With 12 entries too many, the 12 oldest go. takeItem gives up ownership, so each must be
    // deleted.
    const int excess = ListView1->count() - uOutputLog::MaxLogLines;
    for (int i = 0; i < excess; ++i) delete ListView1->takeItem(0);
    ListView1->setUpdatesEnabled(true);
    if (ListView1->count() > 0) ListView1->setCurrentRow(ListView1->count() - 1);
}

void TOutputWin::AddToListView(const QString& text, int icon, TColor raw) {
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, QVariant::fromValue<quint32>(raw));
    item->setData(Qt::UserRole + 1, icon);
    // A raw colour of 0 leaves the item in the list's own text colour.
    if (raw != 0) item->setForeground(uIDETheme::ToQColor(uIDETheme::MapLegacyColor(raw)));
    ListView1->addItem(item);
}

void TOutputWin::ShowTitleBlock() {
    // Gathered lines belong to what came before, so they are written above the title. The title
    // itself gets no list entries.
    Flush();
    QTextCursor cursor(Log->document());
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    auto line = [&](const QString& text, TColor colour) {
        if (!firstText) cursor.insertBlock();
        firstText = false;
        QTextCharFormat f;
        f.setForeground(uIDETheme::ToQColor(colour));
        cursor.insertText(text, f);
    };
    line(uOutputLog::TitleRule(), uOutputLog::TitleRuleColor);
    for (const QString& art : uOutputLog::TitleArtLines()) line(art, uOutputLog::TitleArtColor);
    line(uOutputLog::TitleRule(), uOutputLog::TitleRuleColor);
    cursor.endEditBlock();
    Log->moveCursor(QTextCursor::End);
}

void TOutputWin::EnsureLogLinesVisible(int n) {
    if (!isVisible()) return;
    const int size = std::abs(Log->font().pixelSize());
    // A 17 pixel font counts as 21 per line: 10 lines need 210, and a viewport of 150 makes the
    // dock grow by 60. A font sized in points reports -1 and falls to 12.
    const int lineHeight = size >= 8 ? size + 4 : 12;
    const int needed = n * lineHeight;
    const int have = Log->viewport()->height();
    if (have >= needed) return;
    auto* dock = qobject_cast<QDockWidget*>(parentWidget());
    if (!dock || dock->isFloating()) return;
    auto* main = qobject_cast<QMainWindow*>(dock->parentWidget());
    if (!main) return;
    main->resizeDocks({dock}, {dock->height() + needed - have}, Qt::Vertical);
}

// Flushing first matters: gathered lines would otherwise appear in the emptied log a moment later.
// They still reach the message list.
void TOutputWin::ClearLog() {
    // Only the text: the message list stays as it is.
    Flush();
    Log->clear();
    firstText = true;
}

QString TOutputWin::LogText() {
    Flush();
    return Log->toPlainText();
}

// Writes through a document cursor, which works although the widget is read-only. Enter arrives as
// "\r" and opens a new block; other text continues the last line, right after the program's prompt
// for example.
void TOutputWin::EchoTyped(const QString& text) {
    Flush();
    QTextCursor cursor(Log->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(uIDETheme::ToQColor(0xE2DAD6));
    if (text == "\r") {
        cursor.insertBlock();
    } else {
        cursor.insertText(text, format);
    }
    firstText = false;
    Log->setTextCursor(cursor);
    Log->ensureCursorVisible();
}

bool TOutputWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Log && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Copying and selecting stay the log's own; other control keys
        // (Ctrl+X, Ctrl+V...) reach neither the program nor the text.
        if (text.isEmpty() || key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // The base filter returns false here, so the log handles the key itself.
            return QWidget::eventFilter(watched, event);
        }
        const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() || c == '\t'; });
        const bool enter = text == "\r";
        // Backspace is sent to the program but not echoed, so the shown text keeps the character.
        const bool forwarded = printable || enter || text == "\b";
        if (!forwarded) return QWidget::eventFilter(watched, event);
        if (KeySink) KeySink(enter ? QByteArray("\r\n") : text.toUtf8());
        if (printable || enter) EchoTyped(text);
        return true;
    } else if (watched == Log && event->type() == QEvent::InputMethod) {
        // Composed text is typing too: to the program, and at the end.
        const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!text.isEmpty()) {
            if (KeySink) KeySink(text.toUtf8());
            EchoTyped(text);
        }
        // Swallowed even when nothing was committed yet, as while a character is still being
        // composed.
        return true;
    } else if (watched == Log && event->type() == QEvent::FocusIn) {
        // On focus the cursor goes to the start of the last line, after pending text is in.
        Flush();
        QTextCursor c = Log->textCursor();
        c.movePosition(QTextCursor::End);
        c.movePosition(QTextCursor::StartOfBlock);
        Log->setTextCursor(c);
    }
    return QWidget::eventFilter(watched, event);
}

// The window is hidden, not closed, so it goes on collecting the log.
void TOutputWin::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}
