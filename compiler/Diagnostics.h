// Problems found by every phase of the compiler, collected in two program-wide
// lists. Reporters only append; the driver decides when to print.
#pragma once

#include "KVToken.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

struct Diagnostic {
    std::string message;  // complete except for the offending token
    std::string tag;      // the phase: "Scanner", "Parser", "Compiler", "SymTab", ...
    std::string file;     // filled by some reporters only
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::int32_t tokenType = TOKEN_FALSE;  // 0 means end of file
    std::string tokenText;
};

extern std::deque<Diagnostic> errorList;
extern std::deque<Diagnostic> warningList;

// A flood of errors is listed up to this bound and counted past it, so that
// the report, the compile events and the IDE's copy of them stay small.
constexpr std::size_t kMaxListedErrors = 1000;
// Every error reported since the list was last emptied, listed or not.
std::size_t errorCount();
// The errors reported past the bound.
std::size_t unlistedErrorCount();

void addError(Token token, std::string tag, std::string message);
void addErrorInFile(Token token, std::string tag, std::string message, std::string file);
void addGeneralError(std::string tag, std::string message);
void addErrorWithDetail(std::string tag, std::string message, std::string detail);
void addWarning(Token token, std::string tag, std::string message, std::string file);

// The scanner and the parser know only their phase; whoever hands them a
// file names it in what they reported since the mark (the compile events
// carry it; the console report keeps the phase).
struct DiagnosticMark {
    size_t errors = 0;
    size_t warnings = 0;
};
DiagnosticMark markDiagnostics();
void nameFileSince(const DiagnosticMark& mark, const std::string& file);

// The report texts; empty when the list is empty.
std::string errorReportText();
std::string warningReportText();
// The line that stands for the errors past the bound.
std::string unlistedErrorsText(std::size_t count);

// Print the reports on standard output (nothing when the list is empty).
void printErrorReport();
void printWarningReport();
