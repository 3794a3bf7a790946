// The watch model, the expression reader and the pending watches' arithmetic, without a VM.
#include "debugger/uPendingWatchResolver.h"
#include "debugger/uWatchDataModel.h"
#include "debugger/uWatchExpression.h"

#include <gtest/gtest.h>
#include <limits>

namespace {
// Drives the watch model, the expression parser and the pending watches' arithmetic directly, with
// handmade JSON standing in for replies. The model tests follow one path: a root is added with its
// path array, its element total is set, a page of items is applied, and children are read back by
// index. The expression tests parse text and compare the path or text built from the tree. The
// pending tests fill in dependencies by hand, as if the index values had been answered. This
// helper builds the pages: pageItems(0, 10) gives items 0 to 9, each with its own index as the
// value.
nlohmann::json pageItems(int from, int to) {
    nlohmann::json items = nlohmann::json::array();
    for (int i = from; i < to; ++i) items.push_back({{"index", i}, {"value", std::to_string(i)}, {"type", "integer"}});
    return items;
}
}  // namespace

TEST(WatchModel, RootsAreUniqueAndDeletingDropsTheirElements) {
    TWatchModel model;
    EXPECT_TRUE(model.AddWatch("x", nlohmann::json::array({{{"id", "x"}}})));
    EXPECT_FALSE(model.AddWatch("x", {}));
    EXPECT_EQ(model.Count(), 1);
    TWatchItem root;
    ASSERT_TRUE(model.FindWatch("x", root));
    EXPECT_EQ(root.Value, "...");
    // The total is 25 but items arrive just for 0 to 9, so element 9 has its value while element
    // 10 answers with the loading text.
    model.EnsureChildren("x", 25);
    model.ApplyPageItems(root, pageItems(0, 10));
    EXPECT_EQ(model.Child(root, 9).Value, "9");
    EXPECT_EQ(model.Child(root, 10).Value, "Loading...");
    EXPECT_TRUE(model.DeleteWatch(0));
    // The list is empty by now, so row 0 is out of range and the call must say so instead of
    // touching anything.
    EXPECT_FALSE(model.DeleteWatch(0));
    EXPECT_FALSE(model.HasChildren("x"));
    // A watch added again under a deleted name must start with no elements, or the ten values of
    // the old root would show below the new one.
    model.AddWatch("x", {});
    EXPECT_EQ(model.StoredChildren("x"), 0u);
    EXPECT_FALSE(model.GetItem(5, root));
    // root still held "x" from the lookup above, so the empty name proves that a failed GetItem
    // resets its output.
    EXPECT_TRUE(root.Name.isEmpty());
}

TEST(WatchModel, PageItemsNameElementsAndKeepTheirOwnPath) {
    TWatchModel model;
    model.AddWatch("m", nlohmann::json::array({{{"id", "m"}}}));
    TWatchItem m;
    model.FindWatch("m", m);
    model.EnsureChildren(m.Key, 3);
    model.ApplyPageItems(m, nlohmann::json::parse(R"([
        {"index":0,"key":"k","key_type":"string","value":"1","value_type":"integer"},
        {"index":1,"key":"3","key_type":"integer","value":"[...]","value_type":"list","ref_id":"0x1"},
        {"index":2,"key":"say \"hi\"","key_type":"string","value":"[7, 8]","value_type":"list"},
        {"value":"no index"}, {"index":7,"key":"out of range"}, "not an object"])"));
    struct Case {
        int index;
        const char* name;
        const char* shown;
        const char* path;
        bool expandable;
    };
    // The key's type decides the form: a string key is quoted in name and path, while key "3" of
    // type integer gives m[3] and the number 3. The path carries the key, not the position in the
    // page, which is 1 for that element.
    const Case cases[] = {
        {0, R"(m["k"])", "k", R"([{"id":"m"},{"index":"k"}])", false},
        {1, "m[3]", "3", R"([{"id":"m"},{"index":3}])", true},
        {2, R"(m["say \"hi\""])", R"(say "hi")", R"([{"id":"m"},{"index":"say \"hi\""}])", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TWatchItem e = model.Child(m, c.index);
        EXPECT_EQ(e.Name, c.name);
        EXPECT_EQ(e.DisplayName, c.shown);
        EXPECT_EQ(e.Path.dump(), c.path);
        EXPECT_EQ(e.Expandable, c.expandable);
        EXPECT_TRUE(e.HasValue);
    }
    // Six entries came in and three are kept: the one without an index, the one at index 7 of a
    // total of 3, and the bare string are dropped.
    EXPECT_EQ(model.StoredChildren(m.Key), 3u);

    // Members of an instance, and an array's elements by their dimensions.
    model.AddWatch("g", nlohmann::json::array({{{"id", "g"}}}));
    model.UpdateCollection("g", "array", "global", {2, 3}, false, "", "");
    TWatchItem g;
    model.FindWatch("g", g);
    model.EnsureChildren(g.Key, 6);
    model.ApplyPageItems(g, nlohmann::json::parse(R"([{"index":4,"value":"5","type":"integer"}])"));
    // With dimensions 2 by 3, flat index 4 is row 4 / 3 = 1 and column 4 % 3 = 1. The name shows
    // both, but the path keeps the flat index 4.
    EXPECT_EQ(model.Child(g, 4).Name, "g[1][1]");
    EXPECT_EQ(model.Child(g, 4).Path.dump(), R"([{"id":"g"},{"index":4}])");
}

