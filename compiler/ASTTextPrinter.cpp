// Source-like text of every node class. The text shows how the parser grouped
// things: every operator expression is parenthesised, lists keep a separator
// after their last element. It is not meant to be parsed again.
#include "ASTPrinter.h"

#include <string>

namespace {

// Each element followed by the separator, the last one included.
template <class Seq>
void eachThen(PrintOut& out, const Seq& items, std::string_view separator) {
    // Items a, b with ", " give "a, b, " and an empty sequence gives nothing. Only a view of the
    // separator is kept until rendering, so pass a literal, not a temporary string.
    for (const auto& item : items) {
        out.child(item.get());
        out.text(separator);
    }
}

}  // namespace

void ASTProgram::writeText(PrintOut& out) const { eachThen(out, statements, "\n"); }

// An empty block comes out as "{ }", since the space after each statement is written by eachThen.
void ASTBlockStmt::writeText(PrintOut& out) const {
    out.text("{ ");
    eachThen(out, statements, " ");
    out.text("}");
}

void ASTExpStmt::writeText(PrintOut& out) const {
    out.child(expression.get());
    out.text(";");
}

// The keyword is taken from the token. Without a value the child piece is left out, but both the
// space and the semicolon stay.
void ASTReturnStmt::writeText(PrintOut& out) const {
    out.text(token.text);
    out.text(" ");
    out.child(value.get());
    out.text(";");
}

void ASTRefStmt::writeText(PrintOut& out) const {
    out.text(token.text);
    // The piece keeps this address until the loop expands it, after this method has returned, so
    // it must point into the node and not to a local copy.
    out.child(&identifier);
    out.text(" = ");
    out.child(value.get());
    out.text(";");
}

// Two variables a and b set to 1 and 2 give "a  =  1 , b  =  2 , ;". A variable without a value
// keeps its equals sign with nothing after it.
void ASTVarStatement::writeText(PrintOut& out) const {
    for (const auto& v : variables) {
        out.text(v.name);
        out.text("  =  ");
        out.child(v.value.get());
        out.text(" , ");
    }
    out.text(";");
}

void ASTConstant::writeText(PrintOut& out) const {
    out.text("const ");
    out.text(name);
    out.text(" = ");
    out.child(value.get());
}

// Same layout as a variable statement; only the entries are written, so the output alone does not
// tell the two apart.
void ASTEnumStatement::writeText(PrintOut& out) const {
    for (const auto& e : entries) {
        out.text(e.name);
        out.text("  =  ");
        out.child(e.value.get());
        out.text(" , ");
    }
    out.text(";");
}

void ASTImportStatement::writeText(PrintOut& out) const {
    out.text("import ");
    out.text(path);
    out.text(";");
}

void ASTUseStatement::writeText(PrintOut& out) const {
    out.text("use ");
    // Here the separator goes between the names, not after each: modules a and b give "use a , b".
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (i > 0) out.text(" , ");
        out.text(modules[i]);
    }
}

void ASTIfThenStmt::writeText(PrintOut& out) const {
    out.text("if ");
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        out.child(conditions[i].get());
        out.text("then\n");
        // Conditions and blocks are paired by index. The bound check lets a condition without a
        // block still print its header instead of reading past the vector.
        if (i < blocks.size()) out.child(blocks[i].get());
        out.text("\n");
    }
    if (elseBlock) {
        out.text(" else  \n");
        out.child(elseBlock.get());
    }
}

void ASTWhileStmt::writeText(PrintOut& out) const {
    out.text("while ");
    out.child(condition.get());
    out.text(" ");
    out.child(body.get());
}

void ASTForLoopStmt::writeText(PrintOut& out) const {
    // The echo pair must enclose every piece of the loop, because renderTree copies what was
    // written between the two marks. A missing end would leave a start on its stack for an
    // enclosing loop to pick up.
    out.echoBegin();
    out.text("for ");
    out.child(init.get());
    out.text(" ");
    out.child(condition.get());
    out.text(" ");
    out.child(step.get());
    out.text(" ");
    // The optional parts bring their own spaces, so a loop without them shows no gap. The extra
    // condition comes before the body, its block after it.
    if (elforCondition) {
        out.child(elforCondition.get());
        out.text(" ");
    }
    out.child(body.get());
    if (elforBlock) {
        out.text(" ");
        out.child(elforBlock.get());
    }
    out.echoEnd();
}

