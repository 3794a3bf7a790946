/*
 * Builds, edits, measures, writes and frees JSON trees made of json-parser's values. Behind each
 * json_value sit a few more fields, reached through ext(), so a parsed tree must come from
 * json_tree_parse_settings to be used here. Parsed nodes keep the parser's memory layout until a
 * push converts them with json_tree_builderize. Output runs one walk twice, first with Measurer to
 * size the buffer and then with Writer to fill it, so the tree and the options must not change in
 * between. Walking and freeing climb back through parent links instead of recursing, so deep
 * nesting does not use up the call stack.
 */
#include "json/json_tree.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The escaped form of one byte: the two-character escapes, \u00XX for the
// other control bytes (strict readers reject them raw), else the byte itself.
size_t json_tree_escape_byte(unsigned char c, char out[6]) {
    static const char hex[] = "0123456789abcdef";
    char e = 0;
    switch (c) {
    case '"': e = '"'; break;
    case '\\': e = '\\'; break;
    case '\b': e = 'b'; break;
    case '\t': e = 't'; break;
    case '\n': e = 'n'; break;
    case '\f': e = 'f'; break;
    case '\r': e = 'r'; break;
    default: break;
    }
    // e stays 0 for bytes without a short escape.
    if (e) {
        out[0] = '\\';
        out[1] = e;
        return 2;
    }
    if (c < 0x20) {
        memcpy(out, "\\u00", 4);
        out[4] = hex[c >> 4];
        out[5] = hex[c & 15];
        return 6;
    }
    out[0] = static_cast<char>(c);
    return 1;
}

