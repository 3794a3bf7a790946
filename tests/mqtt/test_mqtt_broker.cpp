// KivoVM programs against a real mosquitto broker: their own messages and
// another client's, unsubscribing, the device topic, the event counters, a
// checked password, a broker that restarts or is not there, and a program
// that publishes faster than the link's steps.
#include "mqtt_peers.h"

#include <chrono>
#include <future>

using namespace mqtt_test;

namespace {

// Gives each test its own temporary folder, a port number, a program folder and, when the test
// asks for it, a mosquitto process. A test writes boot.cfg with that port, compiles a KivoVM
// program and runs it, often on a second thread while the test itself acts as another MQTT client.
// The two sides meet through messages on kivo/alive/<count> rather than fixed sleeps. What the
// program printed is checked at the end, together with the broker's log in some tests.
class MqttBroker : public ::testing::Test {
protected:
    // Only picks the port. The broker is left to the test, because one test needs the port to stay
    // closed and another must first write a password file into the folder.
    void SetUp() override {
        folder_ = make_temp_folder("kivo-mosquitto");
        ASSERT_FALSE(folder_.empty());
        port_ = free_port();
    }
    // The broker goes first: its destructor waits for mosquitto to exit, so the process no longer
    // uses its configuration and log when the folder is removed. GoogleTest also calls this after
    // a failed SetUp, hence the check for an empty name.
    void TearDown() override {
        broker_.reset();
        if (!folder_.empty()) fs::remove_all(folder_);
    }
    // Creating the Broker writes mosquitto.conf, and a password file name there turns anonymous
    // clients off. start() then tries the port up to 100 times, 50 ms apart, so on return the
    // broker already accepts connections.
    void start_broker(const std::string& password_file = "") {
        broker_ = std::make_unique<Broker>(folder_, port_, password_file);
        ASSERT_TRUE(broker_->start()) << "mosquitto did not start on port " << port_;
    }

    std::string folder_;
    int port_ = 0;
    std::unique_ptr<Broker> broker_;
    ProgramFolder program_;
};

// Publishes its count of received messages on kivo/alive/<count> every 200 ms
// until it has got `want` messages (or 20 s went by), so the test knows when
// it is subscribed and what it received.
std::string alive_loop(int want) {
    // Uses `got`, so kReceiver must come earlier in the source. Starting `last` at -1000 makes the
    // first publish due at once. The loop ends when `got` reaches `want`, so a test should wait
    // for a lower count: with alive_loop(2), that is kivo/alive/0 or kivo/alive/1.
    return "var t = clock();\nvar last = -1000;\n"
           "while (got < " + std::to_string(want) + " and clock() - t < 20000)\n"
           "  if (clock() - last > 200) then\n"
           "    if (MQTT.isConnect()) then MQTT.publish(\"kivo/alive/\" + got.toString(), \"\"); end\n"
           "    last = clock();\n"
           "  end\n"
           "  pause(5);\n"
           "end\n";
}

// Only declares the counter and the function. Each program still has to pass onMsg to
// MQTT.callback() itself.
const char* const kReceiver =
    "use MQTT\n"
    "var got = 0;\n"
    "func onMsg(topic, msg)\n"
    "  println(\"got \", topic, \" \", msg);\n"
    "  got = got + 1;\n"
    "end\n";

}  // namespace

