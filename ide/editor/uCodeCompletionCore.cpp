/*
 * Holds the language's fixed vocabulary as constant tables and turns it into completion items for
 * the popup and into plain name lists for a check against the runtime's names. Both outputs read
 * the same arrays, so a new row changes popup and check together. The Add methods append to the
 * caller's list and give each group a kind and a priority, which the completion manager sorts by.
 * Nothing here keeps state between calls, so they may come in any order.
 */
#include "editor/uCodeCompletionCore.h"

#include <algorithm>
#include <iterator>

namespace {
// One row of a table. The pointers refer to string literals, which live as long as the program, so
// a row owns nothing. Every row must fill all three fields: one left out would be a null pointer,
// and Append builds a std::string from it, which is undefined behaviour.
struct TWord {
    const char* Name;
    const char* Detail;
    const char* Description;
};

// Detail holds the parameters and, after a colon, the result type. FillView tells these rows apart
// by name alone, because their kind is neither "Function" nor "Method". A function with several
// call forms therefore needs one row that covers them all, as random does with "([max] | [min,
// max])"; a second row of the same name would not be shown.
const TWord kStdFunctions[] = {
    {"print", "(value1, value2, ...)", "Prints one or more values to standard output"},
    {"println", "(value1, value2, ...)", "Prints values and appends a newline at the end"},
    {"readLine", "() : string", "Reads a line of text from standard input and returns it as a string"},
    {"chr", "(asciiCode) : string", "Returns the ASCII character for the given integer code"},
    {"int", "(value) : integer", "Converts a number or boolean to an integer type"},
    {"float", "(value) : float", "Converts a number or boolean to a float type"},
    {"len", "(value) : integer", "Returns the length of a string, the number of elements in a list, or keys in a map"},
    {"abs", "(number) : number", "Returns the absolute value of a number (integer or float)"},
    {"round", "(number) : number", "Returns the rounded value of a number"},
    {"sqrt", "(number) : float", "Returns the square root of a number"},
    {"vlenght", "(x, y) : float", "Returns the magnitude (length) of a 2D vector"},
    {"rgb", "(red, green, blue) : integer", "Converts R, G, B components (0-255) into a color integer (0xRRGGBB)"},
    {"randomize", "(seed)", "Sets the seed for the random number generator"},
    {"random", "([max] | [min, max]) : number",
     "Generates a random number. No args: full 32-bit. One arg: 0 to max. Two args: min to max"},
    {"clock", "() : integer", "Returns the number of milliseconds elapsed since the VM started"},
    {"pause", "(milliseconds)", "Pauses execution for the specified number of milliseconds"},
    {"time", "([format]) : string", "Returns the current date/time as a string. Optional format uses strftime patterns"},
    {"memUse", "() : integer", "Returns the total memory currently allocated by the KIVO VM"},
    {"memFree", "() : integer", "Returns the available free memory (ESP32 only, returns 0 on other platforms)"},
    {"vmerror", "() : integer", "Returns the last VM error code and resets it to no-error"},
    {"platform", "() : integer",
     "Returns the platform ID: 1=ESP32, 2=ESP32-S3, 4=PC, 5=Web, 6=ESP32-P4, 7=ESP32-S31, 0=Unknown"},
    {"reboot", "()", "Restarts the board (on the PC it throws an exception)"},
    {"ink", "(color)", "Sets the text (foreground) color for console output"},
    {"paper", "(color)", "Sets the background color for console output"},
    {"cls", "()", "Clears the console screen"},
    {"encode64", "(string) : string", "Encodes a string to Base64 format"},
    {"decode64", "(string) : string", "Decodes a Base64-encoded string back to its original form"},
};

// Row order affects neither the popup nor the check, since FillView and Compare both sort.
// Spelling does: the check compares byte for byte, so a keyword written in another case is
// reported twice, once as extra and once as missing.
const TWord kKeywords[] = {
    {"and", "", "Logical AND operator that evaluates the conjunction of two boolean expressions"},
    {"break", "Loop exit", "Leaves the innermost loop at once"},
    {"case", "Switch branch", "Introduces one branch of a switch statement"},
    {"class", "Class declaration", "Declares a class with its fields and methods"},
    {"const", "Constant declaration", "Declares a named value that cannot change"},
    {"continue", "Next iteration", "Skips the rest of the loop body and starts the next iteration"},
    {"def", "Method definition", "Defines a method or function within a class or module"},
    {"default", "Switch default branch", "The branch of a switch taken when no case matches"},
    {"div", "Integer division", "Performs integer division between two numbers"},
    {"do", "Start of a do block", "Marks the beginning of a block of instructions in control structures"},
    {"elfor", "Element of a for loop", "Represents the current element during an iteration in a loop"},
    {"else", "Alternative branch", "The branch taken when no condition of the if statement holds"},
    {"elsif", "Further condition", "Tests another condition when the previous ones did not hold"},
    {"end", "Block, function, method or class terminator", "Marks the end of a code block, function or class"},
    {"enum", "Enumeration declaration", "Declares a set of named integer values"},
    {"exit", "Program exit", "Ends the program"},
    {"false", "Boolean false", "The boolean value false"},
    {"for", "Counted loop", "Repeats a block for each value of a counter or each element of a collection"},
    {"foreach", "Collection loop", "Repeats a block for each element of a list or map"},
    {"fn", "Anonymous function", "Defines an unnamed function for immediate use"},
    {"func", "Function definition", "Declares a function or method"},
    {"if", "Conditional", "Runs a block only when its condition holds"},
    {"import", "Import of modules or packages", "Incorporates modules or libraries into the program"},
    {"in", "Membership and iteration", "Names the collection a loop walks, or tests whether a value is in one"},
    {"mod", "Remainder", "Gives the remainder of an integer division"},
    {"nil", "No value", "The value of a variable that holds nothing"},
    {"not", "Logical negation", "Inverts a boolean value"},
    {"off", "Turn off or disable", "Deactivates or turns off a feature"},
    {"on", "Turn on or enable", "Activates or turns on a feature"},
    {"operator", "Operator overload declaration", "Allows defining or overloading operators in classes"},
    {"or", "Logical OR", "Logical OR operator that holds when either expression holds"},
    {"private", "Private member", "Marks a member as visible only inside its class"},
    {"ref", "Reference to a variable", "Indicates that a variable is passed by reference"},
    {"repeat", "Repeat loop", "Repeats a block until its closing condition holds"},
    {"return", "Function result", "Leaves the function, giving back a value"},
    {"struct", "Structure declaration", "Declares a record type with named fields"},
    {"super", "Parent class", "Reaches the methods of the parent class"},
    {"switch", "Multiple choice", "Chooses a branch by comparing a value with each case"},
    {"then", "Start of a branch", "Begins the block of an if or elsif branch"},
    {"this", "Current instance", "The object whose method is running"},
    {"true", "Boolean true", "The boolean value true"},
    {"type", "Type query", "Gives the type of a value"},
    {"until", "End of a repeat loop", "The condition that ends a repeat loop"},
    {"use", "Use of modules or namespaces", "Incorporates a module or namespace into the program"},
    {"var", "Variable declaration", "Declares a variable"},
    {"while", "Conditional loop", "Repeats a block while its condition holds"},
    {"try", "Protected block", "Runs a block whose errors go to the catch branch"},
    {"catch", "Error handler", "Handles an error raised in the try block"},
};

// The type constants, in the order the compiler predefines them.
const TWord kTypeConstants[] = {
    {"tInteger", "Integer type", "Integer data type"},
    {"tFloat", "Float type", "Floating-point data type"},
    {"tBool", "Boolean type", "Boolean data type"},
    {"tNil", "Nil type", "Represents a null or non-existent value"},
    {"tError", "Error type", "Type used to represent errors"},
    {"tString", "String type", "Data type for character strings"},
    {"tClass", "Class type", "Data type for classes"},
    {"tFunction", "Function type", "Data type for functions"},
    {"tInstance", "Instance type", "Data type for class instances"},
    {"tNative", "Native type", "Native system data type"},
    {"tMethod", "Method type", "Data type for methods"},
    {"tList", "List type", "Data type for lists or collections"},
    {"tMap", "Map type", "Data type for maps or dictionaries"},
    {"tArray", "Array type", "Data type for arrays"},
    {"tFile", "File type", "Data type for files"},
    {"tBitmap", "Bitmap type", "Data type for bitmap images"},
    {"tModule", "Module type", "Data type for modules or components"},
    {"tAbstract", "Abstract type", "Data type for abstract classes"},
    {"tEnumerator", "Enumerator type", "Data type for enumerators"},
};

// The error codes exactly as the compiler predefines them, in its order.
const TWord kErrorCodes[] = {
    {"ERR_UNKNOWN", "Unknown error", "Represents an unknown error"},
    {"ERR_OUT_OF_MEMORY", "Out of memory error", "Occurs when there is not enough memory available"},
    {"ERR_RECURSION_DEPTH_EXCEEDED", "Recursion depth error", "Occurs when calls nest deeper than the VM allows"},
    {"ERR_ASSERTION_FAILED", "Assertion failed error", "Occurs when a checked condition does not hold"},
    {"ERR_NAME_NOT_FOUND", "Name not found error", "Occurs when a name is not defined"},
    {"ERR_ATTRIBUTE_NOT_FOUND", "Attribute not found error", "Occurs when an object has no member of that name"},
    {"ERR_TYPE_MISMATCH", "Invalid type error", "Occurs when an invalid data type is used"},
    {"ERR_INVALID_VALUE", "Invalid value error", "Occurs when a value is outside what the operation accepts"},
    {"ERR_INVALID_ARG_NUMBER", "Invalid argument count error", "Error due to incorrect number of arguments"},
    {"ERR_EMPTY_LIST", "Empty list error", "Occurs when an operation needs an element and the list has none"},
    {"ERR_INDEX_OUT_OF_RANGE", "Index out of range error", "Occurs when accessing a non-existent index"},
    {"ERR_KEY_NOT_FOUND", "Item not found error", "The searched element was not found"},
    {"ERR_INVALID_OPERATION", "Invalid operation error", "Occurs when performing a disallowed operation"},
    {"ERR_DIVISION_BY_ZERO", "Division by zero error", "Occurs when attempting to divide a number by zero"},
    {"ERR_NOT_IMPLEMENTED", "Not implemented error", "Occurs when a feature is not available on this platform"},
    {"ERR_MODULE_NOT_FOUND", "Module not found error", "Occurs when an imported module cannot be found"},
    {"ERR_CIRCULAR_IMPORT", "Circular import error", "Occurs when files import each other in a cycle"},
    {"ERR_FILE_NOT_FOUND", "File not found error", "Occurs when the specified file cannot be found"},
    {"ERR_FILE_EXISTS", "File exists error", "Occurs when a file to be created is already there"},
    {"ERR_PERMISSION_DENIED", "Permission denied error", "Occurs when the file or device may not be accessed"},
    {"ERR_IS_A_DIRECTORY", "Is a directory error", "Occurs when a file operation is given a directory"},
    {"ERR_NOT_A_DIRECTORY", "Not a directory error", "Occurs when a directory operation is given a file"},
    {"ERR_FILE_READ_FAIL", "File read error", "Error when attempting to read a file"},
    {"ERR_FILE_WRITE_FAIL", "File write error", "Error when attempting to write to a file"},
    {"ERR_INVALID_FORMAT", "Invalid format error", "Occurs when data is not in the expected format"},
    {"ERR_NETWORK_UNAVAILABLE", "Network unavailable error", "Occurs when the network cannot be accessed"},
    {"ERR_CONNECTION_REFUSED", "Connection refused error", "Occurs when the remote host refuses the connection"},
    {"ERR_CONNECTION_RESET", "Connection reset error", "Occurs when the remote host closes the connection"},
    {"ERR_TIME_OUT", "Timeout error", "Occurs when an operation exceeds the time limit"},
};

const TWord kPlatformConstants[] = {
    {"HW_ESP32", "Hardware ESP32", "Constant representing the ESP32 platform"},
    {"HW_ESP32S3", "Hardware ESP32-S3", "Constant representing the ESP32-S3 platform"},
    {"HW_ESP32P4", "Hardware ESP32-P4", "Constant representing the ESP32-P4 platform"},
    {"HW_ESP32S31", "Hardware ESP32-S31", "Constant representing the ESP32-S31 platform"},
    {"HW_WIN32", "Hardware Win32", "Constant of the PC platform: what platform() gives on a computer"},
    {"HW_WEB", "Hardware Web", "Constant for identifying web execution environments"},
};

// These get priority 50, the highest among the constants and level with the built-in functions.
// FillView then orders both groups together by name without regard to ASCII case, so PI stands
// between pause and platform.
const TWord kOtherConstants[] = {
    {"HIGH", "Logic High", "Constant representing a high voltage level (logic 1)"},
    {"LOW", "Logic Low", "Constant representing a low voltage level (logic 0)"},
    {"PI", "Mathematical PI", "Mathematical constant representing the value of π (approximately 3.14159)"},
    {"SQRT2", "SQRT 2", "Mathematical constant representing the square root of 2 (approximately 1.41421)"},
};

// Taking the array by reference lets the compiler deduce N, so a table can grow with no count to
// maintain. A plain pointer would not match this parameter.
template <std::size_t N>
void Append(TCompletionItems& items, const TWord (&words)[N], const char* kind, std::int32_t priority) {
    // The item keeps its own copies of the texts. Items already in the list stay in place and the
    // new ones follow in table order, which survives in the popup only where priority and name
    // tie.
    for (const TWord& w : words) items.push_back(std::make_unique<TCompletionItem>(w.Name, w.Detail, w.Description, kind, priority));
}

// Appends instead of replacing, which VocabularyNames relies on to gather four tables into one
// list. Names are neither sorted nor freed of repeats here.
template <std::size_t N>
void Names(std::vector<std::string>& out, const TWord (&words)[N]) {
    for (const TWord& w : words) out.emplace_back(w.Name);
}

// Reports the differences in both directions. The lists come by value because they get sorted,
// which leaves the caller's order alone. With a = {do, if}, b = {if, in} and the group "keyword",
// the lines are "keyword only in the vocabulary: do" and "keyword missing from the vocabulary:
// in". Equal lists add no line.
void Compare(std::vector<std::string>& out, const char* group, std::vector<std::string> a, std::vector<std::string> b) {
    // std::set_difference needs both ranges sorted by the same order, or its result is undefined.
    // The order here is by bytes and respects case, and the reported names follow it.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    std::vector<std::string> onlyA, onlyB;
    // Repeats are counted, not merged: a name that occurs twice in a and once in b is left over
    // once. A row entered twice in a table is thus reported as only in the vocabulary.
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(onlyA));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(onlyB));
    for (const std::string& n : onlyA) out.push_back(std::string(group) + " only in the vocabulary: " + n);
    for (const std::string& n : onlyB) out.push_back(std::string(group) + " missing from the vocabulary: " + n);
}
}  // namespace

