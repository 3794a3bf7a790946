/*
 * Looks up native methods in the method tables of the value types and calls the function pointers
 * directly, without running a script. Each native call goes through ValueMethods::call, which lays
 * out the receiver and arguments on the VM stack and restores the stack afterwards. The object and
 * file fixtures add builders and thin wrappers on top of it. Errors come back as ordinary result
 * values, so the tests check them with is_raised against both the error code and the exact
 * message.
 */
#include "natives_test.h"

#include "../FullDisk.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class ValueMethods : public NativesTest {
protected:
    // Calls one native the way the stack convention needs it: receiver in the first slot,
    // arguments after it, and a count that leaves the receiver out. A seek with {i(-3), i(2)}
    // fills three slots and passes 2.
    Value call(TypeMethods type, const char* name, Value receiver, std::initializer_list<Value> args = {}) {
        NativeFn fn = lookup_native(method_table(type), name);
        // An ASSERT cannot be used in a function that returns a value, so a missing method is
        // recorded here and the next line leaves before the null pointer is called.
        EXPECT_NE(fn, nullptr) << name;
        if (!fn) return NIL_VAL;
        // Taken before the pushes, because it is both the address handed to the native and the
        // height to return to.
        Value* base = vm.stack_top;
        push(receiver);
        for (Value v : args) push(v);
        Value result = fn(static_cast<int>(args.size()), base);
        // Drops the receiver and arguments whatever the native left above them, so many calls in
        // one test do not pile up on the stack.
        vm.stack_top = base;
        return keep(result);
    }
    Value icall(const char* name, int32_t n, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::Integer, name, make_int(n), args);
    }
    // Takes no arguments for the method; tests that pass some to a float method use call directly.
    Value fcall(const char* name, double x) { return call(TypeMethods::Float, name, box_double(x)); }
};

Value i(int32_t n) { return make_int(n); }

TEST_F(ValueMethods, EveryTypeHasItsMethodTable) {
    struct Case { TypeMethods type; int count; };
    // The counts are exact, so adding a method to one of these types, or removing one, means
    // changing its number here.
    const Case cases[] = {
        {TypeMethods::Integer, 10}, {TypeMethods::Float, 4}, {TypeMethods::String, 20}, {TypeMethods::List, 11},
        {TypeMethods::Nil, 1},      {TypeMethods::Map, 12},  {TypeMethods::Instance, 7}, {TypeMethods::Struct, 2},
        {TypeMethods::File, 10},    {TypeMethods::Bitmap, 5}, {TypeMethods::Array, 7},
    };
    // The enum's number is printed on failure, since the loop would otherwise not tell which type
    // is wrong.
    for (const Case& c : cases)
        EXPECT_EQ(table_live_count(method_table(c.type)), c.count) << static_cast<int>(c.type);
    // Lists answer size with the strings' native.
    EXPECT_EQ(lookup_native(method_table(TypeMethods::List), "size"), lookup_native(method_table(TypeMethods::String), "size"));
}

// ---- numbers and nil -------------------------------------------------------------------

TEST_F(ValueMethods, IntegerConversions) {
    // Only the low 8 bits remain: -1 has them all set and gives 255, while 256 has none set and
    // gives 0.
    EXPECT_EQ(icall("toByte", -1), i(255));
    EXPECT_EQ(icall("toByte", 256), i(0));
    // The 32 bits of -1 read as unsigned are 4294967295, too large for an int32_t, so the result
    // is a float. A value that fits, such as 7, stays an integer.
    EXPECT_EQ(icall("toUnsigned", -1), box_double(4294967295.0));
    EXPECT_EQ(icall("toUnsigned", 7), i(7));
    EXPECT_EQ(icall("toBool", 0), FALSE_VAL);
    EXPECT_EQ(icall("toBool", -5), TRUE_VAL);
    // In C++ -3 % 2 is -1, so an odd test written as a comparison with 1 would get negative
    // numbers wrong.
    EXPECT_EQ(icall("isEven", -3), FALSE_VAL);
    EXPECT_EQ(icall("isOdd", -3), TRUE_VAL);
    EXPECT_EQ(icall("isEven", 0), TRUE_VAL);
    EXPECT_EQ(icall("toFloat", -2), box_double(-2.0));
    // INT32_MIN has no positive counterpart in 32 bits, so it catches conversions that negate the
    // number first.
    EXPECT_EQ(icall("toInt", INT32_MIN), i(INT32_MIN));
    EXPECT_EQ(text_of(icall("toString", 42)), "42");
    EXPECT_EQ(text_of(icall("toString", INT32_MIN)), "-2147483648");
}