TEST_F(MqttBroker, ProgramPublishesSubscribesAndReceives) {
    start_broker();
    program_.boot_config(port_, "kivoA");
    // The program's own "mine" makes got 1, and the test's "theirs" makes it 2, which ends the
    // loop. "after" is sent once the subscription is gone; the 500 ms of pauses give it time to
    // arrive wrongly, which would show as a count of 3.
    std::string source = std::string(kReceiver) +
                         "println(\"connected \", MQTT.isConnect());\n"
                         "println(MQTT.callback(onMsg));\n"
                         "println(MQTT.subscribe(\"kivo/in/#\"));\n"
                         "MQTT.publish(\"kivo/in/self\", \"mine\");\n" +
                         alive_loop(2) +
                         "MQTT.unsubscribe(\"kivo/in/#\");\n"
                         "MQTT.publish(\"kivo/in/self\", \"after\");\n"
                         "MQTT.publish(\"kivo/done\", \"x\");\n"
                         "var t2 = clock();\n"
                         "while (clock() - t2 < 500) pause(5); end\n"
                         "println(\"after unsubscribe \", got);\n"
                         "println(MQTT.pubinfo());\n"
                         "var s = MQTT.intStats();\n"
                         "println(s[\"enqueued\"], \" \", s[\"dequeued\"], \" \", s[\"dropped\"], \" \", s[\"hasPending\"]);\n"
                         "MQTT.resetIntStats();\n"
                         "s = MQTT.intStats();\n"
                         "println(s[\"enqueued\"], \" \", s[\"dequeued\"], \" \", s[\"dropped\"], \" \", s[\"hasPending\"]);\n";
    ASSERT_TRUE(program_.compile(source));

    // Listening for the device topic before the program starts: it is sent once.
    auto device = std::async(std::launch::async, [&] { return subscribe_wait(port_, "/kivoA/device", 1, 30); });
    // The pattern kivo/# also matches the alive messages, so three messages are soon reached and
    // mosquitto_sub exits by itself.
    auto inbox = std::async(std::launch::async, [&] { return subscribe_wait(port_, "kivo/#", 3, 30); });
    // Time for both subscribers to reach the broker. A message published before they have
    // subscribed would be missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Runs beside the test, which has to publish while the program is still looping. If an ASSERT
    // below returns early, the futures from std::async wait in their destructors, so the captured
    // references outlive the threads.
    auto run = std::async(std::launch::async, [&] { return program_.run(); });

    ASSERT_EQ(subscribe_wait(port_, "kivo/alive/1", 1).exit_code, 0);   // its own message came back
    // Sent only after kivo/alive/1 was seen, that is, with got already 1. This fixes the order of
    // the two "got" lines expected below.
    ASSERT_EQ(publish(port_, "kivo/in/other", "theirs").exit_code, 0);
    ProgramRun r = run.get();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string out = program_output(r.output);
    // Searched in the whole output, since the exact comparison below leaves no room for this line
    // in the program's own part.
    EXPECT_NE(r.output.find("MQTT: connected to 127.0.0.1:" + std::to_string(port_) + " as kivoA."), std::string::npos)
        << r.output;
    // subscribe() prints its Subscrito line before println shows its result, true. The result of
    // unsubscribe() is not printed, so no true follows the Desubscrito line. The counters show two
    // messages queued and two taken out, then zeros after the reset.
    EXPECT_EQ(out,
              "connected true\n"
              "true\n"
              "Subscrito a T\u00f3pico  --> kivo/in/#\n"
              "true\n"
              "got kivo/in/self mine\n"
              "got kivo/in/other theirs\n"
              "Desubscrito de T\u00f3pico  --> kivo/in/#\n"
              "after unsubscribe 2\n"
              "true\n"
              "2 2 0 false\n"
              "0 0 0 false\n")
        << broker_->log();

    ProgramRun d = device.get();
    EXPECT_EQ(d.output, "/kivoA/device {\"HWVersion\":\"0.9.9.20261120 01\"}\n");
    // Another client sees what the program published, in order.
    ProgramRun in = inbox.get();
    // Position 0 means the very first line. The lines after it are not compared, as the alive
    // counts in them depend on timing.
    EXPECT_EQ(in.output.find("kivo/in/self mine\n"), 0u) << in.output;
}

