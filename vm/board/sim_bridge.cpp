#include "board/sim_bridge.h"

#include "platform/shared_memory.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace sim {

std::string memory_name() {
    if (const char* name = std::getenv("KIVO_SIM_MEMORY"); name && *name) return name;
    return "/KivoEsp32SimMem-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

}  // namespace sim

namespace {

// What the natives and the poll thread read. The mapping itself stays until
// shutdown even when this is cleared, so a native that loaded the pointer just
// before a release still writes into mapped memory.
std::atomic<uint8_t*> live_view{nullptr};

// Guards everything below; taken by open, release and shutdown only.
std::mutex bridge_lock;
kivo::SharedMemory mapping;
std::string mapped_name;
bool name_removed = false;
bool released_by_user = false;   // Ctrl+C: the run goes on without the block
bool handler_installed = false;
bool exit_hook_installed = false;
bool refusal_reported = false;

void fill_initial(uint8_t* view) {
    for (std::size_t i = 0; i < sim::kSize; ++i) sim::put8(view, i, 0);
    for (int p = 0; p < sim::kPins; ++p) sim::put8(view, sim::pin_at(p) + sim::kPinChannel, sim::kNone);
    for (int c = 0; c < sim::kChannels; ++c) sim::put8(view, sim::channel_at(c) + sim::kChanPin, sim::kNone);
    sim::put32(view, 0, sim::kMagic);
    sim::put8(view, sim::kVersion, 1);
}

// Version 0 and the name removed; the view stays mapped. Under bridge_lock.
void release_locked() {
    if (uint8_t* view = live_view.exchange(nullptr)) sim::put8(view, sim::kVersion, 0);
    if (mapping.view && !name_removed) {
        kivo::shared_memory_unlink(mapped_name.c_str());
        name_removed = true;
    }
}

void release_at_exit() {
    std::lock_guard<std::mutex> guard(bridge_lock);
    release_locked();
}

void report_refusal(const kivo::SharedMemoryResult& r, const std::string& name) {
    if (refusal_reported) return;
    const char* why = nullptr;
    if (r.status == kivo::SharedMemoryStatus::Foreign) why = "belongs to another user";
    else if (r.status == kivo::SharedMemoryStatus::WrongSize) why = "has the wrong size";
    else if (r.status == kivo::SharedMemoryStatus::BadName) why = "is not a valid name";
    if (!why) return;
    refusal_reported = true;
    std::fflush(stdout);
    std::fprintf(stderr, "[SimBridge] Shared memory '%s' %s; running without the simulator.\n", name.c_str(), why);
}

}  // namespace

uint8_t* sim_view() { return live_view.load(std::memory_order_acquire); }

namespace SimBridge {

bool on_console_close(kivo::ConsoleControl event) {
    std::fputs("[SimBridge] Cerrando limpiamente...\n", stdout);
    std::fflush(stdout);
    // Nothing to release: Ctrl+C keeps its ordinary meaning.
    if (event == kivo::ConsoleControl::Interrupt && !live_view.load()) return false;
    {
        std::lock_guard<std::mutex> guard(bridge_lock);
        release_locked();
        if (event == kivo::ConsoleControl::Interrupt) released_by_user = true;
    }
    if (event != kivo::ConsoleControl::Terminate) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return event == kivo::ConsoleControl::Interrupt;
}

bool open() {
    std::lock_guard<std::mutex> guard(bridge_lock);
    if (uint8_t* view = live_view.load()) {
        if (sim::get32(view, 0) != sim::kMagic) fill_initial(view);
        return true;
    }
    if (released_by_user) return false;
    if (!handler_installed) {
        handler_installed = true;
        if (!kivo::console_control_add_handler(on_console_close)) {
            std::fflush(stdout);
            std::fputs("Error al registrar ConsoleCtrlHandler\n", stderr);
        }
    }
    if (!mapping.view) {
        const std::string name = sim::memory_name();
        kivo::SharedMemoryResult r = kivo::shared_memory_open(name, sim::kSize, &mapping);
        if (!r.ok()) {
            report_refusal(r, name);
            return false;
        }
        mapped_name = name;
        name_removed = false;
        // std::exit on a fatal error skips free_vm and the shutdown hook.
        if (!exit_hook_installed) exit_hook_installed = std::atexit(release_at_exit) == 0;
    }
    auto* view = static_cast<uint8_t*>(mapping.view);
    fill_initial(view);
    live_view.store(view, std::memory_order_release);
    return true;
}

void shutdown() {
    std::lock_guard<std::mutex> guard(bridge_lock);
    release_locked();
    kivo::shared_memory_close(&mapping);
    released_by_user = false;
    refusal_reported = false;
}

}  // namespace SimBridge
