// The board settings a program finds beside itself in boot.cfg, and the
// program folder they are found in.
//
// - KivoVM reads boot.cfg at start-up; only when reading fails does it write
//   a fresh file with the settings it then holds.
// - Texts are fixed-size fields: at most the given number of bytes, always
//   NUL-terminated. A longer text is cut, never inside a UTF-8 character.
// - Fields a readable file lacks keep their values at start (empty, false,
//   0, scale 1); the defaults are applied only when reading fails.
#pragma once

#include <cstdint>
#include <string>

constexpr int kBootDevIdMax = 29;
constexpr int kBootServerMax = 38;
constexpr int kBootClientIdMax = 29;
constexpr int kBootUserMax = 29;
constexpr int kBootPasswordMax = 38;
constexpr int kBootWillTopicMax = 149;
constexpr int kBootWillMessageMax = 62;
constexpr int32_t kBootScaleMin = 1;
constexpr int32_t kBootScaleMax = 4;

// A boot.cfg larger than this is taken as broken: no real one comes near it.
constexpr long kBootConfigMaxBytes = 1L << 20;

struct BootSettings {
    char dev_id[kBootDevIdMax + 1];
    bool mqtt_enable;
    char mqtt_server[kBootServerMax + 1];
    int32_t mqtt_port;
    bool mqtt_retain;
    int32_t mqtt_qos;
    char mqtt_id[kBootClientIdMax + 1];
    char mqtt_user[kBootUserMax + 1];
    char mqtt_password[kBootPasswordMax + 1];
    bool mqtt_clean_sessions;
    char mqtt_will_topic[kBootWillTopicMax + 1];
    char mqtt_will_message[kBootWillMessageMax + 1];
    int32_t mqtt_will_qos;
    bool mqtt_will_retain;
    bool mqtt_time_send;
    int32_t mqtt_time_interval;
    bool mqtt_status_send;
    int32_t window_scale;  // 1..4
};

extern BootSettings boot_settings;

// Back to the values at start: every field empty, false or 0, scale 1.
void reset_boot_settings();

// Reads boot.cfg of the program folder into boot_settings. False when the
// file is missing, empty, too large, unreadable, not JSON or not an object;
// the defaults are then in place (except after a memory failure, which
// leaves every field alone). Messages go to standard output.
bool read_boot_config();
// Every field to its default.
void default_boot_config();
// Writes boot_settings as boot.cfg (owner-only, replaced atomically) and shows
// it on standard output with the password masked. False when it could not.
bool write_boot_config();

// The folder of the program KivoVM runs; set once at start-up before anything
// reads it. Other folders' files are joined to it with '/'.
void set_program_folder(const std::string& folder);
const std::string& program_folder();
// The folder part of a program path as given (not made absolute), or the
// absolute current folder when the path names no folder.
std::string program_folder_of(const std::string& program_path);
// The program folder joined with a file name.
std::string program_folder_file(const char* name);
