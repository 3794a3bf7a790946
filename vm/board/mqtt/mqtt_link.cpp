#include "board/mqtt/mqtt_link.h"

#include "board/mqtt/mqtt_client.h"
#include "runtime/boot_config.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t kSendBufferSize = 2016;
constexpr size_t kRecvBufferSize = 1024;
constexpr uint16_t kKeepAliveSeconds = 60;
constexpr int kStepMs = 100;
constexpr int kStartupChecks = 31;
// A full send buffer is sent before more is queued; a broker that takes
// nothing for this many steps of kStepMs is given up.
constexpr int kRoomAttempts = 30;

uint8_t send_buffer[kSendBufferSize];
uint8_t recv_buffer[kRecvBufferSize];

void on_message(void* context, const MqttPacket& publish);

// The client lock guards the client, its connection and the topic list.
std::mutex client_lock;
MqttClient client;
[[maybe_unused]] const bool client_ready = [] {
    mqtt_client_init(&client, send_buffer, kSendBufferSize, recv_buffer, kRecvBufferSize, on_message, nullptr);
    return true;
}();
int socket_fd = -1;                       // of the attached connection
std::vector<std::string> topics;          // what the program subscribed to, for a reconnection

std::thread connection_thread;
std::atomic<bool> stop_requested{false};
// Wakes the connection thread from any wait: the end of the program, or a
// packet queued that should go out now rather than at the next step.
int wake_fd = -1;
std::atomic<bool> wake_posted{false};
int retry_pause_ms = 5000;

bool stopping() { return stop_requested.load(); }

void post_wake() {
    const uint64_t one = 1;
    if (wake_fd >= 0 && write(wake_fd, &one, sizeof one) < 0) {
        // Only a full counter fails, and then a wake is pending anyway.
    }
}

void drain_wake() {
    uint64_t count;
    while (wake_fd >= 0 && read(wake_fd, &count, sizeof count) > 0) {
    }
}

// Waits up to ms for the socket (when fd >= 0, for events) or a wake.
void wait_for(int fd, short events, int ms) {
    pollfd fds[2] = {{wake_fd, POLLIN, 0}, {fd, events, 0}};
    const nfds_t count = fd >= 0 ? 2 : 1;
    if (poll(fds, count, ms) > 0 && (fds[0].revents & POLLIN)) drain_wake();
}

// The pause between two attempts, cut short by the end of the program.
void pause_before_retry() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(retry_pause_ms);
    while (!stopping()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        wait_for(-1, 0, static_cast<int>(left.count()));
    }
}

// ---- messages ---------------------------------------------------------------

char* copy_with_zero(const uint8_t* data, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return nullptr;
    if (length) std::memcpy(copy, data, length);
    copy[length] = '\0';
    return copy;
}

// On the connection thread (or a publisher running a step), inside the
// client lock.
void on_message(void*, const MqttPacket& publish) {
    auto* message = static_cast<MqttMessage*>(std::malloc(sizeof(MqttMessage)));
    if (!message) return;
    message->topic = copy_with_zero(publish.topic, publish.topic_length);
    message->payload = copy_with_zero(publish.payload, publish.payload_length);
    if (!message->topic || !message->payload) {
        mqtt_free_message(message);
        return;
    }
    message->topic_length = publish.topic_length;
    message->payload_length = publish.payload_length;
    message->topic_size = publish.topic_length + 1;
    message->payload_size = publish.payload_length + 1;
    const VmEvent event{EVENT_MQTT, event_timestamp_us(), reinterpret_cast<uintptr_t>(message), 0};
    // No ring yet, or a full one (which counts the drop): the message is lost.
    if (!event_ring_push(event)) mqtt_free_message(message);
}

// ---- queueing under the client lock -------------------------------------------