// Gives the length of the valid UTF-8 character at s, or 0 when the input is empty, cut short or
// malformed.
size_t json_tree_utf8_length(const unsigned char* s, size_t n) {
    if (n == 0) return 0;
    const unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t len;
    uint32_t cp;
    // C0 and C1 could only start an overlong form of an ASCII character, so two-byte leads begin
    // at C2.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (n < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = cp << 6 | (s[i] & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0), surrogates (ED A0 80 gives 0xD800) and values
    // past the Unicode limit (F4 90 80 80 gives 0x110000).
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

namespace {

// Calls emit(bytes, length) for each piece of the escaped form of s: with
// utf8 set, a valid multi-byte character passes whole and a stray byte
// becomes \u00XX.
template <class Emit>
void escape_text(const char* s, size_t len, bool utf8, Emit emit) {
    char tmp[6];
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < len;) {
        // Without utf8, bytes from 0x80 up take this path too and are copied as they are, valid or
        // not.
        if (!utf8 || u[i] < 0x80) {
            emit(tmp, json_tree_escape_byte(u[i], tmp));
            ++i;
            continue;
        }
        const size_t n = json_tree_utf8_length(u + i, len - i);
        if (n) {
            emit(s + i, n);
            i += n;
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        memcpy(tmp, "\\u00", 4);
        tmp[4] = hex[u[i] >> 4];
        tmp[5] = hex[u[i] & 15];
        emit(tmp, 6);
        ++i;
    }
}

// The cast holds only for blocks allocated at the full json_tree_value size: nodes from new_node,
// or values parsed with json_tree_parse_settings.
json_tree_value* ext(json_value* v) { return reinterpret_cast<json_tree_value*>(v); }

// json-parser asks for zeroed memory only some of the time; the builder's
// fields after each value must start at zero, so every block is zeroed.
void* parse_alloc(size_t size, int, void*) { return calloc(1, size ? size : 1); }
// Has to stay plain free, since json_tree_free releases parsed blocks with free directly.
void parse_free(void* p, void*) { free(p); }

// builder = 1 says that an object's names are separate heap blocks, each to be freed on its own.
// The new node has no parent, which is what lets may_adopt accept it.
json_value* new_node(json_type type) {
    void* mem = calloc(1, sizeof(json_tree_value));
    if (!mem) return nullptr;
    json_tree_value* node = new (mem) json_tree_value();
    node->value.type = type;
    node->builder = 1;
    return &node->value;
}

bool is_container(const json_value* v) { return v->type == json_object || v->type == json_array; }

unsigned int member_count(const json_value* v) {
    if (v->type == json_object) return v->u.object.length;
    if (v->type == json_array) return v->u.array.length;
    return 0;
}

// The value must be a container and i below member_count: whatever is not an object is read as an
// array.
json_value* member(const json_value* v, unsigned int i) {
    return v->type == json_object ? v->u.object.values[i].value : v->u.array.values[i];
}

// A value can be pushed only when nothing owns it yet and the push would not
// close a loop (the value being the container or one of its ancestors).
bool may_adopt(json_value* container, json_value* value) {
    if (!value || value == container || value->parent) return false;
    // An ancestor of the container has at least one member, so an empty value cannot close a loop
    // and the climb is skipped.
    if (member_count(value) > 0) {
        for (json_value* p = container->parent; p; p = p->parent)
            if (p == value) return false;
    }
    return true;
}

// Makes room for one more member: a spare slot, else exactly one more.
template <class T>
bool reserve_one(T*& values, unsigned int length, unsigned int& spare) {
    // spare counts allocated slots beyond length. The slot is given up here while length stays as
    // it is, so the caller must append right after success.
    if (spare > 0) {
        --spare;
        return true;
    }
    // Keeps both the unsigned member count and the size in bytes from overflowing.
    if (length == UINT_MAX || length + size_t{1} > SIZE_MAX / sizeof(T)) return false;
    void* grown = realloc(values, (length + size_t{1}) * sizeof(T));
    // A failed realloc leaves the old block alive, so values is replaced only after this test.
    if (!grown) return false;
    values = static_cast<T*>(grown);
    return true;
}

// ---- layout -------------------------------------------------------------

struct Layout {
    bool breaks;
    bool bracket_space;
    bool comma_space;
    bool colon_space;
    bool tabs;
    bool crlf;
    int indent;
};

// A mode that is neither multiline nor single-line turns off every break and space, giving packed
// output. The space inside brackets and after commas belongs to single-line mode alone, as
// multiline breaks the line there.
Layout layout_of(json_tree_options o) {
    const bool multi = o.mode == JSON_TREE_MODE_MULTILINE;
    const bool single = o.mode == JSON_TREE_MODE_SINGLE_LINE;
    Layout l;
    l.breaks = multi;
    l.bracket_space = single && !(o.opts & JSON_TREE_OPT_NO_SPACE_IN_BRACKETS);
    l.comma_space = single && !(o.opts & JSON_TREE_OPT_NO_SPACE_AFTER_COMMA);
    l.colon_space = (single || multi) && !(o.opts & JSON_TREE_OPT_NO_SPACE_AFTER_COLON);
    l.tabs = multi && (o.opts & JSON_TREE_OPT_INDENT_TABS);
    l.crlf = o.opts & JSON_TREE_OPT_CRLF;
    l.indent = o.indent_size;
    return l;
}

// The shortest of 15, 16 or 17 significant digits that reads back to the same
// double, in the C locale's form; "null" for values JSON cannot hold. The
// ".0" that marks an integral double is the caller's.
size_t format_double(double d, char buf[32]) {
    // NaN differs from itself, and an infinity minus itself is NaN, so the second test catches
    // both infinities.
    if (d != d || d - d != 0) {
        memcpy(buf, "null", 4);
        return 4;
    }
    size_t len = 0;
    // 0.1 is settled at 15 digits, while 0.1 + 0.2 needs all 17: 0.30000000000000004. Seventeen
    // digits identify any double, so the last round always matches.
    for (int precision = 15; precision <= 17; ++precision) {
        auto res = std::to_chars(buf, buf + 32, d, std::chars_format::general, precision);
        len = static_cast<size_t>(res.ptr - buf);
        double back = 0;
        std::from_chars(buf, res.ptr, back);
        // Comparing the bytes and not the values keeps -0.0 apart from 0.0.
        if (memcmp(&back, &d, sizeof d) == 0) break;
    }
    return len;
}


// True for "100", which would otherwise read back as an integer; "0.5" and "1e+20" already show
// that they are not.
bool needs_point(const char* text, size_t len) {
    if (len == 4 && memcmp(text, "null", 4) == 0) return false;
    return !memchr(text, '.', len) && !memchr(text, 'e', len);
}

// Counts what Writer writes; saturates rather than wraps.
struct Measurer {
    size_t n = 1;  // the terminating NUL
    bool utf8 = false;
    void add(size_t k) { n = (SIZE_MAX - n < k) ? SIZE_MAX : n + k; }
    void text(const char*, size_t len) { add(len); }
    void fill(char, size_t count) { add(count); }
    void escaped(const char* s, size_t len) {
        escape_text(s, len, utf8, [this](const char*, size_t k) { add(k); });
    }
    // Two bytes are counted whether or not ".0" gets written, so the measured size can exceed the
    // output: 1.5 counts as 5 and is written as 3.
    void dbl(double d) {
        char buf[32];
        add(format_double(d, buf) + 2);  // room for a possible ".0"
    }
};

// Nothing here checks bounds. The buffer must have the size json_tree_measure gave for the same
// tree and options.
struct Writer {
    char* p;
    bool utf8 = false;
    void text(const char* s, size_t len) {
        memcpy(p, s, len);
        p += len;
    }
    void fill(char c, size_t count) {
        memset(p, c, count);
        p += count;
    }
    void escaped(const char* s, size_t len) {
        escape_text(s, len, utf8, [this](const char* piece, size_t k) { text(piece, k); });
    }
    void dbl(double d) {
        char buf[32];
        size_t len = format_double(d, buf);
        text(buf, len);
        if (needs_point(buf, len)) text(".0", 2);
    }
};

template <class Out>
void line_break(Out& out, const Layout& l, size_t depth) {
    if (!l.breaks) return;
    if (l.crlf)
        out.text("\r\n", 2);
    else
        out.text("\n", 1);
    // depth is that of the text after the break. The indent character is repeated indent times per
    // level, tabs included: an indent of 4 at depth 2 writes 8 characters.
    if (l.indent <= 0 || depth == 0) return;
    const size_t per = static_cast<size_t>(l.indent);
    out.fill(l.tabs ? '\t' : ' ', depth > SIZE_MAX / per ? SIZE_MAX : per * depth);
}

template <class Out>
void write_scalar(Out& out, const json_value* v) {
    switch (v->type) {
    case json_object: out.text("{}", 2); break;  // reached only when empty
    case json_array: out.text("[]", 2); break;
    case json_integer: {
        // The longest int64_t, -9223372036854775808, takes 20 characters.
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(v->u.integer));
        out.text(buf, static_cast<size_t>(res.ptr - buf));
        break;
    }
    case json_double: out.dbl(v->u.dbl); break;
    case json_string:
        out.text("\"", 1);
        out.escaped(v->u.string.ptr, v->u.string.length);
        out.text("\"", 1);
        break;
    case json_boolean:
        if (v->u.boolean)
            out.text("true", 4);
        else
            out.text("false", 5);
        break;
    default: out.text("null", 4); break;
    }
}

// One walk for measuring and writing. Each container's cursor holds the index
// of its next member; the climb back follows the parent links, which the walk
// sets on the way down so that they cannot lead astray.
template <class Out>
void walk(json_value* root, const Layout& l, Out& out) {
    json_value* cur = root;
    size_t depth = 0;
    bool entering = true;
    for (;;) {
        // entering is true when cur has just been reached from above, and false after one of its
        // members is done and the walk goes on with the next one.
        if (entering) {
            if (!is_container(cur) || member_count(cur) == 0) {
                write_scalar(out, cur);
                // Tested before the parent link is followed: root may be part of a larger tree,
                // and the walk must not climb out of it.
                if (cur == root) return;
                cur = cur->parent;
                --depth;
                entering = false;
                continue;
            }
            out.text(cur->type == json_object ? "{" : "[", 1);
            if (l.bracket_space) out.text(" ", 1);
            line_break(out, l, depth + 1);
            ext(cur)->cursor = 0;
        }
        json_tree_value* c = ext(cur);
        if (c->cursor < member_count(cur)) {
            // The cursor moves on before the descent, so coming back to this container continues
            // with the next member. i is 0 for the first member, which gets no comma.
            const unsigned int i = c->cursor++;
            if (i > 0) {
                out.text(",", 1);
                if (l.comma_space) out.text(" ", 1);
                line_break(out, l, depth + 1);
            }
            if (cur->type == json_object) {
                const json_object_entry& e = cur->u.object.values[i];
                out.text("\"", 1);
                out.escaped(e.name, e.name_length);
                out.text("\":", 2);
                if (l.colon_space) out.text(" ", 1);
            }
            json_value* child = member(cur, i);
            // An empty member slot is written as null and the walk stays in this container, as
            // there is no node to climb back from.
            if (!child) {
                out.text("null", 4);
                entering = false;
                continue;
            }
            child->parent = cur;
            cur = child;
            ++depth;
            entering = true;
            continue;
        }
        // The closing bracket stands at the container's own depth, one level less than its
        // members.
        line_break(out, l, depth);
        if (l.bracket_space) out.text(" ", 1);
        out.text(cur->type == json_object ? "}" : "]", 1);
        c->cursor = 0;
        if (cur == root) return;
        cur = cur->parent;
        --depth;
        entering = false;
    }
}

// Takes node out of its parent's members, so the parent keeps no dangling
// pointer once node is freed.
void detach(json_value* node) {
    json_value* p = node->parent;
    node->parent = nullptr;
    if (!p) return;
    json_tree_value* pe = ext(p);
    const unsigned int n = member_count(p);
    // Searches from the end, so freeing the last member finds it at once.
    for (unsigned int i = n; i-- > 0;) {
        if (member(p, i) != node) continue;
        if (p->type == json_object) {
            json_object_entry* v = p->u.object.values;
            // In a parsed object the names lie inside the entry array's block and must not be
            // freed one by one.
            if (pe->builder) free(v[i].name);
            memmove(v + i, v + i + 1, (n - i - 1) * sizeof *v);
            --p->u.object.length;
        } else {
            json_value** v = p->u.array.values;
            memmove(v + i, v + i + 1, (n - i - 1) * sizeof *v);
            --p->u.array.length;
        }
        // The array is not shrunk; the slot that falls free at its end can serve a later push.
        if (pe->spare < UINT_MAX) ++pe->spare;
        return;
    }
}

}  // namespace

