/*
 * Builds the about dialog once, in its constructor, and places it anew when it is opened from
 * hidden. The constructor stacks a bar, the logo, lines of text, the web link and the Ok button in
 * one column. ShowOver measures the screen, makes the contents scroll if they cannot fit, sizes
 * and centres the box, then brings it to the front. Ok closes the box without deleting it, so
 * ShowOver can show it again.
 */
#include "shell/widgets/uAboutForm.h"
#include "shell/uHostNames.h"

#include "shell/uUpdateChecker.h"

#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uScreenFit.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

QString TAboutForm::WebAddress() {
    // A variable that is unset and one that is set but empty both give the built-in address.
    const QByteArray configured = qgetenv("KIVO_WEB_ADDRESS");
    return configured.isEmpty() ? QString("https://kivo.example.org") : QString::fromUtf8(configured);
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    using uIDETheme::ToQColor;
    setWindowTitle("About KIVO");
    resize(738, 838);
    // The class name in the selector keeps this background to the dialog itself; a rule without it
    // would reach the child widgets as well.
    setStyleSheet(QString("TAboutForm { background: %1; }").arg(ToQColor(0x312926).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 24);
    auto* top = new QWidget(this);
    top->setFixedHeight(24);
    top->setStyleSheet(QString("background: %1;").arg(ToQColor(0x50423C).name()));
    layout->addWidget(top);
    auto* logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    // The picture is found by position, so the size is checked first; without a data module or
    // with a shorter list the label stays empty.
    if (DataModule1 && DataModule1->IconList.size() > 6) logo->setPixmap(DataModule1->IconList[6].scaled(128, 128));
    layout->addWidget(logo);
    // Adds the line to the column at once, so the order of the calls below is the order on the
    // screen.
    auto label = [&](const QString& text, const QString& css) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(css);
        layout->addWidget(l);
        return l;
    };
    const QString text = ToQColor(0xE2DAD6).name();
    label("KIVO IDE", QString("color: %1; font-size: 40px; font-weight: bold;").arg(text));
    label("INTEGRATED DEVELOPMENT ENVIRONMENT", QString("color: %1;").arg(text));
    QLabel* version = label("Version " + uUpdateChecker::IdeVersion(),
                            QString("color: %1; background: %2; border-radius: 6px; padding: 4px 16px;")
                                .arg(text, ToQColor(0x50423C).name()));
    // The plate as wide as its text, centred as the lines around it.
    version->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    layout->setAlignment(version, Qt::AlignHCenter);
    label("IDE for ESP32 and " + uHostNames::Host() + " Development", QString("color: %1;").arg(text));
    const QString description =
        "Integrated Development Environment for ESP32 and " + uHostNames::Host() + " platforms \n"
        "that provides a complete suite of tools for embedded software development, \n"
        "including an advanced code editor with syntax highlighting, integrated \n"
        "debugger, Git version control, and specialized utilities for image and \n"
        "sprite editing. Features built-in ESP32 tools for firmware flashing, \n"
        "LittleFS management, serial monitoring, and I2C driver configuration. \n"
        "Designed to offer a unified and streamlined workflow for developing \n"
        "applications with KIVO VM.";
    label(description, QString("color: %1;").arg(ToQColor(0xAEA09A).name()))->setWordWrap(true);
    // The address can come from the environment, so it is escaped before it goes into the rich
    // text, where a quote or an angle bracket would break the tag.
    auto* link = label(QString("<a href=\"%1\" style=\"color: %2\">%1</a>").arg(WebAddress().toHtmlEscaped(),
                                                                             ToQColor(uIDETheme::SlateLink).name()),
                       QString());
    // Opened only on a click, and only as a web address.
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) {
        const QUrl u(url);
        if (u.scheme() == "https" || u.scheme() == "http") QDesktopServices::openUrl(u);
    });
    auto* ok = new QPushButton("Ok", this);
    ok->setFixedSize(140, 40);
    if (DataModule1 && DataModule1->IconList.size() > 2) ok->setIcon(QIcon(DataModule1->IconList[2]));
    ok->setStyleSheet(QString("QPushButton { background: %1; color: white; font-weight: bold; border: none; }"
                              "QPushButton:hover { background: %2; } QPushButton:pressed { background: %3; }")
                          .arg(ToQColor(0xA6631A).name(), ToQColor(0xB2793A).name(), ToQColor(0x784713).name()));
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

void TAboutForm::ShowOver(QWidget* mainWindow) {
    // A box already on the screen keeps its place and size and is just raised.
    if (!isVisible()) {
        const QMargins frame = WindowFrame(this);
        const QRect area = ScreenArea(mainWindow ? mainWindow : this);
        // The space left for the contents once the title bar and borders are taken off: a screen
        // area 1000 high with 30 of frame leaves 970, enough for the full 838.
        const QSize room = area.size().shrunkBy(frame);
        if (minimumSizeHint().height() > room.height() || minimumSizeHint().width() > room.width()) ScrollContents(this);
        resize(QSize(738, 838).boundedTo(room));
        const QRect over = mainWindow ? mainWindow->frameGeometry() : area;
        QRect placed(QPoint(0, 0), size().grownBy(frame));
        placed.moveCenter(over.center());
        // Inside the screen even when the main window is not.
        placed.moveLeft(std::clamp(placed.left(), area.left(), area.right() + 1 - placed.width()));
        // QRect's bottom is top + height - 1, hence the + 1. With an area from 0 to 1079 and a box
        // 868 high, the top stays between 0 and 212. Limiting the size to the room above is what
        // keeps the upper limit from dropping below the lower one.
        placed.moveTop(std::clamp(placed.top(), area.top(), area.bottom() + 1 - placed.height()));
        move(placed.topLeft());
    }
    show();
    raise();
    activateWindow();
}