// Two kinds of misuse: some calls return an error value that println shows, others raise an error
// that the program catches and prints. Exit code 0 shows that neither ends the program.
TEST_F(MqttBroker, MisuseIsAnErrorValueOrRaised) {
    start_broker();
    program_.boot_config(port_, "kivoM");
    ASSERT_TRUE(program_.compile(
        "use MQTT\n"
        "println(MQTT.publish(\"t\"));\n"
        "try\n  MQTT.publish(1, \"m\");\ncatch (var e)\n  println(e);\nend\n"
        "try\n  MQTT.publish(\"t\", 2);\ncatch (var e)\n  println(e);\nend\n"
        "try\n  MQTT.subscribe(3);\ncatch (var e)\n  println(e);\nend\n"
        "try\n  MQTT.unsubscribe(nil);\ncatch (var e)\n  println(e);\nend\n"
        "println(MQTT.subscribe());\n"
        "println(MQTT.callback(5));\n"
        "println(MQTT.isConnect(1));\n"
        "println(MQTT.pubinfo(1));\n"
        "println(MQTT.resetIntStats(1));\n"
        "try\n  MQTT.intStats(1);\ncatch (var e)\n  println(e);\nend\n"));
    ProgramRun r = program_.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::string out = program_output(r.output);
    EXPECT_NE(out.find("First argument for publish() must be a string (topic)."), std::string::npos) << out;
    EXPECT_NE(out.find("Second argument for publish() must be a string (message)."), std::string::npos) << out;
    EXPECT_NE(out.find("Argument for subscribe() must be a string (topic)."), std::string::npos) << out;
    EXPECT_NE(out.find("Argument for unsubscribe() must be a string (topic)."), std::string::npos) << out;
    EXPECT_NE(out.find("Function 'MQTT.intStats' expects 0 arguments, but got 1."), std::string::npos) << out;
    // The error values print the same for every member.
    std::string first_line = out.substr(0, out.find('\n'));
    // The first line comes from publish("t"). The other five are subscribe(), callback(5),
    // isConnect(1), pubinfo(1) and resetIntStats(1), which makes 6.
    EXPECT_EQ(count_of(out, first_line + "\n"), 6u) << out;
}