json_settings json_tree_parse_settings() {
    json_settings s{};
    s.mem_alloc = parse_alloc;
    s.mem_free = parse_free;
    // Makes the parser allocate room for the extra fields behind each json_value, without which
    // ext() would reach past the block.
    s.value_extra = sizeof(json_tree_value) - sizeof(json_value);
    return s;
}

// capacity only reserves slots: length stays 0, and the uninitialised slots are not read before a
// push fills them.
json_value* json_tree_object_new(size_t capacity) {
    if (capacity > UINT_MAX) return nullptr;
    json_value* v = new_node(json_object);
    if (!v || capacity == 0) return v;
    v->u.object.values = static_cast<json_object_entry*>(malloc(capacity * sizeof(json_object_entry)));
    if (!v->u.object.values) {
        free(v);
        return nullptr;
    }
    ext(v)->spare = static_cast<unsigned int>(capacity);
    return v;
}

json_value* json_tree_array_new(size_t capacity) {
    if (capacity > UINT_MAX) return nullptr;
    json_value* v = new_node(json_array);
    if (!v || capacity == 0) return v;
    v->u.array.values = static_cast<json_value**>(malloc(capacity * sizeof(json_value*)));
    if (!v->u.array.values) {
        free(v);
        return nullptr;
    }
    ext(v)->spare = static_cast<unsigned int>(capacity);
    return v;
}