TEST(WatchModel, OnlyTheElementsReceivedAreStored) {
    TWatchModel model;
    model.AddWatch("a", nlohmann::json::array({{{"id", "a"}}}));
    TWatchItem a;
    model.FindWatch("a", a);
    for (const std::int64_t total : {std::int64_t(10'000'000), std::int64_t(1) << 40}) {
        model.EnsureChildren(a.Key, total);
        model.ApplyPageItems(a, pageItems(0, 10));
        // Storage follows the items received, not the claimed total. The second total, 2 to the
        // power 40, does not fit 32 bits, so ChildTotal is capped at 2147483647.
        EXPECT_EQ(model.StoredChildren(a.Key), 10u);
        EXPECT_EQ(model.ChildTotal(a.Key),
                  std::int32_t(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max())));
    }
    // A collection that shrank forgets what lies past its end.
    model.EnsureChildren(a.Key, 5);
    // Elements 0 to 9 were stored; with the new total of 5, elements 0 to 4 stay.
    EXPECT_EQ(model.StoredChildren(a.Key), 5u);
}

TEST(WatchModel, ExpandabilityAndArrayIndexTexts) {
    // The value text counts as well as the type: an integer whose value starts with a brace can be
    // opened. Type names such as MyList or Sprite can be opened even with an empty value.
    for (const auto& [type, value, expected] : std::vector<std::tuple<const char*, const char*, bool>>{
             {"struct", "", true}, {"integer", "{1}", true}, {"integer", "3", false}, {"MyList", "", true},
             {"int[]", "", true}, {"Sprite", "", true}, {"string", "x", false}}) {
        EXPECT_EQ(TWatchModel::IsExpandable(type, value), expected) << type << " " << value;
    }
    struct Case {
        int index;
        std::vector<std::int32_t> dims;
        const char* text;
    };
    // Index 6 is one past the last element of a 2 by 3 array, and a zero dimension gives an error
    // text instead of a division. The product of the last dimensions is 2 to the power 40, so it
    // needs more than 32 bits; 5 then gives row 0, column 5.
    const Case cases[] = {{4, {}, "[4]"},         {4, {2, 3}, "[1][1]"},          {6, {2, 3}, "[Idx FueraDeRango:6]"},
                          {1, {0, 3}, "[ErrorEnDim:1]"}, {5, {1 << 20, 1 << 20}, "[0][5]"}};
    for (const Case& c : cases) EXPECT_EQ(TWatchModel::FormatArrayIndex(c.index, c.dims), c.text);
}