// Queues one packet of the given encoded size. When the buffer is full, what
// it holds is sent first (waiting for the socket a step at a time), so a
// program that publishes fast is slowed down rather than disconnected.
template <typename Queue>
bool queue_with_room(size_t size, Queue queue) {
    if (size > kSendBufferSize) {
        char detail[kMqttDetailSize];
        std::snprintf(detail, sizeof detail, "a packet of %zu bytes does not fit the %zu-byte send buffer", size,
                      kSendBufferSize);
        mqtt_set_fault(&client, MQTT_ERROR_SEND_BUFFER_FULL, detail);
        return false;
    }
    for (int attempt = 0;; ++attempt) {
        const int rc = queue();
        if (rc == MQTT_OK) return true;
        if (rc != MQTT_ERROR_SEND_BUFFER_FULL) return false;
        if (attempt == kRoomAttempts) break;
        if (mqtt_sync(&client) != MQTT_OK) return false;
        // Still no room in the bytes: wait until the socket takes more. Too
        // many answers awaited: wait for them to arrive.
        short events = 0;
        if (client.send_length + size > kSendBufferSize) events = POLLOUT;
        else if (client.awaiting_count >= kMqttMaxAwaiting) events = POLLIN;
        pollfd fd{socket_fd, events, 0};
        if (events && poll(&fd, 1, kStepMs) < 0) break;
    }
    mqtt_set_fault(&client, MQTT_ERROR_SEND_BUFFER_FULL, "the broker takes no more data and the send buffer is full");
    return false;
}

bool queue_subscribe(const std::string& topic) {
    const uint16_t id = mqtt_next_packet_id(&client);
    return queue_with_room(mqtt_subscribe_size(topic.size()),
                           [&] { return mqtt_queue_subscribe(&client, id, topic.data(), topic.size()); });
}

// ---- connecting -----------------------------------------------------------------

// A TCP connection through a connect BIO, non-blocking from the start so that
// the end of the program can interrupt a connect that the system would let
// run for minutes. The BIO is asked again only once the socket is writable:
// asked while the connect is pending, it waits for it without sleeping.
// Name lookup itself still blocks.
BIO* open_connection(int* fd_out) {
    char port[16];
    std::snprintf(port, sizeof port, "%d", static_cast<int>(boot_settings.mqtt_port));
    BIO* bio = BIO_new(BIO_s_connect());
    if (!bio) return nullptr;
    BIO_set_conn_hostname(bio, boot_settings.mqtt_server);
    BIO_set_conn_port(bio, port);
    BIO_set_nbio(bio, 1);
    // Each call creates a socket and starts its connect, or finishes the
    // pending one (moving on to the next address when it failed).
    bool connected = false;
    while (!stopping()) {
        if (BIO_do_connect(bio) > 0) {
            connected = true;
            break;
        }
        int fd = -1;
        BIO_get_fd(bio, &fd);
        if (!BIO_should_retry(bio) || fd < 0) break;
        for (;;) {
            if (stopping()) break;
            pollfd fds[2] = {{wake_fd, POLLIN, 0}, {fd, POLLOUT, 0}};
            if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
            if (fds[0].revents & POLLIN) drain_wake();
            if (fds[1].revents) break;
        }
    }
    int fd = -1;
    if (connected && !stopping() && BIO_get_fd(bio, &fd) >= 0 && fd >= 0) {
        *fd_out = fd;
        return bio;
    }
    BIO_free_all(bio);
    ERR_clear_error();
    return nullptr;
}

bool mqtt_connect() {
    int fd = -1;
    BIO* bio = open_connection(&fd);
    if (!bio) return false;
    std::lock_guard<std::mutex> guard(client_lock);
    if (client.bio) BIO_free_all(client.bio);
    mqtt_client_attach(&client, bio);
    socket_fd = fd;
    const char* user = boot_settings.mqtt_user[0] ? boot_settings.mqtt_user : nullptr;
    const char* password = user && boot_settings.mqtt_password[0] ? boot_settings.mqtt_password : nullptr;
    // At most some 110 bytes: always fits an empty buffer.
    const int rc = mqtt_queue_connect(&client, boot_settings.mqtt_id, user, password, kKeepAliveSeconds);
    if (rc != MQTT_OK) mqtt_set_fault(&client, rc, "");
    // The session is clean: the broker forgot the program's subscriptions.
    for (const std::string& topic : topics) {
        if (client.state.load() != MQTT_OK) break;
        queue_subscribe(topic);
    }
    return client.state.load() == MQTT_OK;
}

