#include "shell/widgets/uScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMargins>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const char* const kFitPending = "kivoScreenFitPending";
const char* const kFitted = "kivoScreenFitted";
// The frame a window was last fitted with.
const char* const kFittedFrame = "kivoScreenFittedFrame";

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    return nullptr;
}

// The windows the user moves and sizes: not menus, tips or the splash.
bool isKept(const QWidget* w) {
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        return !w->testAttribute(Qt::WA_DontShowOnScreen);
    default:
        return false;
    }
}

// A scroll area that asks for its contents' whole minimum while the window
// around it still fits the screen with it, and for no more than fits when it
// does not: the window grows up to the screen's edge, then its contents scroll.
class TGivingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override {
        const QSize least = QScrollArea::minimumSizeHint();
        if (!widget()) return least;
        const QSize wanted = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
        const QWidget* top = window();
        if (!top || top == this) return least;
        const QSize room = ScreenArea(top).size().shrunkBy(WindowFrame(top)) - (top->size() - size());
        const QMargins frame = contentsMargins();
        const QSize whole = wanted + QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
        return whole.boundedTo(room).expandedTo(least);
    }

protected:
    // The contents asking for another size reach the layouts around.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

QScrollArea* bareScrollArea(QWidget* parent, const QString& name) {
    auto* area = new TGivingScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // The keys and the focus chain stay with the contents.
    area->setFocusPolicy(Qt::NoFocus);
    area->viewport()->setAutoFillBackground(false);
    return area;
}

// Fits a window again once the events in hand are done (a shown window's
// frame, a layout that grew), once however many events ask.
class TScreenKeeper : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move) return false;
        if (!watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow() || !isKept(w)) return false;
        const bool main = qobject_cast<QMainWindow*>(w) != nullptr;
        if (type == QEvent::Show && !w->property(kFitted).toBool()) {
            w->setProperty(kFitted, true);
            // Before it reaches the screen, with the frame it will most likely have.
            if (!main && qobject_cast<QDialog*>(w) && !qobject_cast<QMessageBox*>(w)) {
                const QSize room = ScreenArea(w).size().shrunkBy(WindowFrame(w));
                const QSize needed = w->minimumSizeHint();
                if (needed.width() > room.width() || needed.height() > room.height()) ScrollContents(w);
            }
            fit(w);
        }
        // A dialog that is dragged stays where it is put, but one the window
        // manager has just framed (its frame not the one it was fitted with,
        // a guess until then) fits again; the main window learns its frame
        // from a move too, and it must never outgrow the screen.
        if (type == QEvent::Move && !main && WindowFrame(w) == w->property(kFittedFrame).value<QMargins>()) return false;
        schedule(w);
        return false;
    }

private:
    void schedule(QWidget* w) {
        if (w->property(kFitPending).toBool()) return;
        w->setProperty(kFitPending, true);
        QPointer<QWidget> guard(w);
        QTimer::singleShot(0, this, [guard] {
            if (!guard) return;
            guard->setProperty(kFitPending, false);
            if (guard->isVisible()) fit(guard);
        });
    }
    static void fit(QWidget* w) {
        FitWindowToScreen(w);
        w->setProperty(kFittedFrame, QVariant::fromValue(WindowFrame(w)));
    }
};
}  // namespace

void KeepWindowsOnScreen() {
    static QPointer<TScreenKeeper> keeper;
    if (keeper || !qApp) return;
    keeper = new TScreenKeeper;
    keeper->setParent(qApp);
    qApp->installEventFilter(keeper);
}

QRect ScreenArea(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (window && window->isVisible()) {
        if (QScreen* at = QGuiApplication::screenAt(window->frameGeometry().center())) screen = at;
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins WindowFrame(const QWidget* window) {
    auto marginsOf = [](const QWidget* w) {
        const QRect inner = w->geometry(), outer = w->frameGeometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    if (window && window->isVisible() && window->testAttribute(Qt::WA_WState_Created)) {
        const QMargins own = marginsOf(window);
        if (!own.isNull()) return own;
    }
    if (QWidget* main = mainWindow(); main && main != window) return marginsOf(main);
    return {};
}

bool FitWindowToScreen(QWidget* window) {
    if (!window || !window->isWindow()) return false;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return false;
    const QRect area = ScreenArea(window);
    if (area.isEmpty()) return false;
    const QMargins frame = WindowFrame(window);
    const QRect inner = window->geometry();
    QRect outer = inner.marginsAdded(frame);
    outer.setSize(outer.size().boundedTo(area.size()));
    if (outer.right() > area.right()) outer.moveRight(area.right());
    if (outer.bottom() > area.bottom()) outer.moveBottom(area.bottom());
    if (outer.left() < area.left()) outer.moveLeft(area.left());
    if (outer.top() < area.top()) outer.moveTop(area.top());
    const QRect fitted = outer.marginsRemoved(frame);
    if (fitted == inner) return false;
    window->setGeometry(fitted);
    return true;
}

QScrollArea* ScrollContents(QWidget* window) {
    const QString name = window->objectName() + "Scroll";
    if (auto* done = window->findChild<QScrollArea*>(name, Qt::FindDirectChildrenOnly)) return done;
    QLayout* layout = window->layout();
    if (!layout) return nullptr;
    auto* contents = new QWidget;
    contents->setObjectName(window->objectName() + "Contents");
    // Qt moves the layout over with every widget it holds.
    contents->setLayout(layout);
    if (window->layout()) {
        delete contents;
        return nullptr;
    }
    QScrollArea* area = bareScrollArea(window, name);
    area->setWidget(contents);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(area);
    return area;
}

QScrollArea* ScrollingDockContents(QWidget* contents, QDockWidget* dock) {
    QScrollArea* area = bareScrollArea(dock, contents->objectName() + "Scroll");
    dock->setWidget(area);
    area->setWidget(contents);
    return area;
}

QDockWidget* HoldingDock(const QWidget* window) {
    for (QWidget* w = window ? window->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(w)) return dock;
        if (w->isWindow()) break;
    }
    return nullptr;
}
