// The client in-process: the packet parser on whole, partial and broken
// packets, and the sync step over a socket pair with the client's clock in
// the test's hand (keep-alive, response time-out, split packets, a full buffer).
#include "board/mqtt/mqtt_client.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Takes ints so that values above 0x7F need no cast at each call. The string is built byte by
// byte, so a 0x00 inside a packet does not end it.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Passes on the parser's result: the bytes the packet takes up, 0 when more bytes are needed, or
// -1 with the fault filled in. The default capacity equals the fixture's receive buffer, and it
// sets the largest packet accepted, not how much data is given.
long parse(const std::string& data, MqttPacket* packet, MqttFault* fault, size_t capacity = 1024) {
    return mqtt_parse_packet(reinterpret_cast<const uint8_t*>(data.data()), data.size(), capacity, packet, fault);
}

}  // namespace

TEST(MqttParser, PacketsABrokerSends) {
    MqttPacket p;
    MqttFault f;
    ASSERT_EQ(parse(bytes({0x20, 0x02, 0x00, 0x05}), &p, &f), 4);
    EXPECT_EQ(p.type, MQTT_CONNACK);
    EXPECT_EQ(p.return_code, 5);

    // Ten bytes go in and nine are used: 2 of header plus the remaining length of 7. The last 0x20
    // already belongs to the next packet and must be left alone.
    const std::string publish = bytes({0x31, 0x07, 0x00, 0x02, 'a', 'b', 'x', 'y', 'z', 0x20});   // retained, one byte more
    ASSERT_EQ(parse(publish, &p, &f), 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.topic), p.topic_length), "ab");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.payload), p.payload_length), "xyz");

    // The packet id is big-endian. The 0x80 after it is the broker's refusal of the subscription,
    // which is still a well-formed SUBACK.
    ASSERT_EQ(parse(bytes({0x90, 0x03, 0x12, 0x34, 0x80}), &p, &f), 5);
    EXPECT_EQ(p.packet_id, 0x1234);
    ASSERT_EQ(parse(bytes({0xB0, 0x02, 0x00, 0x07}), &p, &f), 4);
    EXPECT_EQ(p.packet_id, 7);
    EXPECT_EQ(parse(bytes({0xD0, 0x00}), &p, &f), 2);

    // A length of two bytes: 200 = 0xC8 0x01.
    std::string long_publish = bytes({0x30, 0xC8, 0x01, 0x00, 0x01, 't'}) + std::string(197, 'm');
    // The length bytes decode as 0x48 + 1 * 128 = 200, and with 3 header bytes the packet is 203
    // long. The topic takes 2 + 1 of the 200, leaving 197 for the payload.
    ASSERT_EQ(parse(long_publish, &p, &f), 203);
    EXPECT_EQ(p.payload_length, 197u);
}

TEST(MqttParser, IncompleteBytesAskForMore) {
    const std::string whole = bytes({0x30, 0xC8, 0x01, 0x00, 0x01, 't'}) + std::string(197, 'm');
    MqttPacket p;
    MqttFault f;
    // Tries each proper prefix, from no bytes at all, through one that ends inside the two-byte
    // length, to one byte short. None may be taken for a fault, because a stream can be cut
    // anywhere.
    for (size_t n = 0; n < whole.size(); ++n) ASSERT_EQ(parse(whole.substr(0, n), &p, &f), 0) << n;
}