bool protocol_fault(int code) {
    return code == MQTT_ERROR_MALFORMED || code == MQTT_ERROR_TOO_LARGE || code == MQTT_ERROR_UNEXPECTED ||
           code == MQTT_ERROR_SEND_BUFFER_FULL;
}

void report_closed(bool announced) {
    char text[kMqttDetailSize];
    int code;
    {
        std::lock_guard<std::mutex> guard(client_lock);
        code = client.state.load();
        std::snprintf(text, sizeof text, "%s", mqtt_state_text(&client));
    }
    // A broker that broke the protocol before its CONNACK did not refuse us:
    // say what it sent rather than blame the settings.
    if (announced || protocol_fault(code))
        std::printf("MQTT: connection closed (%s), trying again in 5 s.\n", text);
    else
        std::printf("MQTT: %s:%d did not accept the connection; check Client ID, User and Password. Trying again in 5 s.\n",
                    boot_settings.mqtt_server, static_cast<int>(boot_settings.mqtt_port));
    std::fflush(stdout);
}

void run_connection_thread() {
    while (!stopping()) {
        if (mqtt_connect()) {
            bool announced = false;
            for (;;) {
                int rc;
                bool want_write;
                {
                    std::lock_guard<std::mutex> guard(client_lock);
                    rc = mqtt_sync(&client);
                    want_write = client.send_length > 0;
                }
                if (rc != MQTT_OK || stopping()) break;
                if (!announced && mqtt_connected()) {
                    std::printf("MQTT: connected to %s:%d as %s.\n", boot_settings.mqtt_server,
                                static_cast<int>(boot_settings.mqtt_port), boot_settings.mqtt_id);
                    std::fflush(stdout);
                    announced = true;
                }
                // The step's pause ends early when the broker sends or a
                // packet is queued, which keeps a round trip short.
                wait_for(socket_fd, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), kStepMs);
                wake_posted.store(false);
            }
            if (stopping()) break;
            report_closed(announced);
        }
        pause_before_retry();
    }
}

// After the thread ended: what the program queued last still goes out.
void flush_and_close() {
    std::lock_guard<std::mutex> guard(client_lock);
    for (int step = 0; step < 10 && mqtt_connected() && client.send_length > 0; ++step) {
        if (mqtt_sync(&client) != MQTT_OK || client.send_length == 0) break;
        pollfd fd{socket_fd, POLLOUT, 0};
        poll(&fd, 1, kStepMs);
    }
    if (client.bio) BIO_free_all(client.bio);
    mqtt_client_detach(&client);
    socket_fd = -1;
    topics.clear();
}

// Messages still in the ring would be lost with it: free their records.
void free_queued_messages() {
    std::lock_guard<std::mutex> guard(event_ring.lock);
    if (!event_ring.initialised.load()) return;
    for (int i = event_ring.tail; i != event_ring.head; i = (i + 1) % kEventRingSize) {
        VmEvent& event = event_ring.slots[i];
        if (event.type != EVENT_MQTT || !event.word1) continue;
        mqtt_free_message(reinterpret_cast<MqttMessage*>(static_cast<uintptr_t>(event.word1)));
        event.word1 = 0;
    }
}

