// The built-in functions of the language with the argument counts each accepts.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct NativeNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// A count of -1 accepts any number of arguments.
using NativeArityMap = std::unordered_map<std::string, std::vector<int>, NativeNameHash, std::equal_to<>>;

// Built on first use and never changed afterwards; names compare exactly.
const NativeArityMap& nativeArities();

// True when `count` is one of the counts the built-in `name` accepts.
bool nativeAcceptsArity(std::string_view name, int count);
