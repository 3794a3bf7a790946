#include "board/mqtt/mqtt_client.h"

#include <openssl/bio.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

int64_t steady_us() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

constexpr uint32_t kMaxRemainingLength = 268435455;   // four length bytes
// Reads per sync: a broker that sends without pause must not keep the
// caller in one step for ever.
constexpr int kMaxReadsPerSync = 16;

const char* const kConnackTexts[] = {
    "accepted",
    "unacceptable protocol version",
    "client identifier rejected",
    "server unavailable",
    "bad user name or password",
    "not authorised",
};

long fail(MqttFault* fault, int code, const char* format, unsigned long a = 0, unsigned long b = 0) {
    fault->code = code;
    std::snprintf(fault->detail, sizeof fault->detail, format, a, b);
    return -1;
}

uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// ---- encoding -------------------------------------------------------------

size_t length_bytes(size_t remaining) {
    size_t n = 1;
    while (remaining >= 128) {
        remaining /= 128;
        ++n;
    }
    return n;
}

// Writes the packets one field after the other into a span already checked
// to be large enough.
struct Writer {
    uint8_t* p;
    void byte(uint8_t b) { *p++ = b; }
    void u16(size_t v) {
        byte(static_cast<uint8_t>(v >> 8));
        byte(static_cast<uint8_t>(v & 0xFF));
    }
    void raw(const void* data, size_t n) {
        if (n) std::memcpy(p, data, n);
        p += n;
    }
    void text(const char* s, size_t n) {
        u16(n);
        raw(s, n);
    }
    void header(uint8_t first, size_t remaining) {
        byte(first);
        do {
            uint8_t digit = remaining % 128;
            remaining /= 128;
            if (remaining) digit |= 0x80;
            byte(digit);
        } while (remaining);
    }
};

size_t packet_size(size_t remaining) { return 1 + length_bytes(remaining) + remaining; }

// Room for a packet of that size, and for the response it awaits (if any).
uint8_t* reserve(MqttClient* c, size_t size, bool awaits) {
    if (size > c->send_capacity - c->send_length) return nullptr;
    if (awaits && c->awaiting_count >= kMqttMaxAwaiting) return nullptr;
    return c->send_buffer + c->send_length;
}

void await(MqttClient* c, uint8_t type, uint16_t id) {
    c->awaiting[c->awaiting_count++] = {type, id, mqtt_clock_us()};
}

bool remove_awaiting(MqttClient* c, uint8_t type, uint16_t id, int64_t* since) {
    for (int i = 0; i < c->awaiting_count; ++i) {
        if (c->awaiting[i].type != type || c->awaiting[i].packet_id != id) continue;
        if (since) *since = c->awaiting[i].since_us;
        c->awaiting[i] = c->awaiting[--c->awaiting_count];
        return true;
    }
    return false;
}

int queue_topic_packet(MqttClient* c, uint8_t first, uint8_t awaited, uint16_t id, const char* topic,
                       size_t topic_length, bool with_qos) {
    if (topic_length > 0xFFFF) return MQTT_ERROR_SEND_BUFFER_FULL;
    const size_t remaining = 2 + 2 + topic_length + (with_qos ? 1 : 0);
    const size_t size = packet_size(remaining);
    uint8_t* at = reserve(c, size, true);
    if (!at) return MQTT_ERROR_SEND_BUFFER_FULL;
    Writer w{at};
    w.header(first, remaining);
    w.u16(id);
    w.text(topic, topic_length);
    if (with_qos) w.byte(0);   // maximum QoS 0
    c->send_length += size;
    await(c, awaited, id);
    return MQTT_OK;
}

// ---- sending and receiving ------------------------------------------------

int set_state(MqttClient* c, int code) {
    c->state.store(code);
    return code;
}