TEST(MqttParser, BrokenPacketsAreRefusedWithTheirReason) {
    struct Case {
        std::string data;
        int code;
        const char* detail;
    };
    // The size is judged from the header alone, before the body has arrived: 0xFE 0x07 is 126 + 7
    // * 128 = 1022, and with 3 header bytes that makes 1025, one more than the buffer holds.
    // Waiting for such a packet would never end, since it cannot fit.
    const Case cases[] = {
        {bytes({0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), MQTT_ERROR_MALFORMED, "remaining length longer than 4 bytes"},
        {bytes({0x30, 0xFF, 0xFF, 0xFF, 0x7F}), MQTT_ERROR_TOO_LARGE,
         "a packet of 268435460 bytes, larger than the 1024-byte receive buffer"},
        {bytes({0x30, 0xFE, 0x07}), MQTT_ERROR_TOO_LARGE, "a packet of 1025 bytes, larger than the 1024-byte receive buffer"},
        {bytes({0x30, 0x03, 0x00, 0x02, 'a'}), MQTT_ERROR_MALFORMED, "PUBLISH topic of 2 bytes in a packet of 3"},
        {bytes({0x30, 0x01, 0x00}), MQTT_ERROR_MALFORMED, "PUBLISH of length 1"},
        {bytes({0x34, 0x05, 0x00, 0x01, 't', 0x00, 0x01}), MQTT_ERROR_MALFORMED, "PUBLISH with QoS 2, above the QoS 0 subscribed"},
        {bytes({0x20, 0x02, 0x02, 0x00}), MQTT_ERROR_MALFORMED, "CONNACK with flags 2"},
        {bytes({0x20, 0x02, 0x00, 0x06}), MQTT_ERROR_MALFORMED, "CONNACK with return code 6"},
        {bytes({0x22, 0x02, 0x00, 0x00}), MQTT_ERROR_MALFORMED, "packet type 2 with flags 2"},
        {bytes({0x90, 0x02, 0x00, 0x01}), MQTT_ERROR_MALFORMED, "SUBACK of length 2"},
        {bytes({0xB0, 0x03, 0x00, 0x01, 0x00}), MQTT_ERROR_MALFORMED, "UNSUBACK of length 3"},
        {bytes({0xD0, 0x01, 0x00}), MQTT_ERROR_MALFORMED, "PINGRESP of length 1"},
        {bytes({0x40, 0x02, 0x00, 0x01}), MQTT_ERROR_UNEXPECTED, "a packet of type 4, which a broker never sends"},
        {bytes({0x00, 0x00}), MQTT_ERROR_UNEXPECTED, "a packet of type 0, which a broker never sends"},
        {bytes({0xF0, 0x00}), MQTT_ERROR_UNEXPECTED, "a packet of type 15, which a broker never sends"},
    };
    for (const Case& c : cases) {
        MqttPacket p;
        MqttFault f{};
        EXPECT_EQ(parse(c.data, &p, &f), -1) << c.detail;
        EXPECT_EQ(f.code, c.code) << c.detail;
        EXPECT_STREQ(f.detail, c.detail);
    }
}

namespace {

int64_t fake_now = 0;
// The client's clock is a plain function pointer without a context, so the time it returns has to
// live outside the fixture. It counts microseconds and moves only when a test adds to it.
int64_t fake_clock() { return fake_now; }

// A client over one end of a socket pair; the test is the broker on the other.
class MqttClientStep : public ::testing::Test {
protected:
    // The client's end is non-blocking, so a sync with nothing to read returns instead of hanging
    // the test. The clock is replaced before the client is set up, so that real and fake times
    // never mix in its state.
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        fake_now = 1000000;
        mqtt_clock_us = fake_clock;
        mqtt_client_init(&client_, send_, sizeof send_, recv_, sizeof recv_, on_publish, this);
        // BIO_NOCLOSE leaves the descriptor with the fixture: BIO_free does not close it, and
        // TearDown does so itself.
        bio_ = BIO_new_socket(fds_[0], BIO_NOCLOSE);
        mqtt_client_attach(&client_, bio_);
    }
    void TearDown() override {
        BIO_free(bio_);
        close(fds_[0]);
        close(fds_[1]);
        // The clock pointer is global and outlives the fixture, so it must be put back for
        // whatever test runs next in this process.
        mqtt_clock_us = saved_clock_;
    }
    // Static because the client calls a plain function; the context is the fixture given to
    // mqtt_client_init. Topic and payload come as pointer and length, and are copied into one
    // "topic=payload" string that stays valid after the callback.
    static void on_publish(void* context, const MqttPacket& p) {
        static_cast<MqttClientStep*>(context)->received.emplace_back(
            std::string(reinterpret_cast<const char*>(p.topic), p.topic_length) + "=" +
            std::string(reinterpret_cast<const char*>(p.payload), p.payload_length));
    }
    void broker_sends(const std::string& data) { ASSERT_EQ(write(fds_[1], data.data(), data.size()), ssize_t(data.size())); }
    // The broker's end is a blocking socket, so MSG_DONTWAIT is what lets a test check that
    // nothing was sent. An empty result also stands for a closed socket or an error.
    std::string broker_reads() {
        char buf[4096];
        ssize_t n = recv(fds_[1], buf, sizeof buf, MSG_DONTWAIT);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
    }
    // Brings the client through CONNECT and CONNACK with a keep-alive of 60 s. The clock moves
    // 2500 us between the two, which must come out as the response time.
    void connect() {
        ASSERT_EQ(mqtt_queue_connect(&client_, "id", nullptr, nullptr, 60), MQTT_OK);
        ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
        ASSERT_EQ(broker_reads().substr(0, 1), "\x10");
        fake_now += 2500;
        broker_sends(bytes({0x20, 0x02, 0x00, 0x00}));
        ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
        ASSERT_EQ(client_.response_time_us.load(), 2500);
    }

    int fds_[2];
    uint8_t send_[2016];
    uint8_t recv_[1024];
    MqttClient client_;
    BIO* bio_ = nullptr;
    std::vector<std::string> received;
    // Initialised when the fixture is constructed, before SetUp replaces the pointer, so it holds
    // the clock that was there before.
    int64_t (*saved_clock_)() = mqtt_clock_us;
};

}  // namespace

