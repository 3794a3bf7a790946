// A fresh VM per test, and helpers to look at the heap.
#pragma once

#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class VmTest : public ::testing::Test {
protected:
    void SetUp() override { init_vm(); }
    void TearDown() override {
        free_vm();
        // Every byte counted in was given back.
        EXPECT_EQ(vm.bytes_allocated, 0u);
    }
};

// A fresh VM and an empty table, freed after the test.
class TableFixture : public VmTest {
protected:
    void SetUp() override {
        VmTest::SetUp();
        init_table(&table);
    }
    void TearDown() override {
        free_table(&table);
        VmTest::TearDown();
    }
    Table table;
};

// Freezes what init_vm made, as the start of a run does, and forgets that
// collection, so a test starts from an empty all-objects list.
inline void freeze_startup_heap() {
    const bool was = vm.gc_enabled;
    vm.gc_enabled = true;
    freeze_heap();
    vm.gc_enabled = was;
    vm.gc_count = 0;
}

inline bool in_object_list(Obj* head, const Obj* object) {
    for (Obj* o = head; o; o = o->next)
        if (o == object) return true;
    return false;
}

inline int object_count(Obj* head) {
    int n = 0;
    for (Obj* o = head; o; o = o->next) ++n;
    return n;
}

inline std::string printed(Value value) {
    char* data = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&data, &size);
    fprint_value(out, value);
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

inline Value str(const char* text) { return make_obj(copy_string(text)); }
