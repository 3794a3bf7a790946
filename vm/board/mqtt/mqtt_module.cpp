// MQTT: publish, subscribe and the link's state for programs. Misuse of the
// argument count gives an error value; a wrong type is raised.
#include "board/mqtt/mqtt_module.h"

#include "board/mqtt/mqtt_link.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/version.h"
#include "runtime/interpreter.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// A closure, a bound method or the name of a global function; nil when none.
Value message_callback = NIL_VAL;

// A string passes without a lookup, so a name that matches no global function is still accepted
// here.
bool callable(Value v) {
    return is_string(v) || is_obj_kind(ObjType::Closure, v) || is_obj_kind(ObjType::BoundMethod, v);
}

// Precondition: v is a string, so callers test is_string first. The length goes to the link beside
// the pointer, so a zero byte inside a topic or message does not shorten it.
size_t length_of(Value v) { return as_string(v)->length; }

// Arguments start at slots[1]. The result of queueing is dropped: true means the arguments were
// valid, not that the message was queued or the link was up.
Value mqtt_publish(int argc, Value* slots) {
    if (argc != 2) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "First argument for publish() must be a string (topic).");
    if (!is_string(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Second argument for publish() must be a string (message).");
    // The link takes the message before the topic, the reverse of the program's order.
    mqtt_publish_locked(as_cstring(slots[2]), length_of(slots[2]), as_cstring(slots[1]), length_of(slots[1]));
    return TRUE_VAL;
}

Value mqtt_subscribe(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for subscribe() must be a string (topic).");
    // With the link down the topic is not recorded either, so true here does not mean that a later
    // connection will subscribe to it.
    if (!mqtt_connected()) return TRUE_VAL;
    mqtt_subscribe_locked(as_cstring(slots[1]), length_of(slots[1]));
    std::printf("Subscrito a T\u00f3pico  --> %s\n", as_cstring(slots[1]));
    return TRUE_VAL;
}

Value mqtt_unsubscribe(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for unsubscribe() must be a string (topic).");
    // Read before the call, because a packet that finds no room ends the link and would change the
    // answer.
    const bool connected = mqtt_connected();
    // Forgotten even while the link is down, so a reconnection does not bring it back.
    mqtt_unsubscribe_locked(as_cstring(slots[1]), length_of(slots[1]));
    if (connected) std::printf("Desubscrito de T\u00f3pico  --> %s\n", as_cstring(slots[1]));
    return TRUE_VAL;
}

Value mqtt_callback(int argc, Value* slots) {
    // Unlike publish(), a wrong type gives the same error value as a wrong count. Nil is refused
    // too, so a program can replace its callback but not clear it.
    if (argc != 1 || !callable(slots[1])) return make_error(ERR_INVALID_ARG_NUMBER);
    message_callback = slots[1];
    return TRUE_VAL;
}

Value mqtt_is_connect(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    return make_bool(mqtt_connected());
}

Value mqtt_pubinfo(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    // Reports a missing link as false, where publish() returns true.
    if (!mqtt_connected()) return FALSE_VAL;
    char text[96];
    std::snprintf(text, sizeof text, "{\"HWVersion\":\"%s\"}", kVmVersion);
    mqtt_publish_device_info(text);
    return TRUE_VAL;
}

// The map must already be on the VM stack. The key is pushed so that it stays reachable while the
// table grows; value gets no such protection, which is enough for the integers and booleans passed
// here.
void set_member(ObjMap* map, const char* key, Value value) {
    push(make_obj(copy_string(key)));
    table_set(&map->table, vm.stack_top[-1], value);
    drop(1);
}

Value mqtt_int_stats(int argc, Value*) {
    if (argc != 0)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'MQTT.intStats' expects 0 arguments, but got %d.", argc);
    uint32_t pushed = 0, taken = 0, dropped = 0;
    bool pending = false;
    {
        // One lock for all four reads gives a consistent snapshot. It is released before the map
        // is allocated, so the connection thread is not held up in a push meanwhile.
        std::lock_guard<std::mutex> guard(event_ring.lock);
        if (event_ring.initialised.load()) {
            pushed = event_ring.pushed;
            taken = event_ring.taken;
            dropped = event_ring.dropped;
            // Equal indices mean an empty ring. Events of other types share it, so this can be
            // true with no MQTT message waiting.
            pending = event_ring.head != event_ring.tail;
        }
    }
    ObjMap* map = new_map();
    push(make_obj(map));
    // The counters are 32-bit; a language integer is signed.
    set_member(map, "enqueued", make_int(static_cast<int32_t>(pushed)));
    // Past 2147483647 a count turns negative: 3000000000 reads as -1294967296.
    set_member(map, "dequeued", make_int(static_cast<int32_t>(taken)));
    set_member(map, "dropped", make_int(static_cast<int32_t>(dropped)));
    set_member(map, "hasPending", make_bool(pending));
    drop(1);
    return make_obj(map);
}

Value mqtt_reset_int_stats(int argc, Value*) {
    if (argc != 0) return make_error(ERR_INVALID_ARG_NUMBER);
    std::lock_guard<std::mutex> guard(event_ring.lock);
    // Only the counters are cleared; head and tail stay, so events already waiting are still
    // delivered.
    if (event_ring.initialised.load()) {
        event_ring.pushed = 0;
        event_ring.taken = 0;
        event_ring.dropped = 0;
    }
    return TRUE_VAL;
}

// The callback lives in a static, not on the VM stack, so the collector learns of it only here.
void mark_callback() { mark_value(message_callback); }

void forget_callback() { message_callback = NIL_VAL; }

const SubsystemModule kModules[] = {{"MQTT", register_mqtt_module}};
const SubsystemEvent kEvents[] = {{EVENT_MQTT, dispatch_mqtt_event}};

// Stop and shutdown may both run: mqtt_stop returns at once when no thread is left to join. The
// two counts must follow the array lengths.
const Subsystem kMqttSubsystem{
    .name = "MQTT",
    .modules = kModules,
    .module_count = 1,
    .events = kEvents,
    .event_count = 1,
    .mark_roots = mark_callback,
    .stop = mqtt_stop,
    .reset = forget_callback,
    .shutdown = mqtt_stop,
};

}  // namespace

