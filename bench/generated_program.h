// The generated programs of the front-end benchmarks: a block of ten lines
// repeated to the length wanted. Each block opens and closes what it starts
// within its ten lines; every "#" becomes the block's number, so a block can
// declare functions of names of its own.
#pragma once

#include <string>

namespace kivo_bench {

inline std::string RepeatBlock(const char* const (&block)[10], int lines, int firstBlock = 0) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
        const std::string number = std::to_string(firstBlock + i / 10);
        for (const char* c = block[i % 10]; *c; ++c) {
            if (*c == '#')
                out += number;
            else
                out += *c;
        }
    }
    return out;
}

}  // namespace kivo_bench
