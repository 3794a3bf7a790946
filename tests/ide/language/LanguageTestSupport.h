// Shared by the language model's tests: the one error manager emptied before
// each test, and its records read back in a compact form.
#pragma once

#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace langtest {

inline constexpr std::int32_t kFile = 7;

class LanguageTest : public testing::Test {
protected:
    void SetUp() override {
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
    }
    void TearDown() override { SetUp(); }

    // "LINE:COL message" of every record, errors first, then warnings.
    static std::vector<std::string> Diagnostics() {
        std::vector<std::string> out;
        for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics())
            out.push_back(std::to_string(r.Line) + ":" + std::to_string(r.Column) + " " + r.Message);
        return out;
    }
    static std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const TErrorRecord& r : ErrorManager().Errors())
            out.push_back(std::to_string(r.Line) + ":" + std::to_string(r.Column) + " " + r.Message);
        return out;
    }
    static std::unique_ptr<TSymbolNode> Parse(const std::string& text) {
        TParser parser(kFile, text, "t.kvo");
        return parser.ParseProgram();
    }
};

}  // namespace langtest