const Subsystem& mqtt_subsystem() { return kMqttSubsystem; }

// Name and module stay on the stack while the members are added, since each addition may allocate.
// After the drop the caller must make the module reachable before it allocates again.
ObjModule* register_mqtt_module() {
    ObjString* name = copy_string("MQTT");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* t = &module->members;
    define_native(t, "publish", mqtt_publish);
    define_native(t, "subscribe", mqtt_subscribe);
    define_native(t, "unsubscribe", mqtt_unsubscribe);
    define_native(t, "callback", mqtt_callback);
    define_native(t, "isConnect", mqtt_is_connect);
    define_native(t, "pubinfo", mqtt_pubinfo);
    define_native(t, "intStats", mqtt_int_stats);
    define_native(t, "resetIntStats", mqtt_reset_int_stats);
    drop(2);
    return module;
}

// The event is off the ring already; its record is ours to free.
bool dispatch_mqtt_event(const VmEvent& event) {
    MqttMessage* message = mqtt_event_message(event);
    if (!message) return false;
    // Read as text: a payload with a zero byte ends there.
    ObjString* topic = copy_string(message->topic, std::strlen(message->topic));
    // Pushed before the payload is copied, as that allocation could collect the topic. The
    // substitute text keeps the stack two deep when a copy fails.
    push(topic ? make_obj(topic) : make_obj(copy_string("<oom>")));
    ObjString* payload = copy_string(message->payload, std::strlen(message->payload));
    push(payload ? make_obj(payload) : make_obj(copy_string("<oom>")));
    const Value args[2] = {vm.stack_top[-2], vm.stack_top[-1]};
    drop(2);
    // Freed before the callback is checked or run, so neither a missing callback nor a failing one
    // leaks the record.
    mqtt_free_message(message);
    if (!callable(message_callback)) return false;
    // Nothing allocates between the drop and the callback's own pushes.
    return call_callback(args, 2, message_callback);
}
