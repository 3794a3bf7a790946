/*
 * Drives the garbage collector through the GC module and compares the answers with the VM's own
 * counters. The on/off switch governs automatic runs, while an explicit collect works either way
 * and leaves the switch alone. The growth factor then sets the threshold for the next run.
 */
#include "module_calls.h"

namespace {

class GcModuleTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        gc = use("GC");
    }
    ObjModule* gc = nullptr;
};

TEST_F(GcModuleTest, CollectFreesWhatNothingReachesAndKeepsTheSwitch) {
    EXPECT_EQ(call(gc, "isEnable"), TRUE_VAL);
    // Switched off first, so that no automatic run frees the garbage before collect is measured.
    EXPECT_TRUE(is_nil(call(gc, "disable")));
    EXPECT_EQ(call(gc, "isEnable"), FALSE_VAL);

    ObjList* kept = new_list();
    // Makes the list reachable before appending allocates more memory.
    keep(make_obj(kept));
    for (int k = 0; k < 20; ++k) list_append(kept, make_int(k));
    for (int k = 0; k < 50; ++k) new_list();  // garbage
    uint64_t before = vm.bytes_allocated;
    Value freed = call(gc, "collect");
    ASSERT_TRUE(is_int(freed));
    // A lower bound, as other unreachable objects may be freed in the same run. The exact figure
    // is checked next against the drop in allocated bytes.
    EXPECT_GE(as_int(freed), 50 * static_cast<int>(sizeof(ObjList)));
    EXPECT_EQ(static_cast<uint64_t>(as_int(freed)), before - vm.bytes_allocated);
    EXPECT_EQ(kept->count, 20);
    EXPECT_EQ(call(gc, "isEnable"), FALSE_VAL);

    EXPECT_TRUE(is_nil(call(gc, "enable")));
    EXPECT_EQ(call(gc, "isEnable"), TRUE_VAL);
}

TEST_F(GcModuleTest, FactorIsStoredInSinglePrecision) {
    EXPECT_TRUE(is_float_value(call(gc, "factor"), 1.7000000476837158));
    EXPECT_EQ(call(gc, "factor", {make_int(2)}), TRUE_VAL);
    EXPECT_TRUE(is_float_value(call(gc, "factor"), 2.0));
    EXPECT_EQ(call(gc, "factor", {make_float(1.1)}), TRUE_VAL);
    // The script passes the double 1.1, but the nearest float comes back, widened to a double
    // again.
    EXPECT_TRUE(is_float_value(call(gc, "factor"), static_cast<double>(1.1f)));
    // The next threshold follows the new factor.
    call(gc, "collect");
    // Computed in single precision on purpose: double arithmetic could give a slightly different
    // threshold.
    EXPECT_EQ(vm.next_gc, static_cast<uint64_t>(static_cast<float>(vm.bytes_allocated) * 1.1f));
}

TEST_F(GcModuleTest, Misuse) {
    EXPECT_EQ(raised(call(gc, "factor", {str("x")})), "ERR_TYPE_MISMATCH: Argument for 'GC.factor()' must be a number.");
    EXPECT_EQ(raised(call(gc, "factor", {make_int(1), make_int(2)})),
              "ERR_INVALID_ARG_NUMBER: Function 'GC.factor()' expects 0 or 1 argument, but got 2.");
    EXPECT_EQ(raised(call(gc, "collect", {NIL_VAL})), "ERR_INVALID_ARG_NUMBER: Function 'GC.collect()' expects 0 arguments, but got 1.");
    EXPECT_EQ(raised(call(gc, "isEnable", {NIL_VAL})), "ERR_INVALID_ARG_NUMBER: Function 'GC.isEnable()' expects 0 arguments, but got 1.");
    EXPECT_EQ(raised(call(gc, "disable", {NIL_VAL})), "ERR_INVALID_ARG_NUMBER: Function 'GC.disable()' expects 0 arguments, but got 1.");
    EXPECT_EQ(raised(call(gc, "enable", {NIL_VAL})), "ERR_INVALID_ARG_NUMBER: Function 'GC.enable()' expects 0 arguments, but got 1.");
    // Factors whose threshold product the collector cannot hold are refused,
    // and the factor stays as it was.
    for (double bad : {-1.0, std::nan(""), static_cast<double>(INFINITY), 1e12})
        EXPECT_EQ(raised(call(gc, "factor", {make_float(bad)})),
                  "ERR_INVALID_VALUE: Argument for 'GC.factor()' must be between 0 and 1000.") << bad;
    EXPECT_TRUE(is_float_value(call(gc, "factor"), 1.7000000476837158));
    // Zero is the lowest factor allowed.
    EXPECT_EQ(call(gc, "factor", {make_int(0)}), TRUE_VAL);
}

}  // namespace
