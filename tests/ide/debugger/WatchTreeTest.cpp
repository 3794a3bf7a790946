// The watch tree over a real paused KivoVM: values, collections page by
// page, pending watches, and replies that arrive too late for their row.
#include "DebugTestSupport.h"

#include "debugger/uWatchTreeManager.h"
#include "shell/uDebuggerProtocol.h"

#include <QFont>

namespace {

const QByteArray kValues =
    "struct Point\n"                        // 1
    "  var x = 1, y = 2\n"                  // 2
    "end\n"                                 // 3
    "class Node\n"                          // 4
    "  def init(v)\n"                       // 5
    "    this.v = v;\n"                     // 6
    "    this.inner = Point();\n"           // 7
    "  end\n"                               // 8
    "end\n"                                 // 9
    "func f(x)\n"                           // 10
    "  return x + 1;\n"                     // 11
    "end\n"                                 // 12
    "var n = 42;\n"                         // 13
    "var fl = 0.1;\n"                       // 14
    "var s = \"h\xc3\xa9llo w\xc3\xb6rld\";\n"  // 15
    "var l3 = [1, 2, 3];\n"                 // 16
    "var m = {\"a\": 1, 2: \"two\"};\n"     // 17
    "var q = {\"say \\\"hi\\\"\": [7, 8]};\n"  // 18
    "var o = Node(5);\n"                    // 19
    "var a = Node(1);\n"                    // 20
    "a.self = a;\n"                         // 21
    "var big = [];\n"                       // 22
    "for (var k = 0; k < 1000; k++)\n"      // 23
    "  big.append(k);\n"                    // 24
    "end\n"                                 // 25
    "var i = 3;\n"                          // 26
    "var key = \"a\";\n"                    // 27
    "var x = 2; var lists = [[1], [2, 3]];\n"  // 28
    "println(\"done\");\n"                  // 29
    "println(\"after\");\n";                // 30

class WatchFixture : public DebugFixture {
protected:
    void SetUp() override {
        DebugFixture::SetUp();
        tree = std::make_unique<TWatchTreeManager>(model, session.get());
        // The tree asks for the page size through this callback, so a test changes pageSize and
        // the tree picks it up the next time it asks.
        tree->PageSizeSource = [this] { return pageSize; };
        session->SetEventHandler([this](std::int32_t kind, const QByteArray& body) {
            // This handler replaces the one from DebugFixture, so it has to record events itself;
            // without that, nextStop() would see nothing and time out.
            events.push_back({kind, body});
            // Errors are picked out by the body before the kind is looked at, so a page request
            // that failed goes to the error handler and not to HandlePage.
            if (body.contains("\"error\"")) {
                tree->HandleEvaluationError(body);
            } else if (kind == EVENT_VARIABLE) {
                tree->HandleEvaluationResult(body);
            } else if (kind == EVENT_PAGE) {
                tree->HandlePage(body);
            }
        });
    }
    void TearDown() override {
        // The tree was given a plain pointer to the session, which the base class destroys, so the
        // tree has to go first.
        tree.reset();
        DebugFixture::TearDown();
    }
    // The program paused at line 29.
    void pause() {
        write("main.kvo", kValues);
        ASSERT_EQ(compile(), "");
        session->AddBreakpoint("main.kvo", 29);
        ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
        ASSERT_EQ(nextStop(), 29) << joinedLog().toStdString();
    }
    // Until every reply is in.
    bool answered() {
        // Both counts must reach zero: a pending watch is counted apart from the requests, because
        // it waits for its index values before its own value can be asked for.
        return WaitUntil([&] { return tree->OutstandingRequests() == 0 && tree->Pending().Count() == 0; }, 10000);
    }
    // Looks the row up by name and gives an invalid index when there is none, which the tests use
    // to notice a missing root.
    QModelIndex root(const QString& name) {
        for (int r = 0; r < tree->rowCount(); ++r) {
            if (tree->Item(tree->index(r, 0)).Name == name) return tree->index(r, 0);
        }
        return {};
    }
    // The typed expression doubles as the root's name, so the new row is found by the same text.
    QModelIndex watch(const QString& expression) {
        EXPECT_TRUE(tree->AddWatch(expression, uWatchExpression::Parse(expression)));
        EXPECT_TRUE(answered());
        return root(expression);
    }
    // Gives back the index it was handed, so open(watch("q")) adds, waits, opens and waits again
    // before a child is read.
    QModelIndex open(const QModelIndex& row) {
        EXPECT_TRUE(tree->Expand(row));
        EXPECT_TRUE(answered());
        return row;
    }
    QString cell(const QModelIndex& row, int column) {
        return tree->data(row.siblingAtColumn(column), Qt::DisplayRole).toString();
    }
    QModelIndex child(const QModelIndex& row, int r) { return tree->index(r, 0, row); }
    // The last row below an open collection is the paging row, so a list of three elements has
    // four rows.
    QModelIndex paging(const QModelIndex& row) { return child(row, tree->rowCount(row) - 1); }
    QStringList childNames(const QModelIndex& row) {
        QStringList names;
        // Stopping one short leaves out the paging row, and a row without children gives an empty
        // list.
        for (int r = 0; r + 1 < tree->rowCount(row); ++r) names << tree->Item(child(row, r)).Name;
        return names;
    }