void ASTForeachLoopStmt::writeText(PrintOut& out) const { out.text("( foreach )"); }

void ASTSwitchExpr::writeText(PrintOut& out) const {
    out.text("switch (");
    out.child(subject.get());
    out.text(")\n{\n");
    eachThen(out, cases, "\n");
    out.text("}");
}

// Values 1 and 2 give "case 1 , 2 ,  : " before the block. For a default case the values are not
// looked at.
void ASTCaseExpr::writeText(PrintOut& out) const {
    if (isDefault) {
        out.text("default ");
    } else {
        out.text("case ");
        eachThen(out, values, " , ");
        out.text(" : ");
    }
    out.child(block.get());
}

void ASTTryCatchStmt::writeText(PrintOut& out) const {
    out.text("try ");
    out.child(tryBlock.get());
    if (catchDeclaration) {
        // Tested first because front() on an empty vector is undefined. Only the first declared
        // variable is named, and without any declaration no catch header is written at all.
        if (catchDeclaration->variables.empty()) {
            out.text(" catch() ");
        } else {
            out.text(" catch(var ");
            out.text(catchDeclaration->variables.front().name);
            out.text(") ");
        }
    }
    out.child(catchBlock.get());
    out.text(" end");
}

void ASTBreakStmt::writeText(PrintOut& out) const { out.text("break;"); }

void ASTContinueStmt::writeText(PrintOut& out) const { out.text("continue;"); }

void ASTExitStmt::writeText(PrintOut& out) const {
    out.text("exit ");
    out.child(value.get());
}

void ASTClassDecl::writeText(PrintOut& out) const {
    out.text("( ");
    out.text("class ");
    out.text(name);
    // A class without a parent may hold either a null pointer or a Nil node; both must be ruled
    // out, or "extends" would appear before a nil name.
    if (superclass && superclass->kind() != NodeKind::Nil) {
        out.text(" extends ");
        out.child(superclass.get());
    }
    out.text(": \n{\n");
    // Private properties have no initial value in the tree.
    for (const auto& field : privateNames) {
        out.text("    ");
        out.text(field);
        out.text("=");
        out.text("\n");
    }
    for (const auto& method : methods) {
        out.text("    ");
        out.child(method.get());
        out.text("\n");
    }
    out.text("}\n");
}

void ASTStructDecl::writeText(PrintOut&) const {}

void ASTUntilStmt::writeText(PrintOut&) const {}

// The heading is the token's text, not a name field. With token text f and parameters a and b it
// reads "f (a, b, )", followed directly by the body.
void ASTFunctionDecl::writeText(PrintOut& out) const {
    out.text(token.text);
    out.text(" (");
    eachThen(out, parameters, ", ");
    out.text(")");
    out.child(body.get());
}

void ASTFunctionLiteral::writeText(PrintOut& out) const {
    out.text(token.text);
    out.text(" (");
    eachThen(out, parameters, ", ");
    out.text(")");
    out.child(body.get());
}

// Adds no parentheses around the whole call, unlike the operators: "f(1, 2, )".
void ASTCallExpr::writeText(PrintOut& out) const {
    out.child(callee.get());
    out.text("(");
    eachThen(out, arguments, ", ");
    out.text(")");
}

// All indexes share one pair of brackets, giving "(a[1, 2, ])", while an array declaration writes
// a pair for each dimension.
void ASTIndexExpr::writeText(PrintOut& out) const {
    out.text("(");
    out.child(base.get());
    out.text("[");
    eachThen(out, indexes, ", ");
    out.text("])");
}

