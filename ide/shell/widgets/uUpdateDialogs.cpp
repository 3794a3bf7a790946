/*
 * Builds the update and notice windows from one task dialog class and turns the button pressed
 * into a result. Each button carries a number that ends the dialog, exec returns that number, and
 * the presenter maps it to a TUpdateDialogResult or to opening an address. The two Create
 * functions only build a dialog, so their caller runs and deletes it. Links go through the https
 * check before the browser sees them.
 */
#include "shell/widgets/uUpdateDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Neither may be 0: Esc and the title bar end a QDialog with Rejected, which is 0, and must not
// count as a button.
constexpr int NoticeMoreInfo = 1, NoticeClose = 2;
}

TUpdateTaskDialog::TUpdateTaskDialog(QWidget* parent, bool warning, const QString& title, const QString& text)
    : QDialog(parent) {
    setObjectName("UpdateTaskDialog");
    setWindowTitle("KIVO IDE");
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    IconLabel = new QLabel(this);
    const QStyle::StandardPixmap icon = warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    IconLabel->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    IconLabel->setProperty("warning", warning);
    IconLabel->setAlignment(Qt::AlignTop);
    head->addWidget(IconLabel);
    auto* texts = new QVBoxLayout;
    TitleLabel = new QLabel(title, this);
    TitleLabel->setTextFormat(Qt::PlainText);
    QFont big = TitleLabel->font();
    // The title is a quarter larger than the dialog's font: 12 points become 15.
    big.setPointSizeF(big.pointSizeF() * 1.25);
    big.setBold(true);
    TitleLabel->setFont(big);
    TextLabel = new QLabel(text, this);
    // What the version file says is shown as it stands, never as markup.
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setWordWrap(true);
    TextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(TitleLabel);
    texts->addWidget(TextLabel);
    head->addLayout(texts, 1);
    column->addLayout(head);
    FooterLabel = new QLabel(this);
    FooterLabel->setTextFormat(Qt::RichText);
    // A hidden label takes no room in the column, so a dialog without a link shows no gap;
    // SetFooterLink shows it.
    FooterLabel->hide();
    column->addWidget(FooterLabel);
    buttonRow = new QWidget(this);
    auto* row = new QHBoxLayout(buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so buttons gather at the right in the order in which AddButton is
    // called.
    row->addStretch();
    column->addWidget(buttonRow);
    setMinimumWidth(420);
}

QPushButton* TUpdateTaskDialog::AddButton(const QString& caption, int result, bool isDefault) {
    auto* b = new QPushButton(caption, buttonRow);
    b->setDefault(isDefault);
    // Push buttons in a dialog are auto-default unless told otherwise, and one with the focus
    // would then take Enter from the default button.
    b->setAutoDefault(isDefault);
    buttonRow->layout()->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, result] { done(result); });
    return b;
}

// Meant for one call per dialog: each call adds a connection, so after a second one a click would
// reach both callbacks.
void TUpdateTaskDialog::SetFooterLink(const QString& html, std::function<void(const QString&)> onLink) {
    FooterLabel->setText(html);
    // The label must not open links itself; it emits linkActivated only while this is off.
    FooterLabel->setOpenExternalLinks(false);
    FooterLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(FooterLabel, &QLabel::linkActivated, this, [onLink = std::move(onLink)](const QString& link) {
        if (onLink) onLink(link);
    });
    FooterLabel->show();
}

namespace uUpdateDialogs {

// The caller owns the result. A critical manifest changes the icon, the wording and the buttons,
// while the footer link depends on NotesUrl alone.
TUpdateTaskDialog* CreateUpdateDialog(QWidget* parent, const TUpdateManifest& manifest, const QString& current,
                                      std::function<void(const QString&)> openUrl) {
    const bool critical = manifest.Critical;
    const QString title = (critical ? QString("Important update: KIVO IDE %1") : QString("KIVO IDE %1 is available"))
                              .arg(manifest.Version);
    QString text = critical ? QString("You have KIVO IDE %1. This update is important: please install it as soon as "
                                      "you can.")
                                  .arg(current)
                            : QString("You have KIVO IDE %1.").arg(current);
    // Appended after arg has run, so a "%1" inside the changelog stays as written.
    if (!manifest.Changelog.isEmpty()) text += "\n\n" + manifest.Changelog;
    if (!manifest.NotesUrl.isEmpty()) text.replace('<', QChar(0x2039));
    auto* dialog = new TUpdateTaskDialog(parent, critical, title, text);
    if (!manifest.NotesUrl.isEmpty()) {
        // The address passed the https rule (no quote, < or >) and the
        // version is digits and points, so neither can break the markup.
        dialog->SetFooterLink(QString("<a href=\"%1\">What's new in %2</a>")
                                  .arg(manifest.NotesUrl.toHtmlEscaped(), manifest.Version.toHtmlEscaped()),
                              [openUrl](const QString& link) {
                                  // An empty openUrl is allowed; the click then does nothing.
                                  if (uUpdateManifest::IsHttpsUrl(link) && openUrl) openUrl(link);
                              });
    }
    dialog->AddButton("Download", udrDownload, true);
    // A critical update offers neither a reminder nor skipping, only Close beside Download.
    if (critical) {
        dialog->AddButton("Close", udrClose, false);
    } else {
        dialog->AddButton("Remind me later", udrRemindLater, false);
        dialog->AddButton("Skip this version", udrSkip, false);
    }
    return dialog;
}

TUpdateTaskDialog* CreateNoticeDialog(QWidget* parent, const TUpdateMessage& message) {
    auto* dialog = new TUpdateTaskDialog(parent, message.Critical, message.Title, message.Text);
    // Exactly one button is the default: More info when there is an address, otherwise Close.
    const bool more = !message.Url.isEmpty();
    if (more) dialog->AddButton("More info", NoticeMoreInfo, true);
    dialog->AddButton("Close", NoticeClose, !more);
    return dialog;
}
}  // namespace uUpdateDialogs

TUpdateDialogResult TUpdatePresenter::ShowUpdate(const TUpdateManifest& manifest, const QString& current) {
    // Guarded: the window that owns the dialog may go while it is open.
    QPointer<TUpdateTaskDialog> dialog =
        uUpdateDialogs::CreateUpdateDialog(window, manifest, current, [this](const QString& url) { OpenUrl(url); });
    // exec runs its own event loop, in which the owner window can be destroyed and take the dialog
    // with it. The QPointer is then null, and deleting null does nothing.
    const int result = dialog->exec();
    delete dialog.data();
    switch (result) {
        case udrDownload:
        case udrRemindLater:
        case udrSkip:
        case udrClose:
            return TUpdateDialogResult(result);
        // Esc or the title bar gives a number that belongs to no button, and the caller gets
        // udrCancelled.
        default:
            return udrCancelled;
    }
}

void TUpdatePresenter::ShowNotice(const TUpdateMessage& message) {
    QPointer<TUpdateTaskDialog> dialog = uUpdateDialogs::CreateNoticeDialog(window, message);
    const int result = dialog->exec();
    delete dialog.data();
    // The address comes from message, not from the dialog, which is already deleted here.
    if (result == NoticeMoreInfo) OpenUrl(message.Url);
}

void TUpdatePresenter::OpenUrl(const QString& url) {
    if (uUpdateManifest::IsHttpsUrl(url)) QDesktopServices::openUrl(QUrl(url));
}
