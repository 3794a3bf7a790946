#include "ASTNode.h"

#include "NodePool.h"

#include <utility>

std::int32_t nextNodeId = 0;

namespace {
// The queue of the release loop that is running, if any.
thread_local std::vector<ASTNode*>* releaseQueue = nullptr;
}  // namespace

void* ASTNode::operator new(std::size_t size) { return poolAllocate(size); }

void ASTNode::operator delete(void* p, std::size_t size) noexcept { poolRelease(p, size); }

void NodeDeleter::operator()(ASTNode* node) const noexcept {
    if (!node) return;
    if (releaseQueue) {
        releaseQueue->push_back(node);
        return;
    }
    std::vector<ASTNode*> queue{node};
    releaseQueue = &queue;
    while (!queue.empty()) {
        ASTNode* next = queue.back();
        queue.pop_back();
        delete next;  // its children land in the queue
    }
    releaseQueue = nullptr;
}

ASTInteger::ASTInteger(std::int64_t v, std::int32_t line, std::int32_t column) : value(v) {
    token.line = line;
    token.column = column;
    token.type = TOKEN_INT;
    token.text = std::to_string(v);
}

ASTNil::ASTNil() {
    token.type = TOKEN_NIL;
    token.text = "NiL";
}

ASTThis::ASTThis() {
    token.type = TOKEN_THIS;
    token.text = "this";
}

ASTThis::ASTThis(std::int32_t line, std::int32_t column) : ASTThis() {
    token.line = line;
    token.column = column;
}

ASTSuper::ASTSuper() {
    token.type = TOKEN_SUPER;
    token.text = "super";
}

bool ASTAssignExpr::sharesTarget() const {
    const auto* infix = nodeAs<ASTInfixExpr>(value.get());
    return infix && target && infix->left.get() == target.get();
}

ASTAssignExpr::~ASTAssignExpr() {
    if (sharesTarget()) (void)target.release();
}

bool ASTEnumStatement::insert(std::string memberName, NodePtr value) {
    if (index_.find(memberName) != index_.end()) return false;
    index_.emplace(memberName, entries.size());
    entries.push_back(EnumEntry{std::move(memberName), std::move(value)});
    return true;
}

const EnumEntry* ASTEnumStatement::find(std::string_view memberName) const {
    auto it = index_.find(std::string(memberName));
    return it == index_.end() ? nullptr : &entries[it->second];
}

std::string ASTProgram::tokenLiteral() const {
    return statements.empty() || !statements.front() ? std::string() : statements.front()->tokenLiteral();
}