int send_queued(MqttClient* c) {
    size_t sent = 0;
    while (sent < c->send_length) {
        const size_t left = c->send_length - sent;
        const int n = BIO_write(c->bio, c->send_buffer + sent, left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left));
        if (n > 0) {
            sent += static_cast<size_t>(n);
            c->last_sent_us = mqtt_clock_us();
            continue;
        }
        if (BIO_should_retry(c->bio)) break;
        return set_state(c, MQTT_ERROR_SOCKET);
    }
    if (sent) {
        std::memmove(c->send_buffer, c->send_buffer + sent, c->send_length - sent);
        c->send_length -= sent;
    }
    return MQTT_OK;
}

int handle(MqttClient* c, const MqttPacket& p) {
    const int64_t now = mqtt_clock_us();
    int64_t since = 0;
    switch (p.type) {
    case MQTT_CONNACK:
        if (c->acknowledged || !remove_awaiting(c, MQTT_CONNACK, 0, &since)) {
            mqtt_set_fault(c, MQTT_ERROR_UNEXPECTED, "a second CONNACK from the broker");
            return c->state.load();
        }
        if (p.return_code != 0) {
            char detail[kMqttDetailSize];
            std::snprintf(detail, sizeof detail, "the broker refused the connection: %s (code %u)",
                          kConnackTexts[p.return_code], p.return_code);
            mqtt_set_fault(c, MQTT_ERROR_REFUSED, detail);
            return c->state.load();
        }
        c->acknowledged = true;
        c->response_time_us.store(now - since);
        return MQTT_OK;
    case MQTT_PUBLISH:
        if (!c->acknowledged) {
            mqtt_set_fault(c, MQTT_ERROR_UNEXPECTED, "a PUBLISH from the broker before its CONNACK");
            return c->state.load();
        }
        if (c->on_publish) c->on_publish(c->context, p);
        return MQTT_OK;
    case MQTT_SUBACK:
    case MQTT_UNSUBACK:
        // An answer to a request of an earlier connection is of no interest.
        remove_awaiting(c, p.type, p.packet_id, nullptr);
        return MQTT_OK;
    case MQTT_PINGRESP:
        if (remove_awaiting(c, MQTT_PINGRESP, 0, &since)) c->response_time_us.store(now - since);
        return MQTT_OK;
    default:
        // The parser lets no other type through.
        mqtt_set_fault(c, MQTT_ERROR_UNEXPECTED, "an unexpected packet from the broker");
        return c->state.load();
    }
}

// Handles every whole packet at the start of the receive buffer and keeps the rest.
int handle_received(MqttClient* c) {
    size_t used = 0;
    int rc = MQTT_OK;
    while (rc == MQTT_OK && used < c->recv_length) {
        MqttPacket packet;
        const long n = mqtt_parse_packet(c->recv_buffer + used, c->recv_length - used, c->recv_capacity, &packet, &c->fault);
        if (n == 0) break;
        if (n < 0) return set_state(c, c->fault.code);
        rc = handle(c, packet);
        used += static_cast<size_t>(n);
    }
    std::memmove(c->recv_buffer, c->recv_buffer + used, c->recv_length - used);
    c->recv_length -= used;
    return rc;
}

int receive(MqttClient* c) {
    for (int reads = 0; reads < kMaxReadsPerSync; ++reads) {
        const size_t room = c->recv_capacity - c->recv_length;
        // The parser refuses a packet larger than the buffer as soon as its
        // length is known, so a full buffer always holds a whole packet.
        if (room == 0) return handle_received(c);
        const int n = BIO_read(c->bio, c->recv_buffer + c->recv_length, static_cast<int>(room));
        if (n > 0) {
            c->recv_length += static_cast<size_t>(n);
            const int rc = handle_received(c);
            if (rc != MQTT_OK) return rc;
            continue;
        }
        if (n < 0 && BIO_should_retry(c->bio)) return MQTT_OK;
        mqtt_set_fault(c, n == 0 ? MQTT_ERROR_CLOSED : MQTT_ERROR_SOCKET, "");
        return c->state.load();
    }
    return MQTT_OK;
}

