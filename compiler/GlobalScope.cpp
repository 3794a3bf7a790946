/*
 * Sets up a new Compiler: the script's own function state becomes the current one, and the
 * language's built-in constants are entered in constants_ before any source is compiled. The
 * integer table and two float values are merged into one shared list. The constructor walks that
 * list and wraps each value in a literal AST node, handing it to checkConstantRedefinition, which
 * also refuses a second entry under the same name.
 */
#include "Compiler.h"

#include "Diagnostics.h"
#include "PredefinedConstants.h"

#include <cstdio>

namespace {

struct IntConstant {
    const char* name;
    int value;
};

// Names must be unique here and against the two floats added below: a repeated one would be
// reported as a redefinition each time a Compiler is constructed.
constexpr IntConstant kIntConstants[] = {
    {"tInteger", 2}, {"tFloat", 3}, {"tBool", 0}, {"tNil", 1}, {"tError", 4},
    {"tString", 12}, {"tClass", 7}, {"tFunction", 9}, {"tInstance", 10}, {"tNative", 11}, {"tMethod", 6},
    {"tList", 13}, {"tMap", 14}, {"tArray", 15}, {"tFile", 16}, {"tBitmap", 17}, {"tModule", 18},
    {"tAbstract", 20}, {"tEnumerator", 22},
    {"ERR_UNKNOWN", 1}, {"ERR_OUT_OF_MEMORY", 2}, {"ERR_RECURSION_DEPTH_EXCEEDED", 3},
    {"ERR_ASSERTION_FAILED", 4}, {"ERR_NAME_NOT_FOUND", 5},
    {"ERR_ATTRIBUTE_NOT_FOUND", 6}, {"ERR_TYPE_MISMATCH", 7}, {"ERR_INVALID_VALUE", 8},
    {"ERR_INVALID_ARG_NUMBER", 9}, {"ERR_EMPTY_LIST", 10},
    {"ERR_INDEX_OUT_OF_RANGE", 11}, {"ERR_KEY_NOT_FOUND", 12}, {"ERR_INVALID_OPERATION", 13},
    {"ERR_DIVISION_BY_ZERO", 14}, {"ERR_NOT_IMPLEMENTED", 15},
    {"ERR_MODULE_NOT_FOUND", 16}, {"ERR_CIRCULAR_IMPORT", 17}, {"ERR_FILE_NOT_FOUND", 18},
    {"ERR_FILE_EXISTS", 19}, {"ERR_PERMISSION_DENIED", 20},
    {"ERR_IS_A_DIRECTORY", 21}, {"ERR_NOT_A_DIRECTORY", 22}, {"ERR_FILE_READ_FAIL", 23},
    {"ERR_FILE_WRITE_FAIL", 24}, {"ERR_INVALID_FORMAT", 25},
    {"ERR_NETWORK_UNAVAILABLE", 26}, {"ERR_CONNECTION_REFUSED", 27}, {"ERR_CONNECTION_RESET", 28},
    {"ERR_TIME_OUT", 29},
    {"HW_ESP32", 1}, {"HW_ESP32S3", 2}, {"HW_WIN32", 4}, {"HW_WEB", 5}, {"HW_ESP32P4", 6}, {"HW_ESP32S31", 7},
    {"LOW", 0}, {"HIGH", 1},
};

}  // namespace

const std::vector<PredefinedConstant>& predefinedConstants() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers.
    static const std::vector<PredefinedConstant> list = [] {
        std::vector<PredefinedConstant> all;
        for (const IntConstant& c : kIntConstants) all.push_back({c.name, false, c.value, 0.0});
        all.push_back({"PI", true, 0, 3.141592653589793});
        all.push_back({"SQRT2", true, 0, 1.4142135623730951});
        return all;
    }();
    return list;
}

namespace {

// A token for nodes that come from no source text. Its type does not describe the node: integers
// and floats both carry TOKEN_FALSE.
Token defaultToken() {
    Token t;
    t.type = TOKEN_FALSE;
    return t;
}

}  // namespace

Compiler::Compiler(std::string inputPath, std::string outputPath, std::string projectRoot, CodeOutput* output)
    : inputPath_(std::move(inputPath)),
      outputPath_(std::move(outputPath)),
      projectRoot_(std::move(projectRoot)),
      output_(output) {
    // The script's state, begun as beginFunction would with type 3.
    script_.enclosing = nullptr;
    script_.type = 3;
    script_.function = new_function();
    // Points into this same object, so a copied or moved Compiler would need current_ set again.
    current_ = &script_;
    Local& slot0 = script_.locals[script_.localCount++];
    slot0.name = "";
    slot0.depth = 0;
    slot0.captured = 0;
    window_.clear();
    currentClass_ = nullptr;

    for (const PredefinedConstant& c : predefinedConstants()) {
        if (c.isFloat) {
            auto node = makeNode<ASTFloat>(defaultToken());
            node->value = c.floatValue;
            checkConstantRedefinition(c.name, std::move(node));
        } else {
            auto node = makeNode<ASTInteger>(defaultToken());
            node->value = c.intValue;
            checkConstantRedefinition(c.name, std::move(node));
        }
    }
}

Compiler::~Compiler() = default;

// The first definition wins: on a duplicate the error is reported, the new node is dropped and
// constants_ stays unchanged.
void Compiler::checkConstantRedefinition(const std::string& name, NodePtr value) {
    if (constants_.count(name)) {
        error("Compiler", "Redefinicion de constante standar no permitida: " + name);
        return;
    }
    constants_.emplace(name, std::move(value));
}
