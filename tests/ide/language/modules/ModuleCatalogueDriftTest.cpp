// The native-module documentation against KivoVM's own tables: same modules,
// same members, same kinds, and the numbers the constants' texts quote.
#include "VmModuleTables.h"

#include "language/uLanguageModel.h"
#include "language/uModuleInfoManager.h"
#include "shell/LanguageServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

namespace {

// Words for the drift messages. The switch has no default, so a compiler that warns about
// unhandled enumerators can point out a new kind; the "?" is for values outside the enumeration.
const char* KindName(VmMemberKind k) {
    switch (k) {
    case VmMemberKind::Function: return "function";
    case VmMemberKind::Property: return "property";
    case VmMemberKind::Constant: return "constant";
    case VmMemberKind::SubModule: return "sub-module";
    }
    return "?";
}

// What the comparison needs of a documented member, with the kind already in the VM's terms.
struct DocMember {
    VmMemberKind Kind;
    std::string Description;
};
// Module name -> member name -> the member (overloads are one name).
using DocTable = std::map<std::string, std::map<std::string, DocMember>>;

DocTable ReadDocs(const TModuleInfoManager& docs) {
    DocTable table;
    for (const TSymbolNode* module : docs.GetModules()) {
        // The lookup creates the entry even when the module has no members, so an empty module
        // still counts as documented.
        auto& members = table[module->Name];
        for (const TSymbolNode* m : module->Children) {
            // Any node that is not a function, property or module is taken for a constant.
            VmMemberKind kind = m->Kind == ntFunction   ? VmMemberKind::Function
                                : m->Kind == ntProperty ? VmMemberKind::Property
                                : m->Kind == ntModule   ? VmMemberKind::SubModule
                                                        : VmMemberKind::Constant;
            // emplace keeps the first entry of a name, so kind and description come from the first
            // overload.
            members.emplace(m->Name, DocMember{kind, m->Description});
        }
    }
    return table;
}

// The n of a description ending in "(n).".
std::optional<long> QuotedNumber(const std::string& text) {
    // The shortest match, "(4).", has 4 characters. The size test must come first, because size()
    // - 2 would wrap around on a shorter text.
    if (text.size() < 4 || text.compare(text.size() - 2, 2, ").") != 0) return std::nullopt;
    const std::size_t open = text.rfind('(');
    if (open == std::string::npos) return std::nullopt;
    long n = 0;
    const char* first = text.data() + open + 1;
    const char* last = text.data() + text.size() - 2;
    auto [end, ec] = std::from_chars(first, last, n);
    // The number must fill the brackets: "(4)." gives 4, while "(4 ms)." stops before the bracket
    // and gives nothing.
    if (ec != std::errc() || end != last) return std::nullopt;
    return n;
}

// Every disagreement between the VM's tables and the documentation, one line
// each; empty when they agree.
std::vector<std::string> CatalogueDrift(const std::vector<VmModule>& vmModules, const DocTable& docs) {
    std::vector<std::string> out;
    std::set<std::string> vmNames;
    for (const VmModule& vm : vmModules) {
        vmNames.insert(vm.Name);
        auto doc = docs.find(vm.Name);
        if (doc == docs.end()) {
            out.push_back("module " + vm.Name + " is not documented");
            // One line stands for the whole module; its members are not listed as well.
            continue;
        }
        for (const VmMember& m : vm.Members) {
            auto d = doc->second.find(m.Name);
            const std::string where = vm.Name + "." + m.Name;
            if (d == doc->second.end()) {
                out.push_back(where + " is not documented");
                continue;
            }
            // Kind and number are checked separately, so one member can give two lines.
            if (d->second.Kind != m.Kind)
                out.push_back(where + " is a " + KindName(m.Kind) + " in the VM, documented as a " +
                              KindName(d->second.Kind));
            // Only a constant whose text quotes a number is compared; a text without one passes. A
            // quoted number also counts as drift when the VM has none. The VM's value is printed
            // as a double, so 5 against a quoted 4 reads "(4) but the VM gives 5.000000".
            if (auto n = QuotedNumber(d->second.Description); n && m.Kind == VmMemberKind::Constant &&
                                                               (!m.Number || *m.Number != static_cast<double>(*n)))
                out.push_back(where + " is documented as (" + std::to_string(*n) + ") but the VM gives " +
                              (m.Number ? std::to_string(*m.Number) : std::string("no number")));
        }
        for (const auto& documented : doc->second) {
            // A plain reference rather than a structured binding, which a lambda cannot capture
            // before C++20.
            const std::string& name = documented.first;
            const bool inVm = std::any_of(vm.Members.begin(), vm.Members.end(),
                                          [&](const VmMember& m) { return m.Name == name; });
            if (!inVm) out.push_back(vm.Name + "." + name + " is documented but the VM lacks it");
        }
    }
    // The other direction for whole modules; as docs is a sorted map, these lines come last and in
    // name order.
    for (const auto& [name, members] : docs) {
        (void)members;
        if (!vmNames.count(name)) out.push_back("module " + name + " is documented but the VM lacks it");
    }
    return out;
}

// Makes one string of the lines, so that a failed comparison with "" prints every disagreement at
// once.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The tables are read on the first call and then shared by the tests, which change copies only.
const std::vector<VmModule>& VmTables() {
    static const std::vector<VmModule> tables = ReadVmModules();
    return tables;
}

}  // namespace