json_value* json_tree_string_new(const char* text) { return json_tree_string_new_length(text, text ? strlen(text) : 0); }

json_value* json_tree_string_new_length(const char* text, size_t len) {
    // A null text gives an empty string whatever the length says. Otherwise the text is copied by
    // length, so it may contain NUL bytes.
    if (!text) len = 0;
    if (len >= UINT_MAX) return nullptr;
    char* copy = static_cast<char*>(malloc(len + 1));
    if (!copy) return nullptr;
    if (len) memcpy(copy, text, len);
    copy[len] = '\0';
    json_value* v = new_node(json_string);
    if (!v) {
        free(copy);
        return nullptr;
    }
    v->u.string.length = static_cast<unsigned int>(len);
    v->u.string.ptr = copy;
    return v;
}

json_value* json_tree_integer_new(int64_t value) {
    json_value* v = new_node(json_integer);
    if (v) v->u.integer = value;
    return v;
}

json_value* json_tree_double_new(double value) {
    json_value* v = new_node(json_double);
    if (v) v->u.dbl = value;
    return v;
}

json_value* json_tree_boolean_new(bool value) {
    json_value* v = new_node(json_boolean);
    if (v) v->u.boolean = value ? 1 : 0;
    return v;
}

json_value* json_tree_null_new() { return new_node(json_null); }

// On success the object owns value and the same pointer comes back; on null the caller still owns
// it. The name is copied. Names already present are not looked for, so pushing "a" twice leaves
// two entries.
json_value* json_tree_object_push(json_value* object, const char* name, size_t name_length,
                                  json_value* value) {
    if (!object || object->type != json_object || !may_adopt(object, value)) return nullptr;
    if (name_length >= UINT_MAX || (!name && name_length > 0)) return nullptr;
    char* copy = static_cast<char*>(malloc(name_length + 1));
    if (!copy) return nullptr;
    if (name_length > 0) memcpy(copy, name, name_length);
    copy[name_length] = '\0';
    // Order matters: the object is converted before reserve_one may move the entry array, since
    // parsed names point into that block.
    if (!json_tree_builderize(object) || !json_tree_builderize(value) ||
        !reserve_one(object->u.object.values, object->u.object.length, ext(object)->spare)) {
        free(copy);
        return nullptr;
    }
    json_object_entry& e = object->u.object.values[object->u.object.length++];
    e.name = copy;
    e.name_length = static_cast<unsigned int>(name_length);
    e.value = value;
    value->parent = object;
    return value;
}