// At 50 the built-in functions rank above modules (45) and below the program's own functions,
// which start at 88 when no dot was typed. A program variable named print starts at 90 and,
// sharing the plain name as its key in FillView, takes the place of the built-in row.
void TCodeCompletionCore::AddStdFunctions(TCompletionItems& items) { Append(items, kStdFunctions, "StdFunction", 50); }

// The priorities set the order between groups: PI and its neighbours at 50, type names at 40,
// error codes and platform names at 30. In the tie at 30 the names decide, so ERR_ rows precede
// HW_ rows. A new constant table has to be listed here and in VocabularyNames, or popup and check
// would disagree.
void TCodeCompletionCore::AddConstants(TCompletionItems& items) {
    Append(items, kTypeConstants, "Constant", 40);
    Append(items, kErrorCodes, "Error code", 30);
    Append(items, kPlatformConstants, "Constant", 30);
    Append(items, kOtherConstants, "Constant", 50);
}

// At 20 keywords rank below the other vocabulary groups, so a function or constant that matches
// the typed text equally well comes first.
void TCodeCompletionCore::AddKeywords(TCompletionItems& items) { Append(items, kKeywords, "Keyword", 20); }

// Must read the same tables as the Add methods: one offered in the popup but left out here would
// escape the check. Type names, error codes, platform names and the rest share the single group
// Constants.
TVocabularyNames VocabularyNames() {
    TVocabularyNames n;
    Names(n.Functions, kStdFunctions);
    Names(n.Keywords, kKeywords);
    Names(n.Constants, kTypeConstants);
    Names(n.Constants, kErrorCodes);
    Names(n.Constants, kPlatformConstants);
    Names(n.Constants, kOtherConstants);
    return n;
}

// Compares group by group, so a name filed in the wrong group gives two lines. If print were a
// function here and a keyword in the runtime, the result would hold "built-in function only in the
// vocabulary: print" and "keyword missing from the vocabulary: print".
std::vector<std::string> CompareVocabulary(const TVocabularyNames& vocabulary, const TVocabularyNames& runtime) {
    std::vector<std::string> out;
    Compare(out, "built-in function", vocabulary.Functions, runtime.Functions);
    Compare(out, "keyword", vocabulary.Keywords, runtime.Keywords);
    Compare(out, "constant", vocabulary.Constants, runtime.Constants);
    return out;
}
