/*
 * Keeps the built-in methods of the language's value types as a constant table and turns it into a
 * symbol tree for lookup by name and argument count. Types() builds the table once; each manager
 * then copies it into nodes of its own under Root_. SignatureArgRange reads a signature text into
 * a least and a greatest count, first for each node's ArgCount and again when a call is matched.
 * NativeTypeNameOfKind leads from an inferred kind to a name in the table.
 */
#include "language/uKIVONativeTypesInfo.h"

namespace {

// One row of the table. The pointers lead to string literals, which last as long as the program,
// so rows can be copied freely.
struct Method {
    const char* Name;
    // An optional parameter stands in its own pair of brackets: "(key, [defaultValue])" reads as 1
    // to 2 arguments.
    const char* Signature;
    const char* Description;
};

struct Type {
    const char* Name;
    const char* Description;
    std::vector<Method> Methods;
};

const std::vector<Type>& Types() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every manager. The nine names that NativeTypeNameOfKind gives are all here, and
    // renaming one needs the same change there. Instance and Struct have no kind in that function
    // and are reached only by their names.
    static const std::vector<Type> types = {
        {"Integer", "Native integer value methods.",
         {{"toString", "()", "Converts the integer to its decimal text."},
          {"toByte", "()", "Converts the integer to an 8-bit value."},
          {"toBool", "()", "Returns false if the integer is 0, otherwise true."},
          {"toUnsigned", "()", "Reads the integer as an unsigned 32-bit value."},
          {"toHex", "([numDigits])", "Converts the integer to hexadecimal text, optionally padded to numDigits."},
          {"toBinary", "([numBits])", "Converts the integer to binary text, optionally padded to numBits."},
          {"isEven", "()", "Returns true if the integer is even."},
          {"isOdd", "()", "Returns true if the integer is odd."},
          {"toFloat", "()", "Converts the integer to a float."},
          {"toInt", "()", "Returns the integer itself."}}},
        {"Float", "Native floating-point value methods.",
         {{"toInt", "()", "Converts the float to an integer by truncation."},
          {"toString", "()", "Converts the float to its text."},
          {"toBool", "()", "Returns false if the float is 0, otherwise true."},
          {"toFloat", "()", "Returns the float itself."}}},
        {"String", "Native string methods.",
         {{"size", "()", "Returns the length of the string in bytes."},
          {"find", "(substr, [startIndex])", "Finds a substring and returns its position."},
          {"lower", "()", "Returns the string in lower case."},
          {"upper", "()", "Returns the string in upper case."},
          {"replace", "(oldText, newText)", "Replaces every occurrence of oldText with newText."},
          {"leftStrip", "()", "Removes the blanks at the start of the string."},
          {"rightStrip", "()", "Removes the blanks at the end of the string."},
          {"strip", "()", "Removes the blanks at both ends of the string."},
          {"toInt", "()", "Converts the string to an integer."},
          {"toFloat", "()", "Converts the string to a float."},
          {"split", "(separator)", "Splits the string at the separator and returns a list."},
          {"contains", "(substr)", "Returns true if the string contains the substring."},
          {"startsWith", "(prefix)", "Returns true if the string starts with the prefix."},
          {"endsWith", "(suffix)", "Returns true if the string ends with the suffix."},
          {"toBool", "()", "Returns true for the text \"true\", otherwise false."},
          {"isAlpha", "()", "Returns true if every character is a letter."},
          {"isDigit", "()", "Returns true if every character is a digit."},
          {"isAlnum", "()", "Returns true if every character is a letter or a digit."},
          {"count", "(substr)", "Counts the occurrences of the substring."},
          {"join", "(list)", "Joins the elements of a list using this string as separator."}}},
        {"List", "Native list methods.",
         {{"copy", "()", "Returns a shallow copy of the list."},
          {"clone", "()", "Returns a deep copy of the list."},
          {"reverse", "()", "Reverses the order of the elements."},
          {"append", "(value)", "Adds a value at the end of the list."},
          {"insert", "(index, value)", "Inserts a value at the index."},
          {"pop", "([index])", "Removes and returns the last element, or the one at the index."},
          {"remove", "(value)", "Removes the first element equal to the value."},
          {"contains", "(value)", "Returns true if the list holds the value."},
          {"size", "()", "Returns the number of elements."},
          {"sort", "()", "Sorts the list. Requires a homogeneous list of numbers or strings."},
          {"clear", "()", "Removes every element."}}},
        {"Map", "Native map methods.",
         {{"insert", "(key, value)", "Sets the value of the key."},
          {"size", "()", "Returns the number of entries."},
          {"keys", "()", "Returns a list of the keys."},
          {"values", "()", "Returns a list of the values."},
          {"items", "()", "Returns a list of [key, value] pairs."},
          {"get", "(key, [defaultValue])", "Returns the value of the key, or the default when it is missing."},
          {"remove", "(key)", "Removes the key and its value."},
          {"contains", "(key)", "Returns true if the map holds the key."},
          {"copy", "()", "Returns a shallow copy of the map."},
          {"clone", "()", "Returns a deep copy of the map."},
          {"clear", "()", "Removes every entry."},
          {"pop", "(key, [defaultValue])", "Removes the key and returns its value, or the default."}}},
        {"Array", "Native fixed-size array methods.",
         {{"array", "(dimensions)", "Creates an array with the given dimensions."},
          {"numdim", "()", "Returns the number of dimensions."},
          {"dim", "()", "Returns the sizes of the dimensions."},
          {"fill", "(value)", "Sets every element to the value."},
          {"size", "()", "Returns the number of elements."},
          {"copy", "()", "Returns a shallow copy of the array."},
          {"clone", "()", "Returns a deep copy of the array."}}},
        {"Nil", "Native methods available on nil.", {{"toString", "()", "Returns the string \"nil\"."}}},
        {"Bitmap", "Native bitmap methods.",
         {{"width", "()", "Returns the width in pixels."},
          {"height", "()", "Returns the height in pixels."},
          {"bpp", "()", "Returns the bits per pixel."},
          {"size", "()", "Returns the size of the pixel data in bytes."},
          {"tcolor", "(color)", "Sets the transparent colour."}}},
        {"File", "Native file object methods.",
         {{"write", "(text)", "Writes the text."},
          {"writeLine", "(text)", "Writes the text and a line break."},
          {"read", "()", "Reads the rest of the file."},
          {"readLine", "()", "Reads one line."},
          {"seek", "(offset, [origin])", "Moves the read and write position."},
          {"position", "()", "Returns the read and write position."},
          {"size", "()", "Returns the size of the file in bytes."},
          {"close", "()", "Closes the file."},
          {"isEOF", "()", "Returns true at the end of the file."},
          {"isOpen", "()", "Returns true while the file is open."}}},
        {"Instance", "Native helper methods available on runtime instances.",
         {{"methods", "()", "Returns the names of the instance's methods."},
          {"properties", "()", "Returns the names of the instance's properties."},
          {"hasAttribute", "(name)", "Returns true if the instance has a property or method of that name."},
          {"remove", "(name)", "Removes the property."},
          {"copy", "()", "Returns a shallow copy of the instance."},
          {"clone", "()", "Returns a deep copy of the instance."},
          {"setProperty", "(name, value)", "Sets the property to the value."}}},
        {"Struct", "Native struct value methods.",
         {{"copy", "()", "Returns a shallow copy of the struct (nested containers are shared)."},
          {"clone", "()", "Returns a deep copy of the struct (nested containers are duplicated)."}}},
    };
    return types;
}



}  // namespace

