// The native-module documentation's queries and text cleaning, and the
// catalogue's shape.
#include "language/uModuleInfoManager.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Joins n copies of s, so n counts repeats and not bytes: Repeat("°", 72) is 144 bytes long. Zero
// or a negative n gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. "°" is
// the two bytes C2 B0: C2 is counted and B0 is not, so it adds one.
std::size_t Characters(const std::string& s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Finds the nth child of that exact name, counting from 0, or null. The counter goes down only on
// a name match because && tests the name first, so nth = 1 asks for the second overload whatever
// lies between the two. The parent must not be null.
const TSymbolNode* Child(const TSymbolNode* parent, const std::string& name, int nth = 0) {
    for (const TSymbolNode* c : parent->Children)
        if (c->Name == name && nth-- == 0) return c;
    return nullptr;
}

}  // namespace

TEST(ModuleInfoManager, CleanDescriptionTrimsJoinsAndCutsByCharacters) {
    // 64 characters, a blank, then 8 more: the cut falls at the blank (position 65).
    const std::string at65 = Repeat("a", 64) + " " + Repeat("b", 8);
    // A blank at position 70, past the 69 the cut looks at, and one at 60.
    const std::string blankAt70 = Repeat("c", 59) + " " + Repeat("d", 9) + " " + Repeat("e", 3);
    // The limit is 72 characters with the dots included: a longer text keeps at most 69 and gains
    // three. The cut prefers the last blank in reach and drops it, so at65 ends in "a..." and not
    // in "a ...".
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {Repeat("x", 72), Repeat("x", 72)},                               // exactly 72: whole
        {at65, Repeat("a", 64) + "..."},                                  // 73: cut at the last blank <= 69
        {Repeat("y", 100), Repeat("y", 69) + "..."},                      // no blank: 69 characters
        {blankAt70, Repeat("c", 59) + "..."},
        {"two\r\nwords", "two words"},                                    // CR LF is one blank
        {"  \t\x01 lead and\ttab  trail \n", "lead and tab trail"},
        {"many     blanks", "many blanks"},
        {Repeat("°", 72), Repeat("°", 72)},                               // 144 bytes, 72 characters
        {Repeat("°", 100), Repeat("°", 69) + "..."},                      // never inside a sequence
        {Repeat("é", 60) + " " + Repeat("é", 20), Repeat("é", 60) + "..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        // False asks for the short form; true, as below the loop, leaves the length alone.
        const std::string got = TModuleInfoManager::CleanDescription(c.in, false);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_LE(Characters(got), 72u);
    }
    // The full form skips the cut but still joins blanks: CR, LF and the space after them become
    // one.
    EXPECT_EQ(TModuleInfoManager::CleanDescription(Repeat("y", 100), true), Repeat("y", 100));
    EXPECT_EQ(TModuleInfoManager::CleanDescription("a\r\n b", true), "a b");
}

