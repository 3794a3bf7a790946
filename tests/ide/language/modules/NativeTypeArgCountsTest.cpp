// The value types' documented methods against KivoVM's own: the same names,
// and every argument count from none to four refused by the VM exactly when
// the documented parameter list does not allow it.
#include "core/intern.h"
#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"
#include "language/uKIVONativeTypesInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Only an exception of this one name counts as a refusal. Any other result, another exception
// included, means that the argument count was accepted, which matters because the test passes nil
// for arguments of any type.
bool RefusesArgCount(Value result) {
    if (!is_obj_kind(ObjType::Exception, result)) return false;
    return std::strcmp(as_cstring(make_obj(as<ObjException>(result)->name)), "ERR_INVALID_ARG_NUMBER") == 0;
}

TEST(NativeTypeArgCounts, DocumentedParameterListsAreTheVmsArgumentCounts) {
    init_vm();
    struct Kind {
        TypeMethods Table;
        const char* Type;
        Value Receiver;
    } kinds[] = {
        {TypeMethods::Integer, "Integer", make_int(5)},
        {TypeMethods::Float, "Float", make_float(2.5)},
        {TypeMethods::String, "String", make_obj(copy_string("a,b"))},
        {TypeMethods::List, "List", make_obj(new_list())},
        {TypeMethods::Map, "Map", make_obj(new_map())},
        {TypeMethods::Nil, "Nil", NIL_VAL},
    };
    // The receivers stay on the VM's stack while the natives run, so that they remain reachable;
    // the drop after the loop takes off the same number.
    for (Kind& k : kinds) push(k.Receiver);
    const TNativeTypeInfoManager docs;
    for (const Kind& k : kinds) {
        std::set<std::string> vmNames, docNames;
        for (const TSymbolNode* m : docs.GetMethods(k.Type)) docNames.insert(m->Name);
        const Table& methods = *method_table(k.Table);
        // The walk goes over the raw slots up to the capacity, so unused ones turn up too and are
        // passed over by the key check.
        for (int32_t i = 0; i < methods.capacity; ++i) {
            const Entry& e = methods.entries[i];
            if (!is_string(e.key) || !is_obj_kind(ObjType::Native, e.value)) continue;
            const std::string name = as_cstring(e.key);
            vmNames.insert(name);
            const TSymbolNode* doc = docs.FindMethod(k.Type, name);
            // A name without documentation is not lost: the comparison of the two sets after the
            // loop reports it.
            if (!doc) continue;
            int lo = 0, hi = 0;
            ASSERT_TRUE(SignatureArgRange(doc->Signature, lo, hi)) << k.Type << "." << name;
            for (int argc = 0; argc <= 4; ++argc) {
                // Slot 0 holds the receiver, which argc does not count, so four arguments need
                // five slots. They are filled anew for each call, in case a native writes to them.
                Value args[5] = {k.Receiver, NIL_VAL, NIL_VAL, NIL_VAL, NIL_VAL};
                const bool refused = RefusesArgCount(as<ObjNative>(e.value)->function(argc, args));
                // Both bounds are allowed counts: with lo = 1 and hi = 2 the VM has to refuse 0, 3
                // and 4 and take 1 and 2.
                EXPECT_EQ(refused, argc < lo || argc > hi)
                    << k.Type << "." << name << doc->Signature << " with " << argc << " arguments";
            }
        }
        EXPECT_EQ(docNames, vmNames) << k.Type;
    }
    drop(static_cast<int>(std::size(kinds)));
    free_vm();
}

}  // namespace
