// Shared fixture of the front-end tests: clean diagnostics and node ids, and
// small helpers to scan and parse a text.
#pragma once

#include "ASTNode.h"
#include "Diagnostics.h"
#include "KVScanner.h"
#include "Parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FrontEnd : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        errorList.clear();
        warningList.clear();
        nextNodeId = 0;
    }

    // Every token up to and including the end of file.
    static std::vector<Token> scanAll(const std::string& text) {
        KVScanner scanner;
        scanner.setSource(text);
        std::vector<Token> tokens;
        for (;;) {
            scanner.nextToken();
            tokens.push_back(scanner.token);
            if (scanner.token.type == TOKEN_EOF || tokens.size() > 10000) break;
        }
        return tokens;
    }

    static Own<ASTProgram> parse(const std::string& text, const std::string& file = "main.kvo") {
        Parser parser;
        parser.init(file);
        return parser.parseProgram(text);
    }

    // The text of the single statement of a program, without its line feed.
    static std::string printed(const std::string& text) {
        auto program = parse(text);
        std::string s = program->toString();
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }

    static std::vector<std::string> errorMessages() {
        std::vector<std::string> out;
        for (const auto& d : errorList) out.push_back(d.message);
        return out;
    }

    // Message of the only error; fails the test when there is not exactly one.
    static std::string onlyError() {
        EXPECT_EQ(errorList.size(), 1u) << allErrors();
        return errorList.empty() ? std::string() : errorList.front().message;
    }

    static std::string allErrors() {
        std::string s;
        for (const auto& d : errorList) s += d.tag + " | " + d.message + " | " + d.tokenText + "\n";
        return s;
    }
};