TEST_F(ValueMethods, ToHexAndToBinary) {
    // has_arg keeps a call without an argument apart from a call with 0; arg is ignored when it is
    // false.
    struct Case { const char* method; int32_t n; bool has_arg; int32_t arg; const char* expected; };
    // The argument is a minimum width, filled with zeros. It is capped at 8 hex digits or 32
    // binary digits, so 16 gives 000000FF, and it never cuts digits off: INT32_MIN with width 2
    // still prints all 32. Zero prints one digit even at width 0.
    const Case cases[] = {
        {"toHex", 255, false, 0, "FF"},       {"toHex", 255, true, 4, "00FF"},
        {"toHex", 255, true, 0, "FF"},        {"toHex", -1, false, 0, "FFFFFFFF"},
        {"toHex", 255, true, 16, "000000FF"}, {"toHex", 255, true, 260, "00FF"},  // low 8 bits: 4
        {"toHex", 0, false, 0, "0"},          {"toHex", 0, true, 0, "0"},
        {"toBinary", 0, false, 0, "0"},       {"toBinary", 0, true, 4, "0000"},
        {"toBinary", 5, false, 0, "101"},     {"toBinary", 5, true, 8, "00000101"},
        {"toBinary", 5, true, 0, "101"},      {"toBinary", -1, false, 0, "11111111111111111111111111111111"},
        {"toBinary", 6, true, 40, "00000000000000000000000000000110"},
        {"toBinary", INT32_MIN, true, 2, "10000000000000000000000000000000"},
    };
    for (const Case& c : cases) {
        Value r = c.has_arg ? icall(c.method, c.n, {i(c.arg)}) : icall(c.method, c.n);
        EXPECT_EQ(text_of(r), c.expected) << c.method << " " << c.n << " " << c.arg;
    }
    // A float is refused even when it holds a whole number, and an explicit nil does not count as
    // a left-out argument.
    EXPECT_TRUE(is_raised(icall("toHex", 1, {box_double(2.0)}), "ERR_TYPE_MISMATCH", "Argument for 'toHex' (numDigits) must be an integer."));
    EXPECT_TRUE(is_raised(icall("toBinary", 1, {NIL_VAL}), "ERR_TYPE_MISMATCH", "Argument for 'toBinary' (numBits) must be an integer."));
    EXPECT_TRUE(is_raised(icall("toHex", 1, {i(1), i(1)}), "ERR_INVALID_ARG_NUMBER", "Method 'toHex' expects 0 or 1 arguments, but got 2."));
    EXPECT_TRUE(is_raised(icall("toBinary", 1, {i(1), i(1)}), "ERR_INVALID_ARG_NUMBER", "Method 'toBinary' expects 0 or 1 arguments, but got 2."));
}

TEST_F(ValueMethods, FloatConversions) {
    struct Case { double x; int32_t expected; };
    // The fraction is dropped towards zero, then the low 32 bits are kept: 4294967297.5 becomes
    // 2^32 + 1 and gives 1, and 2^31 wraps to INT32_MIN. 1e300 is a multiple of 2^32, so it gives
    // 0; NaN and the infinities give 0 as well.
    const Case to_int[] = {
        {-3.7, -3}, {3.99, 3}, {4294967296.0, 0}, {2147483648.0, INT32_MIN}, {4294967297.5, 1},
        {std::nan(""), 0}, {INFINITY, 0}, {-INFINITY, 0}, {1e300, 0},
    };
    for (const Case& c : to_int) EXPECT_EQ(fcall("toInt", c.x), i(c.expected)) << c.x;
    // Both zeros are false. NaN is true because it compares unequal to zero.
    EXPECT_EQ(fcall("toBool", 0.0), FALSE_VAL);
    EXPECT_EQ(fcall("toBool", -0.0), FALSE_VAL);
    EXPECT_EQ(fcall("toBool", std::nan("")), TRUE_VAL);
    EXPECT_EQ(fcall("toFloat", 1.25), box_double(1.25));
    EXPECT_EQ(text_of(fcall("toString", 0.5)), "0.5");
    // Text has 15 significant digits, and a whole number such as 100.0 is written without a
    // decimal point.
    EXPECT_EQ(text_of(fcall("toString", 1.0 / 3.0)), "0.333333333333333");
    EXPECT_EQ(text_of(fcall("toString", 100.0)), "100");
    EXPECT_EQ(text_of(call(TypeMethods::Nil, "toString", NIL_VAL)), "nil");
}

