#include "FrontEndTest.h"

#include <sstream>

namespace {

class Diagnostics : public FrontEnd {};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(Diagnostics, EmptyListsPrintNothing) {
    EXPECT_EQ(errorReportText(), "");
    EXPECT_EQ(warningReportText(), "");
    testing::internal::CaptureStdout();
    printErrorReport();
    printWarningReport();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Diagnostics, ErrorReportLayout) {
    Token atEnd;
    atEnd.type = TOKEN_EOF;
    atEnd.line = 12;
    atEnd.column = 5;
    addError(atEnd, "Parser", "In file main.kvo, no prefix parse function for ");
    addGeneralError("Parser", "In file main.kvo, expected a module name after 'use'");
    Token word;
    word.type = TOKEN_IDENT;
    word.line = 3;
    word.column = 7;
    word.text = "count";
    addErrorInFile(word, "Compiler", "Undefined", "lib.kvo");
    addErrorWithDetail("Preprocessor", "Error opening the file: ", "/p/missing.kvo");
    addGeneralError("Parser", "same");
    addGeneralError("Parser", "same");  // never merged

    auto out = lines(errorReportText());
    ASSERT_EQ(out.size(), 8u + 4u + 2u * 6u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i].size(), 49u) << "banner line " << i;
    EXPECT_EQ(out[0], "                             (                   ");
    EXPECT_EQ(out[7], "|___||_|  |_|  \\___/|_|     |____||_|/__/ \\__|   ");
    EXPECT_EQ(out[8], std::string(48, '_'));
    EXPECT_EQ(out[9], "");
    EXPECT_EQ(out[10], "Total errors found : 6");
    EXPECT_EQ(out[11], std::string(48, '_'));
    EXPECT_EQ(out[12], "");
    EXPECT_EQ(out[13], "Parser Error   | L12 , C5 | In file main.kvo, no prefix parse function for   end of file");
    EXPECT_EQ(out[15], "Parser Error   | L0 , C0 | In file main.kvo, expected a module name after 'use'  ");
    EXPECT_EQ(out[17], "Compiler Error   | L3 , C7 | Undefined  count");
    EXPECT_EQ(out[19], "Preprocessor Error   | L0 , C0 | Error opening the file: /p/missing.kvo  ");
    EXPECT_EQ(out[21], out[23]);

    EXPECT_EQ(errorList[1].tokenType, TOKEN_FALSE);  // no token: the default type 8
    EXPECT_EQ(errorList[2].file, "lib.kvo");
    EXPECT_EQ(errorList[0].file, "");

    testing::internal::CaptureStdout();
    printErrorReport();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), errorReportText());
}

TEST_F(Diagnostics, WarningReportLayout) {
    Token name;
    name.type = TOKEN_NATIVE;
    name.line = 4;
    name.column = 6;
    name.text = "print";
    addWarning(name, "Parser", "In file a.kvo, function 'print' ...", "a.kvo");
    EXPECT_EQ(warningReportText(), "\nTotal warnings found : 1\nParser Warning | L4 , C6 | In file a.kvo, function 'print' ...\n");
    EXPECT_EQ(warningList.front().file, "a.kvo");
    EXPECT_TRUE(errorList.empty());
}

}  // namespace

// Past the bound errors are counted, not kept; the count starts again with
// the list.
TEST_F(Diagnostics, ErrorsPastTheBoundAreCountedNotListed) {
    for (std::size_t i = 0; i < kMaxListedErrors + 2; ++i) addGeneralError("SymTab", "e" + std::to_string(i));
    EXPECT_EQ(errorList.size(), kMaxListedErrors);
    EXPECT_EQ(errorList.back().message, "e" + std::to_string(kMaxListedErrors - 1));
    EXPECT_EQ(errorCount(), kMaxListedErrors + 2);
    const std::string text = errorReportText();
    EXPECT_NE(text.find("Total errors found : " + std::to_string(kMaxListedErrors + 2) + "\n"), std::string::npos);
    const std::string tail = "\n\n... and 2 more errors, not listed (the first " + std::to_string(kMaxListedErrors) +
                             " are)\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    errorList.clear();
    addGeneralError("SymTab", "again");
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_EQ(errorReportText().find("more errors"), std::string::npos);
}