void ASTPrefixExpr::writeText(PrintOut& out) const {
    out.text("(");
    out.text(op);
    out.child(operand.get());
    out.text(")");
}

void ASTPostfixExpr::writeText(PrintOut& out) const {
    out.text("(");
    out.child(operand.get());
    out.text(op);
    out.text(")");
}

// The parentheses make the parser's grouping visible: a + b * c gives "(a+(b*c))" when the product
// was bound first.
void ASTInfixExpr::writeText(PrintOut& out) const {
    out.text("(");
    out.child(left.get());
    out.text(op);
    out.child(right.get());
    out.text(")");
}

// In the shared case, target x, operator "+=" and value x + 1 give "(x+=(x+1))". The cast to
// ASTInfixExpr relies on sharesTarget() being true only when the value is an infix node.
void ASTAssignExpr::writeText(PrintOut& out) const {
    out.text("(");
    if (sharesTarget()) {
        // The value's left operand is the target itself: its text is written
        // again rather than walked again.
        const auto* infix = static_cast<const ASTInfixExpr*>(value.get());
        // The mark has to be closed before repeatMarked() is expanded. Compound assignments inside
        // the target finish their own marks in between, which leaves this one newest.
        out.markBegin();
        out.child(target.get());
        out.markEnd();
        out.text(op);
        out.text("(");
        out.repeatMarked();
        out.text(infix->op);
        out.child(infix->right.get());
        out.text(")");
    } else {
        out.child(target.get());
        out.text(op);
        out.child(value.get());
    }
    out.text(")");
}

// Chains show their nesting: a.b.c grouped from the left gives "((a.b).c)".
void ASTInfixDotExpr::writeText(PrintOut& out) const {
    out.text("(");
    out.child(left.get());
    out.text(".");
    out.child(right.get());
    out.text(")");
}

void ASTTernaryExpression::writeText(PrintOut& out) const {
    out.text("(");
    out.child(condition.get());
    out.text(" ? ");
    out.child(thenValue.get());
    out.text(" : ");
    out.child(elseValue.get());
    out.text(")");
}

void ASTTypeExpr::writeText(PrintOut& out) const {
    out.text("Type (");
    out.child(expression.get());
    out.text(")");
}

// Dimensions 3 and 4 of an array a give "( a[3][4] )".
void ASTArrayDecl::writeText(PrintOut& out) const {
    out.text("( ");
    out.text(name);
    for (const auto& d : dimensions) {
        out.text("[");
        out.child(d.get());
        out.text("]");
    }
    out.text(" )");
}

// Elements 1 and 2 give "[ 1 , 2 , ]"; an empty list gives "[ ]".
void ASTList::writeText(PrintOut& out) const {
    out.text("[ ");
    eachThen(out, elements, " , ");
    out.text("]");
}

void ASTMap::writeText(PrintOut& out) const { out.text("MAP: Sin terminar implementacion "); }

void ASTArray::writeText(PrintOut&) const {}

void ASTIterator::writeText(PrintOut& out) const { out.text(token.text); }

// The digits exist nowhere in the tree, so the piece must own them; a view of this temporary would
// dangle by the time the loop reads it.
void ASTInteger::writeText(PrintOut& out) const { out.owned(std::to_string(value)); }

// Six decimals are always written, so 1.5 becomes "1.500000".
void ASTFloat::writeText(PrintOut& out) const { out.owned(fixedSix(value)); }

void ASTBoolean::writeText(PrintOut& out) const { out.text(value ? "true" : "false"); }

// No quotes or escapes are added, so a string holding abc prints just like an identifier named
// abc.
void ASTString::writeText(PrintOut& out) const { out.text(this->value); }

void ASTIdentifier::writeText(PrintOut& out) const { out.text(name); }

void ASTNativeStd::writeText(PrintOut& out) const { out.text(name); }

void ASTNil::writeText(PrintOut& out) const { out.text(name); }

void ASTThis::writeText(PrintOut& out) const { out.text(name); }

void ASTSuper::writeText(PrintOut& out) const { out.text(name); }
