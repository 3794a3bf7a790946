/*
 * Checks how the error manager stores, tells apart and removes diagnostics. Each test works on a
 * manager of its own, not the shared one, so no clean-up is needed and the counts start at zero.
 * Records are added through one helper and then counted by kind, by file or in total after each
 * removal.
 */
#include "language/ErrorManagerCode.h"

#include <gtest/gtest.h>

namespace {

// Every record covers one column on a single line, so tests vary only the fields they care about.
void Add(TErrorManager& m, int id, const char* file, TErrorType t, int line, int col, const char* msg,
         TDiagnosticStage s = dsParser) {
    m.AddError(id, file, t, line, col, line, col + 1, msg, s);
}

TEST(ErrorManager, StoresEachDiagnosticOnce) {
    TErrorManager m;
    Add(m, 1, "a.kvo", etSyntaxError, 1, 1, "e");
    Add(m, 1, "a.kvo", etSyntaxError, 1, 1, "e");
    // One column further is a different place, so this is kept although the text is the same.
    Add(m, 1, "a.kvo", etSyntaxError, 1, 2, "e");
    Add(m, 1, "a.kvo", etWarning, 1, 1, "w");
    Add(m, 1, "a.kvo", etWarning, 1, 1, "w");
    // A file id of -1 is refused, so the totals below leave this record out.
    Add(m, -1, "x.kvo", etSyntaxError, 1, 1, "dropped");
    EXPECT_EQ(m.Errors().size(), 2u);
    EXPECT_EQ(m.GetAllDiagnostics().size(), 3u);
}

TEST(ErrorManager, FilesDifferingInCaseKeepTheirOwnRecords) {
    TErrorManager m;
    Add(m, 1, "a.kvo", etSyntaxError, 1, 1, "in a");
    Add(m, 2, "A.kvo", etSyntaxError, 1, 1, "in A");
    Add(m, 1, "a.kvo", etWarning, 2, 1, "wa");
    Add(m, 2, "A.kvo", etWarning, 2, 1, "wA");
    EXPECT_EQ(m.Warnings().size(), 2u);
    // The id decides here: the record of file 2 stays although its name differs only in case.
    m.RemoveErrors(1, "a.kvo", kAllStages);
    ASSERT_EQ(m.Errors().size(), 1u);
    EXPECT_EQ(m.Errors()[0].Message, "in A");
    EXPECT_EQ(m.GetFileDiagnostics(2, "A.kvo").size(), 2u);
    // Without an id the name is compared ignoring case.
    m.RemoveErrors(kNoFileId, "a.KVO", kAllStages);
    EXPECT_TRUE(m.Errors().empty());
}

TEST(ErrorManager, RemovalBySetOfStagesAndClearing) {
    TErrorManager m;
    Add(m, 1, "a.kvo", etSyntaxError, 1, 1, "lex", dsLexer);
    Add(m, 1, "a.kvo", etSyntaxError, 2, 1, "sem", dsSemantic);
    Add(m, 1, "a.kvo", etInfo, 3, 1, "info", dsSemantic);
    Add(m, 1, "a.kvo", etWarning, 4, 1, "w", dsSemantic);
    EXPECT_TRUE(m.HasSyntaxErrors(1));
    // This and the next removal together take the semantic error, info and warning, leaving only
    // the lexer error for the file.
    m.RemoveErrors(1, "a.kvo", StageBit(dsSemantic));
    ASSERT_EQ(m.Errors().size(), 1u);
    m.RemoveWarnings("a.kvo", StageBit(dsSemantic));
    EXPECT_TRUE(m.Warnings().empty());
    EXPECT_EQ(m.GetFileDiagnostics(1, "a.kvo").size(), 1u);
    Add(m, 1, "a.kvo", etWarning, 4, 1, "w");
    // Clearing errors leaves warnings alone, so the warning just added is the one record left.
    m.ClearErrors();
    EXPECT_FALSE(m.HasSyntaxErrors(1));
    EXPECT_EQ(m.GetAllDiagnostics().size(), 1u);
    m.ClearWarnings();
    EXPECT_TRUE(m.GetAllDiagnostics().empty());
}

}  // namespace
