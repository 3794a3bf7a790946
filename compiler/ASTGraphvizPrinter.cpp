// Graphviz lines of every node class: one box per node, labelled with its id
// and a caption, and an edge to each child the class draws. A child's text
// begins with its id line, which completes the edge that its parent started.
// Texts copied from the tree are escaped, so the graph is always valid.
#include "ASTPrinter.h"

#include <cstdint>
#include <string>

namespace {

std::string idText(std::int32_t id) { return std::to_string(static_cast<std::uint32_t>(id)); }

std::string escapeLabel(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void idLine(PrintOut& out, std::int32_t id) { out.owned(idText(id) + "\n"); }

// Caption is a fixed text; extra is tree text and gets escaped.
void nodeLine(PrintOut& out, std::int32_t id, std::string_view caption, std::string_view extra = {}) {
    std::string ids = idText(id);
    out.owned("    " + ids + " [label=\"" + ids);
    out.text(caption);
    out.escaped(extra);
    out.text("\"]\n");
}

void edgeTo(PrintOut& out, std::int32_t id, const ASTNode* child) {
    if (!child) return;
    out.owned("    " + idText(id) + " -> ");
    out.child(child);
}

template <class Seq>
void edgesTo(PrintOut& out, std::int32_t id, const Seq& children) {
    for (const auto& c : children) edgeTo(out, id, c.get());
}

// A leaf: id line and node line only.
void leaf(PrintOut& out, std::int32_t id, std::string_view caption, std::string_view extra = {}) {
    idLine(out, id);
    nodeLine(out, id, caption, extra);
}

// The declaring node's line, then a " Var : " label for the value and the edge to it.
void declaredEntry(PrintOut& out, std::int32_t id, std::string_view caption, const std::string& name,
                   const ASTNode* value) {
    nodeLine(out, id, caption, name);
    if (!value) return;
    out.owned("    " + idText(value->id) + " [label =\"" + idText(id) + " Var : " + escapeLabel(name) + "\"]\n");
    edgeTo(out, id, value);
}

}  // namespace

void ASTProgram::writeGraphviz(PrintOut& out) const {
    out.text("digraph{\n");
    out.text("    node [shape=box]\n");
    for (const auto& s : statements) {
        if (!s) continue;
        nodeLine(out, id, " Root\\l--------");
        edgeTo(out, id, s.get());
    }
    out.text("}");
}

void ASTExpStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Expression");
    edgeTo(out, id, expression.get());
}

void ASTReturnStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Return");
    edgeTo(out, id, value.get());
}

void ASTWhileStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " While");
    edgeTo(out, id, body.get());
}

void ASTUntilStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Until");
    edgeTo(out, id, body.get());
}

void ASTForLoopStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " For Loop\\l------------");
    edgeTo(out, id, init.get());
    edgeTo(out, id, condition.get());
    edgeTo(out, id, step.get());
    edgeTo(out, id, elforCondition.get());
    edgeTo(out, id, elforBlock.get());
    edgeTo(out, id, body.get());
}

void ASTConstant::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Constant\\l--------");
    edgeTo(out, id, value.get());
}

void ASTEnumStatement::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    for (const auto& e : entries) declaredEntry(out, id, " Enum Declare\\l-----------------\\l", e.name, e.value.get());
}

void ASTVarStatement::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    for (const auto& v : variables) declaredEntry(out, id, " Var Declare\\l-----------------\\l", v.name, v.value.get());
}

void ASTImportStatement::writeGraphviz(PrintOut& out) const { leaf(out, id, " Import\\l", path); }

void ASTAssignExpr::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Assign\\l-------------\\l=");
    edgeTo(out, id, target.get());
    edgeTo(out, id, value.get());
}

void ASTIfThenStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " If Then\\l--------");
    edgesTo(out, id, blocks);
}

void ASTInfixDotExpr::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Infix Dot");
    edgeTo(out, id, left.get());
    edgeTo(out, id, right.get());
}

void ASTInfixExpr::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    nodeLine(out, id, " Infix Expr\\l", op);
    edgeTo(out, id, left.get());
    nodeLine(out, id, " Infix Expr\\l", op);
    edgeTo(out, id, right.get());
}

void ASTPostfixExpr::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Postfix Expr\\l", op);
    edgeTo(out, id, operand.get());
}

void ASTPrefixExpr::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Prefix Expr\\l", op);
    edgeTo(out, id, operand.get());
}

