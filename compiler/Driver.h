// KivoCompiler's driver: command line, prompt, phases and the program-wide
// state the later phases read (node ranges, compiler switches).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class ASTProgram;
class Preprocessor;

// The node ids one parsed source unit produced; file is the unit's path as
// the preprocessor listed it (relative to the project root, or a module name).
struct NodeRange {
    uint32_t first;
    uint32_t last;
    std::string file;
};

// Appended in increasing id order, one per parsed unit.
extern std::vector<NodeRange> nodeRangeTable;
// On at start; "--no-line-info" turns it off. (The superinstruction switch
// belongs to the code generator.)
extern bool lineInformationEnabled;

// The distinct file names of the node range table, in table order.
std::vector<std::string> nodeRangeFiles();

// The process entry. in/out default to the standard streams (the prompt reads
// its commands from in).
int compilerMain(int argc, char** argv);
// Set by a process that ends as soon as compilerMain returns: a single
// compilation then leaves its tree, symbols and code to the process's end
// instead of taking them apart block by block (a tenth of a large program's
// compile time). They stay reachable, so a leak checker sees no leak.
extern bool compilerExitsAfterRun;
int compilerMain(const std::vector<std::string>& args, std::istream& in);

// One command of the interactive prompt; false when the prompt should end
// (quit, exit or the end of the input).
bool runPrompt(std::istream& in);

int compileProgram(const std::string& input, const std::string& output,
                   const std::string& projectRoot);
bool verifyDependencies(const std::string& input, Preprocessor& preprocessor,
                        const std::string& projectRoot);
std::string defaultOutputName(const std::string& input);
// The output path with the extension of its file name replaced by ".kxd".
std::string debugNameOf(const std::string& output);
std::string readSourceFile(const std::string& projectRoot, const std::string& unitPath);
void closeNodeRange();
void resetCompilerState();
