// The text of a hint as runs: each with its colour (0xRRGGBB) and weight, a
// run may start a new line. The hint window draws them; the tools read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct THintRun {
    std::string Text;
    bool Bold = false;
    std::uint32_t Colour = 0;
    bool NewLine = false;
};
using THintRuns = std::vector<THintRun>;

// The plain text of each line of the runs.
inline std::vector<std::string> HintLines(const THintRuns& runs) {
    std::vector<std::string> lines;
    for (const THintRun& r : runs) {
        if (lines.empty() || r.NewLine) lines.emplace_back();
        lines.back() += r.Text;
    }
    return lines;
}