void ASTIndexExpr::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Index Expr\\l");
    edgeTo(out, id, base.get());
    edgesTo(out, id, indexes);
}

void ASTCallExpr::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    std::string ids = idText(id);
    std::string calleeText = callee ? callee->tokenLiteral() : std::string();
    out.owned("    " + ids + " [label=\"" + ids + " Call\\l" + escapeLabel(calleeText) + "()\"]\n");
    edgesTo(out, id, arguments);
}

void ASTClassDecl::writeGraphviz(PrintOut& out) const {
    // Private properties carry no initial value, so only the methods are drawn.
    leaf(out, id, " Class Declare\\l", name);
    edgesTo(out, id, methods);
}

void ASTStructDecl::writeGraphviz(PrintOut& out) const { leaf(out, id, " Struct Declare\\l", name); }

void ASTArrayDecl::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Array Declare\\l", name);
    edgesTo(out, id, dimensions);
}

void ASTList::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " List");
    edgesTo(out, id, elements);
}

void ASTArray::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Array");
    edgesTo(out, id, elements);
}

void ASTMap::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Map");
    edgesTo(out, id, keys);
}

void ASTFunctionDecl::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Function Declare\\l-----------------------\\l", name);
    edgeTo(out, id, body.get());
}

void ASTFunctionLiteral::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Function Literal \xC2\xBF?");
}

void ASTThis::writeGraphviz(PrintOut& out) const { leaf(out, id, " this"); }

void ASTNil::writeGraphviz(PrintOut& out) const { leaf(out, id, " nil"); }

void ASTSuper::writeGraphviz(PrintOut& out) const { leaf(out, id, " Super"); }

void ASTNativeStd::writeGraphviz(PrintOut& out) const { leaf(out, id, " Native"); }

void ASTIdentifier::writeGraphviz(PrintOut& out) const { leaf(out, id, " Identifier\\l", name); }

void ASTString::writeGraphviz(PrintOut& out) const { leaf(out, id, " String\\l", value); }

void ASTBoolean::writeGraphviz(PrintOut& out) const { leaf(out, id, " Bool\\l", value ? "1" : "0"); }

void ASTInteger::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    std::string ids = idText(id);
    out.owned("    " + ids + " [label=\"" + ids + " Integer\\l" + std::to_string(value) + "\"]\n");
}

void ASTFloat::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    std::string ids = idText(id);
    out.owned("    " + ids + " [label=\"" + ids + " Float\\l" + fixedSix(value) + "\"]\n");
}

void ASTBreakStmt::writeGraphviz(PrintOut& out) const { leaf(out, id, " Break"); }

void ASTContinueStmt::writeGraphviz(PrintOut& out) const { leaf(out, id, " Continue"); }

void ASTExitStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Exit\\l--------");
    edgeTo(out, id, value.get());
}

void ASTBlockStmt::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    for (const auto& s : statements) {
        if (!s) continue;
        nodeLine(out, id, " Block");
        edgeTo(out, id, s.get());
    }
}

void ASTUseStatement::writeGraphviz(PrintOut& out) const {
    idLine(out, id);
    for (const auto& m : modules) nodeLine(out, id, " Use ", m);
}

void ASTIterator::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Iterator");
    edgeTo(out, id, collection.get());
    edgeTo(out, id, indexDeclaration.get());
}

void ASTForeachLoopStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Foreach");
    edgeTo(out, id, declaration.get());
    edgeTo(out, id, body.get());
}

void ASTTryCatchStmt::writeGraphviz(PrintOut& out) const {
    leaf(out, id, " Try-Catch");
    auto labelled = [&](const ASTNode* child, const char* label) {
        if (!child) return;
        out.owned("    " + idText(id) + " -> " + idText(child->id) + " [label=\"" + label + "\"]\n");
        out.child(child);
    };
    labelled(tryBlock.get(), "try");
    labelled(catchDeclaration.get(), "exception var");
    labelled(catchBlock.get(), "catch");
}

void ASTRefStmt::writeGraphviz(PrintOut& out) const { idLine(out, id); }

void ASTTypeExpr::writeGraphviz(PrintOut& out) const { idLine(out, id); }

void ASTTernaryExpression::writeGraphviz(PrintOut& out) const { idLine(out, id); }

void ASTSwitchExpr::writeGraphviz(PrintOut& out) const { idLine(out, id); }

void ASTCaseExpr::writeGraphviz(PrintOut& out) const { idLine(out, id); }
