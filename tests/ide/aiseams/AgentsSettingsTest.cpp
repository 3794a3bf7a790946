/*
 * Checks how the agents' settings are read from and written to their JSON file, down to exact
 * bytes, member order and permissions. The tests share one path on disk: they write raw text or
 * save a struct there, then read it back through loaded() or readFile(). The first test needs that
 * path to be empty when it starts. Between them they pin the defaults, the tidying of values, the
 * keeping of unknown members and the recovery from broken content.
 */
#include "../IdeTestSupport.h"
#include "ai/uAgentsSettings.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A file that can't be opened reads as empty, so the comparisons on its text fail rather than
// crash.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    WriteFileAtomically(path, bytes);
}

// Starts from a fresh struct on each call, so no value from an earlier load can hide a missing
// one.
TKivoAgentsSettings loaded() {
    TKivoAgentsSettings s;
    uAgentsSettings::LoadAgentsSettings(s);
    return s;
}
}  // namespace

TEST(AgentsSettings, NoFileGivesTheDefaults) {
    const TKivoAgentsSettings s = loaded();
    EXPECT_EQ(s.ConfigPath, uProjectManager::IdeConfigFolder() + "/Agents/kivo-agents.json");
    EXPECT_EQ(s.DefaultProvider, "fake");
    EXPECT_EQ(s.Providers[0].Name, "openai");
    EXPECT_EQ(s.Providers[0].Model, "gpt-5.1");
    EXPECT_EQ(s.Providers[1].Model, "gemini-2.5-flash");
    EXPECT_TRUE(s.Providers[1].ApiKey.isEmpty());
    EXPECT_EQ(s.Providers[1].MaxOutputTokens, 4096);
    EXPECT_EQ(s.I2CProvider, "inherit");
    EXPECT_TRUE(s.I2CModel.isEmpty());
}

