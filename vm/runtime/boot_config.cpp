/*
 * Loads, holds and saves the settings of boot.cfg in one shared global, boot_settings. Reading
 * takes the whole file as text, parses it to a JSON tree and copies the known members of the right
 * type into that global; when a read fails, defaults are put there instead. Writing goes the other
 * way, building a tree from the global and serializing it twice, once for the disk and once with
 * the password masked for standard output. Both directions find the file through the program
 * folder, so set_program_folder has to run first.
 */
#include "runtime/boot_config.h"

#include "json/json_tree.h"
#include "natives/storage_units.h"
#include "platform/checked_write.h"
#include "platform/regular_file.h"

#include <json-parser/json.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Values at start: everything empty, false or 0, except the scale.
constexpr BootSettings initial_settings() {
    // The braces zero every field, so each text starts as an empty string. Scale is set apart
    // because 0 lies outside its range of 1 to 4.
    BootSettings s{};
    s.window_scale = 1;
    return s;
}
}  // namespace

// constinit makes the compiler reject an initializer that would need to run at start-up, so
// initializers of other globals can already rely on these values.
constinit BootSettings boot_settings = initial_settings();

namespace {

constexpr const char* kDefaultDeviceId = "ESP32_WINDOWS_SIM";
constexpr const char* kDefaultBroker = "test.mosquitto.org";
// Written to every saved file; take_settings does not look at it when reading.
constexpr const char* kFileVersion = "0.8.6";
constexpr const char* kPasswordMask = "********";
// json-parser sizes its whole tree before building it; a file under the size
// cap stays far below this even when it is all brackets.
constexpr unsigned long kParseMemoryMax = 64UL << 20;

// While this is empty, program_folder_file returns the bare name, which resolves against the
// current folder.
std::string g_program_folder;

// Copies at most max bytes (stopping at an embedded NUL); a cut never splits
// a UTF-8 character, so the file written back stays valid text.
template <size_t N>
void set_text(char (&field)[N], const char* text, size_t length) {
    static_assert(N > 1);
    // A JSON string may hold an escaped NUL, so the given length can reach past the point where C
    // code would see the end.
    const void* nul = memchr(text, '\0', length);
    if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    size_t n = length < N - 1 ? length : N - 1;
    // text[n] is the first byte dropped, and n < length keeps that read inside the text. If it is
    // a continuation byte, the cut would split a character, so n moves back to its lead byte. With
    // a 30-byte field and a two-byte character at offsets 28 and 29, n goes from 29 to 28 and the
    // whole character is left out.
    if (n < length)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    memcpy(field, text, n);
    field[n] = '\0';
}

template <size_t N>
void set_text(char (&field)[N], const char* text) {
    set_text(field, text, strlen(text));
}

// The first member of that name: a repeated key does not override.
const json_value* member(const json_value* object, const char* key) {
    // Comparing lengths first keeps "port" from matching a longer name that starts the same, and
    // bounds the memcmp.
    const size_t key_length = strlen(key);
    for (const json_object_entry& e : object->u.object) {
        if (e.name_length == key_length && memcmp(e.name, key, key_length) == 0) return e.value;
    }
    return nullptr;
}

// The object passed in must really be of object type, because member reads that part of the union
// unchecked. A value of another type counts as absent: "port": "1883" as a string leaves the port
// untouched.
const json_value* member_of_type(const json_value* object, const char* key, json_type type) {
    const json_value* v = member(object, key);
    return v && v->type == type ? v : nullptr;
}

template <size_t N>
void take_text(const json_value* object, const char* key, char (&field)[N]) {
    if (const json_value* v = member_of_type(object, key, json_string))
        set_text(field, v->u.string.ptr, v->u.string.length);
}

void take_bool(const json_value* object, const char* key, bool& field) {
    if (const json_value* v = member_of_type(object, key, json_boolean)) field = v->u.boolean != 0;
}

// The parser's integers are 64-bit; going through unsigned keeps the low 32 bits, so 4294967298
// becomes 2.
void take_int(const json_value* object, const char* key, int32_t& field) {
    if (const json_value* v = member_of_type(object, key, json_integer))
        field = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v->u.integer)));
}