TEST_F(ValueMethods, NumberAndNilCountErrors) {
    const char* int_methods[] = {"toString", "toByte", "toBool", "toUnsigned", "isEven", "isOdd", "toFloat", "toInt"};
    // The expected message is built from the method's name, so a native that reports under another
    // method's name fails here.
    for (const char* m : int_methods)
        EXPECT_TRUE(is_raised(icall(m, 1, {i(0)}), "ERR_INVALID_ARG_NUMBER",
                              std::string("Method '") + m + "' expects 0 arguments, but got 1."))
            << m;
    // Two arguments are passed rather than one, to show that the message reports the actual count.
    for (const char* m : {"toInt", "toString", "toBool", "toFloat"})
        EXPECT_TRUE(is_raised(call(TypeMethods::Float, m, box_double(1.5), {i(0), i(0)}), "ERR_INVALID_ARG_NUMBER",
                              std::string("Method '") + m + "' expects 0 arguments, but got 2."))
            << m;
    EXPECT_TRUE(is_raised(call(TypeMethods::Nil, "toString", NIL_VAL, {i(0)}), "ERR_INVALID_ARG_NUMBER",
                          "Method 'toString' expects 0 arguments, but got 1."));
}

// ---- instances and structs ----------------------------------------------------------------

class ObjectMethods : public ValueMethods {
protected:
    // class Point { methods draw, move; private method hidden }
    ObjInstance* make_point() {
        // Builds one public and one private entry of both kinds, methods and fields, so a test can
        // tell whether a native looks into the private tables.
        ObjString* name = as_string(keep_str("Point"));
        ObjClass* klass = as<ObjClass>(keep(make_obj(new_class(name))));
        // Nil stands in for the method bodies: the tests ask for the names and do not call the
        // methods.
        for (const char* name : {"draw", "move"}) table_set(&klass->methods, keep_str(name), NIL_VAL);
        table_set(&klass->private_methods, keep_str("hidden"), NIL_VAL);
        ObjInstance* p = as<ObjInstance>(keep(make_obj(new_instance(klass))));
        table_set(&p->fields, keep_str("x"), i(1));
        table_set(private_field_table(p), keep_str("secret"), i(2));
        return p;
    }
    Value ocall(const char* name, ObjInstance* p, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::Instance, name, make_obj(p), args);
    }
    // Sorted so that the comparisons do not depend on the order in which a table yields its keys.
    // A result that is not a list gives an empty vector, which fails the comparison instead of
    // being cast wrongly.
    static std::vector<std::string> names(Value list) {
        std::vector<std::string> out;
        for (int32_t k = 0; is_list(list) && k < as<ObjList>(list)->count; ++k) out.push_back(text_of(as<ObjList>(list)->items[k]));
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(ObjectMethods, InstanceIntrospection) {
    ObjInstance* p = make_point();
    EXPECT_EQ(names(ocall("methods", p)), (std::vector<std::string>{"draw", "move"}));
    EXPECT_EQ(names(ocall("properties", p)), (std::vector<std::string>{"x"}));
    struct Case { const char* name; bool expected; };
    // Public fields and public methods both count as attributes; a private field is answered like
    // a name that does not exist.
    for (const Case& c : {Case{"x", true}, Case{"draw", true}, Case{"y", false}, Case{"secret", false}})
        EXPECT_EQ(ocall("hasAttribute", p, {keep_str(c.name)}), make_bool(c.expected)) << c.name;

    // The name y is new, so setting a property also creates it.
    EXPECT_EQ(ocall("setProperty", p, {keep_str("y"), i(5)}), NIL_VAL);
    EXPECT_EQ(names(ocall("properties", p)), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(ocall("remove", p, {keep_str("x")}), NIL_VAL);
    // Removing a missing name is not an error and leaves the other fields alone.
    EXPECT_EQ(ocall("remove", p, {keep_str("absent")}), NIL_VAL);
    EXPECT_EQ(names(ocall("properties", p)), (std::vector<std::string>{"y"}));

    EXPECT_TRUE(is_raised(ocall("hasAttribute", p, {i(1)}), "ERR_TYPE_MISMATCH", "Argument passed to 'hasAttribute' must be a string."));
    EXPECT_TRUE(is_raised(ocall("remove", p, {i(1)}), "ERR_TYPE_MISMATCH", "Argument passed to 'remove' must be a string."));
    EXPECT_TRUE(is_raised(ocall("setProperty", p, {i(1), i(1)}), "ERR_TYPE_MISMATCH", "Argument passed to 'setProperty' must be a string."));
    struct Count { const char* method; int argc; const char* message; };
    const Count counts[] = {
        {"methods", 1, "Method 'methods' takes no arguments, but got 1."},
        {"properties", 1, "Method 'properties' takes no arguments, but got 1."},
        {"hasAttribute", 0, "Method 'hasAttribute' takes 1 argument, but got 0."},
        {"remove", 2, "Method 'remove' takes 1 argument, but got 2."},
        {"copy", 1, "Method 'copy' takes no arguments, but got 1."},
        {"clone", 1, "Method 'clone' takes no arguments, but got 1."},
        {"setProperty", 1, "Method 'setProperty' takes 2 arguments, but got 1."},
    };
    // The arguments are nil, which is no string, yet remove with two and setProperty with one must
    // report the count: it is checked before the types.
    for (const Count& c : counts) {
        // The length of an initializer list is fixed where it is written, so each count needs its
        // own call.
        Value r = c.argc == 0 ? ocall(c.method, p) : c.argc == 1 ? ocall(c.method, p, {NIL_VAL}) : ocall(c.method, p, {NIL_VAL, NIL_VAL});
        EXPECT_TRUE(is_raised(r, "ERR_INVALID_ARG_NUMBER", c.message)) << c.method;
    }
}

// The instance holds a list and a reference to itself, the two cases in which a shallow and a deep
// copy differ.
TEST_F(ObjectMethods, InstanceCopyAndClone) {
    ObjInstance* p = make_point();
    ObjList* items = as<ObjList>(keep(make_obj(new_list())));
    list_append(items, i(1));
    table_set(&p->fields, keep_str("items"), make_obj(items));
    // This loop would make a deep copy recurse without end unless it remembers which objects it
    // has already copied.
    table_set(&p->fields, keep_str("self"), make_obj(p));

    for (const char* method : {"copy", "clone"}) {
        Value r = ocall(method, p);
        ASSERT_TRUE(is_obj_kind(ObjType::Instance, r)) << method;
        ObjInstance* c = as<ObjInstance>(r);
        EXPECT_NE(c, p);
        EXPECT_EQ(c->klass, p->klass);
        Value x, secret, list, self;
        ASSERT_TRUE(table_get(&c->fields, make_obj(copy_string("x")), &x));
        EXPECT_EQ(x, i(1));
        // Private fields sit behind a pointer that may be null, so the test must stop here before
        // the lookup dereferences it.
        ASSERT_NE(c->private_fields, nullptr);
        ASSERT_TRUE(table_get(c->private_fields, make_obj(copy_string("secret")), &secret));
        EXPECT_EQ(secret, i(2));
        ASSERT_TRUE(table_get(&c->fields, make_obj(copy_string("items")), &list));
        ASSERT_TRUE(table_get(&c->fields, make_obj(copy_string("self")), &self));
        // copy carries the references over, so the list is shared and self still names the
        // original. clone makes a new list of the same length and points self at the new instance.
        if (std::string(method) == "copy") {
            EXPECT_EQ(list, make_obj(items));
            EXPECT_EQ(self, make_obj(p));
        } else {
            EXPECT_NE(list, make_obj(items));
            EXPECT_EQ(as<ObjList>(list)->count, 1);
            EXPECT_EQ(self, r);  // the loop is kept in the copy
        }
    }
}

TEST_F(ObjectMethods, StructCopyAndClone) {
    ObjString* name = as_string(keep_str("Pair"));
    ObjStructDef* def = as<ObjStructDef>(keep(make_obj(new_struct_def(name, 2))));
    def->names[0] = as_string(keep_str("a"));
    def->names[1] = as_string(keep_str("b"));
    // Differs from the 3 stored in the struct below, so a copy that fell back on the defaults
    // would show 9.
    def->defaults[1] = i(9);
    ObjStruct* s = as<ObjStruct>(keep(make_obj(new_struct(def))));
    ObjList* inner = as<ObjList>(keep(make_obj(new_list())));
    s->fields()[0] = make_obj(inner);
    s->fields()[1] = i(3);

    Value shallow = call(TypeMethods::Struct, "copy", make_obj(s));
    Value deep = call(TypeMethods::Struct, "clone", make_obj(s));
    ASSERT_TRUE(is_obj_kind(ObjType::Struct, shallow));
    ASSERT_TRUE(is_obj_kind(ObjType::Struct, deep));
    // The shallow copy holds the very same list; the deep one must hold another list, while the
    // plain integer is equal in both.
    EXPECT_EQ(as<ObjStruct>(shallow)->fields()[0], make_obj(inner));
    EXPECT_EQ(as<ObjStruct>(shallow)->fields()[1], i(3));
    EXPECT_NE(as<ObjStruct>(deep)->fields()[0], make_obj(inner));
    EXPECT_TRUE(is_list(as<ObjStruct>(deep)->fields()[0]));
    EXPECT_EQ(as<ObjStruct>(deep)->fields()[1], i(3));
    EXPECT_TRUE(is_raised(call(TypeMethods::Struct, "copy", make_obj(s), {NIL_VAL}), "ERR_INVALID_ARG_NUMBER",
                          "Method 'copy()' takes no arguments, but got 1."));
    EXPECT_TRUE(is_raised(call(TypeMethods::Struct, "clone", make_obj(s), {NIL_VAL}), "ERR_INVALID_ARG_NUMBER",
                          "Method 'clone()' takes no arguments, but got 1."));
}

// ---- files ---------------------------------------------------------------------------------

class FileMethods : public ValueMethods {
protected:
    // Gives each test a folder of its own, so file names cannot clash between tests or between
    // runs at the same time.
    void SetUp() override {
        ValueMethods::SetUp();
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base && *base ? base : "/tmp") + "/kivo-file-methods-XXXXXX";
        // mkdtemp writes the final name over the six X characters, so it needs a writable buffer
        // ending in a NUL.
        std::vector<char> buffer(folder.begin(), folder.end());
        buffer.push_back('\0');
        // A fatal failure in SetUp makes GoogleTest skip the test body, which would have no folder
        // to work in.
        ASSERT_NE(mkdtemp(buffer.data()), nullptr) ;
        folder_ = buffer.data();
    }
    void TearDown() override {
        ValueMethods::TearDown();
        // rmdir only removes an empty folder, so the files go first. A path that was never created
        // just makes remove fail, which is ignored.
        for (const std::string& p : made_) std::remove(p.c_str());
        rmdir(folder_.c_str());
    }
    // Registers the name for removal but creates nothing. A file made in the folder without going
    // through here would keep the folder from being deleted.
    std::string path(const char* name) {
        std::string p = folder_ + "/" + name;
        made_.push_back(p);
        return p;
    }
    // Binary mode keeps the line ends as given. The temporary stream is closed at the end of the
    // statement, so the content can be read back at once.
    void write_file(const std::string& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }
    // Reads through a stream of its own, so it sees only what other streams have already flushed.
    std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The object gets the mode text as well as the stream, since some errors depend on the mode.
    Value open(const std::string& p, const char* mode) {
        return keep(make_obj(new_file_object(p.c_str(), mode, std::fopen(p.c_str(), mode))));
    }
    // Hides the float version of the base class: within file tests this name takes a file value.
    Value fcall(const char* name, Value file, std::initializer_list<Value> args = {}) {
        return call(TypeMethods::File, name, file, args);
    }

    std::string folder_;
    std::vector<std::string> made_;
};

TEST_F(FileMethods, WriteCountsAndFlushes) {
    std::string p = path("out.txt");
    Value f = open(p, "w");
    EXPECT_EQ(fcall("write", f, {keep_str("abc")}), i(3));
    // Two characters and the added newline make 3.
    EXPECT_EQ(fcall("writeLine", f, {keep_str("de")}), i(3));
    EXPECT_EQ(read_file(p), "abcde\n");  // flushed without closing
    EXPECT_TRUE(is_raised(fcall("write", f, {i(1)}), "ERR_TYPE_MISMATCH", "Argument for 'write()' must be a string."));
    EXPECT_TRUE(is_raised(fcall("writeLine", f, {}), "ERR_INVALID_ARG_NUMBER", "Method 'writeLine()' expects 1 argument, but got 0."));
    EXPECT_EQ(fcall("close", f), NIL_VAL);
    // Closing twice is allowed and gives nil again, whereas writing after the close raises.
    EXPECT_EQ(fcall("close", f), NIL_VAL);
    EXPECT_TRUE(is_raised(fcall("write", f, {keep_str("x")}), "ERR_FILE_WRITE_FAIL", "File is not open."));
}

TEST_F(FileMethods, AWriteOrCloseThatMissesTheDiskRaises) {
    // A file may hold 10 bytes: what the buffer took is not what the disk took.
    std::string p = path("full.txt");
    Value f = open(p, "w");
    {
        // The braces end the limit's lifetime before the file is closed and read back.
        TFullDisk disk(10);
        // Exactly fills the 10 bytes allowed, so the next write is the first that cannot reach the
        // disk.
        EXPECT_EQ(fcall("write", f, {keep_str("0123456789")}), i(10));
        EXPECT_TRUE(is_raised(fcall("write", f, {keep_str("abc")}), "ERR_FILE_WRITE_FAIL",
                              ("Error writing to file '" + p + "': File too large.").c_str()));
        // An empty line still writes its newline, and even that one byte is too much.
        EXPECT_TRUE(is_raised(fcall("writeLine", f, {keep_str("")}), "ERR_FILE_WRITE_FAIL",
                              ("Error writing to file '" + p + "': File too large.").c_str()));
    }
    EXPECT_EQ(fcall("close", f), NIL_VAL);
    EXPECT_EQ(read_file(p), "0123456789");

    // Buffered, unflushed bytes fail when the stream is closed.
    std::string q = path("close.txt");
    FILE* stream = std::fopen(q.c_str(), "w");
    // Written with stdio directly because the write method flushes; this way 19 bytes are still in
    // the buffer when close is called.
    std::fputs("not yet on the disk", stream);
    Value g = keep(make_obj(new_file_object(q.c_str(), "w", stream)));
    {
        TFullDisk disk(0);
        EXPECT_TRUE(is_raised(fcall("close", g), "ERR_FILE_WRITE_FAIL",
                              ("Error writing to file '" + q + "': File too large.").c_str()));
    }
    EXPECT_EQ(fcall("close", g), NIL_VAL);  // closed all the same
}

TEST_F(FileMethods, ReadOnlyModeIsReportedFirst) {
    std::string p = path("ro.txt");
    write_file(p, "hello");
    Value ro = open(p, "r");
    EXPECT_TRUE(is_raised(fcall("write", ro, {keep_str("x")}), "ERR_FILE_WRITE_FAIL", "File was opened in read-only mode ('r')."));
    fcall("close", ro);
    // The file is closed by now, yet the mode is what gets reported: it is checked before the
    // stream.
    EXPECT_TRUE(is_raised(fcall("writeLine", ro, {keep_str("x")}), "ERR_FILE_WRITE_FAIL", "File was opened in read-only mode ('r')."));
    // Unlike "w", this mode keeps the content and starts at the beginning, so one character
    // replaces the h.
    Value rw = open(p, "r+");
    EXPECT_EQ(fcall("write", rw, {keep_str("J")}), i(1));
    fcall("close", rw);
    EXPECT_EQ(read_file(p), "Jello");
}

TEST_F(FileMethods, ReadLineDropsLineEndsAndEndsWithNil) {
    std::string p = path("lines.txt");
    std::string long_line(700, 'x');
    // Mixes both kinds of line end, an empty line, a 700-character line and a last line without a
    // line end.
    write_file(p, "one\r\ntwo\n\nthree\r" + std::string("\n") + long_line + "\nlast");
    Value f = open(p, "rb");
    std::vector<std::string> lines;
    // Only nil ends the loop. The empty line comes back as an empty string and so does not stop it
    // early.
    for (Value line; !is_nil(line = fcall("readLine", f));) lines.push_back(text_of(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "three", long_line, "last"}));
    EXPECT_EQ(fcall("isEOF", f), TRUE_VAL);
    EXPECT_EQ(fcall("readLine", f), NIL_VAL);
    fcall("close", f);
    EXPECT_TRUE(is_raised(fcall("readLine", f), "ERR_FILE_READ_FAIL", "File is not open."));
    EXPECT_TRUE(is_raised(fcall("read", f), "ERR_FILE_READ_FAIL", "File is not open."));
}

