/*
 * Turns the unit paths a program writes into host paths by working on their text. unit_host_path
 * runs both steps: split_unit_path picks the unit and cuts the mark, then resolve_unit_path walks
 * the components of the rest and joins them to flash_folder or sd_folder. The flash folder and the
 * current unit are shared state of the process, and the sd folder is derived anew from the flash
 * folder on each call. Results go out through pointers, the outcome as a UnitPathStatus.
 */
#include "natives/storage_units.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string g_flash_folder;
// Kept apart from the text so that a folder set to an empty string still counts as set.
bool g_flash_set = false;
int g_current_unit = kUnitFlash;

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string without_trailing_separators(std::string folder) {
    while (!folder.empty() && is_separator(folder.back())) folder.pop_back();
    return folder;
}

std::string absolute_current_folder() {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string(".") : cwd.string();
}

bool starts_with(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

bool starts_with_nocase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// A drive such as "C:" names a host path, never a file of the unit.
bool is_drive(const std::string& component) {
    return component.size() == 2 && std::isalpha(static_cast<unsigned char>(component[0])) && component[1] == ':';
}

}  // namespace

void set_flash_folder(const std::string& folder) {
    g_flash_folder = folder;
    g_flash_set = true;
}

std::string flash_folder() { return g_flash_set ? g_flash_folder : absolute_current_folder(); }

// Examples: /home/app gives /home/sd, a bare app gives sd, and a folder that strips to nothing, as
// / does, gives /sd.
std::string sd_folder() {
    std::string flash = without_trailing_separators(flash_folder());
    size_t slash = flash.find_last_of("/\\");
    std::string last = slash == std::string::npos ? flash : flash.substr(slash + 1);
    // "." or ".." has no parent in its own text: take the parent of the real folder.
    if (last == "." || last == "..") {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(flash, ec).lexically_normal();
        if (!ec) {
            // Normalizing /home/app/. leaves /home/app/ with its separator, which must go before
            // the last component is looked for.
            flash = without_trailing_separators(full.string());
            slash = flash.find_last_of("/\\");
        }
    }
    if (flash.empty()) return "/sd";
    if (slash == std::string::npos) return "sd";
    return flash.substr(0, slash) + "/sd";
}

int current_unit() { return g_current_unit; }
// A number that is neither unit selects flash.
void set_current_unit(int unit) { g_current_unit = unit == kUnitSd ? kUnitSd : kUnitFlash; }

UnitPathStatus split_unit_path(const char* path, int* unit, std::string* rest) {
    const char* tail = path;
    if (starts_with(path, "flash:")) {
        *unit = kUnitFlash;
        tail = path + 6;
    } else if (starts_with(path, "sd:")) {
        *unit = kUnitSd;
        tail = path + 3;
    } else {
        // Folder prefixes name no unit: with flash current, sd/a.txt is a.txt in flash.
        *unit = g_current_unit;
        for (const char* prefix : {"flash/", "flash\\", "Flash/", "Flash\\"})
            if (starts_with(path, prefix)) tail = path + 6;
        if (tail == path)
            for (const char* prefix : {"sd/", "sd\\", "SD/", "SD\\"})
                if (starts_with(path, prefix)) tail = path + 3;
    }
    // The limit is on what follows the mark: 255 bytes pass, 256 do not.
    if (std::strlen(tail) > kUnitPathMax) return UnitPathStatus::TooLong;
    rest->assign(tail);
    return UnitPathStatus::Ok;
}

// Example: a/../b//c/. pushes a, drops it, then keeps b and c, giving root/b/c. host is written
// only on success.
UnitPathStatus resolve_unit_path(int unit, const std::string& rest, std::string* host) {
    std::string root = without_trailing_separators(unit == kUnitSd ? sd_folder() : flash_folder());
    size_t start = 0;
    while (start < rest.size() && is_separator(rest[start])) ++start;
    std::string tail = rest.substr(start);
    if (starts_with_nocase(tail, "flash") && tail.size() > 5 && is_separator(tail[5]))
        tail.erase(0, 6);
    else if (starts_with_nocase(tail, "sd") && tail.size() > 2 && is_separator(tail[2]))
        tail.erase(0, 3);

    // Parent steps are taken here, in the text, so that no host link and no
    // run of ".." can lead out of the unit's folder.
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= tail.size()) {
        size_t end = i;
        while (end < tail.size() && !is_separator(tail[end])) ++end;
        std::string part = tail.substr(i, end - i);
        if (part == "..") {
            // Nothing is left to step back over, so the path would rise above root.
            if (parts.empty()) return UnitPathStatus::OutsideUnit;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            // Tested whenever no component is held, so a/../C: is refused just as C: is.
            if (parts.empty() && is_drive(part)) return UnitPathStatus::OutsideUnit;
            parts.push_back(part);
        }
        i = end + 1;
    }
    // root lost its trailing separators above, so this one is single, and an empty list yields the
    // folder with a final '/'.
    std::string result = root + "/";
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) result += '/';
        result += parts[k];
    }
    if (result.size() > kUnitPathMax) return UnitPathStatus::TooLong;
    *host = std::move(result);
    return UnitPathStatus::Ok;
}

UnitPathStatus unit_host_path(const char* path, std::string* host, int* unit) {
    int which;
    std::string rest;
    UnitPathStatus status = split_unit_path(path, &which, &rest);
    if (status != UnitPathStatus::Ok) return status;
    // Set before resolving, so the caller may get the unit even when the second step refuses the
    // path.
    if (unit) *unit = which;
    return resolve_unit_path(which, rest, host);
}

std::string unit_path_problem(UnitPathStatus status, const char* path) {
    switch (status) {
    // Quotes at most 64 bytes, as the path may be very long.
    case UnitPathStatus::TooLong: return "Path '" + std::string(path, strnlen(path, 64)) + "...' is too long.";
    case UnitPathStatus::OutsideUnit: return "Path '" + std::string(path) + "' leads outside its storage unit.";
    case UnitPathStatus::Ok: break;
    }
    return std::string();
}
