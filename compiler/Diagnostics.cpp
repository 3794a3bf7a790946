/*
 * Gathers errors and warnings in two global queues and renders them as report text. Reports that
 * have a token are built by fromToken, the others fill a Diagnostic directly. Errors then pass
 * through listError, which stops storing at kMaxListedErrors and only counts from there, while
 * warnings are appended without a bound. The text builders read the queues and leave them
 * unchanged, so a report can be built or printed repeatedly.
 */
#include "Diagnostics.h"

#include <cstdio>
#include <utility>

std::deque<Diagnostic> errorList;
std::deque<Diagnostic> warningList;

namespace {

Diagnostic fromToken(Token&& token, std::string&& tag, std::string&& message) {
    Diagnostic d;
    d.message = std::move(message);
    d.tag = std::move(tag);
    d.line = token.line;
    d.column = token.column;
    d.tokenType = token.type;
    d.tokenText = std::move(token.text);
    return d;
}

const char* const kBanner[] = {
    "                             (                   ",
    "                             )\\ )            )   ",
    " (    (    (         (      (()/( (       ( /(   ",
    " )\\   )(   )(    (   )(      /(_)))\\  (   )\\())  ",
    "((_) (()\\ (()\\   )\\ (()\\    (_)) ((_) )\\ (_))/   ",
    "| __| ((_) ((_) ((_) ((_)   | |   (_)((_)| |_    ",
    "| _| | '_|| '_|/ _ \\| '_|   | |__ | |(_-<|  _|   ",
    "|___||_|  |_|  \\___/|_|     |____||_|/__/ \\__|   ",
};

const std::string kRule(48, '_');

std::size_t unlisted = 0;  // counts only while the list is full

void listError(Diagnostic&& d) {
    // The list is a plain global that can be emptied without touching the counter, so a count left
    // from an earlier round is dropped when the first new error arrives.
    if (errorList.empty()) unlisted = 0;
    if (errorList.size() >= kMaxListedErrors) {
        ++unlisted;
        return;
    }
    errorList.push_back(std::move(d));
}

void writeOut(const std::string& text) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

// The size test hides a stale counter between emptying the list and the next error. After 1003
// errors the list holds 1000 and this returns 3; once the list is cleared it returns 0 at once.
std::size_t unlistedErrorCount() { return errorList.size() >= kMaxListedErrors ? unlisted : 0; }

std::size_t errorCount() { return errorList.size() + unlistedErrorCount(); }

void addError(Token token, std::string tag, std::string message) {
    listError(fromToken(std::move(token), std::move(tag), std::move(message)));
}

void addErrorInFile(Token token, std::string tag, std::string message, std::string file) {
    Diagnostic d = fromToken(std::move(token), std::move(tag), std::move(message));
    d.file = std::move(file);
    listError(std::move(d));
}

void addGeneralError(std::string tag, std::string message) {
    Diagnostic d;
    d.message = std::move(message);
    d.tag = std::move(tag);
    listError(std::move(d));
}

void addErrorWithDetail(std::string tag, std::string message, std::string detail) {
    Diagnostic d;
    // The detail is joined directly to the message, so any separator must already be in one of the
    // two.
    d.message = std::move(message) + detail;
    d.tag = std::move(tag);
    listError(std::move(d));
}

void addWarning(Token token, std::string tag, std::string message, std::string file) {
    Diagnostic d = fromToken(std::move(token), std::move(tag), std::move(message));
    d.file = std::move(file);
    warningList.push_back(std::move(d));
}

// A mark is the two sizes, that is, the index of the first entry added later; it holds only while
// nothing is removed from the lists.
DiagnosticMark markDiagnostics() { return DiagnosticMark{errorList.size(), warningList.size()}; }

void nameFileSince(const DiagnosticMark& mark, const std::string& file) {
    for (size_t i = mark.errors; i < errorList.size(); ++i)
        if (errorList[i].file.empty()) errorList[i].file = file;
    for (size_t i = mark.warnings; i < warningList.size(); ++i)
        if (warningList[i].file.empty()) warningList[i].file = file;
}

std::string errorReportText() {
    if (errorList.empty()) return {};
    std::string out;
    for (const char* line : kBanner) {
        out += line;
        out += '\n';
    }
    out += kRule + "\n\n";
    out += "Total errors found : " + std::to_string(errorCount()) + "\n";
    out += kRule + "\n";
    for (const Diagnostic& d : errorList) {
        out += '\n';
        // Errors added without a token keep the default position and print as "L0 , C0" with empty
        // token text.
        out += d.tag + " Error " + "  | " + "L" + std::to_string(d.line) + " , " + "C" +
               std::to_string(d.column) + " | " + d.message + "  " +
               (d.tokenType == TOKEN_EOF ? std::string("end of file") : d.tokenText) + "\n";
    }
    if (const std::size_t more = unlistedErrorCount()) out += "\n" + unlistedErrorsText(more) + "\n";
    return out;
}

std::string unlistedErrorsText(std::size_t count) {
    return "... and " + std::to_string(count) + " more errors, not listed (the first " +
           std::to_string(kMaxListedErrors) + " are)";
}

std::string warningReportText() {
    if (warningList.empty()) return {};
    std::string out = "\nTotal warnings found : " + std::to_string(warningList.size()) + "\n";
    for (const Diagnostic& d : warningList) {
        out += d.tag + " Warning | " + "L" + std::to_string(d.line) + " , " + "C" +
               std::to_string(d.column) + " | " + d.message + "\n";
    }
    return out;
}

void printErrorReport() { writeOut(errorReportText()); }

void printWarningReport() { writeOut(warningReportText()); }