TEST(ModuleInfoManager, LookupsByNameAndPath) {
    TModuleInfoManager docs;
    const TSymbolNode* display = docs.FindByPath("Display");
    ASSERT_NE(display, nullptr);
    // Two modules differ only by case and depth: Display's sub-module "draw", which has no members
    // of its own, and the top-level "Draw". The lookups below are told apart by which of the two
    // they return.
    const TSymbolNode* subDraw = Child(display, "draw");
    const TSymbolNode* draw = docs.FindByPath("Draw");
    ASSERT_NE(subDraw, nullptr);
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(subDraw->Kind, ntModule);
    EXPECT_TRUE(subDraw->Children.empty());

    // A path starts at the top level, so "draw" gives the top-level Draw. Case is ignored and
    // empty segments are skipped: "display..DRAW." is read as display, then draw. A path with
    // nothing but dots has no segment left and gives null.
    struct Case {
        const char* path;
        const TSymbolNode* want;
    } paths[] = {
        {"draw", draw}, {"Display.draw", subDraw}, {"display..DRAW.", subDraw}, {"Display.open", nullptr},
        {"...", nullptr}, {"", nullptr}, {"Math.abs", nullptr}, {"nosuch", nullptr}, {"draw.line", nullptr},
    };
    for (const Case& c : paths) EXPECT_EQ(docs.FindByPath(c.path), c.want) << c.path;

    // Depth first: Display's sub-module comes before the later top-level Draw.
    EXPECT_EQ(docs.FindModule("draw"), subDraw);
    // FindModule ignores case as FindByPath does, but it also searches below the top level, hence
    // the different answer for the same name.
    EXPECT_EQ(docs.FindModule("DRAW"), subDraw);
    EXPECT_EQ(docs.FindModule("math"), docs.FindByPath("Math"));
    EXPECT_EQ(docs.FindModule("open"), nullptr);
    // IsModule compares case exactly and looks at top-level modules alone: "draw" is refused
    // although Display has a sub-module spelled just so.
    EXPECT_FALSE(docs.IsModule("math"));
    EXPECT_TRUE(docs.IsModule("Math"));
    EXPECT_FALSE(docs.IsModule("draw"));

    // GetMembers resolves its argument as a path, so "draw" means the top-level module here and
    // not the one FindModule gives. The order of the members is compared too.
    EXPECT_EQ(docs.GetMembers("draw"), TSymbolList(draw->Children.begin(), draw->Children.end()));
    EXPECT_TRUE(docs.GetMembers("Display.open").empty());
    EXPECT_EQ(docs.GetModules().size(), 21u);

    // The lookup ignores case, but the node keeps the catalogue's own spelling.
    const TSymbolNode* len = docs.FindNativeStd("LEN");
    ASSERT_NE(len, nullptr);
    EXPECT_EQ(len->Name, "len");
    EXPECT_EQ(docs.FindNativeStd("print"), nullptr);
}

TEST(ModuleInfoManager, ReturnTypesAreTrimmedAndOnlyOnFunctions) {
    TModuleInfoManager docs;
    TSymbolNode* bitmap = docs.FindByPath("Bitmap");
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(Child(bitmap, "load")), "Bitmap");
    // A function without a documented return type, a null node and a node that is a module give
    // the same empty answer, so callers need no check beforehand.
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(Child(bitmap, "writeHeader")), "");
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(nullptr), "");
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(bitmap), "");

    // The trimmed type name is kept in the node's Value, marked by vtIdentifier. A name of blanks
    // alone trims to nothing and is marked vtNil, which GetReturnTypeName reports as empty.
    TSymbolNode* fn = docs.AddFunctionWithReturn(bitmap, "probe", "()", "d", "  \tList \n");
    EXPECT_EQ(fn->Value, "List");
    EXPECT_EQ(fn->ValueType, vtIdentifier);
    TSymbolNode* none = docs.AddFunctionWithReturn(bitmap, "probe2", "()", "d", " \t ");
    EXPECT_EQ(none->ValueType, vtNil);
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(none), "");
}

TEST(ModuleInfoManager, DescriptionsAreShortUnlessFullOnesAreAsked) {
    // The flag is fixed when the manager is built: the default shortens descriptions, true keeps
    // them whole.
    const TModuleInfoManager shortDocs, fullDocs(true);
    const TSymbolNode* shortUpdate = Child(shortDocs.FindByPath("Display"), "update");
    const TSymbolNode* fullUpdate = Child(fullDocs.FindByPath("Display"), "update");
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(fullUpdate->Description.rfind("Refreshes the screen content", 0), 0u);
    EXPECT_NE(fullUpdate->Description.find("otherwise it returns true."), std::string::npos);
    EXPECT_LE(Characters(shortUpdate->Description), 72u);
    // Taking the last three bytes is enough because the dots are ASCII, even where the text before
    // them is not.
    EXPECT_EQ(shortUpdate->Description.substr(shortUpdate->Description.size() - 3), "...");
    // The degree signs of orientation's text count as one character each.
    EXPECT_EQ(Child(shortDocs.FindByPath("Display"), "orientation")->Description,
              "Sets or gets the screen rotation mode (0=0°, 1=90°, 2=180°, 3=270°).");
}