TEST_F(MqttBroker, PasswordCheckedByTheBroker) {
    // The file has to exist before start_broker(), which starts mosquitto with a configuration
    // that names it.
    const std::string passwords = folder_ + "/passwords";
    ProgramRun made = run_program("/", {"/usr/bin/mosquitto_passwd", "-b", "-c", passwords, "kivouser", "s3cret-Pw"});
    ASSERT_EQ(made.exit_code, 0) << made.output;
    start_broker(passwords);
    ASSERT_TRUE(program_.compile("use MQTT\nprintln(\"connected \", MQTT.isConnect());\n"));

    struct Case {
        const char* user;
        const char* password;
        bool connects;
    };
    const Case cases[] = {
        {"kivouser", "s3cret-Pw", true},
        {"kivouser", "wrong-Pw", false},
        {"kivouser", "", false},
        {"", "s3cret-Pw", false},   // no user: neither is sent, and anonymous is off
    };
    // The program is compiled once; from case to case only boot.cfg changes.
    for (const Case& c : cases) {
        program_.boot_config(port_, "kivoP", c.user, c.password);
        ProgramRun r = program_.run();
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(program_output(r.output).find(c.connects ? "connected true" : "connected false"), std::string::npos)
            << r.output;
        if (!c.connects) {
            // The text says 5 s although run() sets the retry pause to 200 ms through the
            // environment.
            EXPECT_NE(r.output.find("MQTT: 127.0.0.1:" + std::to_string(port_) +
                                    " did not accept the connection; check Client ID, User and Password. Trying again in 5 s."),
                      std::string::npos)
                << r.output;
            EXPECT_NE(r.output.find("MQTT: not connected to 127.0.0.1:" + std::to_string(port_) + " yet, still trying."),
                      std::string::npos);
        }
        // Checked for the accepted login too: no output may show a password, whether the
        // connection worked or not.
        EXPECT_EQ(r.output.find("s3cret"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("wrong-Pw"), std::string::npos) << r.output;
    }
}

TEST_F(MqttBroker, ProgramReconnectsAndKeepsItsSubscriptions) {
    start_broker();
    program_.boot_config(port_, "kivoR");
    ASSERT_TRUE(program_.compile(std::string(kReceiver) + "MQTT.callback(onMsg);\nMQTT.subscribe(\"kivo/in\");\n" +
                                 alive_loop(2) + "println(\"done \", got);\n"));
    auto run = std::async(std::launch::async, [&] { return program_.run(); });
    // The program subscribes before it enters the loop, so an alive message proves that "before"
    // will find a subscriber.
    ASSERT_EQ(subscribe_wait(port_, "kivo/alive/0", 1).exit_code, 0);
    ASSERT_EQ(publish(port_, "kivo/in", "before").exit_code, 0);
    // Count 1 shows that "before" was received, so stopping the broker now cannot lose it.
    ASSERT_EQ(subscribe_wait(port_, "kivo/alive/1", 1).exit_code, 0);

    // stop() waits for the process to end, which frees the port for the second start. Without
    // persistence the new broker knows no subscriptions, so "after" can arrive only if the client
    // subscribed again.
    broker_->stop();
    ASSERT_TRUE(broker_->start());
    // Alive again after the reconnection, with its subscription renewed first.
    ASSERT_EQ(subscribe_wait(port_, "kivo/alive/1", 1).exit_code, 0);
    ASSERT_EQ(publish(port_, "kivo/in", "after").exit_code, 0);
    ProgramRun r = run.get();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // Splits the output into before and after the break. If the line is missing, closed is npos,
    // the search from there finds nothing and the check for "after" fails.
    const size_t closed = r.output.find("MQTT: connection closed");
    EXPECT_LT(r.output.find("got kivo/in before\n"), closed) << r.output;
    EXPECT_NE(r.output.find("got kivo/in after\ndone 2\n", closed), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("MQTT: connection closed (the broker closed the connection), trying again in 5 s."),
              std::string::npos)
        << r.output;
    // One connection to each of the two broker processes.
    EXPECT_EQ(count_of(r.output, "MQTT: connected to 127.0.0.1:" + std::to_string(port_) + " as kivoR."), 2u);
    // Subscribed once by the program; the renewal prints nothing.
    EXPECT_EQ(count_of(r.output, "Subscrito a T\u00f3pico"), 1u);
}

TEST_F(MqttBroker, NoBrokerPrintsTheStartLinesAndTheProgramRunsOn) {
    // Nothing listens on the port. A long pause between attempts: the end of
    // the program must cut it short.
    program_.boot_config(port_, "kivoN");
    // Twice the 30 s allowed below, so a program that sat out the pause at its end would exceed
    // the limit.
    program_.retry_ms = "60000";
    ASSERT_TRUE(program_.compile("use MQTT\n"
                                 "println(MQTT.isConnect());\n"
                                 "println(MQTT.publish(\"t\", \"m\"));\n"
                                 "println(MQTT.subscribe(\"t\"));\n"
                                 "println(MQTT.unsubscribe(\"t\"));\n"
                                 "println(MQTT.pubinfo());\n"
                                 "println(\"still running\");\n"));
    const auto start = std::chrono::steady_clock::now();
    ProgramRun r = program_.run();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("MQTT: not connected to 127.0.0.1:" + std::to_string(port_) + " yet, still trying.\n"),
              std::string::npos)
        << r.output;
    // Without a connection publish(), subscribe() and unsubscribe() still return true, while
    // isConnect() and pubinfo() return false. The exact match also rules out a Subscrito line.
    EXPECT_EQ(program_output(r.output), "false\ntrue\ntrue\ntrue\nfalse\nstill running\n");
    EXPECT_LT(seconds.count(), 30) << "the end of the program waited for the pause between attempts";
}