int keep_alive_and_timeouts(MqttClient* c) {
    const int64_t now = mqtt_clock_us();
    for (int i = 0; i < c->awaiting_count; ++i) {
        if (now - c->awaiting[i].since_us < c->response_timeout_us) continue;
        char detail[kMqttDetailSize];
        std::snprintf(detail, sizeof detail, "no answer from the broker within %lld s",
                      static_cast<long long>(c->response_timeout_us / 1000000));
        mqtt_set_fault(c, MQTT_ERROR_TIMEOUT, detail);
        return c->state.load();
    }
    // A ping at three quarters of the keep-alive leaves the broker's
    // one and a half times plenty of margin.
    const int64_t interval = static_cast<int64_t>(c->keep_alive_s) * 750000;
    if (!c->acknowledged || interval == 0 || now - c->last_sent_us < interval) return MQTT_OK;
    for (int i = 0; i < c->awaiting_count; ++i)
        if (c->awaiting[i].type == MQTT_PINGRESP) return MQTT_OK;
    uint8_t* at = reserve(c, 2, true);
    if (!at) return MQTT_OK;   // what is queued goes out first and counts as traffic
    at[0] = MQTT_PINGREQ << 4;
    at[1] = 0;
    c->send_length += 2;
    await(c, MQTT_PINGRESP, 0);
    return send_queued(c);
}

}  // namespace

int64_t (*mqtt_clock_us)() = steady_us;

const char* mqtt_error_text(int code) {
    switch (code) {
    case MQTT_OK: return "ok";
    case MQTT_ERROR_NOT_CONNECTED: return "not connected";
    case MQTT_ERROR_SEND_BUFFER_FULL: return "send buffer full";
    case MQTT_ERROR_SOCKET: return "socket error";
    case MQTT_ERROR_CLOSED: return "the broker closed the connection";
    case MQTT_ERROR_REFUSED: return "the broker refused the connection";
    case MQTT_ERROR_MALFORMED: return "malformed packet from the broker";
    case MQTT_ERROR_TOO_LARGE: return "packet larger than the receive buffer";
    case MQTT_ERROR_UNEXPECTED: return "unexpected packet from the broker";
    case MQTT_ERROR_TIMEOUT: return "no answer from the broker";
    default: return "unknown error";
    }
}

long mqtt_parse_packet(const uint8_t* data, size_t size, size_t capacity, MqttPacket* out, MqttFault* fault) {
    if (size < 2) return 0;
    const uint8_t type = data[0] >> 4;
    const uint8_t flags = data[0] & 0x0F;
    uint32_t remaining = 0;
    size_t at = 1;
    for (uint32_t multiplier = 1;; multiplier *= 128) {
        if (at == 5) return fail(fault, MQTT_ERROR_MALFORMED, "remaining length longer than 4 bytes");
        if (at >= size) return 0;
        const uint8_t digit = data[at++];
        remaining += (digit & 0x7Fu) * multiplier;
        if (!(digit & 0x80)) break;
    }
    static_assert(kMaxRemainingLength < UINT32_MAX - 5, "whole sizes fit 32 bits");
    const uint32_t whole = static_cast<uint32_t>(at) + remaining;
    if (whole > capacity)
        return fail(fault, MQTT_ERROR_TOO_LARGE, "a packet of %lu bytes, larger than the %lu-byte receive buffer", whole,
                    capacity);

    switch (type) {
    case MQTT_CONNACK:
    case MQTT_PUBLISH:
    case MQTT_SUBACK:
    case MQTT_UNSUBACK:
    case MQTT_PINGRESP: break;
    default: return fail(fault, MQTT_ERROR_UNEXPECTED, "a packet of type %lu, which a broker never sends", type);
    }
    if (type != MQTT_PUBLISH && flags != 0)
        return fail(fault, MQTT_ERROR_MALFORMED, "packet type %lu with flags %lu", type, flags);
    if (size < whole) return 0;

    const uint8_t* body = data + at;
    *out = MqttPacket{};
    out->type = type;
    out->flags = flags;
    out->size = whole;
    switch (type) {
    case MQTT_CONNACK:
        if (remaining != 2) return fail(fault, MQTT_ERROR_MALFORMED, "CONNACK of length %lu", remaining);
        if (body[0] & 0xFE) return fail(fault, MQTT_ERROR_MALFORMED, "CONNACK with flags %lu", body[0]);
        if (body[1] > 5) return fail(fault, MQTT_ERROR_MALFORMED, "CONNACK with return code %lu", body[1]);
        out->return_code = body[1];
        break;
    case MQTT_PUBLISH: {
        const uint8_t qos = (flags >> 1) & 3;
        // We subscribe with a maximum QoS of 0: the broker may not send more.
        if (qos != 0) return fail(fault, MQTT_ERROR_MALFORMED, "PUBLISH with QoS %lu, above the QoS 0 subscribed", qos);
        if (remaining < 2) return fail(fault, MQTT_ERROR_MALFORMED, "PUBLISH of length %lu", remaining);
        const uint16_t topic_length = read_u16(body);
        if (topic_length > remaining - 2)
            return fail(fault, MQTT_ERROR_MALFORMED, "PUBLISH topic of %lu bytes in a packet of %lu", topic_length,
                        remaining);
        out->topic = body + 2;
        out->topic_length = topic_length;
        out->payload = body + 2 + topic_length;
        out->payload_length = remaining - 2 - topic_length;
        break;
    }
    case MQTT_SUBACK:
        if (remaining < 3) return fail(fault, MQTT_ERROR_MALFORMED, "SUBACK of length %lu", remaining);
        out->packet_id = read_u16(body);
        break;
    case MQTT_UNSUBACK:
        if (remaining != 2) return fail(fault, MQTT_ERROR_MALFORMED, "UNSUBACK of length %lu", remaining);
        out->packet_id = read_u16(body);
        break;
    case MQTT_PINGRESP:
        if (remaining != 0) return fail(fault, MQTT_ERROR_MALFORMED, "PINGRESP of length %lu", remaining);
        break;
    }
    return static_cast<long>(whole);
}

