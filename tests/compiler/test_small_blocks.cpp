/*
 * Exercises an allocator that hands out blocks by size and takes them back by pointer alone. A
 * null result means the size is not served, and a false release means the pointer is not one of
 * its blocks, so a caller can turn to another allocator. The tests go from room and alignment
 * through reuse and refusal to blocks that change threads.
 */
#include "SmallBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Block {
    unsigned char* p;
    std::size_t size;
};

TEST(SmallBlocks, EverySmallSizeGetsItsOwnAlignedRoom) {
    std::vector<Block> blocks;
    // Sizes run from 0 to 48 one by one, then 61, 74 and on by 13. Nothing is released between
    // rounds, so an overlap between any two blocks can show.
    for (int round = 0; round < 40; ++round)
        for (std::size_t size = 0; size <= kSmallBlockMax; size += (size < 48 ? 1 : 13)) {
            auto* p = static_cast<unsigned char*>(smallBlockAllocate(size));
            ASSERT_NE(p, nullptr) << size;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u) << size;
            // The mark is the block's index modulo 256, so blocks made one after another differ.
            std::memset(p, static_cast<int>(blocks.size() & 0xff), size);
            blocks.push_back({p, size});
        }
    // No block overlaps another: each still holds its own byte.
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < blocks[i].size; ++k)
            ASSERT_EQ(blocks[i].p[k], static_cast<unsigned char>(i & 0xff)) << i << " " << k;
    for (const Block& b : blocks) EXPECT_TRUE(smallBlockRelease(b.p));
}

TEST(SmallBlocks, AReleasedBlockServesItsOwnSizeClassOnly) {
    void* a = smallBlockAllocate(40);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(smallBlockRelease(a));
    void* other = smallBlockAllocate(100);
    EXPECT_NE(other, a);
    // This takes a back into use, which is what makes its second release below valid.
    EXPECT_EQ(smallBlockAllocate(33), a);  // 33..48 share a class
    EXPECT_TRUE(smallBlockRelease(a));
    EXPECT_TRUE(smallBlockRelease(other));
}

TEST(SmallBlocks, OtherPointersAndSizesAreLeftToTheirAllocator) {
    EXPECT_EQ(smallBlockAllocate(kSmallBlockMax + 1), nullptr);
    EXPECT_EQ(smallBlockAllocate(std::size_t{1} << 40), nullptr);
    EXPECT_FALSE(smallBlockRelease(nullptr));
    void* heap = std::malloc(32);
    EXPECT_FALSE(smallBlockRelease(heap));
    std::free(heap);
    int local = 0;
    EXPECT_FALSE(smallBlockRelease(&local));
}

TEST(SmallBlocks, ABlockMadeOnOneThreadIsReleasedOnAnother) {
    std::vector<void*> made;
    std::thread worker([&] {
        // Several chunks' worth.
        for (int i = 0; i < 5000; ++i) made.push_back(smallBlockAllocate(24));
    });
    // made has no lock, so it is read only after the join.
    worker.join();
    std::set<void*> distinct(made.begin(), made.end());
    EXPECT_EQ(distinct.size(), made.size());
    EXPECT_EQ(distinct.count(nullptr), 0u);
    // made.back() is released last, and the latest released block is the first one served again.
    for (void* p : made) ASSERT_TRUE(smallBlockRelease(p));
    // Now on this thread's list.
    EXPECT_EQ(smallBlockAllocate(24), made.back());
}

}  // namespace