TEST_F(MqttBroker, DisabledLinkStartsNothing) {
    // A broker is listening, so a missing connection can only be due to enable being false.
    start_broker();
    program_.boot_config(port_, "kivoD", "", "", false);
    ASSERT_TRUE(program_.compile("use MQTT\nprintln(MQTT.isConnect(), \" \", MQTT.subscribe(\"t\"), \" \", MQTT.pubinfo());\n"));
    ProgramRun r = program_.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(program_output(r.output), "false true false\n");
    EXPECT_EQ(r.output.find("MQTT:"), std::string::npos) << r.output;
    EXPECT_EQ(broker_->log().find("kivoD"), std::string::npos);
}

// More than a send buffer between two steps of the link: the buffer is sent
// when full instead of ending the link, and nothing is lost.
TEST_F(MqttBroker, PublishingFasterThanTheStepsLosesNothing) {
    start_broker();
    program_.boot_config(port_, "kivoF");
    // The loop has no pause. With i = 2999 a packet takes 2 header bytes, 2 for the topic length,
    // 10 of topic and 105 of payload: 119 bytes, so a 2016-byte buffer holds only 16 of them.
    ASSERT_TRUE(program_.compile("use MQTT\n"
                                 "var body = \"\";\n"
                                 "for (var i = 0; i < 10; i++) body = body + \"0123456789\"; end\n"
                                 "for (var i = 0; i < 3000; i++)\n"
                                 "  MQTT.publish(\"kivo/flood\", i.toString() + \" \" + body);\n"
                                 "end\n"
                                 "println(\"published \", MQTT.isConnect());\n"));
    auto flood = std::async(std::launch::async, [&] { return subscribe_wait(port_, "kivo/flood", 3000, 60); });
    // The subscriber must be there before the first message, or its count could never reach 3000.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProgramRun r = program_.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(program_output(r.output), "published true\n");
    // Needed besides "published true", which a link that dropped and came back would print as
    // well.
    EXPECT_EQ(r.output.find("connection closed"), std::string::npos) << r.output;
    ProgramRun got = flood.get();
    EXPECT_EQ(got.exit_code, 0);
    // mosquitto_sub prints one line per message and the payloads contain no line break, so line
    // breaks count messages.
    EXPECT_EQ(count_of(got.output, "\n"), 3000u);
    EXPECT_NE(got.output.find("kivo/flood 2999 0123"), std::string::npos);
}

// A packet that can never fit the send buffer ends the link with a line that
// names its size; the link comes back.
TEST_F(MqttBroker, PacketLargerThanTheSendBufferEndsTheLinkWhichComesBack) {
    start_broker();
    program_.boot_config(port_, "kivoB");
    // publish() returns true although the link is already down when isConnect() is called next,
    // hence "true false". The loop then gives the reconnection up to 10 s.
    ASSERT_TRUE(program_.compile("use MQTT\n"
                                 "var big = \"\";\n"
                                 "for (var i = 0; i < 300; i++) big = big + \"0123456789\"; end\n"
                                 "println(MQTT.publish(\"kivo/big\", big), \" \", MQTT.isConnect());\n"
                                 "var t = clock();\n"
                                 "while (not MQTT.isConnect() and clock() - t < 10000) pause(5); end\n"
                                 "println(\"back \", MQTT.isConnect());\n"));
    ProgramRun r = program_.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // 3000 bytes of payload, 8 of topic and 2 for the topic length make 3010. That needs 2 length
    // bytes, and the type byte brings it to 3013.
    EXPECT_NE(r.output.find("MQTT: connection closed (a packet of 3013 bytes does not fit the 2016-byte send buffer), "
                            "trying again in 5 s."),
              std::string::npos)
        << r.output;
    EXPECT_NE(program_output(r.output).find("true false\n"), std::string::npos) << r.output;
    EXPECT_NE(program_output(r.output).find("back true\n"), std::string::npos) << r.output;
    // The broker logs with log_type all, so the absent topic shows that the message never reached
    // it, not even after the reconnection.
    EXPECT_EQ(broker_->log().find("kivo/big"), std::string::npos);
}