// Counts the comma-separated items of the list; an item wholly in brackets adds to maximum only.
// "(substr, [startIndex])" gives 1 and 2, "(index, value)" gives 2 and 2, "()" gives 0 and 0. The
// split is on plain commas, so two optional parameters need two pairs of brackets.
bool SignatureArgRange(const std::string& signature, int& minimum, int& maximum) {
    // Both are set before any check, so a caller reads 0 and 0 even after false.
    minimum = maximum = 0;
    const std::string s = TrimBlanks(signature);
    // The size test comes first: front and back need a character, and a single one would make
    // s.size() - 2 wrap around.
    if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
    const std::string inner = TrimBlanks(s.substr(1, s.size() - 2));
    if (inner.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = inner.find(',', start);
        // After a trailing comma start equals inner.size(), which substr accepts: the item is
        // empty and is not counted.
        const std::string item = TrimBlanks(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty()) {
            ++maximum;
            if (!(item.size() >= 2 && item.front() == '[' && item.back() == ']')) ++minimum;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// Copies the table into a tree of its own: a root, one ntClass node per type and one ntMethod node
// per method below it. A change to one manager's nodes reaches neither the table nor another
// manager.
TNativeTypeInfoManager::TNativeTypeInfoManager() : Root_(std::make_unique<TSymbolNode>("Root", ntRoot)) {
    for (const Type& t : Types()) {
        auto* type = Root_->AddChild(new TSymbolNode(t.Name, ntClass));
        type->Description = t.Description;
        for (const Method& m : t.Methods) {
            auto* method = type->AddChild(new TSymbolNode(m.Name, ntMethod));
            method->Signature = m.Signature;
            method->Description = m.Description;
            int lo, hi;
            // ArgCount holds the least number of arguments: 0 for pop "([index])", 1 for get
            // "(key, [defaultValue])". The greatest is not stored; FindMethodForArgCount works it
            // out from Signature again.
            method->ArgCount = SignatureArgRange(m.Signature, lo, hi) ? lo : 0;
        }
    }
}

// Goes through the types in table order and returns the first match, or null. The node is part of
// this manager's tree, so the pointer must not be used after the manager is gone.
TSymbolNode* TNativeTypeInfoManager::FindType(const std::string& typeName) const {
    for (TSymbolNode* t : Root_->Children)
        if (SameIgnoringAsciiCase(t->Name, typeName)) return t;
    return nullptr;
}

// Matches the name alone, whatever the arguments; null stands for an unknown type and an unknown
// method alike.
TSymbolNode* TNativeTypeInfoManager::FindMethod(const std::string& typeName, const std::string& methodName) const {
    const TSymbolNode* type = FindType(typeName);
    if (!type) return nullptr;
    for (TSymbolNode* m : type->Children)
        if (SameIgnoringAsciiCase(m->Name, methodName)) return m;
    return nullptr;
}

// Matches name and count together, and goes on past a method of the right name whose range does
// not fit. For List and pop, counts 0 and 1 find the node and 2 gives null; FindMethod still finds
// it then, which tells a wrong count from an unknown name.
TSymbolNode* TNativeTypeInfoManager::FindMethodForArgCount(const std::string& typeName, const std::string& methodName,
                                                           int count) const {
    const TSymbolNode* type = FindType(typeName);
    if (!type) return nullptr;
    for (TSymbolNode* m : type->Children) {
        if (m->Kind != ntMethod || !SameIgnoringAsciiCase(m->Name, methodName)) continue;
        int lo, hi;
        // ArgCount is used only when Signature cannot be read as a parameter list; the count must
        // then equal it exactly.
        if (SignatureArgRange(m->Signature, lo, hi) ? (lo <= count && count <= hi) : count == m->ArgCount) return m;
    }
    return nullptr;
}

// Makes a new list on each call, but the nodes in it are the tree's own. An unknown type gives an
// empty list.
TSymbolList TNativeTypeInfoManager::GetMethods(const std::string& typeName) const {
    const TSymbolNode* type = FindType(typeName);
    return type ? TSymbolList(type->Children.begin(), type->Children.end()) : TSymbolList{};
}

std::string NativeTypeNameOfKind(TInferredTypeKind kind) {
    // Each name must be spelled as in Types(), or FindType finds nothing for that kind. A kind
    // added to the enum without a case here falls to default and has no documented type.
    switch (kind) {
    case itkInteger: return "Integer";
    case itkFloat: return "Float";
    case itkString: return "String";
    case itkNil: return "Nil";
    case itkList: return "List";
    case itkMap: return "Map";
    case itkArray: return "Array";
    case itkBitmap: return "Bitmap";
    case itkFile: return "File";
    default: return {};
    }
}
