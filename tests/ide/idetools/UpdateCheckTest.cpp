// The update rules and decision table, and the check itself against a local
// HTTPS server whose certificate the test makes and trusts.
#include "../IdeTestSupport.h"
#include "shell/uUpdateChecker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QThread>

using namespace uUpdateManifest;

namespace {

TEST(UpdateRules, VersionsDatesAndAddresses) {
    int a, b, c;
    // A version needs three or four plain numeric parts. The list covers two parts and five, an
    // empty part, a letter, a six-digit part, an empty string, a leading space and a minus sign.
    // Spaces are refused here although ParseManifest accepts " 2.0.1 ", so the trimming has to
    // happen before this call.
    for (const char* bad : {"1.2", "1.2.3.4.5", "1..3", "1.2.x", "123456.0.0", "", " 1.2.3", "1.2.-3"})
        EXPECT_FALSE(ParseVersion(bad, a, b, c)) << bad;
    ASSERT_TRUE(ParseVersion("1.2.3.4", a, b, c));
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    // Starts at 5, a value no comparison gives, so a result that was never written would fail the
    // first check.
    int order = 5;
    // Parts compare as numbers: 10 is above 9, while a text comparison would put "1.10.0" before
    // "1.9.9".
    EXPECT_TRUE(CompareVersions("1.10.0", "1.9.9", order));
    EXPECT_EQ(order, 1);
    EXPECT_TRUE(CompareVersions("1.2.3.4", "1.2.3", order));
    EXPECT_EQ(order, 0);
    EXPECT_TRUE(CompareVersions("0.9.0", "1.0.0", order));
    EXPECT_EQ(order, -1);
    EXPECT_FALSE(CompareVersions("1.2", "1.2.0", order));

    for (const char* good : {"2025-03-01", "2024-02-29"}) EXPECT_TRUE(IsValidDate(good)) << good;
    // February 29 exists in 2024 but not in 2025. The others break the form: a one-digit month,
    // slashes, month 13, ten characters without dashes, and a letter in the day.
    for (const char* bad : {"2025-02-29", "2025-3-01", "2025/03/01", "2025-13-01", "20250301xx", "2025-03-0a"})
        EXPECT_FALSE(IsValidDate(bad)) << bad;
    EXPECT_EQ(AddDays("2025-03-01", 7), "2025-03-08");
    // The sum crosses a month and a year: 28 + 7 is 35, less the 31 days of December leaves
    // January 4.
    EXPECT_EQ(AddDays("2025-12-28", 7), "2026-01-04");

    for (const char* good : {"https://a.b/c", "HTTPS://x.y"}) EXPECT_TRUE(IsHttpsUrl(good)) << good;
    for (const char* bad : {"http://a.b/c", "https://", "https://a b", "https://a\"b", "https://a<b>", "ftp://abcdef"})
        EXPECT_FALSE(IsHttpsUrl(bad)) << bad;
}

TEST(UpdateRules, ParseManifest) {
    TUpdateManifest m;
    QString error;
    EXPECT_FALSE(ParseManifest("{oops", m, error));
    EXPECT_TRUE(error.startsWith("version.json is not valid JSON: ")) << error.toStdString();
    EXPECT_FALSE(ParseManifest("[1]", m, error));
    EXPECT_EQ(error, "version.json is not a JSON object.");
    // A missing version, a number instead of a string and a two-part version all end in the same
    // message.
    for (const char* bad : {"{}", R"({"version": 2})", R"({"version": "1.2"})"}) {
        EXPECT_FALSE(ParseManifest(bad, m, error)) << bad;
        EXPECT_EQ(error, "version.json has no valid \"version\".");
    }
    // The text starts with the three bytes of a UTF-8 byte order mark, which must not make the
    // JSON invalid. Optional fields with bad values do not fail the parse either; each falls back
    // to its default, as the checks below show one by one.
    ASSERT_TRUE(ParseManifest("\xEF\xBB\xBF" R"({"version": " 2.0.1 ", "url": "http://plain/dl",
        "changelog": 5, "notes": "https://n/notes", "critical": "yes",
        "messages": [1, {"id": "a", "title": " T ", "url": "javascript:x", "critical": true}, "x"]})",
                              m, error))
        << error.toStdString();
    EXPECT_EQ(m.Version, "2.0.1");
    EXPECT_EQ(m.DownloadUrl, DefaultDownloadUrl);  // http is not accepted
    EXPECT_EQ(m.Changelog, "");                    // another type counts as absent
    EXPECT_EQ(m.NotesUrl, "https://n/notes");
    // The string "yes" is not a JSON boolean, so it does not make the update critical.
    EXPECT_FALSE(m.Critical);
    // The entries 1 and "x" are not objects and are dropped. The object between them stays even
    // though its address is refused; it just loses the address.
    ASSERT_EQ(m.Messages.size(), 1u);
    EXPECT_EQ(m.Messages[0].Title, "T");
    EXPECT_EQ(m.Messages[0].Url, "");
    EXPECT_TRUE(m.Messages[0].Critical);
}

