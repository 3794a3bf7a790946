/*
 * Runs the native string methods on short texts and checks their results, mostly from tables of
 * cases. The fixture turns the receiver text into a string object, pushes it with the arguments,
 * calls the function found in the method table and restores the stack. The returned Value is
 * compared directly or turned back into text first. Most failures are expected as raised errors
 * with a fixed message, while toFloat() reports a bad text through an error value.
 */
#include "natives_test.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class StringMethods : public NativesTest {
protected:
    // recv.name(args...) with string arguments given as texts and the rest as values.
    Value call(const char* name, const std::string& recv, std::initializer_list<Value> args = {}) {
        // The receiver is created first and takes slot 0, with the arguments following in order.
        // That is why the count passed to the native below is one less than the number of slots.
        std::vector<Value> slots{keep_str(recv)};
        slots.insert(slots.end(), args.begin(), args.end());
        NativeFn fn = lookup_native(method_table(TypeMethods::String), name);
        EXPECT_NE(fn, nullptr) << name;
        Value* base = vm.stack_top;
        for (Value v : slots) push(v);
        Value result = fn(static_cast<int>(slots.size()) - 1, base);
        // Returns the stack to its height before the pushes; the result is handed to keep() once
        // its slots are given up.
        vm.stack_top = base;
        return keep(result);
    }
    Value s(const std::string& text) { return keep_str(text); }
    // Turns a returned list into plain texts for comparison.
    std::vector<std::string> texts(Value list) {
        std::vector<std::string> out;
        // The marker makes a wrong result type visible. An empty vector would be mistaken for the
        // valid result of splitting an empty text by an empty separator.
        if (!is_list(list)) return {"<not a list>"};
        for (int32_t i = 0; i < as<ObjList>(list)->count; ++i) out.push_back(text_of(as<ObjList>(list)->items[i]));
        return out;
    }
};

// Occurrences count from 1, and the search goes on after the end of the previous match. In "aaaa",
// "aa" matches at 0 and 2, so the second is at 2 and the third does not exist; overlapping matches
// would have put the second at 1. An empty substring is found at 0 whichever occurrence is asked
// for.
TEST_F(StringMethods, FindCountsNonOverlappingOccurrences) {
    struct Case { const char* text; const char* sub; int occurrence; int32_t expected; };
    const Case cases[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abcabc", "bc", 3, -1},
        {"aaaa", "aa", 2, 2},   {"aaaa", "aa", 3, -1},  {"abc", "", 3, 0},
        {"abc", "x", 0, -1},    {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        // An occurrence of 0 in the table means that the argument is left out, which finds the
        // first match.
        Value r = c.occurrence ? call("find", c.text, {s(c.sub), make_int(c.occurrence)}) : call("find", c.text, {s(c.sub)});
        EXPECT_EQ(r, make_int(c.expected)) << c.text << " / " << c.sub << " #" << c.occurrence;
    }
}

TEST_F(StringMethods, FindChecksItsArgumentsInOrder) {
    EXPECT_TRUE(is_raised(call("find", "abc"), "ERR_INVALID_ARG_NUMBER", "Method 'find()' takes 1 or 2 arguments, but got 0."));
    EXPECT_TRUE(is_raised(call("find", "abc", {s("b"), s("1")}), "ERR_TYPE_MISMATCH", "Index passed to 'find()' must be an integer."));
    // The occurrence is checked before the substring.
    EXPECT_TRUE(is_raised(call("find", "abc", {make_int(5), make_int(0)}), "ERR_INVALID_VALUE",
                          "Occurrence passed to 'find()' must be 1 or more."));
    EXPECT_TRUE(is_raised(call("find", "abc", {make_int(5)}), "ERR_TYPE_MISMATCH", "Substring passed to 'find()' must be a string."));
}

TEST_F(StringMethods, SearchesStopAtAnEmbeddedNul) {
    // The explicit length is needed, since building the string from the bare literal would stop at
    // the NUL and leave "ab".
    std::string text("ab\0cd", 5);
    EXPECT_EQ(call("find", text, {s("cd")}), make_int(-1));
    EXPECT_EQ(call("contains", text, {s("c")}), FALSE_VAL);
    EXPECT_EQ(call("count", text, {s("d")}), make_int(0));
    // The string itself keeps all five bytes; only the searches see it end after "ab".
    EXPECT_EQ(call("size", text), make_int(5));
}

// Text already replaced is not searched again: in "aaa" the first "aa" becomes "b" and the single
// "a" left over stays, giving "ba". An empty search text changes nothing.
TEST_F(StringMethods, ReplaceWorksLeftToRightWithoutOverlap) {
    struct Case { const char* text; const char* old_text; const char* new_text; const char* expected; };
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"a.b.c", ".", "--", "a--b--c"},
        {"hello world", "o", "", "hell wrld"},
        {"abc", "abc", "", ""},
        {"abc", "x", "y", "abc"},
        {"abc", "", "y", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(call("replace", c.text, {s(c.old_text), s(c.new_text)})), c.expected) << c.text;
    // Nothing to replace: the receiver itself.
    Value receiver = s("abc");
    // Uses call_method() with the Value itself, so the result can be compared with that very
    // object.
    EXPECT_EQ(call_method(TypeMethods::String, "replace", {receiver, s("z"), s("y")}), receiver);
    EXPECT_TRUE(is_raised(call("replace", "abc", {s("a"), make_int(1)}), "ERR_TYPE_MISMATCH", "Arguments for 'replace()' must be strings."));
    EXPECT_TRUE(is_raised(call("replace", "abc", {s("a")}), "ERR_INVALID_ARG_NUMBER", "Method 'replace()' takes 2 arguments, but got 1."));
}

