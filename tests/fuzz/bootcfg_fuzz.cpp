// Any bytes as boot.cfg: reading gives settings within their limits, and what
// is then written reads back as the same settings.
#include "runtime/boot_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string g_folder;
std::string g_file;

// N comes from the array's own type, so the search stops at the field's end; a field filled to its
// last byte without a NUL gives false.
template <size_t N>
bool terminated(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

bool within_limits(const BootSettings& s) {
    return terminated(s.dev_id) && terminated(s.mqtt_server) && terminated(s.mqtt_id) && terminated(s.mqtt_user) &&
           terminated(s.mqtt_password) && terminated(s.mqtt_will_topic) && terminated(s.mqtt_will_message) &&
           s.window_scale >= kBootScaleMin && s.window_scale <= kBootScaleMax;
}

// Compares text only up to its NUL, so leftover bytes behind it don't count as a difference;
// memcmp over the structs would also see those and any padding. strcmp needs terminated fields,
// which is why within_limits() runs first on the settings read from the input.
bool same(const BootSettings& a, const BootSettings& b) {
    return std::strcmp(a.dev_id, b.dev_id) == 0 && a.mqtt_enable == b.mqtt_enable &&
           std::strcmp(a.mqtt_server, b.mqtt_server) == 0 && a.mqtt_port == b.mqtt_port &&
           a.mqtt_retain == b.mqtt_retain && a.mqtt_qos == b.mqtt_qos && std::strcmp(a.mqtt_id, b.mqtt_id) == 0 &&
           std::strcmp(a.mqtt_user, b.mqtt_user) == 0 && std::strcmp(a.mqtt_password, b.mqtt_password) == 0 &&
           a.mqtt_clean_sessions == b.mqtt_clean_sessions && std::strcmp(a.mqtt_will_topic, b.mqtt_will_topic) == 0 &&
           std::strcmp(a.mqtt_will_message, b.mqtt_will_message) == 0 && a.mqtt_will_qos == b.mqtt_will_qos &&
           a.mqtt_will_retain == b.mqtt_will_retain && a.mqtt_time_send == b.mqtt_time_send &&
           a.mqtt_time_interval == b.mqtt_time_interval && a.mqtt_status_send == b.mqtt_status_send &&
           a.window_scale == b.window_scale;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real
    // folder name only after the call.
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-bootcfg-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    g_folder = folder;
    g_file = folder + "/boot.cfg";
    set_program_folder(g_folder);
    // atexit takes a plain function pointer, so the lambda captures nothing and reaches the paths
    // through the globals. The file goes first because rmdir removes only an empty folder.
    std::atexit([] {
        unlink(g_file.c_str());
        rmdir(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Mode "wb" truncates, so a short input keeps no tail of a longer one before it.
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) std::abort();
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) std::abort();

    // boot_settings outlives a run; without the reset, values from the previous input could show
    // through where this one sets nothing.
    reset_boot_settings();
    (void)read_boot_config();
    if (!within_limits(boot_settings)) __builtin_trap();

    const BootSettings read = boot_settings;
    if (!write_boot_config()) __builtin_trap();
    // Back to the defaults, so that a value missing from the written file shows up as a difference
    // instead of surviving in memory. The first read may refuse its bytes, but this second one
    // must succeed.
    reset_boot_settings();
    if (!read_boot_config() || !same(read, boot_settings)) __builtin_trap();
    return 0;
}