TEST_F(FileMethods, ReadTakesTheRestAndKeepsNulBytes) {
    std::string p = path("data.bin");
    // The explicit length keeps the text from ending at the NUL: 4 + 1 + 4 + 2 + 3 = 14 bytes.
    std::string content("head\0tail\r\nend", 14);
    write_file(p, content);
    Value f = open(p, "rb");
    // With one argument the offset counts from the start of the file.
    EXPECT_EQ(fcall("seek", f, {i(2)}), i(0));
    EXPECT_EQ(fcall("position", f), i(2));
    EXPECT_EQ(fcall("size", f), i(14));
    EXPECT_EQ(fcall("position", f), i(2));  // size keeps the position
    EXPECT_EQ(text_of(fcall("read", f)), content.substr(2));
    // At the end read gives an empty string, where readLine gives nil.
    EXPECT_EQ(text_of(fcall("read", f)), "");
    // The second argument picks the origin: 2 is the end, so 14 - 3 = 11 and "end" is left. Below,
    // 0 is the start and 1 the current position, so 4 + 1 = 5.
    EXPECT_EQ(fcall("seek", f, {i(-3), i(2)}), i(0));
    EXPECT_EQ(text_of(fcall("read", f)), "end");
    EXPECT_EQ(fcall("seek", f, {i(4), i(0)}), i(0));
    EXPECT_EQ(fcall("seek", f, {i(1), i(1)}), i(0));
    EXPECT_EQ(fcall("position", f), i(5));
    // A refused seek is reported through the returned number, not as a raised error.
    EXPECT_NE(fcall("seek", f, {i(-100), i(0)}), i(0));  // before the start: the C library refuses
}