bool publish_on(const char* topic, size_t topic_length, const char* message, size_t message_length) {
    if (!mqtt_connected()) return false;
    bool queued;
    {
        std::lock_guard<std::mutex> guard(client_lock);
        mqtt_next_packet_id(&client);
        const auto* payload = reinterpret_cast<const uint8_t*>(message);
        queued = queue_with_room(mqtt_publish_size(topic_length, message_length), [&] {
            return mqtt_queue_publish(&client, topic, topic_length, payload, message_length);
        });
    }
    if (queued && !wake_posted.exchange(true)) post_wake();
    return queued;
}

}  // namespace

void mqtt_free_message(MqttMessage* message) {
    if (!message) return;
    std::free(message->topic);
    std::free(message->payload);
    std::free(message);
}

bool mqtt_connected() {
    return client.state.load() == MQTT_OK && client.response_time_us.load() >= 0;
}

bool mqtt_start() {
    if (connection_thread.joinable()) return mqtt_connected();
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS | OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS,
                        nullptr);
    // For the tests, whose brokers go away and come back: a shorter pause.
    if (const char* pause = std::getenv("KIVO_MQTT_RETRY_MS")) {
        const long ms = std::strtol(pause, nullptr, 10);
        if (ms > 0 && ms <= 60000) retry_pause_ms = static_cast<int>(ms);
    }
    if (wake_fd < 0) wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stop_requested.store(false);
    // A program that ends through exit() (out of memory) passes no VM
    // teardown: the thread must still end before its statics go.
    static const bool at_exit = [] { return std::atexit(mqtt_stop) == 0; }();
    (void)at_exit;
    try {
        connection_thread = std::thread(run_connection_thread);
    } catch (const std::system_error&) {
        std::printf("MQTT: could not start the connection thread.\n");
        return false;
    }
    for (int check = 0; check < kStartupChecks; ++check) {
        if (mqtt_connected()) return true;
        if (check < kStartupChecks - 1) std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    std::printf("MQTT: not connected to %s:%d yet, still trying.\n", boot_settings.mqtt_server,
                static_cast<int>(boot_settings.mqtt_port));
    std::fflush(stdout);
    return false;
}

void mqtt_stop() {
    if (!connection_thread.joinable()) return;
    stop_requested.store(true);
    post_wake();
    connection_thread.join();
    flush_and_close();
    free_queued_messages();
    if (wake_fd >= 0) close(wake_fd);
    wake_fd = -1;
}

bool mqtt_publish_locked(const char* message, size_t message_length, const char* topic, size_t topic_length) {
    return publish_on(topic, topic_length, message, message_length);
}

bool mqtt_publish_device_info(const char* text) {
    const std::string topic = std::string(boot_settings.mqtt_user) + "/" + boot_settings.mqtt_id + "/device";
    return publish_on(topic.data(), topic.size(), text, std::strlen(text));
}

bool mqtt_subscribe_locked(const char* topic, size_t topic_length) {
    if (!mqtt_connected()) return false;
    std::lock_guard<std::mutex> guard(client_lock);
    std::string name(topic, topic_length);
    if (!queue_subscribe(name)) return false;
    if (std::find(topics.begin(), topics.end(), name) == topics.end()) topics.push_back(std::move(name));
    if (!wake_posted.exchange(true)) post_wake();
    return true;
}

bool mqtt_unsubscribe_locked(const char* topic, size_t topic_length) {
    std::lock_guard<std::mutex> guard(client_lock);
    const std::string name(topic, topic_length);
    topics.erase(std::remove(topics.begin(), topics.end(), name), topics.end());
    if (!mqtt_connected()) return false;
    const uint16_t id = mqtt_next_packet_id(&client);
    if (!queue_with_room(mqtt_unsubscribe_size(topic_length),
                         [&] { return mqtt_queue_unsubscribe(&client, id, topic, topic_length); }))
        return false;
    if (!wake_posted.exchange(true)) post_wake();
    return true;
}

MqttMessage* mqtt_event_message(const VmEvent& event) {
    if (event.type != EVENT_MQTT) return nullptr;
    return reinterpret_cast<MqttMessage*>(static_cast<uintptr_t>(event.word1));
}
