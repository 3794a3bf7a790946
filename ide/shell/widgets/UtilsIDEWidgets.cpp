#include "shell/widgets/UtilsIDEWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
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
        if (event->type() == QEvent::Show && !form->property("kivoFitted").toBool()) {
            form->setProperty("kivoFitted", true);
            QPointer<QWidget> guard(form);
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
        ticks = 0;
        timer->start();
    }

    void tick() {
        if (++ticks >= 5) timer->stop();
        QWidget* main = mainForm();
        // Another program took the focus while the window closed: take it back.
        if (main && main->isVisible() && QGuiApplication::applicationState() != Qt::ApplicationActive) {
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
        fit->setParent(qApp);
        return fit;
    }();
    return instance;
}
}  // namespace

void KeepFormOnScreen(QWidget* form) { form->installEventFilter(floatingFit()); }

void FitFormToWorkArea(QWidget* control) {
    QWidget* form = control->window();
    if (!form || form->inherits("QMainWindow") || form->windowState() != Qt::WindowNoState ||
        !form->testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    const QRect frame = form->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = form->screen();
    if (!screen) return;
    const QRect bounds = form->geometry();
    const QRect fitted = FitBoundsToWorkArea(bounds, frame.size(), screen->availableGeometry());
    if (fitted != bounds) form->setGeometry(fitted);
}