TEST_F(MqttClientStep, KeepAlivePingsAndAMissingAnswerTimesOut) {
    connect();
    // Three quarters of 60 s is 45 s: at 44 s the client stays silent, and the 2 s added below
    // bring it to 46 s, when the ping is due.
    fake_now += 44 * 1000000LL;
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(broker_reads(), "");   // not yet three quarters of the keep-alive
    fake_now += 2 * 1000000LL;
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(broker_reads(), bytes({0xC0, 0x00}));
    fake_now += 1000;
    broker_sends(bytes({0xD0, 0x00}));
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(client_.response_time_us.load(), 1000);

    // The next ping is never answered.
    fake_now += 46 * 1000000LL;
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(broker_reads(), bytes({0xC0, 0x00}));
    // The clock stands at exactly 30 s after the ping went out, so reaching the limit is already a
    // time-out.
    fake_now += 30 * 1000000LL;
    EXPECT_EQ(mqtt_sync(&client_), MQTT_ERROR_TIMEOUT);
    EXPECT_STREQ(mqtt_state_text(&client_), "no answer from the broker within 30 s");
    EXPECT_EQ(mqtt_sync(&client_), MQTT_ERROR_TIMEOUT);   // sticky
}

TEST_F(MqttClientStep, PacketsSplitAcrossReadsArriveWhole) {
    connect();
    // The packets are 7 and 6 bytes long. The cuts at 3 and 9 fall inside the first packet and
    // after the second one's two header bytes, so the middle write completes one packet and leaves
    // two bytes that must survive until the next sync.
    const std::string two = bytes({0x30, 0x05, 0x00, 0x01, 't', 'h', 'i'}) + bytes({0x30, 0x04, 0x00, 0x01, 'u', 'v'});
    broker_sends(two.substr(0, 3));
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_TRUE(received.empty());
    broker_sends(two.substr(3, 6));
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(received, (std::vector<std::string>{"t=hi"}));
    broker_sends(two.substr(9));
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(received, (std::vector<std::string>{"t=hi", "u=v"}));
}

TEST_F(MqttClientStep, FullSendBufferIsRefusedWithoutEndingTheLink) {
    connect();
    const std::string payload(1000, 'p');
    const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
    // Each publish takes 3 header bytes, 2 + 1 for the topic and 1000 of payload, 1006 in all. Two
    // make 2012 of the 2016 bytes, so the third is refused until a sync has emptied the buffer.
    EXPECT_EQ(mqtt_queue_publish(&client_, "t", 1, data, payload.size()), MQTT_OK);
    EXPECT_EQ(mqtt_queue_publish(&client_, "t", 1, data, payload.size()), MQTT_OK);
    EXPECT_EQ(mqtt_queue_publish(&client_, "t", 1, data, payload.size()), MQTT_ERROR_SEND_BUFFER_FULL);
    EXPECT_EQ(client_.state.load(), MQTT_OK);
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    EXPECT_EQ(client_.send_length, 0u);
    EXPECT_EQ(mqtt_queue_publish(&client_, "t", 1, data, payload.size()), MQTT_OK);
    // 3 + 2 + 1 + 2014 = 2020, more than the whole send buffer, so no sync would ever make room
    // for it.
    EXPECT_EQ(mqtt_publish_size(1, 2014), 2020u);   // one that never fits: the link's to refuse
}

TEST_F(MqttClientStep, BrokerClosingAndARefusalBecomeTheState) {
    ASSERT_EQ(mqtt_queue_connect(&client_, "id", "user", "pw", 60), MQTT_OK);
    ASSERT_EQ(mqtt_sync(&client_), MQTT_OK);
    broker_sends(bytes({0x20, 0x02, 0x00, 0x04}));
    EXPECT_EQ(mqtt_sync(&client_), MQTT_ERROR_REFUSED);
    EXPECT_STREQ(mqtt_state_text(&client_), "the broker refused the connection: bad user name or password (code 4)");
    // A refusal does not count as a measured answer, so the response time stays at -1.
    EXPECT_EQ(client_.response_time_us.load(), -1);

    // Attaching again clears the refusal, which would otherwise stay as the state and hide the
    // next result.
    mqtt_client_attach(&client_, bio_);
    // Shutting down only the write side gives the client an end of stream, while the descriptor
    // stays open for TearDown to close.
    shutdown(fds_[1], SHUT_WR);
    EXPECT_EQ(mqtt_sync(&client_), MQTT_ERROR_CLOSED);
    EXPECT_STREQ(mqtt_state_text(&client_), "the broker closed the connection");
}
