// KivoVM's one MQTT connection: a connection thread that connects to the
// broker of boot.cfg, keeps the link alive and reconnects 5 s after every
// failure, handing incoming messages to the interpreter as EVENT_MQTT events.
//
// Lock order: the client lock, then the event ring's lock (incoming messages
// are pushed while the client holds its lock).
#pragma once

#include "core/event_ring.h"

#include <cstddef>
#include <cstdint>

// One incoming message, from the connection thread to the interpreter: owned
// by its event until dispatch frees it (mqtt_free_message).
struct MqttMessage {
    char* topic;            // topic_length bytes and a zero byte
    char* payload;          // payload_length bytes and a zero byte
    size_t topic_size;      // length + 1
    size_t payload_size;
    size_t topic_length;
    size_t payload_length;
};

void mqtt_free_message(MqttMessage* message);

// Starts the connection thread and waits up to 3 s for the link. The result
// says whether it connected in that time; the thread goes on trying either way.
bool mqtt_start();
// Ends the thread (interrupting a connect or a pause), sends what is still
// queued, closes the connection and frees the messages left in the ring.
// Nothing happens when the thread was never started.
void mqtt_stop();

// The client state is OK and the broker acknowledged the connection.
bool mqtt_connected();

// These queue a packet when connected (else do nothing) and return whether
// it was queued. A full send buffer is sent first; a packet that still finds
// no room ends the link, which reconnects.
bool mqtt_publish_locked(const char* message, size_t message_length, const char* topic, size_t topic_length);
bool mqtt_publish_device_info(const char* text);
bool mqtt_subscribe_locked(const char* topic, size_t topic_length);
// Also forgets the topic when not connected, so it is not subscribed again.
bool mqtt_unsubscribe_locked(const char* topic, size_t topic_length);

// The event of a message, for dispatch: null when it carries none.
MqttMessage* mqtt_event_message(const VmEvent& event);
