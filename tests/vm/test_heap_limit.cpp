#include "vm_fixture.h"

#include <string>
#include <unistd.h>

namespace {

// A limit a little above what the fresh VM holds, with collection on, as a
// running program has it. The old limit comes back afterwards: it is global.
class HeapLimitTest : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        saved_ = heap_limit();
        freeze_startup_heap();
        vm.gc_enabled = true;
        set_heap_limit(vm.bytes_allocated + 256 * 1024);
    }
    void TearDown() override {
        set_heap_limit(saved_);
        VmTest::TearDown();
    }

    // Strings of about 1 KiB each; kept ones stay reachable from the stack.
    static void make_strings(int count, bool keep) {
        const std::string text(1000, 'x');
        ObjList* list = new_list();
        push(make_obj(list));
        for (int i = 0; i < count; ++i) {
            Value s = make_obj(copy_string((text + std::to_string(i)).c_str()));
            if (keep) list_append(list, s);
        }
        pop();
    }

    uint64_t saved_ = 0;
};

}  // namespace

TEST(HeapLimitSetting, ParsesBytesWithSuffixes) {
    struct Case { const char* text; bool ok; uint64_t bytes; };
    const Case cases[] = {
        {"123", true, 123},        {"0", true, 0},
        {"1k", true, 1024},        {"64M", true, 64ull << 20},
        {"2G", true, 2ull << 30},  {"3g", true, 3ull << 30},
        {"", false, 0},            {"abc", false, 0},
        {"12MB", false, 0},        {"-1", false, 0},
        {"1.5G", false, 0},        {" 1", false, 0},
        {"M", false, 0},           {"99999999999999999999", false, 0},
        {"17179869184G", false, 0},
    };
    for (const Case& c : cases) {
        uint64_t bytes = 0;
        EXPECT_EQ(parse_heap_limit(c.text, &bytes), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }
}

TEST(HeapLimitSetting, ZeroMeansNoLimit) {
    const uint64_t saved = heap_limit();
    set_heap_limit(0);
    EXPECT_EQ(heap_limit(), UINT64_MAX);
    set_heap_limit(saved);
}

// Garbage far past the limit is reclaimed on the way: the program goes on.
TEST_F(HeapLimitTest, GarbagePastTheLimitIsCollected) {
    const int before = vm.gc_count;
    make_strings(2000, false);
    EXPECT_GT(vm.gc_count, before);
    EXPECT_LE(vm.bytes_allocated, heap_limit());
}

TEST_F(HeapLimitTest, LiveDataPastTheLimitEndsWithTheReport) {
    EXPECT_EXIT(
        {
            dup2(2, 1);  // the report goes to standard output
            make_strings(2000, true);
        },
        ::testing::ExitedWithCode(1),
        "Reattempting realloc: [0-9]+\\. Remaining attempts: 2\n"
        "Reattempting realloc: [0-9]+\\. Remaining attempts: 1\n"
        "Reattempting realloc: [0-9]+\\. Remaining attempts: 0\n"
        "ReallocAlloc failed : NULL\\( [0-9]+\\)\n");
}

// One huge request fails at once, before the C library is asked for it.
TEST_F(HeapLimitTest, OneHugeAllocationEndsWithTheReport) {
    EXPECT_EXIT(
        {
            dup2(2, 1);
            ReallocAlloc(nullptr, 0, size_t{1} << 40);
        },
        ::testing::ExitedWithCode(1), "ReallocAlloc failed : NULL\\( 1099511627776\\)\n");
}

// The compiler never switches collection on: past the limit it fails without
// trying to collect.
TEST_F(HeapLimitTest, WithoutCollectionTheLimitStillHolds) {
    vm.gc_enabled = false;
    EXPECT_EXIT(
        {
            dup2(2, 1);
            make_strings(2000, false);
        },
        ::testing::ExitedWithCode(1), "ReallocAlloc failed");
}
