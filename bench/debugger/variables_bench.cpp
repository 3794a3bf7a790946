// Variable pages of large values, as the IDE's watch window asks for them: a
// page of 100 items from a 1,000,000-item list and a page of 100 fields of a
// 1,000-field instance, each answered by the command executor. Times are the
// median over many pages; memory is the peak the C library's allocator held
// for one reply, for the big list and for a 1,000-item one. Ends with:
//   variables.list_page MS ms, variables.instance_page MS ms,
//   variables.list_page.peak BYTES bytes, variables.list_page.peak_1k BYTES bytes,
//   variables.peak_1m/peak_1k RATIO ratio (1: the reply's memory does not grow
//   with the list).
#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"
#include "debugger/debugger.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

namespace {

// Bytes held since tracking began (frees of older blocks count too, so only
// the peak above the start means anything).
std::atomic<bool> tracking{false};
std::atomic<int64_t> held{0}, peak{0};

void note(int64_t delta) {
    if (!tracking.load(std::memory_order_relaxed)) return;
    const int64_t now = held.fetch_add(delta) + delta;
    int64_t p = peak.load();
    while (now > p && !peak.compare_exchange_weak(p, now)) {
    }
}

}  // namespace

extern "C" void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    if (p) note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
extern "C" void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    if (p) note(static_cast<int64_t>(malloc_usable_size(p)));
    return p;
}
extern "C" void* realloc(void* old, size_t n) {
    const int64_t before = old ? static_cast<int64_t>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p) note(static_cast<int64_t>(malloc_usable_size(p)) - before);
    return p;
}
extern "C" void free(void* p) {
    if (p) note(-static_cast<int64_t>(malloc_usable_size(p)));
    __libc_free(p);
}

namespace {

size_t replies = 0;
void sink(uint8_t, const std::string& text) {
    if (text.find("\"items\":[") == std::string::npos) {
        std::fprintf(stderr, "no page: %s\n", text.c_str());
        std::exit(1);
    }
    ++replies;
}

void send(const std::string& body) {
    std::string frame(5, '\0');
    frame[0] = 8;
    for (int i = 0; i < 4; ++i) frame[1 + i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    frame += body;
    debugger_test_frame(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

std::string request(const char* name, int64_t page) {
    return "{\"request_id\":1,\"expression\":\"e\",\"path\":[{\"id\":\"" + std::string(name) + "\"}],\"page\":" +
           std::to_string(page) + ",\"size\":100}";
}

void set_global(const char* name, Value v) { table_set(&vm.globals, make_obj(copy_string(name)), v); }

// Median milliseconds of a page request over the pages given.
double median_ms(const char* name, const std::vector<int64_t>& pages) {
    std::vector<double> times;
    for (int64_t page : pages) {
        const std::string body = request(name, page);
        const auto start = std::chrono::steady_clock::now();
        send(body);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int64_t peak_of(const char* name, int64_t page) {
    const std::string body = request(name, page);
    held.store(0);
    peak.store(0);
    tracking.store(true);
    send(body);
    tracking.store(false);
    return peak.load();
}

}  // namespace

int main() {
    init_vm();
    vm.gc_enabled = false;  // the setup's objects are not all reachable yet
    ObjList* big = new_list();
    set_global("big", make_obj(big));
    for (int i = 0; i < 1000000; ++i) list_append(big, make_int(i));
    ObjList* small = new_list();
    set_global("small", make_obj(small));
    for (int i = 0; i < 1000; ++i) list_append(small, make_int(i));
    ObjInstance* wide = new_instance(new_class(copy_string("Wide")));
    set_global("wide", make_obj(wide));
    for (int i = 0; i < 1000; ++i) {
        const std::string field = "field" + std::to_string(i);
        push(make_obj(copy_string(field.data(), field.size())));
        table_set(&wide->fields, peek(0), make_int(i));
        pop();
    }

    vm.gc_enabled = true;
    debugger_test_begin(sink);
    std::vector<int64_t> list_pages, field_pages;
    for (int64_t k = 0; k < 2000; ++k) list_pages.push_back((k * 7919) % 10000);
    for (int64_t k = 0; k < 2000; ++k) field_pages.push_back(k % 10);
    const double list_ms = median_ms("big", list_pages);
    const double instance_ms = median_ms("wide", field_pages);
    const int64_t peak_big = peak_of("big", 9999);
    const int64_t peak_small = peak_of("small", 9);
    debugger_test_end();
    if (replies != list_pages.size() + field_pages.size() + 2) {
        std::fprintf(stderr, "%zu replies\n", replies);
        return 1;
    }
    std::printf("variables.list_page %.4f ms\n", list_ms);
    std::printf("variables.instance_page %.4f ms\n", instance_ms);
    std::printf("variables.list_page.peak %lld bytes\n", static_cast<long long>(peak_big));
    std::printf("variables.list_page.peak_1k %lld bytes\n", static_cast<long long>(peak_small));
    std::printf("variables.peak_1m/peak_1k %.3f ratio\n", static_cast<double>(peak_big) / static_cast<double>(peak_small));
    free_vm();
    return 0;
}
