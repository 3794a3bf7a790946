// Any bytes through the scanner, the parser and both printers: no crash, no
// leak, no hang, whatever the input.
#include "ASTNode.h"
#include "Diagnostics.h"
#include "Parser.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The for-loop printer echoes its text on standard output.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    nextNodeId = 0;
    {
        Parser parser;
        parser.init("fuzz.kvo");
        Own<ASTProgram> program = parser.parseProgram(text);
        std::string source = program->toString();
        std::string graph = program->toGraphviz();
        if (graph.rfind("digraph{\n", 0) != 0) __builtin_trap();
        for (const auto& statement : program->statements) {
            (void)statement->tokenLiteral();
            (void)statement->toString();
        }
        if (errorList.empty() != errorReportText().empty()) __builtin_trap();
        (void)warningReportText();
    }
    errorList.clear();
    warningList.clear();
    return 0;
}
