/*
 * Checks random and randomize against fixed sequences, then checks ranges, result kinds and
 * errors. Each draw moves one hidden generator state forward, so exact values depend on the seed
 * and on the number of draws before. Tests of exact values therefore reseed before each sequence,
 * except the unseeded one, which relies on a new fixture starting from the default state.
 */
#include "natives_test.h"

#include <cmath>
#include <set>
#include <vector>

namespace {

// Reference sequences from data/pcg32_reference.py.
class RandomNatives : public NativesTest {
protected:
    Value random(std::initializer_list<Value> args = {}) { return call_global("random", args); }
    void randomize(int32_t seed) { EXPECT_EQ(call_global("randomize", {make_int(seed)}), NIL_VAL); }
    // Each result is dropped from the VM stack after it is copied, so long runs do not pile up
    // there. The copies stay valid because numbers need no heap object.
    std::vector<Value> draws(int n, std::initializer_list<Value> args = {}) {
        std::vector<Value> out;
        for (int k = 0; k < n; ++k) {
            out.push_back(random(args));
            drop(1);
        }
        return out;
    }
    static std::vector<Value> ints(std::initializer_list<int32_t> values) {
        std::vector<Value> out;
        for (int32_t v : values) out.push_back(make_int(v));
        return out;
    }
};

Value i(int32_t n) { return make_int(n); }
Value f(double d) { return box_double(d); }

TEST_F(RandomNatives, UnseededSequenceIsTheReferenceOne) {
    EXPECT_EQ(draws(6), ints({355248013, 41705475, -888685581, -108269586, 483882979, -1528654448}));
}

TEST_F(RandomNatives, SeededSequencesRepeat) {
    const std::vector<Value> seeded = ints({1307692281, -444364974, 1491967504, -203195567, -412728460, 1795024040});
    randomize(42);
    EXPECT_EQ(draws(6), seeded);
    randomize(42);
    EXPECT_EQ(draws(6), seeded);

    randomize(42);
    // These fit the raw draws above, read as unsigned, modulo the span of 6, plus 1: 1307692281
    // leaves 3 and gives 4, and -444364974 is 3850602322, leaves 4 and gives 5.
    EXPECT_EQ(draws(8, {i(1), i(6)}), ints({4, 5, 5, 6, 1, 3, 1, 1}));
    randomize(42);
    EXPECT_EQ(draws(8, {i(6), i(1)}), ints({4, 5, 5, 6, 1, 3, 1, 1}));  // either order
    randomize(-7);
    EXPECT_EQ(draws(6, {i(100)}), ints({94, 72, 17, 86, 70, 8}));
    randomize(42);
    // Floats scale the raw draw: 1307692281 is about 0.30447 of the 32-bit range, times 1.5 plus
    // 2.0 gives 2.4567.
    EXPECT_EQ(draws(3, {f(2.0), f(3.5)}), (std::vector<Value>{f(2.456706253335976), f(3.3448073259426296), f(2.521063631521786)}));
}

TEST_F(RandomNatives, RangesAndKinds) {
    for (Value v : draws(20, {i(0)})) EXPECT_EQ(v, i(0));
    for (Value v : draws(20, {i(5), i(5)})) EXPECT_EQ(v, i(5));
    std::set<int32_t> seen;
    for (Value v : draws(200, {i(7), i(3)})) {
        ASSERT_TRUE(is_int(v));
        seen.insert(as_int(v));
    }
    // Both ends are included, even with the larger bound first.
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5, 6, 7}));
    // A single float bound yields whole numbers stored as floats.
    std::set<double> halves;
    for (Value v : draws(100, {f(1.5)})) {
        ASSERT_TRUE(is_float(v));
        halves.insert(as_float(v));
    }
    EXPECT_EQ(halves, (std::set<double>{0.0, 1.0}));
    for (Value v : draws(50, {f(-1.0), f(1.0)})) {
        ASSERT_TRUE(is_float(v));
        EXPECT_GE(as_float(v), -1.0);
        EXPECT_LE(as_float(v), 1.0);
    }
}

TEST_F(RandomNatives, BoundsThatCoverEveryValueDoNotDivideByZero) {
    // A single bound spans max + 1 values, which is 0 for -1. The full integer range has 2^32
    // values, which also wraps to 0 in 32 bits.
    for (Value v : draws(5, {i(-1)})) EXPECT_TRUE(is_int(v));
    for (Value v : draws(5, {i(INT32_MIN), i(INT32_MAX)})) EXPECT_TRUE(is_int(v));
    for (Value v : draws(5, {f(-1.5)})) {
        ASSERT_TRUE(is_float(v));
        EXPECT_GE(as_float(v), 0.0);
    }
    for (Value v : draws(3, {f(std::nan(""))})) EXPECT_TRUE(is_float(v));
}

TEST_F(RandomNatives, Misuse) {
    const char* mixed = "All arguments for 'random(min, max)' must be numbers of the same type.";
    EXPECT_TRUE(is_raised(random({i(1), f(2.0)}), "ERR_TYPE_MISMATCH", mixed));
    EXPECT_TRUE(is_raised(random({f(1.0), i(2)}), "ERR_TYPE_MISMATCH", mixed));
    // Two nils share a type but are still no numbers, so the same message applies.
    EXPECT_TRUE(is_raised(random({NIL_VAL, NIL_VAL}), "ERR_TYPE_MISMATCH", mixed));
    EXPECT_TRUE(is_raised(random({TRUE_VAL}), "ERR_TYPE_MISMATCH", "Argument for 'random(max)' must be a number."));
    EXPECT_TRUE(is_raised(random({i(1), i(2), i(3)}), "ERR_INVALID_ARG_NUMBER",
                          "Function 'random' expects 0, 1, or 2 arguments, but got 3."));
}

}  // namespace
