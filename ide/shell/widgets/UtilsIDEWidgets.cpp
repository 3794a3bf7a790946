/*
 * Asks, colours, builds and places widgets for the rest of the IDE. KeepFormOnScreen puts one
 * shared event filter on a window: its first show queues FitFormToWorkArea, and its close starts a
 * short timer that may bring the main window forward. The filter only watches and lets the events
 * go on to the window.
 */
#include "shell/widgets/UtilsIDEWidgets.h"

#include "shell/widgets/uScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QWidget>

QMessageBox::StandardButton AskSaveChanges(const QString& kindNoun, const QStringList& names, QWidget* parent) {
    return QMessageBox::question(parent, "Unsaved changes", AskSaveChangesText(kindNoun, names),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
}

void AppendColoredText(QPlainTextEdit* memo, const QString& text, TColor colour, bool newLine) {
    QTextCursor cursor(memo->document());
    cursor.movePosition(QTextCursor::End);
    if (newLine) cursor.insertBlock();
    QTextCharFormat format;
    // The lowest byte is red, so 0x0000FF gives pure red and 0xFF0000 pure blue.
    format.setForeground(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
    cursor.insertText(text, format);
    cursor.movePosition(QTextCursor::End);
    memo->setTextCursor(cursor);
}

void ClearWindowTheme(QWidget*) {}

QLineEdit* SettingsEdit(QWidget* parent, bool password) {
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    e->setStyleSheet("background:#3D4352; color:#D6DAE2;");
    if (password) e->setEchoMode(QLineEdit::Password);
    return e;
}

namespace {
// The one shared handler of every floating window.
class TFloatingFit : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* form = qobject_cast<QWidget*>(watched);
        if (!form) return false;
        // The property marks the window as done, so a place or size the user gives it later
        // survives a hide and a new show.
        if (event->type() == QEvent::Show && !form->property("kivoFitted").toBool()) {
            form->setProperty("kivoFitted", true);
            QPointer<QWidget> guard(form);
            // Runs when the event loop is reached again, after the show has been handled; the
            // guard turns null if the window is deleted before that.
            QTimer::singleShot(0, this, [guard] {
                if (guard) FitFormToWorkArea(guard);
            });
        } else if (event->type() == QEvent::Close) {
            startFocusReturn();
        }
        return false;
    }

private:
    void startFocusReturn() {
        if (!timer) {
            timer = new QTimer(this);
            timer->setInterval(100);
            connect(timer, &QTimer::timeout, this, [this] { tick(); });
        }
        // A second close while the timer runs starts the count anew, so the five ticks of 100 ms
        // are counted from the latest close.
        ticks = 0;
        timer->start();
    }

    void tick() {
        if (++ticks >= 5) timer->stop();
        QWidget* main = mainForm();
        // No window of the IDE has the focus once the window closed (another
        // program took it, or nothing holds it): take it back.
        const bool elsewhere =
            !QApplication::activeWindow() || QGuiApplication::applicationState() != Qt::ApplicationActive;
        if (main && main->isVisible() && main->testAttribute(Qt::WA_WState_Created) && elsewhere) {
            main->raise();
            main->activateWindow();
            timer->stop();
        }
    }

    static QWidget* mainForm() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->inherits("QMainWindow")) return w;
        }
        return nullptr;
    }

    QTimer* timer = nullptr;
    int ticks = 0;
};

TFloatingFit* floatingFit() {
    static TFloatingFit* instance = [] {
        auto* fit = new TFloatingFit;
        // The application object owns the filter and deletes it at its end, so the first call
        // needs a QApplication that exists.
        fit->setParent(qApp);
        return fit;
    }();
    return instance;
}
}  // namespace

void KeepFormOnScreen(QWidget* form) { form->installEventFilter(floatingFit()); }

void FitFormToWorkArea(QWidget* control) {
    QWidget* form = control->window();
    // The main window, a maximized, minimized or full-screen window and one without a native
    // window yet keep their geometry.
    if (!form || form->inherits("QMainWindow") || form->windowState() != Qt::WindowNoState ||
        !form->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    // The window's place is its frame's corner, so that the title bar stays on the screen.
    const QRect frame = form->frameGeometry();
    // Pairs the frame's corner with the inner size, since move places the frame while resize sets
    // the area inside it.
    const QRect bounds(frame.topLeft(), form->size());
    const QRect fitted = FitBoundsToWorkArea(bounds, frame.size(), ScreenArea(form));
    if (fitted.size() != bounds.size()) form->resize(fitted.size());
    if (fitted.topLeft() != bounds.topLeft()) form->move(fitted.topLeft());
}

void CentreOnOwner(QWidget* window, const QWidget* owner) {
    if (!window || !owner) return;
    const QRect around = owner->window()->frameGeometry();
    const QSize frame = window->size().grownBy(WindowFrame(window));
    // The place given to move is the frame's corner: a frame of 400 x 300 around the centre (960,
    // 540) goes to (760, 390).
    window->move(around.center() - QPoint(frame.width() / 2, frame.height() / 2));
}
