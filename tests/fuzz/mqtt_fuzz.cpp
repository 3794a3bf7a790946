// Any bytes as what a broker sends: first packet by packet through the
// parser, from an allocation of exactly their size (so a read past them is
// caught), then as a stream into the client's sync step over a socket pair.
#include "board/mqtt/mqtt_client.h"

#include <openssl/bio.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kCapacity = 1024;

void check(bool ok) {
    if (!ok) std::abort();
}

// Treats the input as packets laid end to end: a positive result is the length used and moves the
// walk on, while zero or a fault ends it.
void parse_all(const uint8_t* data, size_t size) {
    size_t at = 0;
    while (at < size) {
        const size_t left = size - at;
        auto* copy = static_cast<uint8_t*>(std::malloc(left));
        std::memcpy(copy, data + at, left);
        MqttPacket packet;
        MqttFault fault{};
        const long n = mqtt_parse_packet(copy, left, kCapacity, &packet, &fault);
        if (n > 0) {
            check(static_cast<size_t>(n) <= left && static_cast<size_t>(n) <= kCapacity);
            if (packet.type == MQTT_PUBLISH) {
                const uint8_t* end = copy + n;
                // Topic and payload point into the copy, so they are checked before it is freed.
                // The payload must start right where the topic ends and run to the packet's end:
                // in 10 bytes with a 3-byte topic at offset 4, it starts at 7 and is 3 long.
                check(packet.topic >= copy && packet.topic + packet.topic_length <= end);
                check(packet.payload == packet.topic + packet.topic_length);
                check(packet.payload + packet.payload_length == end);
            }
        } else if (n < 0) {
            check(fault.code != MQTT_OK && fault.detail[0] != '\0');
        }
        std::free(copy);
        if (n <= 0) break;
        at += static_cast<size_t>(n);
    }
}

void count_publish(void* context, const MqttPacket& publish) {
    check(publish.topic_length + publish.payload_length < kCapacity);
    ++*static_cast<int*>(context);
}

void sync_stream(const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return;
    // One thread plays both ends, so a blocking read or write on either would hang the run.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    static uint8_t send_buffer[2016];
    static uint8_t recv_buffer[kCapacity];
    static MqttClient client;
    int published = 0;
    mqtt_client_init(&client, send_buffer, sizeof send_buffer, recv_buffer, sizeof recv_buffer, count_publish, &published);
    // BIO_NOCLOSE leaves the descriptor to the close calls at the end, so it is closed only once.
    BIO* bio = BIO_new_socket(fds[0], BIO_NOCLOSE);
    mqtt_client_attach(&client, bio);
    mqtt_queue_connect(&client, "fuzz", "user", "password", 60);
    size_t written = 0;
    for (int step = 0; step < 256; ++step) {
        if (written < size) {
            const ssize_t n = write(fds[1], data + written, size - written);
            // A short write goes on from here at the next step, and a failed one is tried again.
            if (n > 0) written += static_cast<size_t>(n);
        } else if (step > 0) {
            // Ends the stream a step after the last byte went in. With empty input, step 0 still
            // syncs over an open connection first.
            shutdown(fds[1], SHUT_WR);
        }
        char sink[4096];
        // Empties what the client sent, so that its own writes do not fill the socket.
        while (read(fds[1], sink, sizeof sink) > 0) {
        }
        if (mqtt_sync(&client) != MQTT_OK) break;
        check(client.recv_length < kCapacity && client.send_length <= sizeof send_buffer);
    }
    check(mqtt_state_text(&client) != nullptr);
    BIO_free(bio);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    parse_all(data, size);
    sync_stream(data, size);
    return 0;
}
