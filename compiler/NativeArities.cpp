/*
 * Answers whether a built-in function may be called with a given number of arguments.
 * nativeAcceptsArity looks the name up in the one table that nativeArities() owns, and an unknown
 * name gives false.
 */
#include "NativeArities.h"

#include <algorithm>

const NativeArityMap& nativeArities() {
    static const NativeArityMap table = {
        {"print", {-1}},    {"println", {-1}},   {"readLine", {0}},  {"chr", {1}},
        {"len", {1}},       {"memUse", {0}},     {"memFree", {0}},   {"clock", {0}},
        {"pause", {1}},     {"randomize", {1}},  {"random", {0, 1, 2}}, {"abs", {1}},
        {"sqrt", {1}},      {"round", {1}},      {"int", {1}},       {"float", {1}},
        {"vmerror", {0}},   {"platform", {0}},   {"vlenght", {2}},   {"encode64", {1}},
        {"decode64", {1}},  {"rgb", {3}},        {"time", {0, 1}},   {"reboot", {0}},
    };
    return table;
}

bool nativeAcceptsArity(std::string_view name, int count) {
    const auto& table = nativeArities();
    auto it = table.find(name);
    if (it == table.end()) return false;
    const auto& counts = it->second;
    // `print` lists -1, so 0 or 5 arguments pass; `random` passes with 2 and fails with 3.
    return std::find(counts.begin(), counts.end(), -1) != counts.end() ||
           std::find(counts.begin(), counts.end(), count) != counts.end();
}