void mqtt_client_init(MqttClient* client, uint8_t* send_buffer, size_t send_capacity, uint8_t* recv_buffer,
                      size_t recv_capacity, MqttPublishCallback on_publish, void* context) {
    client->bio = nullptr;
    client->send_buffer = send_buffer;
    client->send_capacity = send_capacity;
    client->send_length = 0;
    client->recv_buffer = recv_buffer;
    client->recv_capacity = recv_capacity;
    client->recv_length = 0;
    client->state.store(MQTT_ERROR_NOT_CONNECTED);
    client->response_time_us.store(-1);
    client->response_timeout_us = 30 * 1000000LL;
    client->keep_alive_s = 60;
    client->last_packet_id = 0;
    client->last_sent_us = 0;
    client->awaiting_count = 0;
    client->acknowledged = false;
    client->on_publish = on_publish;
    client->context = context;
    client->fault = MqttFault{MQTT_OK, ""};
}

void mqtt_client_attach(MqttClient* client, BIO* bio) {
    client->bio = bio;
    client->send_length = 0;
    client->recv_length = 0;
    client->awaiting_count = 0;
    client->acknowledged = false;
    client->fault = MqttFault{MQTT_OK, ""};
    client->response_time_us.store(-1);
    client->keep_alive_s = 60;
    client->last_sent_us = mqtt_clock_us();
    client->state.store(MQTT_OK);
}

void mqtt_client_detach(MqttClient* client) {
    client->bio = nullptr;
    client->response_time_us.store(-1);
    client->state.store(MQTT_ERROR_NOT_CONNECTED);
}

uint16_t mqtt_next_packet_id(MqttClient* client) {
    client->last_packet_id = static_cast<uint16_t>(client->last_packet_id + 1);
    if (client->last_packet_id == 0) client->last_packet_id = 1;
    return client->last_packet_id;
}