void take_settings(const json_value* root) {
    BootSettings& s = boot_settings;
    take_text(root, "dev_id", s.dev_id);
    if (const json_value* mqtt = member_of_type(root, "mqtt", json_object)) {
        take_bool(mqtt, "enable", s.mqtt_enable);
        take_text(mqtt, "server", s.mqtt_server);
        take_int(mqtt, "port", s.mqtt_port);
        take_bool(mqtt, "retain", s.mqtt_retain);
        take_int(mqtt, "qos", s.mqtt_qos);
        take_text(mqtt, "id", s.mqtt_id);
        take_text(mqtt, "user", s.mqtt_user);
        take_text(mqtt, "password", s.mqtt_password);
        take_bool(mqtt, "clean_sessions", s.mqtt_clean_sessions);
        take_text(mqtt, "willTopic", s.mqtt_will_topic);
        take_text(mqtt, "willMessage", s.mqtt_will_message);
        take_int(mqtt, "willQoS", s.mqtt_will_qos);
        take_bool(mqtt, "willRetain", s.mqtt_will_retain);
        take_bool(mqtt, "time_send", s.mqtt_time_send);
        take_int(mqtt, "time_interval", s.mqtt_time_interval);
        take_bool(mqtt, "status_send", s.mqtt_status_send);
    }
    if (const json_value* window = member_of_type(root, "window", json_object)) {
        // Starting from the current scale means a missing or mistyped member changes nothing. The
        // value is clamped before it is stored, so 0 becomes 1 and 9 becomes 4.
        int32_t scale = s.window_scale;
        take_int(window, "scale", scale);
        if (scale < kBootScaleMin) scale = kBootScaleMin;
        if (scale > kBootScaleMax) scale = kBootScaleMax;
        s.window_scale = scale;
    }
}

// Always returns false, so a failing reader can report, fall back and leave in one statement.
bool fail_with_defaults(const char* message) {
    fputs(message, stdout);
    default_boot_config();
    return false;
}

// ---- writing ----------------------------------------------------------------

// Builds the object member by member; after the first failure every later
// call is a no-op and the caller sees it in ok.
struct TreeBuilder {
    bool ok = true;

    // Takes over value in every case: it ends up owned by object or is freed here, so callers
    // never free it. Arguments are created before the call, which is why a value can arrive even
    // after an earlier failure. The returned pointer still belongs to the parent and serves only
    // to add members below it.
    json_value* add(json_value* object, const char* name, json_value* value) {
        if (!ok || !object || !value) {
            if (value) json_tree_free(value);
            ok = false;
            return nullptr;
        }
        if (!json_tree_object_push(object, name, strlen(name), value)) {
            json_tree_free(value);
            ok = false;
            return nullptr;
        }
        return value;
    }
    // A failed allocation arrives in add as a null value and clears ok there, so these helpers
    // need no check of their own.
    void text(json_value* o, const char* name, const char* v) { add(o, name, json_tree_string_new(v)); }
    void flag(json_value* o, const char* name, bool v) { add(o, name, json_tree_boolean_new(v)); }
    void number(json_value* o, const char* name, int32_t v) { add(o, name, json_tree_integer_new(v)); }
};

json_value* build_tree(bool mask_password) {
    const BootSettings& s = boot_settings;
    // The sizes given to the three filled objects match the members added below: 5 here, 16 for
    // mqtt and 1 for window.
    json_value* root = json_tree_object_new(5);
    if (!root) return nullptr;
    TreeBuilder b;
    b.text(root, "dev_id", s.dev_id);
    b.text(root, "file_version", kFileVersion);
    b.add(root, "kivo", json_tree_object_new(0));
    json_value* mqtt = b.add(root, "mqtt", json_tree_object_new(16));
    b.flag(mqtt, "enable", s.mqtt_enable);
    b.text(mqtt, "server", s.mqtt_server);
    b.number(mqtt, "port", s.mqtt_port);
    b.flag(mqtt, "retain", s.mqtt_retain);
    b.number(mqtt, "qos", s.mqtt_qos);
    b.text(mqtt, "id", s.mqtt_id);
    b.text(mqtt, "user", s.mqtt_user);
    // An empty password stays empty, so the shown text still tells whether one is set. The masked
    // form must not reach the disk, or the next read would take the asterisks as the password.
    b.text(mqtt, "password",
           mask_password && s.mqtt_password[0] != '\0' ? kPasswordMask : s.mqtt_password);
    b.flag(mqtt, "clean_sessions", s.mqtt_clean_sessions);
    b.text(mqtt, "willTopic", s.mqtt_will_topic);
    b.text(mqtt, "willMessage", s.mqtt_will_message);
    b.number(mqtt, "willQoS", s.mqtt_will_qos);
    b.flag(mqtt, "willRetain", s.mqtt_will_retain);
    b.flag(mqtt, "time_send", s.mqtt_time_send);
    b.number(mqtt, "time_interval", s.mqtt_time_interval);
    b.flag(mqtt, "status_send", s.mqtt_status_send);
    json_value* window = b.add(root, "window", json_tree_object_new(1));
    b.number(window, "scale", s.window_scale);
    // Freeing the root releases everything attached so far; whatever could not be attached was
    // already freed by add.
    if (!b.ok) {
        json_tree_free(root);
        return nullptr;
    }
    return root;
}

// The settings as text, or nullptr when memory runs out; free() it.
char* serialize_settings(bool mask_password, int opts) {
    json_value* tree = build_tree(mask_password);
    if (!tree) return nullptr;
    // Measuring and serializing must share the same options, since CR LF line ends make the text
    // longer than the buffer measured without them.
    const json_tree_options options{JSON_TREE_MODE_MULTILINE, opts, 4};
    const size_t size = json_tree_measure(tree, options);
    char* text = size == SIZE_MAX ? nullptr : static_cast<char*>(malloc(size));
    if (text) json_tree_serialize(text, tree, options);
    json_tree_free(tree);
    return text;
}

}  // namespace