TEST(ModuleCatalogueDrift, TheDocumentationHasExactlyTheVmsModulesMembersKindsAndNumbers) {
    const auto& vm = VmTables();
    // The fixed counts guard against a reader that finds too little. This one is an ASSERT because
    // back() on an empty vector is undefined.
    ASSERT_EQ(vm.size(), 21u);
    EXPECT_EQ(vm.back().Name, "_NativeStd");
    EXPECT_EQ(vm.back().Members.size(), 25u);
    TModuleInfoManager docs;
    EXPECT_EQ(Joined(CatalogueDrift(vm, ReadDocs(docs))), "");
}

// Each case changes a copy of one side and expects exactly one line, so the unchanged rest has to
// agree as well.
TEST(ModuleCatalogueDrift, AMemberAddedOnEitherSideOrChangedIsFound) {
    const auto& vm = VmTables();
    TModuleInfoManager docs;
    const DocTable table = ReadDocs(docs);

    std::vector<VmModule> moreInVm = vm;
    moreInVm[0].Members.push_back({"extra", VmMemberKind::Function, std::nullopt});
    EXPECT_EQ(CatalogueDrift(moreInVm, table), std::vector<std::string>{moreInVm[0].Name + ".extra is not documented"});

    DocTable moreInDocs = table;
    // This relies on MQTT being documented: operator[] would otherwise add a new module. The cases
    // below use at() for the member, which throws if the name is gone.
    moreInDocs["MQTT"].emplace("extra", DocMember{VmMemberKind::Function, ""});
    EXPECT_EQ(CatalogueDrift(vm, moreInDocs),
              std::vector<std::string>{"MQTT.extra is documented but the VM lacks it"});

    DocTable otherKind = table;
    otherKind["Display"].at("fps").Kind = VmMemberKind::Function;
    EXPECT_EQ(CatalogueDrift(vm, otherKind),
              std::vector<std::string>{"Display.fps is a property in the VM, documented as a function"});

    DocTable otherNumber = table;
    otherNumber["Sound"].at("S0").Description = "First PCM sample channel identifier (4).";
    EXPECT_EQ(CatalogueDrift(vm, otherNumber),
              std::vector<std::string>{"Sound.S0 is documented as (4) but the VM gives 5.000000"});

    DocTable extraModule = table;
    // The lookup alone adds a module without members, enough to reach the last loop of
    // CatalogueDrift.
    extraModule["Extra"];
    EXPECT_EQ(CatalogueDrift(vm, extraModule), std::vector<std::string>{"module Extra is documented but the VM lacks it"});
}

TEST(ModuleCatalogueDrift, TheAnalyzersStartUpModuleNamesAreTheVms) {
    TKivoLanguageModel model;
    SetLanguageModel(&model);
    const QStringList known = KnownModuleNames();
    // The model is local to this test, so the global is cleared before it goes; the names are
    // already held in a list of their own.
    SetLanguageModel(nullptr);
    QStringList vmNames;
    for (const VmModule& m : VmTables())
        if (m.Name != "_NativeStd") vmNames.append(QString::fromStdString(m.Name));
    // Lists compare element by element, so the names must also come in the order of the VM's
    // tables, with _NativeStd left out.
    EXPECT_EQ(known, vmNames);
}
