/*
 * Fetches the update manifest, from the network or a local file, and acts on it on the event loop.
 * A check runs from startCheck through finishWith, which parses the body, to handOver and
 * HandleManifest, which asks uUpdateManifest for a decision, shows it and saves the user's
 * choices. Automatic checks fail silently, manual ones report the reason. The namespace-level
 * variables hold the state shared by all checks: a count of those running and marks for startup,
 * shutdown and open dialogs.
 */
#include "shell/uUpdateChecker.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QPointer>
#include <atomic>


namespace uUpdateChecker {
namespace {
const char* const DefaultUpdateUrl = "https://kivo.dev/update/version.json";
// Raised once in startCheck and lowered once per check, in handOver or finishWith.
std::atomic<int> running{0};
bool startedAtStart = false;
bool shuttingDown = false;
// Set while HandleManifest is showing things. A dialog may run a nested event loop in which
// another check finishes, and that result is dropped.
bool showing = false;
QList<QSslCertificate> extraCas;
std::shared_ptr<IUpdatePresenter> presenter;
std::function<QString()> todayProvider;
// The requests on the way, so that shutting down can end them.
QList<QPointer<QNetworkReply>> replies;

QString today() {
    if (todayProvider) return todayProvider();
    const QDate d = QDate::currentDate();
    return uUpdateManifest::DateText(d.year(), d.month(), d.day());
}

// Created on first use and owned by the application object, which must therefore exist before the
// first network check.
QNetworkAccessManager& network() {
    static QNetworkAccessManager* manager = new QNetworkAccessManager(QCoreApplication::instance());
    return *manager;
}

void handOver(bool manual, bool ok, const QString& error, const TUpdateManifest& manifest) {
    --running;
    // The count is lowered before this return, so dropped results do not leave RunningChecks too
    // high.
    if (shuttingDown || showing || QCoreApplication::closingDown()) return;
    if (!ok) {
        if (manual)
            uDialogs::ShowMessage("Check for Updates", "Could not check for updates:\n\n" + error, TMsgDlgType::mtWarning);
        return;
    }
    HandleManifest(manifest, manual);
}

// error is the fetch failure on entry, or is filled by ParseManifest. A failed automatic check
// goes no further than lowering the count.
void finishWith(bool manual, const QByteArray& body, QString error, bool fetched) {
    TUpdateManifest manifest;
    bool ok = fetched && uUpdateManifest::ParseManifest(body, manifest, error);
    if (ok || manual) handOver(manual, ok, error, manifest);
    else --running;
}

void startCheck(bool manual) {
    ++running;
    const QString url = GetUpdateUrl();
    if (url.startsWith("http://", Qt::CaseInsensitive) || url.startsWith("https://", Qt::CaseInsensitive)) {
        QNetworkRequest request{QUrl(url)};
        request.setTransferTimeout(5000);
        // Redirects are followed, but not from https down to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        if (!extraCas.isEmpty()) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(extraCas);
            request.setSslConfiguration(tls);
        }
        QNetworkReply* reply = network().get(request);
        // A deleted reply leaves a null QPointer behind; clearing these here keeps the list from
        // growing with each check.
        replies.removeAll(nullptr);
        replies << reply;
        // Shared by both handlers below. abort() makes the reply finish with a general cancel
        // error, and this flag lets the finished handler name the real cause.
        auto tooLarge = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, tooLarge] {
            // Stops an oversized answer while it is still arriving. The flag must be set before
            // abort(), which can emit finished before it returns.
            if (reply->bytesAvailable() > uUpdateManifest::MaxManifestBytes) {
                *tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, manual, tooLarge] {
            reply->deleteLater();
            // The size is tested again for data that came in with the end of the reply.
            if (*tooLarge || reply->bytesAvailable() > uUpdateManifest::MaxManifestBytes) return finishWith(manual, {}, "version.json is too large.", false);
            if (reply->error() != QNetworkReply::NoError)
                return finishWith(manual, {}, reply->errorString(), false);
            // An answer without a network error can still lack the file, such as a 204.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (status != 200)
                return finishWith(manual, {}, "The server answered " + QString::number(status) + ".", false);
            finishWith(manual, reply->read(uUpdateManifest::MaxManifestBytes + 1), {}, true);
        });
        return;
    }
    // Any other address is taken as a path in the file system.
    QString path = url;
    // file:///tmp/v.json names /tmp/v.json here.
    if (path.startsWith("file:///", Qt::CaseInsensitive)) path = path.mid(7);
    QFile file(path);
    QByteArray body;
    QString error;
    bool fetched = file.open(QIODevice::ReadOnly);
    if (!fetched) error = file.errorString();
    else if (file.size() > uUpdateManifest::MaxManifestBytes) {
        fetched = false;
        error = "version.json is too large.";
    } else body = file.read(uUpdateManifest::MaxManifestBytes + 1);
    // Hand over from the event loop, as a fetched result would be.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [manual, body, error, fetched] { finishWith(manual, body, error, fetched); },
        Qt::QueuedConnection);
}
}  // namespace