TEST_F(FileMethods, SeekRulesAndClosedFiles) {
    std::string p = path("seek.txt");
    Value text = open(p, "w");
    EXPECT_TRUE(is_raised(fcall("seek", text, {i(10)}), "ERR_INVALID_OPERATION",
                          "seek() may not have a non-zero offset if the file is opened in text mode."));
    // Text mode forbids only non-zero offsets; going to the very end is still allowed.
    EXPECT_EQ(fcall("seek", text, {i(0), i(2)}), i(0));
    Value binary = open(p, "wb");
    EXPECT_EQ(fcall("seek", binary, {i(10)}), i(0));
    EXPECT_TRUE(is_raised(fcall("seek", binary, {i(1), NIL_VAL}), "ERR_TYPE_MISMATCH", "Arguments for 'seek()' must be integers."));
    EXPECT_TRUE(is_raised(fcall("seek", binary, {NIL_VAL}), "ERR_TYPE_MISMATCH", "First argument for 'seek()' must be an integer."));
    EXPECT_TRUE(is_raised(fcall("seek", binary, {}), "ERR_INVALID_ARG_NUMBER", "Method 'seek()' expects 1 or 2 arguments, but got 0."));

    EXPECT_EQ(fcall("isOpen", binary), TRUE_VAL);
    // The position is past the end of an empty file, but end of file is only noted once a read
    // meets it.
    EXPECT_EQ(fcall("isEOF", binary), FALSE_VAL);
    fcall("close", binary);
    EXPECT_EQ(fcall("isOpen", binary), FALSE_VAL);
    EXPECT_TRUE(is_raised(fcall("isEOF", binary), "ERR_INVALID_OPERATION", "Cannot check EOF on a closed file."));
    EXPECT_TRUE(is_raised(fcall("seek", binary, {i(0)}), "ERR_INVALID_OPERATION", "File is not open."));
    EXPECT_TRUE(is_raised(fcall("position", binary), "ERR_INVALID_OPERATION", "File is not open."));
    EXPECT_TRUE(is_raised(fcall("size", binary), "ERR_INVALID_OPERATION", "File is not open."));

    struct Count { const char* method; const char* message; };
    const Count counts[] = {
        {"read", "Method 'read()' expects 0 arguments, but got 1."},
        {"readLine", "Method 'readLine()' expects 0 arguments, but got 1."},
        {"position", "Method 'position()' expects 0 arguments."},
        {"size", "Method 'size()' expects 0 arguments."},
        {"close", "Method 'close()' expects 0 arguments but got 1."},
        {"isEOF", "Method 'isEOF()' expects 0 arguments but got 1."},
        {"isOpen", "Method 'isOpen()' expects 0 arguments."},
    };
    // This file is still open, so a closed-file error cannot take the place of the count error.
    for (const Count& c : counts)
        EXPECT_TRUE(is_raised(fcall(c.method, text, {NIL_VAL}), "ERR_INVALID_ARG_NUMBER", c.message)) << c.method;
}