int mqtt_queue_connect(MqttClient* client, const char* client_id, const char* user, const char* password,
                       uint16_t keep_alive_s) {
    const size_t id_length = std::strlen(client_id);
    const size_t user_length = user ? std::strlen(user) : 0;
    const size_t password_length = password ? std::strlen(password) : 0;
    if (id_length > 0xFFFF || user_length > 0xFFFF || password_length > 0xFFFF) return MQTT_ERROR_SEND_BUFFER_FULL;
    size_t remaining = 10 + 2 + id_length;
    if (user) remaining += 2 + user_length;
    if (password) remaining += 2 + password_length;
    const size_t size = packet_size(remaining);
    uint8_t* at = reserve(client, size, true);
    if (!at) return MQTT_ERROR_SEND_BUFFER_FULL;
    uint8_t connect_flags = 0x02;   // clean session
    if (user) connect_flags |= 0x80;
    if (password) connect_flags |= 0x40;
    Writer w{at};
    w.header(MQTT_CONNECT << 4, remaining);
    w.text("MQTT", 4);
    w.byte(4);   // protocol level 3.1.1
    w.byte(connect_flags);
    w.u16(keep_alive_s);
    w.text(client_id, id_length);
    if (user) w.text(user, user_length);
    if (password) w.text(password, password_length);
    client->send_length += size;
    client->keep_alive_s = keep_alive_s;
    await(client, MQTT_CONNACK, 0);
    return MQTT_OK;
}

size_t mqtt_publish_size(size_t topic_length, size_t payload_length) {
    const size_t remaining = 2 + topic_length + payload_length;
    return remaining > kMaxRemainingLength ? SIZE_MAX : packet_size(remaining);
}

size_t mqtt_subscribe_size(size_t topic_length) {
    return topic_length > 0xFFFF ? SIZE_MAX : packet_size(2 + 2 + topic_length + 1);
}

size_t mqtt_unsubscribe_size(size_t topic_length) {
    return topic_length > 0xFFFF ? SIZE_MAX : packet_size(2 + 2 + topic_length);
}

int mqtt_queue_publish(MqttClient* client, const char* topic, size_t topic_length, const uint8_t* payload,
                       size_t payload_length) {
    if (topic_length > 0xFFFF) return MQTT_ERROR_SEND_BUFFER_FULL;
    const size_t size = mqtt_publish_size(topic_length, payload_length);
    if (size == SIZE_MAX) return MQTT_ERROR_SEND_BUFFER_FULL;
    uint8_t* at = reserve(client, size, false);
    if (!at) return MQTT_ERROR_SEND_BUFFER_FULL;
    Writer w{at};
    w.header(MQTT_PUBLISH << 4, 2 + topic_length + payload_length);   // QoS 0, no retain, no duplicate
    w.text(topic, topic_length);
    w.raw(payload, payload_length);
    client->send_length += size;
    return MQTT_OK;
}

int mqtt_queue_subscribe(MqttClient* client, uint16_t packet_id, const char* topic, size_t topic_length) {
    return queue_topic_packet(client, MQTT_SUBSCRIBE << 4 | 0x2, MQTT_SUBACK, packet_id, topic, topic_length, true);
}

int mqtt_queue_unsubscribe(MqttClient* client, uint16_t packet_id, const char* topic, size_t topic_length) {
    return queue_topic_packet(client, MQTT_UNSUBSCRIBE << 4 | 0x2, MQTT_UNSUBACK, packet_id, topic, topic_length,
                              false);
}

int mqtt_sync(MqttClient* client) {
    int rc = client->state.load();
    if (rc != MQTT_OK) return rc;
    if (!client->bio) return set_state(client, MQTT_ERROR_NOT_CONNECTED);
    if ((rc = send_queued(client)) != MQTT_OK) return rc;
    if ((rc = receive(client)) != MQTT_OK) return rc;
    // What handling queued (nothing today) and what did not fit before.
    if (client->send_length && (rc = send_queued(client)) != MQTT_OK) return rc;
    return keep_alive_and_timeouts(client);
}

void mqtt_set_fault(MqttClient* client, int code, const char* detail) {
    if (code == MQTT_OK) return;
    client->fault.code = code;
    std::snprintf(client->fault.detail, sizeof client->fault.detail, "%s", detail ? detail : "");
    client->state.store(code);
}

const char* mqtt_state_text(const MqttClient* client) {
    const int code = client->state.load();
    if (code != MQTT_OK && client->fault.code == code && client->fault.detail[0]) return client->fault.detail;
    return mqtt_error_text(code);
}