TEST(AgentsSettings, ANewFileInTheWrittenOrderOwnerOnly) {
    TKivoAgentsSettings s = loaded();
    // Untidy values on purpose: "  OpenAI " is saved as "openai", the blank model falls back to
    // gemini-2.5-flash, and -5 becomes 4096.
    s.DefaultProvider = "  OpenAI ";
    s.Providers[0].ApiKey = "sk-test";
    s.Providers[1].Model = "  ";
    s.Providers[1].MaxOutputTokens = -5;
    s.I2CProvider = "Gemini";
    s.I2CModel = " m1 ";
    uAgentsSettings::SaveAgentsSettings(s);
    // Compares the whole file, so member order, the absence of spaces and the closing CRLF are all
    // fixed here.
    EXPECT_EQ(readFile(s.ConfigPath),
              "{\"default_provider\":\"openai\",\"providers\":{\"openai\":{\"model\":\"gpt-5.1\",\"api_key\":\"sk-test\","
              "\"max_output_tokens\":4096},\"gemini\":{\"model\":\"gemini-2.5-flash\",\"api_key\":\"\","
              "\"max_output_tokens\":4096}},\"agents\":{\"i2c_driver\":{\"provider\":\"gemini\",\"model\":\"m1\"}}}\r\n");
    struct stat st;
    // The struct is uninitialised until stat succeeds, so a failure has to end the test before
    // st_mode is read.
    ASSERT_EQ(stat(s.ConfigPath.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const TKivoAgentsSettings back = loaded();
    EXPECT_EQ(back.Providers[0].ApiKey, "sk-test");
    EXPECT_EQ(back.I2CProvider, "gemini");

    // An unknown default provider is written as "fake". Inheriting is expressed by absence: with
    // "Inherit" and an empty model, i2c_driver is left with no members.
    s.DefaultProvider = "claude";
    s.I2CProvider = "Inherit";
    s.I2CModel.clear();
    uAgentsSettings::SaveAgentsSettings(s);
    const QByteArray text = readFile(s.ConfigPath);
    EXPECT_TRUE(text.startsWith("{\"providers\":"));  // rewritten members move to the end
    EXPECT_TRUE(text.contains("\"default_provider\":\"fake\""));
    EXPECT_TRUE(text.contains("\"agents\":{\"i2c_driver\":{}}"));
    s.I2CProvider = "  ";
    uAgentsSettings::SaveAgentsSettings(s);
    EXPECT_EQ(loaded().I2CProvider, "inherit");
}

TEST(AgentsSettings, TheWriterKeepsWhatItDoesNotKnow) {
    const QString path = uAgentsSettings::AgentsConfigPath();
    // Mixes known members with foreign ones at three levels (extra, note, other_agent), and gives
    // openai a string where an object belongs.
    writeFile(path, R"({"extra":[1,2],"providers":{"gemini":{"api_key":"g-key","note":"mine"},"openai":"broken"},)"
                    R"("agents":{"other_agent":{"x":1},"i2c_driver":{"model":"kept","provider":"openai"}}})");
    TKivoAgentsSettings s = loaded();
    EXPECT_EQ(s.Providers[1].ApiKey, "g-key");
    EXPECT_EQ(s.Providers[0].Model, "gpt-5.1");  // "openai" is not an object
    EXPECT_EQ(s.I2CModel, "kept");
    uAgentsSettings::SaveAgentsSettings(s);
    const QByteArray text = readFile(path);
    // The api_key stood before note; being rewritten, it now comes after it, while note itself is
    // untouched.
    EXPECT_TRUE(text.startsWith("{\"extra\":[1,2],\"providers\":{\"gemini\":{\"note\":\"mine\",\"model\":"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("\"openai\":{\"model\":\"gpt-5.1\""));
    EXPECT_TRUE(text.contains("\"agents\":{\"other_agent\":{\"x\":1},\"i2c_driver\":{\"provider\":\"openai\","
                              "\"model\":\"kept\"}}"));
}

TEST(AgentsSettings, OddMembersAndBrokenFilesReadAsDefaults) {
    const QString path = uAgentsSettings::AgentsConfigPath();
    // Each member has an unexpected type. Scalars are converted where possible (42 to "42", "2048"
    // to 2048); null, an object or a number too large for an integer gives the default.
    writeFile(path, R"({"default_provider":null,"providers":{"openai":{"model":42,"api_key":{"k":1},)"
                    R"("max_output_tokens":"2048"},"gemini":{"max_output_tokens":1e30,"model":null}}})");
    TKivoAgentsSettings s = loaded();
    EXPECT_EQ(s.DefaultProvider, "fake");
    EXPECT_EQ(s.Providers[0].Model, "42");
    EXPECT_TRUE(s.Providers[0].ApiKey.isEmpty());
    EXPECT_EQ(s.Providers[0].MaxOutputTokens, 2048);
    EXPECT_EQ(s.Providers[1].MaxOutputTokens, 4096);
    EXPECT_EQ(s.Providers[1].Model, "gemini-2.5-flash");

    // Valid JSON that is not an object, JSON cut short, and a byte that is not valid UTF-8. Saving
    // over any of them starts afresh, so default_provider leads again as in a new file.
    for (const QByteArray& broken : {QByteArray("[1,2,3]"), QByteArray("{\"a\":"), QByteArray("\xFF")}) {
        writeFile(path, broken);
        EXPECT_EQ(loaded().DefaultProvider, "fake");
        uAgentsSettings::SaveAgentsSettings(loaded());
        EXPECT_TRUE(readFile(path).startsWith("{\"default_provider\":\"fake\",\"providers\":"));
    }
    EXPECT_EQ(uAgentsSettings::ProviderIndex(" GEMINI "), 1);
    // "fake" is a valid provider name but has no entry in Providers, so -1 must not be used as an
    // index.
    EXPECT_EQ(uAgentsSettings::ProviderIndex("fake"), -1);
    EXPECT_EQ(uAgentsSettings::NormalizeProvider(" Fake", "x"), "fake");
    // "inherit" is not accepted as a provider here, so the caller's fallback is returned.
    EXPECT_EQ(uAgentsSettings::NormalizeProvider("inherit", "x"), "x");
}
