// Storage units: the board's "flash:" and "sd:" as two host folders. flash is
// the program's folder; sd is the folder sd beside it. Every file name a
// program hands the VM is a unit path, turned into a host path in two steps
// (split, then resolve). Host paths are joined with '/'.
//
// A unit path stays inside its unit, as on a board: a path that climbs out
// with "..", names a drive, or is longer than kUnitPathMax is refused, never
// cut or passed on.
#pragma once

#include <cstddef>
#include <string>

constexpr int kUnitFlash = 0;
constexpr int kUnitSd = 1;
// Longest rest of a unit path and longest host path.
constexpr size_t kUnitPathMax = 255;

enum class UnitPathStatus {
    Ok,
    TooLong,
    OutsideUnit,
};

// The program folder as KivoVM's start-up found it (the folder part of the
// program path as given, or the absolute current folder). Until it is set the
// absolute current folder is used.
void set_flash_folder(const std::string& folder);
std::string flash_folder();
std::string sd_folder();

// The unit that paths without a unit mark use: flash at start.
int current_unit();
void set_current_unit(int unit);

// "flash:" and "sd:" select a unit (marks compared exactly); other paths keep
// the current unit and lose a leading "flash/", "Flash/", "sd/" or "SD/"
// (either separator).
UnitPathStatus split_unit_path(const char* path, int* unit, std::string* rest);
// The unit's folder joined with the rest; an empty rest names the folder.
UnitPathStatus resolve_unit_path(int unit, const std::string& rest, std::string* host);
// Both steps.
UnitPathStatus unit_host_path(const char* path, std::string* host, int* unit = nullptr);

// The message a refused path gets, naming the path as the program gave it.
std::string unit_path_problem(UnitPathStatus status, const char* path);
