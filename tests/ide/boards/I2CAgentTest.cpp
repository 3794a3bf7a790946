// The driver agent link against a test-side agent (real python3,
// fake_i2c_agent.py) that speaks "kivo-i2c-agent-v1" as AGENT_MODE scripts it.
#include "boards/uI2CAgent.h"
#include "shell/IdeServices.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {
// Each test gets a temporary folder of its own with a copy of the agent script. The two
// environment variables belong to the whole test process, so TearDown removes both; left set, they
// would steer whichever test starts an agent next.
class I2CAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(KIVO_BOARDS_TESTS "/fake_i2c_agent.py", dir.filePath("agent.py")));
        qputenv("KIVO_I2C_AGENT", dir.filePath("agent.py").toUtf8());
        request.RequestId = "new-i2c-driver-1";
        request.Name = "Bmp280";
        request.Chip = "BMP280";
        request.Category = "sensor";
        // The spaces are deliberate: the request has to carry the datasheet text untrimmed, which
        // the first test checks in the JSON.
        request.DatasheetText = "  raw  ";
        request.IncludeRead = true;
    }
    void TearDown() override {
        qunsetenv("KIVO_I2C_AGENT");
        qunsetenv("AGENT_MODE");
    }
    // Sets the mode before the launch, because the agent process takes its environment when it
    // starts. Progress is cleared for each run, while the same response object is passed again, so
    // a second run in one test also shows that its fields are filled anew.
    bool run(const char* mode, int timeoutMs = 20000) {
        qputenv("AGENT_MODE", mode);
        progress.clear();
        return uI2CAgent::RunI2CAgent(request, response, timeoutMs, [this](const QString& p) { progress << p; });
    }
    QTemporaryDir dir;
    TKivoI2CAgentRequest request;
    TKivoI2CAgentResponse response;
    QStringList progress;
};

TEST_F(I2CAgentTest, AResponseInTwoWritesIsParsedWhenWholeAndProgressComesOnce) {
    ASSERT_TRUE(run("ok")) << response.ErrorMessage.toStdString();
    EXPECT_EQ(progress, QStringList({"Researching", "Writing"}));
    EXPECT_EQ(response.Code, "// code");
    EXPECT_EQ(response.FileName, "drivers/DRV_BMP280.kvo");
    EXPECT_EQ(response.ResolvedAddress, "0x76");
    EXPECT_EQ(response.Warnings, "check the pins\r\nuntested");
    // The second source has only a URL, which then stands in for its title as well.
    EXPECT_EQ(response.Sources, "Datasheet - http://x [pdf] confidence=high\r\nhttp://only-url - http://only-url");
    EXPECT_TRUE(response.FallbackUsed);
    EXPECT_FALSE(response.Passed);
    EXPECT_TRUE(response.CommandLine.startsWith("python3 -u \""));
    // The request as the agent read it.
    QFile sent(dir.filePath("request.json"));
    ASSERT_TRUE(sent.open(QIODevice::ReadOnly));
    const auto j = nlohmann::json::parse(sent.readAll().toStdString());
    EXPECT_EQ(j["protocol"], "kivo-i2c-agent-v1");
    EXPECT_EQ(j["driver"]["chip"], "BMP280");
    EXPECT_EQ(j["options"]["include_read"], true);
    EXPECT_EQ(j["datasheet_text"], "  raw  ");
    // The fixture sets no board, so this is the value the request falls back to.
    EXPECT_EQ(j["target"]["board"], "generic");
}

TEST_F(I2CAgentTest, EveryWayTheAgentCanFailHasItsCode) {
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(run("linger"));  // answered, then ended by the IDE
    // Below the 20000 ms limit that run() passes by default, so a pass means the IDE ended the
    // lingering agent and did not sit out the timeout.
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_FALSE(run("silent", 1500));
    EXPECT_EQ(response.ErrorCode, "agent_timeout");
    // The message counts whole seconds: 1500 ms is cut to 1.
    EXPECT_EQ(response.ErrorMessage, "No response received from KIVO I2C agent before timeout (1 seconds).");
    EXPECT_FALSE(run("fail"));
    EXPECT_EQ(response.ErrorCode, "no_datasheet");
    EXPECT_EQ(response.ErrorMessage, "No datasheet found");
    EXPECT_FALSE(run("bare_fail"));
    EXPECT_EQ(response.ErrorMessage, "Agent returned ok=false without an error object.");
    EXPECT_FALSE(run("no_result"));
    EXPECT_EQ(response.ErrorCode, "agent_process_error");
    EXPECT_EQ(response.ErrorMessage, "Agent response missing result object.");
    EXPECT_FALSE(run("words"));
    EXPECT_EQ(response.ErrorCode, "agent_output_error");
    EXPECT_EQ(response.ErrorMessage, "KIVO I2C agent did not return a JSON response.\r\nTraceback: something broke");
    // The variable has to go first, or the copied agent.py would be taken and the folder search
    // below would not be tested.
    qunsetenv("KIVO_I2C_AGENT");
    TKivoI2CAgentLaunch launch;
    QString error;
    // Found only from the IDE's folder upwards: a project's folder brings none.
    QDir().mkpath(dir.filePath("tools/kivo-i2c-agent/src"));
    QFile::copy(dir.filePath("agent.py"), dir.filePath("tools/kivo-i2c-agent/src/kivo_i2c_agent_main.py"));
    QDir().mkpath(dir.filePath("a/b/ide"));
    // The search starts in a/b/ide and climbs through b and a to the temporary folder, where
    // tools/kivo-i2c-agent/src lies.
    ASSERT_TRUE(uI2CAgent::ResolveAgentCommand(launch, error, dir.filePath("a/b/ide")));
    EXPECT_EQ(launch.WorkingFolder, dir.filePath("tools/kivo-i2c-agent/src"));
    QTemporaryDir elsewhere;
    EXPECT_FALSE(uI2CAgent::ResolveAgentCommand(launch, error, elsewhere.path()));
    EXPECT_EQ(error, "KIVO I2C agent not found. Expected ide/Agents/kivo-i2c-agent/src/kivo_i2c_agent_main.py (with "
                     "embedded runtime) or tools/kivo-i2c-agent/src/kivo_i2c_agent_main.py.");
}

TEST_F(I2CAgentTest, AResponseLineCountsOnlyWhenItsLineEndArrived) {
    // The flag says whether the output has ended. While it is false, a line without a line end may
    // still grow, so nothing is returned; once true, the end of the text closes the last line.
    EXPECT_EQ(uI2CAgent::FindJsonLine("@progress a\n{\"ok\": tr", false), "");
    EXPECT_EQ(uI2CAgent::FindJsonLine("@progress a\n{\"ok\": true}", true), "{\"ok\": true}");
    EXPECT_EQ(uI2CAgent::FindJsonLine("x\r\n  {\"ok\": true}  \r\nmore", false), "{\"ok\": true}");
    // Complete lines are taken out of the buffer, and the plain one is dropped without a callback.
    // The unfinished "@progress tw" stays, so the next piece of output can be appended to it.
    QString buffer = "@progress one\r\nplain\n@progress tw";
    QStringList seen;
    uI2CAgent::DispatchProgressLines(buffer, [&](const QString& p) { seen << p; });
    EXPECT_EQ(seen, QStringList{"one"});
    EXPECT_EQ(buffer, "@progress tw");
    TKivoI2CAgentResponse r;
    // An array is valid JSON but not a response object, so it has to throw.
    EXPECT_THROW(uI2CAgent::ParseAgentResponse("[1]", r), EIdeError);
}
}  // namespace