void reset_boot_settings() { boot_settings = initial_settings(); }

// Sets every field, so nothing from an earlier or partial state survives; a field added to
// BootSettings needs a line here too.
void default_boot_config() {
    BootSettings& s = boot_settings;
    set_text(s.dev_id, kDefaultDeviceId);
    s.mqtt_enable = false;
    set_text(s.mqtt_server, kDefaultBroker);
    s.mqtt_port = 1883;
    s.mqtt_retain = false;
    s.mqtt_qos = 0;
    set_text(s.mqtt_id, kDefaultDeviceId);
    set_text(s.mqtt_user, "");
    set_text(s.mqtt_password, "");
    s.mqtt_clean_sessions = true;
    snprintf(s.mqtt_will_topic, sizeof s.mqtt_will_topic, "devices/%s/%s", kDefaultDeviceId, "status");
    set_text(s.mqtt_will_message, "{\"connected\": false}");
    s.mqtt_will_qos = 0;
    s.mqtt_will_retain = false;
    s.mqtt_time_send = true;
    s.mqtt_time_interval = 60000;
    s.mqtt_status_send = true;
    s.window_scale = 1;
}

bool read_boot_config() {
    // Taken only when it is a regular file, so a FIFO or a device named
    // boot.cfg cannot hang the VM.
    std::string text;
    switch (read_regular_file(program_folder_file("boot.cfg").c_str(), kBootConfigMaxBytes, text)) {
    case FileReadStatus::Ok: break;
    case FileReadStatus::TooLarge: return fail_with_defaults("JSON parse fail, apply default settings.\n");
    default: return fail_with_defaults("Read config fail, apply default settings.\n");
    }
    if (text.empty()) return fail_with_defaults("Config file is empty, apply default settings.\n");

    json_settings settings{};
    settings.max_memory = kParseMemoryMax;
    char error[json_error_max];
    json_value* root = json_parse_ex(&settings, text.data(), text.size(), error);
    if (!root) return fail_with_defaults("JSON parse fail, apply default settings.\n");
    if (root->type != json_object) {
        json_value_free(root);
        return fail_with_defaults("Root of config is not a JSON object.\n");
    }
    // Texts are copied into the fixed fields, so nothing points into the tree once it is freed.
    take_settings(root);
    json_value_free(root);
    fputs("Config Ok\n", stdout);
    return true;
}

bool write_boot_config() {
    // On disk every line ends with CR LF, as the IDE and the boards expect.
    char* file_text = serialize_settings(false, JSON_TREE_OPT_CRLF);
    char* shown_text = file_text ? serialize_settings(true, 0) : nullptr;
    // A null here covers both failures, since the second text is tried only after the first
    // succeeded; free accepts the null file_text.
    if (!shown_text) {
        free(file_text);
        fputs("Memory allocation failed for JSON string.\n", stdout);
        return false;
    }
    int error = 0;
    // Mode 0600 limits the file to its owner because it holds the password in plain text.
    const bool saved = replace_file(program_folder_file("boot.cfg"), file_text, strlen(file_text), &error, 0600);
    free(file_text);
    if (!saved) {
        free(shown_text);
        printf("Failed to save configuration (%s)\n", strerror(error));
        return false;
    }
    fputs("Configuration saved successfully\n", stdout);
    printf("\n--- Contents of boot.cfg ---\n%s\n---------------------------\n", shown_text);
    free(shown_text);
    return true;
}

void set_program_folder(const std::string& folder) {
    g_program_folder = folder;
    set_flash_folder(folder);  // "flash:" is the program's folder, "sd:" the one beside it
}

const std::string& program_folder() { return g_program_folder; }

std::string program_folder_of(const std::string& program_path) {
    // Only the text of the path is examined. "/apps/demo/main" gives "/apps/demo", "a//b" gives
    // "a" because repeated slashes are dropped, and "/main" gives "/" since nothing is left before
    // the slash.
    const size_t slash = program_path.rfind('/');
    if (slash == std::string::npos) {
        // The error_code overload reports failure without throwing; "." then still names the
        // current folder.
        std::error_code ec;
        std::filesystem::path cwd = std::filesystem::current_path(ec);
        return ec ? std::string(".") : cwd.string();
    }
    size_t end = slash;
    while (end > 0 && program_path[end - 1] == '/') --end;
    return end == 0 ? std::string("/") : program_path.substr(0, end);
}

std::string program_folder_file(const char* name) {
    std::string path = g_program_folder;
    // No slash is added to an empty folder, which would turn the name into a path at the
    // filesystem root, nor after one that already ends in a slash, such as "/".
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}
