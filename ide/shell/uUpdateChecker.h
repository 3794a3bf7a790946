// The background update check: fetches version.json (over verified HTTPS, or
// from a local file), and on the event loop compares, remembers the user's
// choices in the project model and shows the dialogs through a presenter that
// the windows install.
#pragma once

#include "shell/uUpdateManifest.h"

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>

// The update dialog's results.
enum TUpdateDialogResult { udrCancelled = 0, udrDownload = 100, udrRemindLater = 101, udrSkip = 102, udrClose = 104 };

class IUpdatePresenter {
public:
    virtual ~IUpdatePresenter() = default;
    virtual TUpdateDialogResult ShowUpdate(const TUpdateManifest& manifest, const QString& current) = 0;
    virtual void ShowNotice(const TUpdateMessage& message) = 0;
    virtual void OpenUrl(const QString& url) = 0;
};

namespace uUpdateChecker {
// The IDE's own version, compiled into the program.
void GetFileVersion(QString& text, int& major, int& minor, int& build);
// GetFileVersion's text ("0.9.9"), as the splash and the about box show it.
QString IdeVersion();
QString GetUpdateUrl();
// Trusted roots besides the system's (tests serve from a certificate of their own).
void SetCaCertificates(const QList<QSslCertificate>& certificates);
// Without a presenter an update is only logged and notices are not shown.
void SetPresenter(std::shared_ptr<IUpdatePresenter> presenter);
// Today's date text; a seam for tests.
void SetTodayProvider(std::function<QString()> today);

void CheckForUpdatesAtStart();
void CheckForUpdatesNow();
// Shutting down: later answers are dropped and requests on the way are ended
// at once (milliseconds is no longer waited).
void StopUpdateChecks(int milliseconds);
int RunningChecks();
// For tests: forget the start and shutdown marks.
void ResetForTests();

// The steps after a successful check, on the event loop.
void HandleManifest(const TUpdateManifest& manifest, bool manual);
}  // namespace uUpdateChecker