TEST(ModuleInfoManager, TheCatalogueHasTheVmsModulesInOrder) {
    TModuleInfoManager docs;
    const TSymbolList modules = docs.GetModules();
    const char* order[] = {"Display", "File", "JSON", "Math", "Draw", "Bytes", "Bitmap", "Sprite", "GPIO", "GC", "Http",
                           "MQTT", "GridMap", "Timer", "Input", "I2C", "Scene", "Power", "LED", "Sound", "_NativeStd"};
    // Fatal on purpose: the loop below indexes order by the module count and would run past its
    // end if the catalogue were longer.
    ASSERT_EQ(modules.size(), std::size(order));
    for (std::size_t i = 0; i < modules.size(); ++i) EXPECT_EQ(modules[i]->Name, order[i]);

    // The totals take in direct children of the top-level modules only. Display's sub-module is
    // thus counted once, as the single ntModule.
    std::map<TNodeType, int> totals;
    for (const TSymbolNode* m : modules) {
        EXPECT_EQ(m->Kind, ntModule);
        EXPECT_FALSE(m->Description.empty()) << m->Name;
        for (const TSymbolNode* c : m->Children) {
            ++totals[c->Kind];
            EXPECT_FALSE(c->Description.empty()) << m->Name << "." << c->Name;
            EXPECT_FALSE(c->Token) << c->Name;
            // A constant's Value stays empty; its number stands in the description instead, as in
            // "Collider shape: Circular (2).".
            if (c->Kind == ntConstant) {
                EXPECT_TRUE(c->Value.empty()) << c->Name;
            }
        }
    }
    EXPECT_EQ(totals[ntFunction], 249);
    EXPECT_EQ(totals[ntConstant], 58);  // with Display's view_width and view_height
    EXPECT_EQ(totals[ntProperty], 62);
    EXPECT_EQ(totals[ntModule], 1);

    const TSymbolNode* sprite = docs.FindByPath("Sprite");
    std::map<TNodeType, int> spriteKinds;
    for (const TSymbolNode* c : sprite->Children) ++spriteKinds[c->Kind];
    EXPECT_EQ(sprite->Children.size(), 59u);
    // The three kinds add up to the 59 children (15 + 6 + 38), so Sprite has no member of another
    // kind.
    EXPECT_EQ(spriteKinds[ntFunction], 15);
    EXPECT_EQ(spriteKinds[ntConstant], 6);
    EXPECT_EQ(spriteKinds[ntProperty], 38);
    EXPECT_NE(Child(sprite, "new", 1), nullptr);
    EXPECT_EQ(Child(sprite, "RECTANGLE")->Description, "Collider shape: Rectangular (1).");
    EXPECT_EQ(Child(sprite, "CIRCLE")->Description, "Collider shape: Circular (2).");

    const TSymbolNode* bitmap = docs.FindByPath("Bitmap");
    EXPECT_EQ(Child(bitmap, "load", 0)->Signature, "(filename)");
    EXPECT_EQ(Child(bitmap, "load", 1)->Signature, "(filename, tcolor)");
    EXPECT_EQ(TModuleInfoManager::GetReturnTypeName(Child(bitmap, "load", 1)), "Bitmap");

    const TSymbolNode* mqtt = docs.FindByPath("MQTT");
    // Fatal, since the fixed indexes 5 to 7 below need all eight children.
    ASSERT_EQ(mqtt->Children.size(), 8u);
    EXPECT_EQ(mqtt->Children[5]->Name, "pubinfo");
    EXPECT_EQ(mqtt->Children[6]->Name, "intStats");
    EXPECT_EQ(mqtt->Children[7]->Name, "resetIntStats");

    const TSymbolNode* sound = docs.FindByPath("Sound");
    EXPECT_EQ(Child(sound, "S0")->Description, "First PCM sample channel identifier (5).");
    EXPECT_EQ(Child(sound, "S1")->Description, "Second PCM sample channel identifier (6).");
    EXPECT_EQ(docs.FindNativeStd("vmerror")->Description, "Returns the last VM error code and resets it to 0 (no error).");
    EXPECT_EQ(docs.FindNativeStd("chr")->Signature, "(code)");
}