// Ownership is as for objects: the array takes value over on success, and after null it remains
// the caller's.
json_value* json_tree_array_push(json_value* array, json_value* value) {
    if (!array || array->type != json_array || !may_adopt(array, value)) return nullptr;
    if (!json_tree_builderize(array) || !json_tree_builderize(value) ||
        !reserve_one(array->u.array.values, array->u.array.length, ext(array)->spare))
        return nullptr;
    array->u.array.values[array->u.array.length++] = value;
    value->parent = array;
    return value;
}

bool json_tree_builderize(json_value* node) {
    if (!node) return false;
    json_tree_value* n = ext(node);
    // Converts this node alone, once; its members keep their own form until they are pushed or
    // pushed into.
    if (n->builder) return true;
    if (node->type == json_object && node->u.object.length > 0) {
        // Parsed names live in the entry array's own block, which a later push
        // may move; copy them all first so a failure changes nothing.
        const unsigned int len = node->u.object.length;
        char** copies = static_cast<char**>(calloc(len, sizeof(char*)));
        if (!copies) return false;
        for (unsigned int i = 0; i < len; ++i) {
            const json_object_entry& e = node->u.object.values[i];
            copies[i] = static_cast<char*>(malloc(size_t{e.name_length} + 1));
            if (!copies[i]) {
                for (unsigned int j = 0; j < i; ++j) free(copies[j]);
                free(copies);
                return false;
            }
            memcpy(copies[i], e.name, e.name_length);
            copies[i][e.name_length] = '\0';
        }
        // All copies exist by now, so nothing can fail half-way. The old names are not freed, as
        // they are part of the entry array's block.
        for (unsigned int i = 0; i < len; ++i) node->u.object.values[i].name = copies[i];
        free(copies);
    }
    n->builder = 1;
    // With no spare slots on record, the next push goes through realloc.
    n->spare = 0;
    n->cursor = 0;
    return true;
}

// The node is not const because the walk writes cursors and parent links into it, so two threads
// must not measure or serialise one tree at the same time. A null node gives 1, the room for the
// NUL.
size_t json_tree_measure(json_value* node, json_tree_options options) {
    Measurer m;
    m.utf8 = options.opts & JSON_TREE_OPT_ESCAPE_INVALID_UTF8;
    if (node) walk(node, layout_of(options), m);
    return m.n;
}

void json_tree_serialize(char* buffer, json_value* node, json_tree_options options) {
    Writer w{buffer};
    w.utf8 = options.opts & JSON_TREE_OPT_ESCAPE_INVALID_UTF8;
    if (node) walk(node, layout_of(options), w);
    *w.p = '\0';
}

void json_tree_free(json_value* node) {
    if (!node) return;
    // node may be a member of a larger tree; only it and what lies below it are freed.
    detach(node);
    json_value* cur = node;
    for (;;) {
        json_value* child = nullptr;
        if (cur->type == json_object && cur->u.object.length > 0) {
            // Members are taken from the end and length drops before the descent, so on the way
            // back the container shows just what is left. [[1],2] frees 2, then 1, then the inner
            // array, then the outer one.
            json_object_entry& e = cur->u.object.values[--cur->u.object.length];
            if (ext(cur)->builder) free(e.name);
            child = e.value;
        } else if (cur->type == json_array && cur->u.array.length > 0) {
            child = cur->u.array.values[--cur->u.array.length];
        } else {
            // Both are read before cur is freed, as the parent link lies inside it.
            json_value* up = cur->parent;
            const bool last = cur == node;
            if (cur->type == json_object)
                free(cur->u.object.values);
            else if (cur->type == json_array)
                free(cur->u.array.values);
            else if (cur->type == json_string)
                free(cur->u.string.ptr);
            free(cur);
            if (last) return;
            cur = up;
            continue;
        }
        if (child) {
            // Sets the link the climb depends on, whatever it held before.
            child->parent = cur;
            cur = child;
        }
    }
}