// Builds the smallest notice that applies: an id without spaces and a title. Each case can then
// change one field and show the effect of that field alone.
TUpdateMessage notice(const char* id, const char* title = "t") {
    TUpdateMessage m;
    m.Id = id;
    m.Title = title;
    return m;
}

TEST(UpdateRules, DecisionTable) {
    TUpdateManifest m;
    m.Version = "1.1.0";
    TUpdateState none;
    // Filled by position, with the skipped version first, so a new order of the fields in
    // TUpdateState would change what this state means.
    TUpdateState skipped{"1.1.0", "", "", ""};
    TUpdateState reminded;
    // The reminder date is today plus seven days, and it belongs to version 1.1.0 alone.
    RemindLater(reminded, "1.1.0", "2025-03-01");
    EXPECT_EQ(reminded.RemindUntil, "2025-03-08");
    struct Case {
        const char* version;
        const TUpdateState* state;
        const char* today;
        bool manual, critical, available, show;
    };
    // The installed version is 1.0.0 in every row. Skipping or snoozing hides the update but
    // leaves it available, and both apply to the one version named: 1.2.0 is shown in spite of
    // either. The reminder for 2025-03-08 is silent on the 7th and shows on the 8th itself.
    const Case cases[] = {
        {"1.1.0", &none, "2025-03-01", false, false, true, true},
        {"1.0.0", &none, "2025-03-01", false, false, false, false},  // same version
        {"1.0.0", &none, "2025-03-01", true, false, false, false},   // manual: the "latest" box
        {"0.9.0", &none, "2025-03-01", true, false, false, false},
        {"1.1.0", &skipped, "2025-03-01", false, false, true, false},
        {"1.1.0", &skipped, "2025-03-01", true, false, true, true},  // manual shows a skipped version
        {"1.1.0", &skipped, "2025-03-01", false, true, true, true},  // critical always shows
        {"1.2.0", &skipped, "2025-03-01", false, false, true, true},
        {"1.1.0", &reminded, "2025-03-07", false, false, true, false},
        {"1.1.0", &reminded, "2025-03-08", false, false, true, true},
        {"1.2.0", &reminded, "2025-03-02", false, false, true, true},
    };
    for (const Case& c : cases) {
        m.Version = c.version;
        m.Critical = c.critical;
        const TUpdateDecision d = DecideUpdate(m, "1.0.0", *c.state, c.today, c.manual);
        EXPECT_EQ(d.UpdateAvailable, c.available) << c.version << " " << c.today;
        EXPECT_EQ(d.ShowUpdate, c.show) << c.version << " " << c.today << " manual " << c.manual;
        EXPECT_EQ(d.Critical, c.critical);
    }
}

TEST(UpdateRules, WhichNoticesApply) {
    TUpdateManifest m;
    m.Version = "1.0.0";
    // Takes the notice by value, lets the callback change that copy and returns it, so a changed
    // notice fits on one line of the list.
    auto with = [](TUpdateMessage n, auto change) {
        change(n);
        return n;
    };
    // The expected result holds positions in this list, so a notice inserted in the middle shifts
    // the numbers checked below. Both limits are inclusive: until today and from the running
    // version still apply. A date or version that cannot be read drops the notice instead of
    // lifting the limit.
    m.Messages = {
        notice("plain"),                                                          // 0 applies
        notice("no-text", ""),                                                    // never
        notice("has space"),                                                      // never
        with(notice("until-today"), [](auto& n) { n.UntilDate = "2025-03-01"; }),  // 3 applies
        with(notice("from-tomorrow"), [](auto& n) { n.FromDate = "2025-03-02"; }),
        with(notice("bad-date"), [](auto& n) { n.FromDate = "2025-02-30"; }),
        with(notice("min-ok"), [](auto& n) { n.MinVersion = "1.0.0"; }),  // 6 applies
        with(notice("min-high"), [](auto& n) { n.MinVersion = "1.0.1"; }),
        with(notice("max-low"), [](auto& n) { n.MaxVersion = "0.9.9"; }),
        with(notice("bad-max"), [](auto& n) { n.MaxVersion = "x"; }),
        notice("read"),
        with(notice("read-critical"), [](auto& n) { n.Id = "read"; n.Critical = true; }),  // 11 applies
    };
    // This notice now has neither title nor text. Text alone would be enough, as the critical
    // notice "c1" in the server test shows.
    m.Messages[1].Text = "";
    TUpdateState state;
    // Dismissing the same id twice keeps one entry, and an empty id adds none.
    DismissMessage(state, "read");
    DismissMessage(state, "read");
    DismissMessage(state, "");
    EXPECT_EQ(state.DismissedMessages, "read");
    // The last entry carries the dismissed id "read" as well, but it is critical, so the dismissal
    // does not hide it.
    const TUpdateDecision d = DecideUpdate(m, "1.0.0", state, "2025-03-01", false);
    EXPECT_EQ(d.MessageIndexes, (std::vector<std::int32_t>{0, 3, 6, 11}));
    // A notice with dates needs a valid today.
    EXPECT_EQ(DecideUpdate(m, "1.0.0", state, "bad", false).MessageIndexes, (std::vector<std::int32_t>{0, 6, 11}));
}

