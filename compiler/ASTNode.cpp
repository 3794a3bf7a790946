#include "ASTNode.h"

#include <mutex>
#include <utility>

std::int32_t nextNodeId = 0;

namespace {
// The queue of the release loop that is running, if any.
thread_local std::vector<ASTNode*>* releaseQueue = nullptr;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // the sanitizer sees every node on its own
#else
constexpr bool kPooled = true;
#endif

// Blocks of one size class are cut from large chunks and go back to their
// class's free list. Chunks stay for the process, listed where the leak
// checker finds them.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 32;  // up to 512 bytes; larger nodes use the heap
constexpr std::size_t kChunk = std::size_t{256} << 10;

struct FreeBlock {
    FreeBlock* next;
};

struct NodePool {
    FreeBlock* free[kClasses] = {};
    char* at = nullptr;
    char* end = nullptr;
};

thread_local NodePool pool;
std::mutex chunksMutex;
std::vector<void*>* chunks = nullptr;

std::size_t sizeClass(std::size_t size) { return (size + kGrain - 1) / kGrain; }

void* newChunk() {
    void* chunk = ::operator new(kChunk);
    std::lock_guard<std::mutex> lock(chunksMutex);
    if (!chunks) chunks = new std::vector<void*>;
    chunks->push_back(chunk);
    return chunk;
}
}  // namespace

void* ASTNode::operator new(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses) return ::operator new(size);
    if (FreeBlock* b = pool.free[c]) {
        pool.free[c] = b->next;
        return b;
    }
    const std::size_t bytes = c * kGrain;
    if (static_cast<std::size_t>(pool.end - pool.at) < bytes) {
        pool.at = static_cast<char*>(newChunk());
        pool.end = pool.at + kChunk;
    }
    void* p = pool.at;
    pool.at += bytes;
    return p;
}

void ASTNode::operator delete(void* p, std::size_t size) noexcept {
    if (!p) return;
    const std::size_t c = sizeClass(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.free[c];
    pool.free[c] = b;
}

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
