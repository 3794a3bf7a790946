// Table insert and lookup with interned-string keys and integer keys: the
// work behind globals, fields, method lookup and maps.
#include "core/memory.h"
#include "core/object.h"
#include "core/table.h"
#include "core/vm.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each key is a string object from copy_string, so the VM must be initialised before this runs.
// Names are numbered: n = 3 gives key0, key1 and key2. No two keys are equal, which lets miss()
// cut one list into two disjoint halves.
std::vector<Value> string_keys(int n) {
    std::vector<Value> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::string name = "key" + std::to_string(i);
        keys.push_back(make_obj(copy_string(name.data(), name.size())));
    }
    return keys;
}

// Distinct integers spaced 7919 apart: 0, 7919, 15838 and so on. The largest run, 65536 keys, ends
// at 65535 * 7919 = 518971665, which still fits a 32-bit int.
std::vector<Value> int_keys(int n) {
    std::vector<Value> keys;
    keys.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys.push_back(make_int(i * 7919));
    return keys;
}

// Times filling a table from empty. The table is created and freed inside the timed loop, so each
// pass inserts new keys and pays for whatever growth the table needs; the keys are built before
// the loop and cost nothing here.
void insert(benchmark::State& state, std::vector<Value> (*make_keys)(int)) {
    init_vm();
    std::vector<Value> keys = make_keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Table table;
        init_table(&table);
        for (Value key : keys) table_set(&table, key, key);
        benchmark::DoNotOptimize(table.count);
        free_table(&table);
    }
    // Counting keys rather than passes makes the reported rate comparable between table sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    free_vm();
}

// Fills the table once outside the timing, then reads every key back on each pass, so every lookup
// is a hit.
void lookup(benchmark::State& state, std::vector<Value> (*make_keys)(int)) {
    init_vm();
    std::vector<Value> keys = make_keys(static_cast<int>(state.range(0)));
    Table table;
    init_table(&table);
    for (Value key : keys) table_set(&table, key, key);
    for (auto _ : state) {
        Value out = NIL_VAL;
        for (Value key : keys) table_get(&table, key, &out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    free_table(&table);
    free_vm();
}

// Keys of the same kind that are not in the table: a method call looks in
// the instance's fields first and misses there.
void miss(benchmark::State& state, std::vector<Value> (*make_keys)(int)) {
    init_vm();
    int n = static_cast<int>(state.range(0));
    // Twice the keys are made, and the first half alone is stored. With n = 8, keys 0 to 7 go into
    // the table and keys 8 to 15 are looked up.
    std::vector<Value> keys = make_keys(2 * n);
    Table table;
    init_table(&table);
    for (int i = 0; i < n; ++i) table_set(&table, keys[static_cast<size_t>(i)], NIL_VAL);
    for (auto _ : state) {
        Value out = NIL_VAL;
        bool found = false;
        // Or-ing the results together makes each lookup count towards the value handed to
        // DoNotOptimize, so the compiler can't drop the loop.
        for (size_t i = static_cast<size_t>(n); i < keys.size(); ++i) found |= table_get(&table, keys[i], &out);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    free_table(&table);
    free_vm();
}

// Storing into keys already present: field assignment.
void BM_TableOverwriteStrings(benchmark::State& state) {
    init_vm();
    std::vector<Value> keys = string_keys(static_cast<int>(state.range(0)));
    Table table;
    init_table(&table);
    for (Value key : keys) table_set(&table, key, NIL_VAL);
    int32_t i = 0;
    for (auto _ : state) {
        // The key set was completed before the timing, so these stores replace values and add no
        // entries. The value changes from pass to pass.
        for (Value key : keys) table_set(&table, key, make_int(i));
        ++i;
    }
    benchmark::DoNotOptimize(table.count);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    free_table(&table);
    free_vm();
}

// A small object's life: an instance, three fields in its inline slots, freed.
void BM_InstanceWithThreeFields(benchmark::State& state) {
    init_vm();
    std::vector<Value> names = string_keys(3);
    for (auto _ : state) {
        ObjInstance* instance = new_instance(nullptr);
        for (Value name : names) table_set(&instance->fields, name, name);
        benchmark::DoNotOptimize(instance->fields.count);
        // Unlinks the instance before it is freed, or the VM's object list would keep a dangling
        // pointer. This relies on the instance being the list's head, so nothing in the loop may
        // create another object after it.
        vm.objects = instance->next;
        free_heap_object(instance);
    }
    state.SetItemsProcessed(state.iterations());
    free_vm();
}

void BM_TableInsertStrings(benchmark::State& state) { insert(state, string_keys); }
void BM_TableLookupStrings(benchmark::State& state) { lookup(state, string_keys); }
void BM_TableInsertIntegers(benchmark::State& state) { insert(state, int_keys); }
void BM_TableLookupIntegers(benchmark::State& state) { lookup(state, int_keys); }
void BM_TableMissStrings(benchmark::State& state) { miss(state, string_keys); }
void BM_TableMissIntegers(benchmark::State& state) { miss(state, int_keys); }

// Interning a name that already exists: hash, probe, compare bytes.
void BM_CopyStringHit(benchmark::State& state) {
    init_vm();
    std::vector<Value> keys = string_keys(static_cast<int>(state.range(0)));
    std::vector<std::string> names;
    // The bytes are copied out of the string objects, so copy_string is given a separate buffer
    // and has to find the existing string by content.
    for (Value k : keys) names.emplace_back(as_cstring(k));
    for (auto _ : state)
        for (const std::string& n : names) benchmark::DoNotOptimize(copy_string(n.data(), n.size()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    free_vm();
}

}  // namespace

// Each Arg becomes state.range(0), the number of keys.
BENCHMARK(BM_TableInsertStrings)->Arg(8)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_TableLookupStrings)->Arg(8)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_TableInsertIntegers)->Arg(8)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_TableLookupIntegers)->Arg(8)->Arg(64)->Arg(1024)->Arg(65536);
BENCHMARK(BM_TableMissStrings)->Arg(8)->Arg(1024);
BENCHMARK(BM_TableMissIntegers)->Arg(8)->Arg(1024);
BENCHMARK(BM_TableOverwriteStrings)->Arg(8)->Arg(1024);
// Takes no Arg because the benchmark always uses three fields and never reads state.range(0).
BENCHMARK(BM_InstanceWithThreeFields);
BENCHMARK(BM_CopyStringHit)->Arg(1024);