// Records what the check showed and answers the update dialog as told.
class Presenter : public IUpdatePresenter {
public:
    TUpdateDialogResult ShowUpdate(const TUpdateManifest& manifest, const QString&) override {
        shown << "update " + manifest.Version;
        return answer;
    }
    void ShowNotice(const TUpdateMessage& message) override { shown << "notice " + message.Id; }
    void OpenUrl(const QString& url) override { shown << "open " + url; }
    // The reply to the update dialog; a test sets it before it starts a check.
    TUpdateDialogResult answer = udrCancelled;
    // One log for updates, notices and opened addresses, so a test can compare their order too.
    QStringList shown;
};

// A local HTTPS server on 127.0.0.1 serving one folder with a certificate of
// the test's own.
class UpdateCheck : public ProjectFixture {
protected:
    // The certificate must exist before the server starts, and the port must be known before the
    // address is set. A failed ASSERT here skips the test body, but TearDown still runs, so it has
    // to cope with a half-finished setup.
    void SetUp() override {
        ProjectFixture::SetUp();
        ASSERT_TRUE(site.isValid());
        const QString key = site.path() + "/key.pem", cert = site.path() + "/cert.pem";
        QProcess openssl;
        openssl.setStandardOutputFile(QProcess::nullDevice());
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                  "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                  "-addext", "subjectAltName=IP:127.0.0.1"});
        ASSERT_TRUE(openssl.waitForFinished(10000));
        ASSERT_EQ(openssl.exitCode(), 0);
        server.setWorkingDirectory(site.path());
        // Errors of the script go to the test's own output, which leaves standard output to the
        // port number alone.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The socket
        // already listens when the port is printed, so an early connection waits in its queue.
        // Without flush the number would stay in the pipe buffer and the wait below would time
        // out.
        server.start("python3", {"-c", R"(
import http.server, ssl, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
httpd = http.server.HTTPServer(('127.0.0.1', 0), Quiet)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain('cert.pem', 'key.pem')
httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)
print(httpd.server_address[1], flush=True)
httpd.serve_forever()
)"});
        ASSERT_TRUE(server.waitForReadyRead(10000));
        port = server.readLine().trimmed();
        // The certificate is self-signed, so it acts as its own authority and must be in the list
        // for the connection to succeed.
        uUpdateChecker::SetCaCertificates(QSslCertificate::fromPath(cert));
        presenter = std::make_shared<Presenter>();
        uUpdateChecker::SetPresenter(presenter);
        // A fixed day makes the reminder date predictable: 2025-03-08.
        uUpdateChecker::SetTodayProvider([] { return QString("2025-03-01"); });
        // An automatic check happens once in a run, so the mark left by an earlier test has to go
        // or the first check here would do nothing.
        uUpdateChecker::ResetForTests();
        qputenv("KIVO_UPDATE_URL", ("https://127.0.0.1:" + port + "/version.json"));
    }
    // The presenter, certificates, day and environment variable belong to the whole process and
    // would reach into the next test if they stayed. Waiting after the kill makes sure the process
    // has ended before its QProcess is destroyed.
    void TearDown() override {
        server.kill();
        server.waitForFinished();
        uUpdateChecker::SetPresenter(nullptr);
        uUpdateChecker::SetCaCertificates({});
        uUpdateChecker::SetTodayProvider(nullptr);
        qunsetenv("KIVO_UPDATE_URL");
        ProjectFixture::TearDown();
    }
    // Replaces the whole file; the write is complete when f closes at the end of the function. The
    // server reads from the folder on each request, so it needs no restart between bodies.
    void serve(const QByteArray& body) {
        QFile f(site.path() + "/version.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    // Starts a check and runs the event loop until none is running, so the results can be read as
    // soon as it returns. After ten seconds it gives up and the last line reports the failure
    // instead of hanging.
    void check(bool manual) {
        if (manual) uUpdateChecker::CheckForUpdatesNow();
        else uUpdateChecker::CheckForUpdatesAtStart();
        QElapsedTimer timer;
        timer.start();
        while (uUpdateChecker::RunningChecks() > 0 && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(uUpdateChecker::RunningChecks(), 0);
    }

    // Holds the key, the certificate and version.json. It is declared before the server, so it is
    // destroyed after it.
    QTemporaryDir site;
    QProcess server;
    QByteArray port;
    std::shared_ptr<Presenter> presenter;
};

TEST_F(UpdateCheck, NewerVersionRemindLaterAndNotices) {
    serve(R"({"version": "9.0.0", "url": "https://example.invalid/dl", "messages": [
        {"id": "n1", "title": "Hello"}, {"id": "c1", "text": "Always", "critical": true}]})");
    presenter->answer = udrRemindLater;
    check(false);
    // The update comes first, then the notices in manifest order.
    EXPECT_EQ(presenter->shown, (QStringList{"update 9.0.0", "notice n1", "notice c1"}));
    EXPECT_EQ(manager->RemindVersion, "9.0.0");
    EXPECT_EQ(manager->RemindUntil, "2025-03-08");
    // The critical notice is not recorded as dismissed, which is why the manual check below shows
    // it again.
    EXPECT_EQ(manager->DismissedMessages, "n1");
    // The choices were saved to ide_config.xml.
    TProjectManager reloaded;
    reloaded.LoadIdeConfig();
    EXPECT_EQ(reloaded.RemindVersion, "9.0.0");
    EXPECT_EQ(reloaded.DismissedMessages, "n1");

    // A second automatic check in the same run does nothing; a manual one shows
    // the snoozed update and only the critical notice again.
    presenter->shown.clear();
    presenter->answer = udrDownload;
    check(false);
    EXPECT_TRUE(presenter->shown.isEmpty());
    // The snooze runs until 2025-03-08 and today is 2025-03-01, but a manual check ignores it. The
    // answer Download opens the manifest's address before the notices follow.
    check(true);
    EXPECT_EQ(presenter->shown, (QStringList{"update 9.0.0", "open https://example.invalid/dl", "notice c1"}));
}

TEST_F(UpdateCheck, SameVersionSkippedAndFailures) {
    QString current;
    int a, b, c;
    uUpdateChecker::GetFileVersion(current, a, b, c);
    // Serves the version the program reports about itself, so the test holds for whatever version
    // is built.
    serve(QString(R"({"version": "%1"})").arg(current).toUtf8());
    check(false);
    EXPECT_TRUE(messages.isEmpty());
    check(true);
    EXPECT_EQ(messages, (QStringList{"Check for Updates: You are using the latest version of KIVO IDE."}));

    serve(R"({"version": "9.0.0"})");
    manager->SkippedVersion = "9.0.0";
    // The automatic check has already run in this test. Without the reset the next one would do
    // nothing, and the empty list would prove nothing about the skipped version.
    uUpdateChecker::ResetForTests();
    check(false);
    EXPECT_TRUE(presenter->shown.isEmpty());

    // Not JSON, too large, and a missing file: a manual check says why, an
    // automatic one says nothing.
    messages.clear();
    serve("not json");
    uUpdateChecker::ResetForTests();
    check(false);
    EXPECT_TRUE(messages.isEmpty());
    check(true);
    // The text is valid JSON with a newer version, so nothing but its size can make it fail.
    serve(R"({"version": "9.0.0", "changelog": ")" + QByteArray(MaxManifestBytes + 10, 'x') + "\"}");
    check(true);
    qputenv("KIVO_UPDATE_URL", ("https://127.0.0.1:" + port + "/missing.json"));
    check(true);
    // One message from each of the three manual checks and none from the automatic one.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_TRUE(messages[0].startsWith("Check for Updates: Could not check for updates:\n\nversion.json is not valid JSON"));
    EXPECT_EQ(messages[1], "Check for Updates: Could not check for updates:\n\nversion.json is too large.");
    EXPECT_TRUE(messages[2].startsWith("Check for Updates: Could not check for updates:\n\n"));
    EXPECT_TRUE(presenter->shown.isEmpty());
}

TEST_F(UpdateCheck, UntrustedCertificateFailsAndFileAddressesWork) {
    serve(R"({"version": "9.0.0"})");
    // With the list empty the self-signed certificate is no longer accepted: the user gets one
    // message and no update is shown.
    uUpdateChecker::SetCaCertificates({});
    check(true);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(presenter->shown.isEmpty());

    // The address is read again for each check, so the change takes effect at once. A file address
    // needs neither the server nor a certificate.
    qputenv("KIVO_UPDATE_URL", ("file://" + site.path() + "/version.json").toUtf8());
    check(true);
    EXPECT_EQ(presenter->shown, (QStringList{"update 9.0.0"}));
}

}  // namespace
