// KivoVM: runs one compiled program per process. Reads the command line, sets
// up the console, reads boot.cfg, brings the VM up, hands the program to the
// interpreter and tears everything down again.
#include "board/mqtt/mqtt_link.h"
#include "core/subsystem.h"
#include "core/version.h"
#include "core/vm.h"
#include "debugger/debugger.h"
#include "host/subsystems.h"
#include "platform/console.h"
#include "runtime/boot_config.h"
#include "runtime/launch.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kVersion = kVmVersion;
constexpr const char* kCredit = "by the Kivo developers";

struct Arguments {
    std::string program_path;
    bool debug = false;
};

// "--debug" anywhere; every other argument is the program, the last one
// winning. No other option is recognised, whatever the usage line shows.
Arguments scan_arguments(int argc, char** argv) {
    Arguments args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--debug") == 0)
            args.debug = true;
        else
            args.program_path = argv[i];
    }
    return args;
}

void print_usage() {
    std::fflush(stdout);
    std::fputs("Use: ", stderr);
    std::fputs("KivoVM ", stderr);
    std::fputs("[--debug][--debug-pipe=PIPE_NAME] <program_name>\n", stderr);
}

void set_title() {
    const std::string title = std::string("KIVO Console VM v") + kVersion + " " + kCredit;
    // Without a terminal there is no title to set, which is not a failure.
    console_set_title(title.c_str());
}

void print_title_block() {
    static const char* const kLogo[] = {
        "\u2588\u2588    \u2588\u2588  \u2588\u2588\u2588\u2588\u2588\u2588  \u2588\u2588      \u2588\u2588    \u2588\u2588\u2588\u2588\u2588\u2588",
        "\u2588\u2588   \u2588\u2588     \u2588\u2588    \u2588\u2588      \u2588\u2588   \u2588\u2588    \u2588\u2588",
        "\u2588\u2588  \u2588\u2588      \u2588\u2588    \u2588\u2588      \u2588\u2588  \u2588\u2588      \u2588\u2588",
        "\u2588\u2588 \u2588\u2588       \u2588\u2588     \u2588\u2588    \u2588\u2588   \u2588\u2588      \u2588\u2588",
        "\u2588\u2588\u2588\u2588        \u2588\u2588     \u2588\u2588    \u2588\u2588   \u2588\u2588      \u2588\u2588",
        "\u2588\u2588 \u2588\u2588       \u2588\u2588      \u2588\u2588  \u2588\u2588    \u2588\u2588      \u2588\u2588",
        "\u2588\u2588  \u2588\u2588      \u2588\u2588      \u2588\u2588  \u2588\u2588    \u2588\u2588      \u2588\u2588",
        "\u2588\u2588   \u2588\u2588     \u2588\u2588       \u2588\u2588\u2588\u2588      \u2588\u2588    \u2588\u2588",
        "\u2588\u2588    \u2588\u2588  \u2588\u2588\u2588\u2588\u2588\u2588      \u2588\u2588        \u2588\u2588\u2588\u2588\u2588\u2588",
    };
    const std::string rule(67, '_');
    std::printf("%s\n", rule.c_str());
    for (const char* line : kLogo) std::printf("              %s\n", line);
    std::printf("%s\n", rule.c_str());
    std::printf(" Version %s %s\n", kVersion, kCredit);
    std::printf("%s\n\n", rule.c_str());
}

void say(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The interpreter tells a program that never started from one that failed.
int exit_code_for(int launch_result) {
    switch (launch_result) {
    case LAUNCH_OK: return 0;
    case LAUNCH_LOAD_FAILED: return 1;
    default: return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The IDE's log shows a running game's lines as they come, not in blocks.
    console_flush_lines();
    // Terminals here take UTF-8 already: there is no output code page to set.
    std::fputs("VM: Processing parameters\n", stdout);
    const Arguments args = scan_arguments(argc, argv);
    if (args.program_path.empty()) {
        print_usage();
        return 1;
    }
    set_program_folder(program_folder_of(args.program_path));
    set_title();
    print_title_block();

    if (!read_boot_config()) write_boot_config();
    // Its result does not matter: the connection thread goes on trying.
    if (boot_settings.mqtt_enable) mqtt_start();

    register_linked_subsystems();
    init_vm();
    say("VM: Init OK\n");
    if (args.debug) {
        say("VM: Starting KIVO VM in debug mode...\n");
        if (debugger_init()) {
            say("VM: Debugger initialized successfully. Waiting for IDE commands...\n");
            if (debugger_session_active() && debugger_run_state() == RUN_PAUSED)
                say("VM: Waiting for initial IDE command...\n");
        } else {
            say("VM: Error initializing debugger. Continuing without debugging.\n");
        }
        if (debugger_session_active()) load_debug_info(args.program_path.c_str());
    }

    std::printf("VM: Launching VM with program %s\n", args.program_path.c_str());
    std::fflush(stdout);
    if (args.debug) debugger_before_launch();
    const int result = LaunchVM(args.program_path.c_str());
    if (args.debug) debugger_after_launch(result);
    free_vm();
    subsystems_shutdown();

    say("\n|    KIVO VM execution ended.    |\n");
    return exit_code_for(result);
}
