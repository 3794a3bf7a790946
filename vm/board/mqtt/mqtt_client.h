// Our MQTT 3.1.1 client: one connection over a non-blocking OpenSSL BIO,
// fixed buffers owned by the caller, QoS 0 only (publishing and receiving).
//
// - Queue operations only encode into the send buffer; mqtt_sync sends it,
//   reads what arrived, answers keep-alive and checks response time-outs.
// - A queue operation that finds no room returns MQTT_ERROR_SEND_BUFFER_FULL
//   and leaves the state alone: the caller decides whether that ends the link.
// - Any other fault is sticky: it becomes the client state, and every later
//   sync returns it until the client is attached to a new connection.
// - Not thread-safe: the caller serialises every call with its own lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

typedef struct bio_st BIO;

enum MqttError : int {
    MQTT_OK = 0,
    MQTT_ERROR_NOT_CONNECTED,      // no connection attached yet
    MQTT_ERROR_SEND_BUFFER_FULL,
    MQTT_ERROR_SOCKET,
    MQTT_ERROR_CLOSED,             // the broker closed the connection
    MQTT_ERROR_REFUSED,            // CONNACK with a non-zero return code
    MQTT_ERROR_MALFORMED,
    MQTT_ERROR_TOO_LARGE,          // an incoming packet larger than the receive buffer
    MQTT_ERROR_UNEXPECTED,         // a packet the broker must not send us (now)
    MQTT_ERROR_TIMEOUT,            // no answer within the response time-out
};

// A short text for each code; never null.
const char* mqtt_error_text(int code);

enum MqttPacketType : uint8_t {
    MQTT_CONNECT = 1,
    MQTT_CONNACK = 2,
    MQTT_PUBLISH = 3,
    MQTT_PUBACK = 4,
    MQTT_SUBSCRIBE = 8,
    MQTT_SUBACK = 9,
    MQTT_UNSUBSCRIBE = 10,
    MQTT_UNSUBACK = 11,
    MQTT_PINGREQ = 12,
    MQTT_PINGRESP = 13,
    MQTT_DISCONNECT = 14,
};

// One packet from the broker. Pointers point into the bytes parsed.
struct MqttPacket {
    uint8_t type;
    uint8_t flags;                  // low nibble of the first byte
    uint32_t size;                  // the whole packet, fixed header included
    uint8_t return_code;            // CONNACK
    uint16_t packet_id;             // SUBACK, UNSUBACK
    const uint8_t* topic;           // PUBLISH
    uint16_t topic_length;
    const uint8_t* payload;
    uint32_t payload_length;
};

constexpr size_t kMqttDetailSize = 128;

struct MqttFault {
    int code;
    char detail[kMqttDetailSize];   // says what was wrong, with the sizes involved
};

// Reads one packet a broker may send (CONNACK, PUBLISH of QoS 0, SUBACK,
// UNSUBACK, PINGRESP) from the first size bytes of data; capacity is the
// receive buffer's size. Reads nothing beyond data[size - 1].
// > 0: a whole packet of that many bytes; 0: more bytes are needed;
// < 0: the bytes can never become a valid packet, fault says why.
long mqtt_parse_packet(const uint8_t* data, size_t size, size_t capacity, MqttPacket* out, MqttFault* fault);

// Called inside mqtt_sync for each incoming PUBLISH.
using MqttPublishCallback = void (*)(void* context, const MqttPacket& publish);

constexpr int kMqttMaxAwaiting = 128;

struct MqttClient {
    BIO* bio;
    uint8_t* send_buffer;
    size_t send_capacity;
    size_t send_length;             // bytes queued and not sent yet, from the start
    uint8_t* recv_buffer;
    size_t recv_capacity;
    size_t recv_length;
    // Read without the caller's lock by the connected test.
    std::atomic<int> state;
    std::atomic<int64_t> response_time_us;   // -1 until CONNACK arrived
    int64_t response_timeout_us;
    uint16_t keep_alive_s;
    uint16_t last_packet_id;
    int64_t last_sent_us;
    struct Awaiting {
        uint8_t type;               // the response awaited
        uint16_t packet_id;
        int64_t since_us;
    } awaiting[kMqttMaxAwaiting];
    int awaiting_count;
    bool acknowledged;              // CONNACK seen on this connection
    MqttPublishCallback on_publish;
    void* context;
    MqttFault fault;                // the last fault's detail, for the state's report
};

void mqtt_client_init(MqttClient* client, uint8_t* send_buffer, size_t send_capacity, uint8_t* recv_buffer,
                      size_t recv_capacity, MqttPublishCallback on_publish, void* context);
// Takes a connected non-blocking BIO (the previous one is the caller's to
// free): empty buffers, state OK, response time unknown, keep-alive 60 s.
void mqtt_client_attach(MqttClient* client, BIO* bio);
// Forgets the connection (not freed) and makes the state MQTT_ERROR_NOT_CONNECTED.
void mqtt_client_detach(MqttClient* client);

// Packet ids run 1..65535 and wrap, never 0.
uint16_t mqtt_next_packet_id(MqttClient* client);

// Clean session, no will; user and password only when not null.
int mqtt_queue_connect(MqttClient* client, const char* client_id, const char* user, const char* password,
                       uint16_t keep_alive_s);
int mqtt_queue_publish(MqttClient* client, const char* topic, size_t topic_length, const uint8_t* payload,
                       size_t payload_length);
int mqtt_queue_subscribe(MqttClient* client, uint16_t packet_id, const char* topic, size_t topic_length);
int mqtt_queue_unsubscribe(MqttClient* client, uint16_t packet_id, const char* topic, size_t topic_length);
// The encoded size of a PUBLISH, SUBSCRIBE or UNSUBSCRIBE of that topic and
// payload: one that exceeds the send buffer can never be queued.
size_t mqtt_publish_size(size_t topic_length, size_t payload_length);
size_t mqtt_subscribe_size(size_t topic_length);
size_t mqtt_unsubscribe_size(size_t topic_length);

// One step: send what is queued (as much as the socket takes), read and
// handle what arrived, keep-alive, response time-outs. The client state after it.
int mqtt_sync(MqttClient* client);
// Sets a sticky fault with its detail (the caller's own, such as a packet
// that can never fit); MQTT_OK is not accepted.
void mqtt_set_fault(MqttClient* client, int code, const char* detail);

// The state's text: the fault's detail when it has one, else the code's text.
const char* mqtt_state_text(const MqttClient* client);

// For the tests: the clock the client reads, in microseconds.
extern int64_t (*mqtt_clock_us)();
