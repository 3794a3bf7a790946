/*
 * Checks the catalogue of native types and their methods: its size, its lookups by name and
 * argument count, its match with the type inference's value kinds, and the parsing of documented
 * parameter lists.
 */
#include "language/uKIVONativeTypesInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeTypes, TypesMethodsAndCounts) {
    TNativeTypeInfoManager m;
    EXPECT_EQ(m.Root().Children.size(), 11u);
    // Totals over all types, so adding or removing a documented method means updating this number.
    int methods = 0;
    for (const TSymbolNode* t : m.Root().Children) methods += static_cast<int>(t->Children.size());
    EXPECT_EQ(methods, 89);
    // Both spellings return the same node, as lookups ignore letter case.
    EXPECT_EQ(m.FindType("string"), m.FindType("String"));
    EXPECT_FALSE(m.HasType("Boolean"));
    EXPECT_EQ(m.FindMethod("map", "GET")->ArgCount, 1);
    EXPECT_EQ(m.FindMethod("Map", "keys")->ArgCount, 0);
    // One argument of find is optional, so 1 and 2 match while 0 and 3 give null.
    for (int n : {1, 2}) EXPECT_NE(m.FindMethodForArgCount("String", "find", n), nullptr);
    for (int n : {0, 3}) EXPECT_EQ(m.FindMethodForArgCount("String", "find", n), nullptr);
    for (int n : {0, 1}) EXPECT_NE(m.FindMethodForArgCount("Integer", "toHex", n), nullptr);
    EXPECT_EQ(m.FindMethod("Nil", "toString")->Description, "Returns the string \"nil\".");
    EXPECT_TRUE(m.GetMethods("Nothing").empty());
}

TEST(NativeTypes, EachValueKindNamesADocumentedType) {
    TNativeTypeInfoManager m;
    // Relies on the kinds being consecutive; one added after itkFile would not be visited.
    for (int k = itkUnknown; k <= itkFile; ++k) {
        const auto kind = static_cast<TInferredTypeKind>(k);
        const std::string name = NativeTypeNameOfKind(kind);
        SCOPED_TRACE(KindCaption(kind));
        // Booleans are a value kind that no type documents.
        EXPECT_EQ(name.empty(), !IsValueTypeKind(kind) || kind == itkBoolean);
        if (!name.empty()) {
            ASSERT_NE(m.FindType(name), nullptr);
            EXPECT_EQ(m.FindType(name)->Name, name);
        }
    }
}

TEST(NativeTypes, SignatureRanges) {
    int lo, hi;
    // Brackets mark optional parameters: a alone is required, giving 1, and all three together
    // give 3. Surrounding blanks are accepted, absent parentheses are not.
    EXPECT_TRUE(SignatureArgRange(" (a, [b], [c]) ", lo, hi));
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 3);
    EXPECT_TRUE(SignatureArgRange("()", lo, hi));
    EXPECT_EQ(hi, 0);
    EXPECT_FALSE(SignatureArgRange("a, b", lo, hi));
}

}  // namespace