// Missing parts read as 0 and parts after the third are ignored: "0.9" gives "0.9.0".
void GetFileVersion(QString& text, int& major, int& minor, int& build) {
    const QStringList parts = QString(KIVO_IDE_VERSION).split('.');
    major = parts.value(0).toInt();
    minor = parts.value(1).toInt();
    build = parts.value(2).toInt();
    text = QString::asprintf("%d.%d.%d", major, minor, build);
}

QString IdeVersion() {
    QString text;
    int major = 0, minor = 0, build = 0;
    GetFileVersion(text, major, minor, build);
    return text;
}

QString GetUpdateUrl() {
    const QString env = qEnvironmentVariable("KIVO_UPDATE_URL").trimmed();
    return env.isEmpty() ? QString(DefaultUpdateUrl) : env;
}

void SetCaCertificates(const QList<QSslCertificate>& certificates) { extraCas = certificates; }
void SetPresenter(std::shared_ptr<IUpdatePresenter> p) { presenter = std::move(p); }
void SetTodayProvider(std::function<QString()> provider) { todayProvider = std::move(provider); }

// Runs once per process; later calls do nothing until ResetForTests.
void CheckForUpdatesAtStart() {
    if (startedAtStart || shuttingDown) return;
    startedAtStart = true;
    startCheck(false);
}

void CheckForUpdatesNow() {
    if (!shuttingDown) startCheck(true);
}

void StopUpdateChecks(int milliseconds) {
    // Nothing is waited for: a request on the way ends now (its answer is
    // dropped), so shutting down never runs the event loop.
    (void)milliseconds;
    // Must come before the aborts: their finished handlers reach handOver, which drops the result
    // because of this mark.
    shuttingDown = true;
    const QList<QPointer<QNetworkReply>> pending = replies;
    replies.clear();
    for (const QPointer<QNetworkReply>& reply : pending) {
        if (reply && reply->isRunning()) reply->abort();
    }
}

int RunningChecks() { return running; }

// The running count, the presenter, the extra certificates and the date provider keep their
// values.
void ResetForTests() {
    startedAtStart = false;
    shuttingDown = false;
    showing = false;
}

void HandleManifest(const TUpdateManifest& manifest, bool manual) {
    if (!ProjectManager || showing) return;
    showing = true;
    QString current;
    int major, minor, build;
    GetFileVersion(current, major, minor, build);
    const QString now = today();
    TUpdateState state{ProjectManager->SkippedVersion, ProjectManager->RemindVersion, ProjectManager->RemindUntil,
                       ProjectManager->DismissedMessages};
    // Kept to tell afterwards whether the dialog changed a choice that needs saving.
    const TUpdateState before = state;
    const TUpdateDecision decision = uUpdateManifest::DecideUpdate(manifest, current, state, now, manual);
    if (decision.ShowUpdate) {
        // With no presenter the result counts as cancelled, so no choice is recorded and the
        // update comes up again at the next check.
        const TUpdateDialogResult result =
            presenter ? presenter->ShowUpdate(manifest, current) : udrCancelled;
        if (!presenter) uOutputWin::Log("KIVO IDE " + manifest.Version + " is available", clLogInfo);
        if (result == udrDownload && uUpdateManifest::IsHttpsUrl(manifest.DownloadUrl) && presenter)
            presenter->OpenUrl(manifest.DownloadUrl);
        else if (result == udrRemindLater)
            uUpdateManifest::RemindLater(state, manifest.Version, now);
        else if (result == udrSkip)
            uUpdateManifest::SkipVersion(state, manifest.Version);
    } else if (manual) {
        uDialogs::ShowMessage("Check for Updates", "You are using the latest version of KIVO IDE.",
                              TMsgDlgType::mtInformation);
    }
    bool changed = state.SkippedVersion != before.SkippedVersion || state.RemindVersion != before.RemindVersion ||
                   state.RemindUntil != before.RemindUntil;
    // Messages are shown whether or not there is an update.
    for (std::int32_t index : decision.MessageIndexes) {
        const TUpdateMessage& message = manifest.Messages[static_cast<std::size_t>(index)];
        if (!presenter) continue;
        presenter->ShowNotice(message);
        // A critical message is not recorded as dismissed, so it shows again at each check while
        // it applies.
        if (!message.Critical) {
            uUpdateManifest::DismissMessage(state, message.Id);
            changed = true;
        }
    }
    if (changed) {
        ProjectManager->SkippedVersion = state.SkippedVersion;
        ProjectManager->RemindVersion = state.RemindVersion;
        ProjectManager->RemindUntil = state.RemindUntil;
        ProjectManager->DismissedMessages = state.DismissedMessages;
        ProjectManager->SaveIdeConfig();
    }
    showing = false;
}

}  // namespace uUpdateChecker
