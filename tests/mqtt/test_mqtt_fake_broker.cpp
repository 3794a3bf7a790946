// KivoVM against a broker of ours that breaks the protocol: every fault ends
// that connection with a line that says what was wrong, the link reconnects,
// and nothing cut or malformed reaches the program. Also what CONNECT carries.
#include "mqtt_peers.h"

using namespace mqtt_test;

namespace {

// Reads until the client closes (or 10 s of silence).
void drain(int fd) {
    char buf[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return;
        if (recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
}

// Sends a session's packets once the client subscribed: messages that come
// before the VM is up are not delivered, so the program asks for them.
void after_subscribe(int fd, const std::string& packets) {
    std::string subscribe = FakeBroker::read_packet(fd);
    if (subscribe.size() < 4 || static_cast<uint8_t>(subscribe[0]) != 0x82) return;
    FakeBroker::send_bytes(fd, bytes({0x90, 0x03, subscribe[2], subscribe[3], 0x00}) + packets);
}

// Subscribes once connected, waits for one message (or 10 s) and prints what it got.
const char* const kWaitForOne =
    "use MQTT\n"
    "var got = 0;\n"
    "func onMsg(topic, msg)\n"
    "  println(\"got \", topic, \" \", msg);\n"
    "  got = got + 1;\n"
    "end\n"
    "MQTT.callback(onMsg);\n"
    "var t = clock();\n"
    "while (not MQTT.isConnect() and clock() - t < 10000) pause(5); end\n"
    "MQTT.subscribe(\"t\");\n"
    "while (got < 1 and clock() - t < 10000) pause(5); end\n"
    "println(\"done \", got);\n";

}  // namespace

TEST(MqttFakeBroker, MalformedPacketsEndTheConnectionAndTheLinkReconnects) {
    struct Case {
        const char* name;
        std::string first;   // sent on the first connection, in place of a good session
        const char* line;    // what KivoVM says about it
    };
    const std::string big(2000, 'x');
    const Case cases[] = {
        {"length of five bytes", kConnackOk + bytes({0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         "MQTT: connection closed (remaining length longer than 4 bytes), trying again in 5 s."},
        {"packet past the buffer", kConnackOk + publish_packet("t", big),
         "MQTT: connection closed (a packet of 2006 bytes, larger than the 1024-byte receive buffer), trying again in 5 s."},
        {"topic past the packet", kConnackOk + bytes({0x30, 0x05, 0x00, 0x10, 'a', 'b', 'c'}),
         "MQTT: connection closed (PUBLISH topic of 16 bytes in a packet of 5), trying again in 5 s."},
        {"unexpected type", kConnackOk + bytes({0x82, 0x06, 0x00, 0x01, 0x00, 0x01, 't', 0x00}),
         "MQTT: connection closed (a packet of type 8, which a broker never sends), trying again in 5 s."},
        {"QoS 1", kConnackOk + bytes({0x32, 0x06, 0x00, 0x01, 't', 0x00, 0x01, 'm'}),
         "MQTT: connection closed (PUBLISH with QoS 1, above the QoS 0 subscribed), trying again in 5 s."},
        {"publish before CONNACK", publish_packet("t", "early"),
         "MQTT: connection closed (a PUBLISH from the broker before its CONNACK), trying again in 5 s."},
        {"bad CONNACK", bytes({0x20, 0x03, 0x00, 0x00, 0x00}),
         "MQTT: connection closed (CONNACK of length 3), trying again in 5 s."},
        {"refused", bytes({0x20, 0x02, 0x00, 0x05}), "did not accept the connection; check Client ID, User and Password."},
        {"closed at once", "", "did not accept the connection; check Client ID, User and Password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBroker broker([&](int index, const std::string&, int fd) {
            if (index == 0) {
                if (c.first.empty()) return;
                FakeBroker::send_bytes(fd, c.first);
            } else {
                FakeBroker::send_bytes(fd, kConnackOk);
                after_subscribe(fd, publish_packet("t", "ok"));
            }
            drain(fd);
        });
        ProgramFolder program;
        program.boot_config(broker.port(), "kivoX");
        ASSERT_TRUE(program.compile(kWaitForOne));
        ProgramRun r = program.run();
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find(c.line), std::string::npos) << r.output;
        // Only the good message of the second connection reaches the program.
        EXPECT_NE(r.output.find("got t ok\ndone 1\n"), std::string::npos) << r.output;
        EXPECT_EQ(count_of(r.output, "got "), 1u) << r.output;
        EXPECT_GE(broker.connections(), 2);
    }
}

TEST(MqttFakeBroker, ConnectCarriesUserAndPasswordOnlyWithAUser) {
    struct Case {
        const char* user;
        const char* password;
        std::string expected;
    };
    const std::string head = bytes({0x00, 0x04, 'M', 'Q', 'T', 'T', 0x04});
    const std::string id = bytes({0x00, 0x05, 'k', 'i', 'v', 'o', 'C'});
    const Case cases[] = {
        {"", "", bytes({0x10, 0x11}) + head + bytes({0x02, 0x00, 0x3C}) + id},
        {"", "pw", bytes({0x10, 0x11}) + head + bytes({0x02, 0x00, 0x3C}) + id},
        {"u", "", bytes({0x10, 0x14}) + head + bytes({0x82, 0x00, 0x3C}) + id + bytes({0x00, 0x01, 'u'})},
        {"u", "pw", bytes({0x10, 0x18}) + head + bytes({0xC2, 0x00, 0x3C}) + id + bytes({0x00, 0x01, 'u', 0x00, 0x02, 'p', 'w'})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        FakeBroker broker([](int, const std::string&, int fd) {
            FakeBroker::send_bytes(fd, kConnackOk);
            drain(fd);
        });
        ProgramFolder program;
        program.boot_config(broker.port(), "kivoC", c.user, c.password);
        ASSERT_TRUE(program.compile("use MQTT\nprintln(MQTT.isConnect());\n"));
        ProgramRun r = program.run();
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(program_output(r.output), "true\n");
        ASSERT_EQ(broker.connects().size(), 1u);
        EXPECT_EQ(broker.connects()[0], c.expected);
    }
}

// Messages with no callback set are taken off the ring and dropped; the
// counters show them, and a reset clears the counters.
TEST(MqttFakeBroker, MessagesWithoutACallbackAreCountedAndDiscarded) {
    FakeBroker broker([](int, const std::string&, int fd) {
        FakeBroker::send_bytes(fd, kConnackOk);
        after_subscribe(fd, publish_packet("a", "1") + publish_packet("b", "2") + publish_packet("c", "3"));
        drain(fd);
    });
    ProgramFolder program;
    program.boot_config(broker.port(), "kivoS");
    ASSERT_TRUE(program.compile("use MQTT\n"
                                "var t = clock();\n"
                                "while (not MQTT.isConnect() and clock() - t < 10000) pause(5); end\n"
                                "MQTT.subscribe(\"x\");\n"
                                "var s = MQTT.intStats();\n"
                                "while (s[\"dequeued\"] < 3 and clock() - t < 10000)\n"
                                "  pause(5);\n"
                                "  s = MQTT.intStats();\n"
                                "end\n"
                                "println(s[\"enqueued\"], \" \", s[\"dequeued\"], \" \", s[\"dropped\"], \" \", s[\"hasPending\"]);\n"
                                "println(MQTT.resetIntStats());\n"
                                "s = MQTT.intStats();\n"
                                "println(s[\"enqueued\"], \" \", s[\"dequeued\"], \" \", s[\"dropped\"], \" \", s[\"hasPending\"]);\n"));
    ProgramRun r = program.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(program_output(r.output), "Subscrito a T\u00f3pico  --> x\n3 3 0 false\ntrue\n0 0 0 false\n");
}

// A payload is read as text: a zero byte ends it.
TEST(MqttFakeBroker, PayloadIsCutAtAZeroByte) {
    FakeBroker broker([](int, const std::string&, int fd) {
        FakeBroker::send_bytes(fd, kConnackOk);
        after_subscribe(fd, publish_packet("t", std::string("with\0zero", 9)));
        drain(fd);
    });
    ProgramFolder program;
    program.boot_config(broker.port(), "kivoZ");
    ASSERT_TRUE(program.compile(kWaitForOne));
    ProgramRun r = program.run();
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(program_output(r.output), "Subscrito a T\u00f3pico  --> t\ngot t with\ndone 1\n");
}

// A listener whose queue is full never completes a connect: the system
// would let it run for minutes, but the end of the program cuts it short.
TEST(MqttFakeBroker, EndOfProgramInterruptsAHangingConnect) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    ProgramFolder program;
    program.boot_config(ntohs(a.sin_port), "kivoH");
    ASSERT_TRUE(program.compile("use MQTT\nprintln(MQTT.isConnect());\n"));
    const auto start = std::chrono::steady_clock::now();
    ProgramRun r = program.run();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    for (int fd : fillers) close(fd);
    close(listener);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(program_output(r.output), "false\n");
    EXPECT_NE(r.output.find("yet, still trying."), std::string::npos) << r.output;
    EXPECT_LT(seconds.count(), 30) << "the end of the program waited for the connect";
}