    // Declared before the tree, so the model still exists whenever the tree is destroyed.
    TWatchModel model;
    std::unique_ptr<TWatchTreeManager> tree;
    std::int32_t pageSize = 10;
};

using WatchTree = WatchFixture;

}  // namespace

TEST_F(WatchTree, ShowsValuesOfAPausedProgram) {
    pause();
    struct Case {
        const char* expression;
        const char* value;  // empty: not checked
        const char* type;
        bool expandable;
    };
    // The float is shown with 17 significant digits, which is why 0.1 reads 0.10000000000000001.
    // An unknown name still gets a row, marked by its type and without an expander. An empty type
    // is not checked either.
    const Case cases[] = {
        {"n", "42", "integer", false},
        {"fl", "0.10000000000000001", "float", false},
        {"s", "h\xc3\xa9llo w\xc3\xb6rld", "string", false},
        {"l3", "", "list", true},
        {"m", "", "map", true},
        {"o", "", "", true},
        {"nothing_here", "", "variable_not_found", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const QModelIndex row = watch(c.expression);
        ASSERT_TRUE(row.isValid());
        if (*c.value) {
            EXPECT_EQ(cell(row, 1), QString::fromUtf8(c.value));
        }
        if (*c.type) {
            EXPECT_EQ(cell(row, 2), c.type);
        }
        EXPECT_EQ(tree->hasChildren(row), c.expandable);
    }

    const QModelIndex l3 = open(root("l3"));
    EXPECT_EQ(childNames(l3), QStringList({"l3[0]", "l3[1]", "l3[2]"}));
    EXPECT_EQ(cell(child(l3, 2), 1), "3");
    EXPECT_EQ(cell(paging(l3), 0), "Page 1/1");
    // Three elements fit on one page of ten, so there is nowhere to go and the buttons stay
    // hidden.
    EXPECT_FALSE(tree->ShowsButtons(paging(l3)));

    const QModelIndex m = open(root("m"));
    QStringList keys = childNames(m);
    // Sorting keeps the test free of the map's own order. The quote character sorts before the
    // digit, so the string key comes first.
    keys.sort();
    EXPECT_EQ(keys, QStringList({R"(m["a"])", "m[2]"}));

    const QModelIndex o = open(root("o"));
    EXPECT_EQ(childNames(o), QStringList({"o.v", "o.inner"}));
    // The second member is itself an object, so this opens a child of a child and checks that
    // names grow from the whole chain.
    const QModelIndex inner = open(child(o, 1));
    EXPECT_EQ(childNames(inner), QStringList({"o.inner.x", "o.inner.y"}));
    EXPECT_EQ(cell(child(inner, 1), 1), "2");

    // A key holding double quotes (the literal keeps its backslashes): shown
    // with each quote escaped, and opened by its own path, not by that name.
    const QModelIndex q = open(watch("q"));
    // In this raw string both backslashes are real characters: the key already holds one before
    // each quote, and escaping the quote puts in another.
    const QString element = R"(q["say \\"hi\\""])";
    ASSERT_EQ(childNames(q), QStringList({element}));
    const QModelIndex list = open(child(q, 0));
    EXPECT_EQ(childNames(list), QStringList({element + "[0]", element + "[1]"}));
    EXPECT_EQ(cell(child(list, 1), 1), "8");

    const QModelIndex a = open(watch("a"));
    QModelIndex self;
    for (int r = 0; r + 1 < tree->rowCount(a); ++r) {
        // Searched by name, because the place of the member among the children is not what is
        // being tested.
        if (tree->Item(child(a, r)).Name == "a.self") self = child(a, r);
    }
    ASSERT_TRUE(self.isValid()) << childNames(a).join(',').toStdString();
    EXPECT_EQ(cell(self, 1), "cyclic reference");
    EXPECT_TRUE(tree->data(self.siblingAtColumn(1), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(tree->hasChildren(self));
    // a.self leads back to a, so it could be opened without end. The row therefore has no
    // expander, and a direct call to Expand is refused as well.
    EXPECT_FALSE(tree->Expand(self));
}

TEST_F(WatchTree, OpensALargeListPageByPage) {
    pause();
    const QModelIndex big = open(watch("big"));
    // 1000 elements at ten a page make 100 pages.
    EXPECT_EQ(cell(paging(big), 0), "Page 1/100");
    EXPECT_EQ(cell(paging(big), 2), "Items : 1000");
    EXPECT_FALSE(tree->CanGoPrevious(paging(big)));
    ASSERT_TRUE(tree->CanGoNext(paging(big)));
    tree->NextPage(paging(big));
    // NextPage just sends the request; the rows may be read only after its reply.
    ASSERT_TRUE(answered());
    QStringList second;
    for (int k = 10; k < 20; ++k) second << QString("big[%1]").arg(k);
    EXPECT_EQ(childNames(big), second);
    EXPECT_EQ(cell(child(big, 9), 1), "19");
    // GoToPage counts from 0 while the label counts from 1, so 99 is shown as Page 100/100 and
    // holds elements 990 to 999.
    EXPECT_TRUE(tree->GoToPage(big, 99));
    ASSERT_TRUE(answered());
    EXPECT_EQ(cell(paging(big), 0), "Page 100/100");
    EXPECT_EQ(cell(child(big, 9), 1), "999");
    EXPECT_FALSE(tree->CanGoNext(paging(big)));
    // Three pages were visited, the first, the second and the last, so at most 3 * 10 elements may
    // be kept out of 1000.
    EXPECT_LE(model.StoredChildren("big"), 30u);

    // A new page size, as the window's choice rebuilds the tree.
    pageSize = 50;
    tree->Rebuild();
    ASSERT_TRUE(answered());
    // The rebuild goes back from the last page to the first, and 1000 / 50 gives 20 pages. The
    // open collection then has 50 elements and the paging row, 51 rows.
    EXPECT_EQ(cell(paging(big), 0), "Page 1/20");
    EXPECT_EQ(tree->rowCount(big), 51);
    EXPECT_EQ(cell(child(big, 49), 1), "49");
}

TEST_F(WatchTree, PendingWatchesReadTheirIndexesFirst) {
    pause();
    struct Case {
        const char* expression;
        const char* value;  // empty: only an answer is checked
        const char* type;
    };
    // Each element of big equals its index and i is 3, so big[i + 1] is 4. The nested case needs
    // two rounds: i - 1 is 2, l3[2] is 3, and then big[3] is 3.
    const Case cases[] = {
        {"big[i]", "3", "integer"},
        {"big[i + 1]", "4", "integer"},
        {"big[1 + 2]", "3", "integer"},
        {"m[key]", "1", "integer"},
        {"big[l3[i - 1]]", "3", "integer"},
        // The index cannot be computed here: the VM is asked with the error text.
        {"big[f(x)]", "", ""},
        {"big[7 / 0]", "", ""},
        {"big[9223372036854775807 + i]", "", ""},
        {"big[-9223372036854775808 / -1]", "", ""},
        {"big[-9223372036854775808 % -1]", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const QModelIndex row = watch(c.expression);
        ASSERT_TRUE(row.isValid());
        // Even an index that cannot be computed must end in an answer, or the row would wait
        // forever.
        EXPECT_TRUE(tree->Item(row).HasValue);
        if (*c.value) {
            EXPECT_EQ(cell(row, 1), c.value);
            EXPECT_EQ(cell(row, 2), c.type);
        } else {
            // No element may be shown for these; an integer here would mean that a wrong index was
            // used.
            EXPECT_NE(cell(row, 2), "integer");
        }
    }
    // A pending watch opened as a collection.
    const QModelIndex nested = open(watch("lists[x - 1]"));
    // x is 2, so the list read is lists[1], which is [2, 3]. The children keep the typed x - 1 in
    // their names, not the computed 1.
    EXPECT_EQ(childNames(nested), QStringList({"lists[x - 1][0]", "lists[x - 1][1]"}));
    EXPECT_EQ(cell(child(nested, 1), 1), "3");
}

TEST_F(WatchTree, LateRepliesNeverReachTheWrongRow) {
    pause();
    // Collapsed and deleted while their requests are out.
    const QModelIndex big = watch("big");
    ASSERT_TRUE(tree->Expand(big));
    // The page is still on its way when the row closes, so its reply must not put rows back below
    // it.
    tree->Collapse(big);
    EXPECT_TRUE(answered());
    EXPECT_EQ(tree->rowCount(big), 0);
    ASSERT_TRUE(tree->AddWatch("n", uWatchExpression::Parse("n")));
    ASSERT_TRUE(tree->DeleteRow(root("n")));
    EXPECT_TRUE(answered());
    // The reply for a deleted root must not bring the root back either.
    EXPECT_EQ(model.IndexOf("n"), -1);

    // A root l3[0] beside the element l3[0] of l3: each keeps its own reply.
    const QModelIndex first = watch("l3[0]");
    // Both rows carry the name l3[0], so a reply matched by name alone could land on the wrong
    // one.
    const QModelIndex l3 = open(watch("l3"));
    EXPECT_EQ(cell(first, 1), "1");
    EXPECT_FALSE(tree->hasChildren(first));
    EXPECT_EQ(tree->rowCount(l3), 4);
    EXPECT_EQ(cell(child(l3, 0), 1), "1");

    // A page size change while a page is on its way.
    ASSERT_TRUE(tree->Expand(big));
    pageSize = 20;
    ASSERT_TRUE(answered());
    // The row was opened at ten a page, but the size in force at the end counts: 1000 / 20 is 50
    // pages, with 20 elements and the paging row.
    EXPECT_EQ(cell(paging(big), 0), "Page 1/50");
    EXPECT_EQ(tree->rowCount(big), 21);

    // Continue right after a refresh: what was asked at the pause is not
    // taken for the next one.
    tree->RefreshAll();
    // Makes sure that replies really are outstanding when the program goes on; otherwise the
    // checks below would pass without testing anything.
    ASSERT_GT(tree->OutstandingRequests(), 0u);
    ASSERT_TRUE(session->Continue());
    // -1 means that the event of kind 4 came instead of another pause.
    EXPECT_EQ(nextStop(), -1);
    // Gives late replies time to arrive, so that the missing value below shows they were turned
    // away and not just slow.
    Settle(200);
    EXPECT_FALSE(tree->data(first, TWatchTreeManager::HasValueRole).toBool());
    EXPECT_EQ(tree->data(first.siblingAtColumn(1), Qt::ForegroundRole).value<QColor>(), QColor(0xCC, 0x66, 0x66));
}

TEST_F(WatchTree, APageThatFailsLeavesTheRowsNewValue) {
    // v is a list at the first stop and the integer 5 at the second. The row is open in between,
    // so the refresh also asks for a page that no longer exists.
    write("main.kvo", "var v = [1, 2, 3];\nprintln(1);\nv = 5;\nprintln(2);\n");
    ASSERT_EQ(compile(), "");
    session->AddBreakpoint("main.kvo", 2);
    session->AddBreakpoint("main.kvo", 4);
    ASSERT_TRUE(session->StartSession(KIVO_VM_BINARY, program()));
    ASSERT_EQ(nextStop(), 2) << joinedLog().toStdString();
    const QModelIndex v = open(watch("v"));
    ASSERT_EQ(tree->rowCount(v), 4);
    ASSERT_TRUE(session->Continue());
    ASSERT_EQ(nextStop(), 4);
    // The refresh asks for the value and for the open page; the page's
    // error reply comes after the value that made the row plain.
    tree->RefreshAll();
    ASSERT_TRUE(answered());
    // The page's error must not replace the value and type that came before it.
    EXPECT_EQ(cell(v, 1), "5");
    EXPECT_EQ(cell(v, 2), "integer");
    EXPECT_FALSE(tree->hasChildren(v));
}

TEST_F(WatchTree, BadRepliesChangeNothing) {
    // No session is started, so the row keeps its "..." and a reply taken by mistake would show in
    // the cell.
    ASSERT_TRUE(tree->AddWatch("n", uWatchExpression::Parse("n")));
    const QModelIndex n = root("n");
    struct Case {
        const char* reply;
        bool pageOnly;  // a valid variable reply, but no page
    };
    // The reply with request_id 999 is well formed and names n, yet it must be refused because
    // that id was never given out; falling back to the name would be wrong there. The two page
    // cases have items that are no array, and an error beside the items.
    const Case cases[] = {{"", false},
                          {"not json", false},
                          {"[1, 2]", false},
                          {R"({"request_id": 1})", false},
                          {R"({"n": 5})", false},
                          {R"({"n": {"value": )", false},
                          {R"({"request_id": 999, "n": {"value": "5", "type": "integer"}})", false},
                          {R"({"request_id": "x", "error": 3})", false},
                          {R"({"n": {"items": 7, "total_items": 5}})", true},
                          {R"({"n": {"error": "no", "items": []}})", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        if (!c.pageOnly) {
            tree->HandleEvaluationResult(c.reply);
            tree->HandleEvaluationError(c.reply);
        }
        tree->HandlePage(c.reply);
        EXPECT_EQ(cell(n, 1), "...");
        EXPECT_FALSE(tree->hasChildren(n));
    }
    // A reply without an id goes by name, and a page that claims millions
    // shows its first page and keeps only that.
    tree->HandlePage(R"({"n": {"type": "list", "page_index": 0, "page_size": 10, "total_items": 3000000000,
                       "items": [{"index": 0, "value": "7", "type": "integer"}]}})");
    EXPECT_TRUE(tree->hasChildren(n));
    ASSERT_TRUE(tree->Expand(n));
    // The claimed 3000000000 does not fit a signed 32-bit count, so it is capped at 2147483647.
    EXPECT_EQ(cell(paging(n), 2), "Items : 2147483647");
    EXPECT_EQ(cell(child(n, 0), 1), "7");
    // One item came, so the next row shows the loading text and takes up no storage.
    EXPECT_EQ(cell(child(n, 1), 1), "Loading...");
    EXPECT_EQ(model.StoredChildren("n"), 1u);
}
