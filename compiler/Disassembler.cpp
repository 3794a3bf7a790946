#include "Disassembler.h"

#include "core/opcodes.h"

#include <cstdio>

namespace {

void printConstantValue(const Chunk* chunk, int index) {
    if (index < 0 || index >= chunk->const_count) {
        std::printf("<no constant>");
        return;
    }
    print_value(chunk->constants[index]);
}

const char* kindMark(Value v) {
    if (is_int(v)) return "\tI ";
    if (is_float(v)) return "\tF ";
    if (is_obj(v)) return "\tObj ";
    if (is_bool(v)) return "\tB ";
    return "";
}

int u16At(const Chunk* chunk, int at) { return (chunk->code[at] << 8) | chunk->code[at + 1]; }

}  // namespace

int lineOfOffset(const Chunk* chunk, int offset) {
    int total = 0;
    for (int i = 0; i < chunk->line_count; ++i) {
        total += chunk->lines[i].count;
        if (total > offset) return chunk->lines[i].line;
    }
    return -1;
}

int printConstantInstruction(const char* name, const Chunk* chunk, int offset) {
    int index = u16At(chunk, offset + 1);
    std::printf("%-16s %6d '", name, index);
    printConstantValue(chunk, index);
    if (index < chunk->const_count) std::printf("%s", kindMark(chunk->constants[index]));
    std::printf("'\n");
    return offset + 3;
}

int disassembleInstruction(const Chunk* chunk, int offset) {
    int line = lineOfOffset(chunk, offset);
    if (offset > 0 && line == lineOfOffset(chunk, offset - 1))
        std::printf("     |   ");
    else
        std::printf("%06d   ", line);
    std::printf("%06d | ", offset);

    uint8_t code = chunk->code[offset];
    const OpcodeInfo& info = opcode_info(code);
    if (info.format != DisasmFormat::Unknown && offset + info.length > chunk->count) {
        std::printf(" %s (cut short by the end of the code)\n", info.name);
        return chunk->count;
    }
    // Names carry one leading space.
    char name[40];
    std::snprintf(name, sizeof name, " %s", info.name ? info.name : "");
    const uint8_t* at = chunk->code + offset;

    switch (info.format) {
        case DisasmFormat::Plain:
            std::printf("%s\n", name);
            return offset + 1;
        case DisasmFormat::ForwardJump:
            std::printf("%-16s %6d -> %d\n", name, offset, offset + 3 + u16At(chunk, offset + 1));
            return offset + 3;
        case DisasmFormat::BackwardJump:
            std::printf("%-16s %6d -> %d\n", name, offset, offset + 3 - u16At(chunk, offset + 1));
            return offset + 3;
        case DisasmFormat::Constant16:
            return printConstantInstruction(name, chunk, offset);
        case DisasmFormat::Constant8: {
            int index = at[1];
            std::printf("%-16s %6d '", name, index);
            printConstantValue(chunk, index);
            if (index < chunk->const_count) std::printf("%s", kindMark(chunk->constants[index]));
            std::printf("'\n");
            return offset + 2;
        }
        case DisasmFormat::Number16:
            std::printf("%-16s %6d\n", name, u16At(chunk, offset + 1));
            return offset + 3;
        case DisasmFormat::Number8:
            std::printf("%-16s %6d\n", name, at[1]);
            return offset + 2;
        case DisasmFormat::Struct: {
            int index = u16At(chunk, offset + 1);
            std::printf("%-16s %6d '", name, index);
            printConstantValue(chunk, index);
            std::printf("' fields: %d\n", at[3]);
            return offset + 4;
        }
        case DisasmFormat::Invoke: {
            int index = u16At(chunk, offset + 1);
            std::printf("%-16s (%d args) %4d '", name, at[3], index);
            printConstantValue(chunk, index);
            std::printf("'\n");
            return offset + 4;
        }
        case DisasmFormat::Closure: {
            int index = u16At(chunk, offset + 1);
            std::printf("%-16s %6d ", name, index);
            printConstantValue(chunk, index);
            std::printf("\n");
            int next = offset + 3;
            int upvalues = 0;
            if (index < chunk->const_count && is_obj(chunk->constants[index])) {
                Obj* object = as_obj(chunk->constants[index]);
                if (object->type == ObjType::Function) upvalues = static_cast<ObjFunction*>(object)->upvalue_count;
            }
            for (int i = 0; i < upvalues; ++i) {
                if (next + 2 > chunk->count) {
                    std::printf("%06d  | (cut short by the end of the code)\n", next);
                    return chunk->count;
                }
                std::printf("%06d  | %s %d\n", next, chunk->code[next] ? "local" : "upvalue", chunk->code[next + 1]);
                next += 2;
            }
            return next;
        }
        case DisasmFormat::Fused:
            std::printf("%-24s", name);
            for (int i = 1; i < info.length; ++i) std::printf(" %3d", at[i]);
            std::printf("\n");
            return offset + info.length;
        case DisasmFormat::Unknown:
            break;
    }
    std::printf("Unknown opcode %d\n", code);
    return offset + 1;
}

void printChunkConstants(const Chunk* chunk) {
    std::printf("\n+--------------------------+\n");
    std::printf("|   Constantes del Chunk %u  |\n", static_cast<unsigned>(chunk->const_count));
    std::printf("+--------------------------+\n");
    for (int i = 0; i < chunk->const_count; ++i) {
        Value v = chunk->constants[i];
        std::printf("%06u ", static_cast<unsigned>(i));
        if (is_int(v)) {
            std::printf(" I   ");
            print_value(v);
        } else if (is_float(v)) {
            std::printf(" F   ");
            print_value(v);
        } else if (!is_obj(v)) {
            std::printf("Error : Encontrada global sin tipo definido\n");
        } else {
            std::printf(" Obj ");
            Obj* object = as_obj(v);
            switch (object->type) {
                case ObjType::Class: {
                    auto* c = static_cast<ObjClass*>(object);
                    std::printf("%.*s", c->name ? static_cast<int>(c->name->length) : 0, c->name ? c->name->chars() : "");
                    break;
                }
                case ObjType::Closure:
                case ObjType::Function: {
                    ObjFunction* f = object->type == ObjType::Function ? static_cast<ObjFunction*>(object)
                                                                       : static_cast<ObjClosure*>(object)->function;
                    if (f->name)
                        std::printf("<fn %.*s>", static_cast<int>(f->name->length), f->name->chars());
                    else
                        std::printf("<main>");
                    break;
                }
                case ObjType::Native: std::printf("<native fn>"); break;
                case ObjType::String: {
                    auto* s = static_cast<ObjString*>(object);
                    std::printf("S %s", s->chars());
                    break;
                }
                case ObjType::Upvalue: std::printf("upvalue"); break;
                case ObjType::Iterator: std::printf("iterator"); break;
                default: std::printf("*Unhandled object in debug unroll\n"); break;
            }
        }
        std::printf("'\n");
    }
}