TEST_F(FileMethods, ReleasedFileIsSafe) {
    Value f = open(path("gone.txt"), "w");
    release_object(as_obj(f));  // as DELOBJ leaves it: no stream, path or mode
    // With the mode gone too, the read-only check has no text to compare and the missing stream is
    // what gets reported.
    EXPECT_TRUE(is_raised(fcall("write", f, {keep_str("x")}), "ERR_FILE_WRITE_FAIL", "File is not open."));
    EXPECT_EQ(fcall("isOpen", f), FALSE_VAL);
    EXPECT_EQ(fcall("close", f), NIL_VAL);
}

// ---- bitmaps ----------------------------------------------------------------------------------

TEST_F(ValueMethods, BitmapMethods) {
    // The fields are filled in by hand and no pixels are supplied, since these methods only report
    // or set fields.
    ObjBitmap* b = as<ObjBitmap>(keep(make_obj(new_bitmap_object())));
    b->width = 320;
    b->height = 200;
    b->bpp = 32;
    // size reports this byte count, 320 * 200 * 4 = 256000, and not the number of pixels.
    b->data_size = 320 * 200 * 4;
    Value bm = make_obj(b);
    EXPECT_EQ(call(TypeMethods::Bitmap, "width", bm), i(320));
    EXPECT_EQ(call(TypeMethods::Bitmap, "height", bm), i(200));
    EXPECT_EQ(call(TypeMethods::Bitmap, "bpp", bm), i(32));
    EXPECT_EQ(call(TypeMethods::Bitmap, "size", bm), i(256000));
    EXPECT_EQ(call(TypeMethods::Bitmap, "tcolor", bm, {i(0xFF00FF)}), NIL_VAL);
    EXPECT_EQ(b->tcolor, 0xFF00FFu);
    EXPECT_TRUE(is_raised(call(TypeMethods::Bitmap, "tcolor", bm, {box_double(1.0)}), "ERR_TYPE_MISMATCH",
                          "Argument for 'tcolor()' must be an integer."));
    EXPECT_TRUE(is_raised(call(TypeMethods::Bitmap, "tcolor", bm), "ERR_INVALID_ARG_NUMBER",
                          "Method 'tcolor()' expects 1 argument, but got 0."));
    for (const char* m : {"width", "height", "bpp", "size"})
        EXPECT_TRUE(is_raised(call(TypeMethods::Bitmap, m, bm, {i(1)}), "ERR_INVALID_ARG_NUMBER",
                              std::string("Method '") + m + "()' expects 0 arguments, but got 1."))
            << m;
}

}  // namespace