// A string longer than size() can count is refused before it is made: 2,048
// matches of a mebibyte each would be 2 GiB.
TEST_F(StringMethods, AResultPastTheLongestStringIsRefused) {
    // 2048 times 1048576 is 2147483648, one more than the largest 32-bit signed integer.
    const std::string text(2048, 'a'), mebibyte(std::size_t{1} << 20, 'b');
    Value big = s(mebibyte.c_str());
    EXPECT_TRUE(is_raised(call("replace", text.c_str(), {s("a"), big}), "ERR_OUT_OF_MEMORY", "String too long for 'replace()'."));
}

// A text with n separators gives n + 1 pieces, so a trailing separator yields a last empty piece
// and an empty text yields one. An empty separator instead cuts the text into single characters,
// and then an empty text gives no pieces at all.
TEST_F(StringMethods, SplitKeepsEmptyPieces) {
    using Pieces = std::vector<std::string>;
    struct Case { const char* text; const char* separator; Pieces expected; };
    const Case cases[] = {
        {"a,b,", ",", {"a", "b", ""}},
        {"a,,b", ",", {"a", "", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {""}},
        {"a--b--", "--", {"a", "b", ""}},
        {"abc", "", {"a", "b", "c"}},
        {"", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(texts(call("split", c.text, {s(c.separator)})), c.expected) << c.text;
    EXPECT_TRUE(is_raised(call("split", "abc", {NIL_VAL}), "ERR_TYPE_MISMATCH", "Argument for 'split()' must be a string."));
}

TEST_F(StringMethods, StripAndCaseWorkOnAsciiBytes) {
    // Covers the six ASCII whitespace characters. The space inside "ab c" must survive, as only
    // the ends are trimmed.
    const std::string padded = " \t\nab c\r\v\f";
    EXPECT_EQ(text_of(call("strip", padded)), "ab c");
    EXPECT_EQ(text_of(call("leftStrip", padded)), "ab c\r\v\f");
    EXPECT_EQ(text_of(call("rightStrip", padded)), " \t\nab c");
    EXPECT_EQ(text_of(call("strip", "   ")), "");
    // Bytes above 0x7f pass through unchanged, here and in lower().
    EXPECT_EQ(text_of(call("upper", "abZ-1\xe9")), "ABZ-1\xe9");
    EXPECT_EQ(text_of(call("lower", "ABz-1\xc9")), "abz-1\xc9");
    // Results are interned.
    Value upper = call("upper", "xyz");
    EXPECT_EQ(upper, make_obj(copy_string("XYZ")));
}

// The text is read as a floating-point number and cut towards zero, so "3.9" gives 3 and "-3.9"
// gives -3. The range applies to the cut value: "2147483647.9" still fits, while "2147483648" does
// not. Leading spaces are accepted, trailing ones are not.
TEST_F(StringMethods, ToIntReadsTheWholeText) {
    struct Case { const char* text; int32_t expected; };
    const Case good[] = {
        {"3.9", 3}, {"-3.9", -3}, {"1e3", 1000}, {" 42", 42}, {"0x1F", 31},
        {"2147483647.9", 2147483647}, {"-2147483648.9", INT32_MIN},
    };
    for (const Case& c : good) EXPECT_EQ(call("toInt", c.text), make_int(c.expected)) << c.text;
    for (const char* text : {"42 ", "", "abc", "4x"})
        EXPECT_TRUE(is_raised(call("toInt", text), "ERR_TYPE_MISMATCH", std::string("Can not convert '") + text + "' to a number."))
            << text;
    // Infinity and NaN do parse as numbers, so they get the range message instead of the one for
    // unreadable text.
    for (const char* text : {"2147483648", "-2147483649", "inf", "nan"})
        EXPECT_TRUE(is_raised(call("toInt", text), "ERR_TYPE_MISMATCH",
                              std::string("Can not convert '") + text +
                                  "' to an integer: out of range (-2147483648 to 2147483647)."))
            << text;
}

TEST_F(StringMethods, ToFloatGivesAnErrorValueInsteadOfRaising) {
    EXPECT_EQ(call("toFloat", "2.5"), box_double(2.5));
    EXPECT_EQ(call("toFloat", " -1e-3"), box_double(-1e-3));
    // A number too large for a double becomes infinity and is not treated as an error.
    EXPECT_EQ(call("toFloat", "1e400"), box_double(INFINITY));
    Value bad = call("toFloat", "abc");
    ASSERT_TRUE(is_error(bad));
    EXPECT_EQ(as_error(bad), ERR_TYPE_MISMATCH);
    // NaNs never keep a payload that could read as an immediate or an object.
    EXPECT_EQ(call("toFloat", "nan"), kQuietNaN);
    // The sign of a NaN is kept while its payload is dropped, as the next case shows with a
    // payload given in the text.
    EXPECT_EQ(call("toFloat", "-nan"), kQuietNaN | 0x8000000000000000ULL);
    EXPECT_EQ(call("toFloat", "nan(0x7ffffffff)"), kQuietNaN);
}

// toBool() asks only whether the text is non-empty, so " " and "false" are both true. The
// character tests need at least one character and fail as soon as one does not fit.
TEST_F(StringMethods, Predicates) {
    struct Case { const char* method; const char* text; bool expected; };
    const Case cases[] = {
        {"toBool", "", false},   {"toBool", " ", true},      {"toBool", "false", true},
        {"isDigit", "", false},  {"isDigit", "12a", false},  {"isDigit", "0123", true},
        {"isAlpha", "", false},  {"isAlpha", "abZ", true},   {"isAlpha", "ab1", false},
        {"isAlnum", "", false},  {"isAlnum", "12a", true},   {"isAlnum", "a b", false},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.method, c.text), make_bool(c.expected)) << c.method << " " << c.text;
}

// An empty argument is a prefix, a suffix and a part of a text, yet count() reports 0 for it.
// Matches are counted without overlap, so "aaaa" holds "aa" twice.
TEST_F(StringMethods, AffixesContainsAndCount) {
    struct Case { const char* method; const char* text; const char* arg; Value expected; };
    const Case cases[] = {
        {"startsWith", "abc", "", TRUE_VAL},   {"startsWith", "", "", TRUE_VAL},
        {"startsWith", "abc", "ab", TRUE_VAL}, {"startsWith", "ab", "abc", FALSE_VAL},
        {"endsWith", "abc", "bc", TRUE_VAL},   {"endsWith", "abc", "abcd", FALSE_VAL},
        {"endsWith", "abc", "", TRUE_VAL},     {"contains", "abc", "", TRUE_VAL},
        {"contains", "abc", "bd", FALSE_VAL},  {"count", "aaaa", "aa", make_int(2)},
        {"count", "abc", "", make_int(0)},     {"count", "abcabc", "c", make_int(2)},
    };
    for (const Case& c : cases) EXPECT_EQ(call(c.method, c.text, {s(c.arg)}), c.expected) << c.method << " " << c.text;
    for (const char* method : {"startsWith", "endsWith", "contains", "count"})
        EXPECT_TRUE(is_raised(call(method, "abc", {make_int(1)}), "ERR_TYPE_MISMATCH",
                              std::string("Argument for '") + method + "()' must be a string."));
}

TEST_F(StringMethods, JoinUsesTheTextOfEachItem) {
    ObjList* items = as<ObjList>(keep(make_obj(new_list())));
    for (Value v : {make_int(1), box_double(2.5), NIL_VAL, TRUE_VAL}) list_append(items, v);
    // Items need not be strings: numbers, nil and booleans are joined in their text form, and nil
    // reads as "none".
    EXPECT_EQ(text_of(call("join", ", ", {make_obj(items)})), "1, 2.5, none, true");

    ObjList* mixed = as<ObjList>(keep(make_obj(new_list())));
    list_append(mixed, s("a"));
    list_append(mixed, make_obj(items));
    list_append(mixed, s(std::string("b\0c", 3)));
    // A nested list is not expanded but appears as the word "Object". The ten bytes are 1 for "a",
    // 6 for "Object" and 3 for "b", NUL and "c"; unlike the searches, join() carries on past the
    // NUL.
    EXPECT_EQ(text_of(call("join", "", {make_obj(mixed)})), std::string("aObjectb\0c", 10));
    EXPECT_EQ(text_of(call("join", "-", {keep(make_obj(new_list()))})), "");
    EXPECT_TRUE(is_raised(call("join", ",", {s("ab")}), "ERR_TYPE_MISMATCH", "Argument for 'join()' must be a list."));
    EXPECT_TRUE(is_raised(call("join", ","), "ERR_INVALID_ARG_NUMBER", "Method 'join()' takes 1 argument (a list), but got 0."));
}

// The 300 numbers take 1687 digits and the separators 299 more, so the result has 1986 characters,
// far more than the other joins here.
TEST_F(StringMethods, JoinGrowsItsBufferForLongResults) {
    ObjList* items = as<ObjList>(keep(make_obj(new_list())));
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        list_append(items, make_int(i * 1000));
        // The separator goes before each item except the first, so there is none at either end.
        expected += (i ? "+" : "") + std::to_string(i * 1000);
    }
    EXPECT_EQ(text_of(call("join", "+", {make_obj(items)})), expected);
}

TEST_F(StringMethods, WrongArgumentCounts) {
    struct Case { const char* method; int argc; const char* message; };
    // Here argc is stored beside the message, and some cases pass too few arguments. contains()
    // and find() are given nils, which are not strings, so the count must be checked before the
    // types.
    const Case cases[] = {
        {"size", 1, "Method 'size()' takes no arguments, but got 1."},
        {"lower", 1, "Method 'lower()' takes no arguments, but got 1."},
        {"upper", 2, "Method 'upper()' takes no arguments, but got 2."},
        {"leftStrip", 1, "Method 'leftStrip()' takes no arguments, but got 1."},
        {"rightStrip", 1, "Method 'rightStrip()' takes no arguments, but got 1."},
        {"strip", 1, "Method 'strip()' takes no arguments, but got 1."},
        {"toInt", 1, "Method 'toInt()' takes no arguments, but got 1."},
        {"toFloat", 1, "Method 'toFloat()' takes no arguments, but got 1."},
        {"split", 0, "Method 'split()' takes 1 argument, but got 0."},
        {"contains", 2, "Method 'contains()' takes 1 argument, but got 2."},
        {"startsWith", 0, "Method 'startsWith()' takes 1 argument, but got 0."},
        {"endsWith", 0, "Method 'endsWith()' takes 1 argument, but got 0."},
        {"toBool", 1, "Method 'toBool()' takes no arguments, but got 1."},
        {"isAlpha", 1, "Method 'isAlpha()' takes no arguments, but got 1."},
        {"isDigit", 1, "Method 'isDigit()' takes no arguments, but got 1."},
        {"isAlnum", 1, "Method 'isAlnum()' takes no arguments, but got 1."},
        {"count", 0, "Method 'count()' takes 1 argument, but got 0."},
        {"find", 3, "Method 'find()' takes 1 or 2 arguments, but got 3."},
    };
    for (const Case& c : cases) {
        // The calls are spelled out for 0 to 3 arguments because an initializer_list has its
        // length fixed where it is written.
        Value r = c.argc == 0 ? call(c.method, "x") : c.argc == 1 ? call(c.method, "x", {NIL_VAL})
                : c.argc == 2 ? call(c.method, "x", {NIL_VAL, NIL_VAL}) : call(c.method, "x", {NIL_VAL, NIL_VAL, NIL_VAL});
        EXPECT_TRUE(is_raised(r, "ERR_INVALID_ARG_NUMBER", c.message)) << c.method;
    }
}

}  // namespace
