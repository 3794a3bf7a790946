// The signature hint's reading of the caret line: the innermost call open
// before the caret, the function it calls (through the syntax tree, the
// imports, the inferred types and the documentation of the native modules and
// value types), and the hint's text with the argument under the caret in bold
// and the other overloads under it. Only the caret line is read.
#pragma once

#include "editor/uCodeNavigation.h"
#include "editor/uHintRuns.h"
#include "language/KIVOLexer.h"

#include <string>
#include <vector>

struct TCallHintContext {
    bool Found = false;
    int Kind = 0;   // 1 plain call name(, 2 member call object.name(, 0 none
    std::string FunctionName;
    std::string ObjectName;
    std::string MethodName;
    int ArgumentIndex = 0;
    int ParenColumn = 0;
    int NameColumn = 0;
    int WantedArgs(int caretColumn) const { return ParenColumn < caretColumn ? ArgumentIndex + 1 : ArgumentIndex; }
};

// The tokens of one line; its lexical errors go nowhere.
std::vector<TToken> TokenizeLine(const std::string& line);
// The call open at the caret column: only tokens left of it count.
TCallHintContext FindCallContext(const std::vector<TToken>& tokens, int caretColumn);

struct TSignatureHint {
    bool Visible = false;
    THintRuns Runs;
    int NameColumn = 0;     // byte column of the called name on the caret line
    int LineCount = 0;
    int CurrentLine = -1;   // the target's line among the overloads
    std::string Parameter;  // the bold parameter, empty for none
};

class TSignatureHelp {
public:
    TSignatureHelp();
    ~TSignatureHelp();
    TSignatureHelp(const TSignatureHelp&) = delete;
    TSignatureHelp& operator=(const TSignatureHelp&) = delete;

    // The hint for a caret (1-based line, byte column) of a node's file.
    TSignatureHint Compute(const ICodeText& text, int caretLine, int caretColumn, TProjectNode* node);
    TSymbolNode* ResolveCallTarget(const TCallHintContext& context, TProjectNode* node, int caretLine,
                                   int caretColumn);
    // The overloads shown for a target, and its one line.
    static TSymbolList CollectOverloads(TSymbolNode* target);
    static void AppendSignature(THintRuns& runs, const TSymbolNode* node, int argumentIndex, bool highlighted,
                                bool newLine, std::string* boldParameter);
    static int CountParameters(const TSymbolNode* node);

private:
    struct TCall;
    TSymbolNode* findCalleeDeclaration(const TCall& c, const std::string& name) const;
    TSymbolNode* findClassMethodForArgs(const TCall& c, TSymbolNode* cls, const std::string& name) const;
    TSymbolNode* findNativeMethodForArgs(const TCall& c, const std::string& type, const std::string& name) const;
    TSymbolNode* findProjectMethod(const TCall& c, const std::string& object, const std::string& method) const;
    static TSymbolNode* pickByArgs(const TSymbolList& candidates, int wanted);
    static TSymbolNode* pickModuleOverload(const TSymbolNode* module, const std::string& name, int wanted);

    std::unique_ptr<TModuleInfoManager> ModuleDocs_;
    std::unique_ptr<TNativeTypeInfoManager> NativeTypes_;
};