TEST(WatchModel, ExpressionsGiveTheVmsPath) {
    struct Case {
        const char* expression;
        const char* path;
    };
    // A plain name as index is passed on as its text, so a[i] carries "i". A call as index is left
    // out and just the base remains; a constant or an unfinished expression gives an empty path.
    const Case cases[] = {
        {"a.b[2]", R"([{"id":"a"},{"member":"b"},{"index":2}])"},
        {"a['k']", R"([{"id":"a"},{"index":"k"}])"},
        {"a[i]", R"([{"id":"a"},{"index":"i"}])"},
        {"a[f(x)]", R"([{"id":"a"}])"},
        {"42", "[]"},
        {"a[", "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uWatchExpression::BuildPathJson(uWatchExpression::Parse(c.expression).get()).dump(), c.path)
            << c.expression;
    }
    EXPECT_EQ(uWatchExpression::ExpressionText(uWatchExpression::Parse("a[i + 1].b").get()), "a[i + 1].b");
    EXPECT_EQ(uWatchExpression::ExpressionText(uWatchExpression::Parse("f(x, 'k')").get()), "f(x, 'k')");
}

TEST(PendingWatches, ArithmeticIsCheckedAndNeverTraps) {
    std::vector<TWatchDependency> deps(2);
    deps[0].Text = "s";
    deps[0].ValueText = "ab";
    deps[0].ValueType = "string";
    deps[0].Resolved = true;
    deps[1].Text = "i";
    deps[1].ValueText = "3";
    deps[1].ValueType = "integer";
    deps[1].Resolved = true;
    struct Case {
        const char* expression;
        bool ok;
        const char* value;
        const char* type;
    };
    // Integer division drops the fraction unless one side is a float, and plus joins when one side
    // is a string. The large cases leave the signed 64-bit range: the smallest value divided by -1
    // would be 2 to the power 63, and its remainder by -1 can trap on some processors, so both
    // must be refused before they are computed.
    const Case cases[] = {
        {"i + 1", true, "4", "integer"},
        {"7 / 2", true, "3", "integer"},
        {"7.0 / 2", true, "3.5", "float"},
        {"s + 1", true, "ab1", "string"},
        {"s - 1", false, "", ""},
        {"7 / 0", false, "", ""},
        {"7 % 0", false, "", ""},
        {"9223372036854775807 + 1", false, "", ""},
        {"-9223372036854775807 - 2", false, "", ""},
        {"4611686018427387904 * 2", false, "", ""},
        {"-9223372036854775808 / -1", false, "", ""},
        {"-9223372036854775808 % -1", false, "", ""},
        {"unknown + 1", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        QString value, type;
        const auto tree = uWatchExpression::Parse(c.expression);
        EXPECT_EQ(uPendingWatches::EvaluateConstant(tree.get(), deps, value, type), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(type, c.type);
        }
    }
}

TEST(PendingWatches, IndexExpressionsBecomeDependenciesAndFillThePath) {
    const auto tree = uWatchExpression::Parse("a[i][1 + 2][b.c]");
    TPendingWatchManager manager;
    TPendingWatch* watch = manager.AddWatch({}, "a[i][1 + 2][b.c]", uWatchExpression::Expression(tree.get()), tree,
                                            false, 0, 10, 1);
    ASSERT_TRUE(uPendingWatches::CollectDependencies(watch->AST, *watch));
    ASSERT_EQ(watch->Dependencies.size(), 3u);
    // Each bracket gives one dependency, from left to right. The constant 1 + 2 is one as well,
    // and b.c stays whole.
    EXPECT_EQ(watch->Dependencies[0].Text, "i");
    EXPECT_EQ(watch->Dependencies[1].Text, "1 + 2");
    EXPECT_EQ(watch->Dependencies[2].Text, "b.c");
    const char* values[] = {"3", "3", "k"};
    const char* types[] = {"integer", "integer", "string"};
    for (int d = 0; d < 3; ++d) {
        watch->Dependencies[std::size_t(d)].ValueText = values[d];
        watch->Dependencies[std::size_t(d)].ValueType = types[d];
        watch->Dependencies[std::size_t(d)].Resolved = true;
    }
    // The value type picks the JSON form: the text "3" of an integer becomes a number, the string
    // k stays quoted.
    EXPECT_EQ(uPendingWatches::BuildPendingPath(*watch).dump(),
              R"([{"id":"a"},{"index":3},{"index":3},{"index":"k"}])");
    EXPECT_TRUE(manager.RegisterDependency(watch, 0, 7));
    // There are three dependencies, numbered 0 to 2, so number 3 is refused.
    EXPECT_FALSE(manager.RegisterDependency(watch, 3, 8));
    TPendingWatch* found = nullptr;
    std::int32_t dep = -1;
    EXPECT_TRUE(manager.FindRequest(7, found, dep));
    EXPECT_EQ(found, watch);
    manager.DropOlderThan(2);
    // Dropping the watch must take its request along, or a late reply to request 7 would lead to a
    // watch that is gone.
    EXPECT_FALSE(manager.FindRequest(7, found, dep));
    EXPECT_EQ(manager.Count(), 0u);
}
