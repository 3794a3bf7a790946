#include "DebugGenerator.h"

#include "json/json_tree.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void push(json_value* object, const char* key, json_value* value) {
    json_tree_object_push(object, key, std::char_traits<char>::length(key), value);
}

}  // namespace

DebugGenerator::DebugGenerator(std::string path) : path_(std::move(path)), writePath_(path_) {
    root_ = json_tree_object_new(3);
    json_value* header = json_tree_object_new(4);
    push(header, "format", json_tree_string_new("KXRDEBUG"));
    push(header, "language", json_tree_string_new("KIVO"));
    push(header, "version", json_tree_integer_new(1));
    push(header, "timestamp", json_tree_integer_new(static_cast<int64_t>(std::time(nullptr))));
    push(root_, "header", header);
    sourcesArray_ = json_tree_array_new(4);
    functionsArray_ = json_tree_array_new(16);
    push(root_, "sources", sourcesArray_);
    push(root_, "functions", functionsArray_);
    locals_.emplace_back();
}

DebugGenerator::~DebugGenerator() {
    if (root_) json_tree_free(root_);
}

int DebugGenerator::addSource(const std::string& fileName) {
    size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || fileName.compare(dot, std::string::npos, ".kvo") != 0) return -1;
    for (size_t i = 0; i < sources_.size(); ++i)
        if (sources_[i] == fileName) return static_cast<int>(i);
    sources_.push_back(fileName);
    json_tree_array_push(sourcesArray_, json_tree_string_new(fileName.c_str()));
    return static_cast<int>(sources_.size() - 1);
}

void DebugGenerator::setFileIndex(int index) { currentFile_ = index; }

void DebugGenerator::openLocals() { locals_.emplace_back(); }

void DebugGenerator::addLocal(int index, int scopeDepth, const std::string& name, int startOffset) {
    locals_.back().push_back(Local{index, scopeDepth, name, startOffset, 0});
}

void DebugGenerator::endLocal(int index, int scopeDepth, const std::string& name, int endOffset) {
    for (Local& local : locals_.back()) {
        if (local.index == index && local.scopeDepth == scopeDepth && local.name == name &&
            local.endOffset == 0) {
            local.endOffset = endOffset;
            return;
        }
    }
}

void DebugGenerator::beginFunction(uint32_t id, const std::string& name) {
    if (entryOpen_) endFunction();
    entryId_ = id;
    entryName_ = name;
    mappings_.clear();
    entryOpen_ = true;
    std::printf("DebugGenerator: Iniciando función %s (ID: %u)\n", name.c_str(), id);
}

void DebugGenerator::addMapping(int offset, int line) {
    if (!entryOpen_) {
        std::fprintf(stderr, "Error: Intentando añadir mapeo sin función activa\n");
        return;
    }
    if (currentFile_ < 0 || currentFile_ >= static_cast<int>(sources_.size())) {
        std::fprintf(stderr, "Error: Índice de archivo inválido: %d\n", currentFile_);
        currentFile_ = 0;
    }
    mappings_.push_back(Mapping{offset, line, static_cast<uint16_t>(currentFile_)});
}

void DebugGenerator::endFunction() {
    if (!entryOpen_) return;
    std::vector<Local> locals = std::move(locals_.back());
    if (locals_.size() > 1)
        locals_.pop_back();
    else
        locals_.back().clear();

    json_value* entry = json_tree_object_new(4);
    push(entry, "id", json_tree_integer_new(entryId_));
    push(entry, "name", json_tree_string_new(entryName_.c_str()));
    json_value* mappings = json_tree_array_new(mappings_.size());
    for (const Mapping& m : mappings_) {
        json_value* item = json_tree_object_new(3);
        push(item, "offset", json_tree_integer_new(m.offset));
        push(item, "line", json_tree_integer_new(m.line));
        push(item, "fileIndex", json_tree_integer_new(m.fileIndex));
        json_tree_array_push(mappings, item);
    }
    push(entry, "mappings", mappings);
    json_value* localArray = json_tree_array_new(locals.size());
    for (const Local& l : locals) {
        json_value* item = json_tree_object_new(5);
        push(item, "index", json_tree_integer_new(l.index));
        push(item, "scopeDepth", json_tree_integer_new(l.scopeDepth));
        push(item, "name", json_tree_string_new(l.name.c_str()));
        push(item, "startOffset", json_tree_integer_new(l.startOffset));
        push(item, "endOffset", json_tree_integer_new(l.endOffset));
        json_tree_array_push(localArray, item);
    }
    push(entry, "locals", localArray);
    json_tree_array_push(functionsArray_, entry);

    std::printf("DebugGenerator: Función %s añadida con %zu mapeos y %zu variables locales\n",
                entryName_.c_str(), mappings_.size(), locals.size());
    entryOpen_ = false;
    mappings_.clear();
}

bool DebugGenerator::writeFile() {
    if (entryOpen_) endFunction();
    json_tree_options options{JSON_TREE_MODE_SINGLE_LINE, 0, 3};
    size_t size = json_tree_measure(root_, options);
    std::string text(size, '\0');
    json_tree_serialize(text.data(), root_, options);
    text.resize(std::char_traits<char>::length(text.c_str()));

    std::FILE* out = std::fopen(writePath_.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "Error: No se pudo abrir el archivo para escritura: %s\n", path_.c_str());
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::remove(writePath_.c_str());
        std::fprintf(stderr, "Error: No se pudo escribir el archivo: %s\n", path_.c_str());
        return false;
    }
    std::printf("DebugGenerator: Archivo KXD escrito correctamente: %s\n", path_.c_str());
    std::printf("                Tamaño: %zu bytes\n", size);
    std::printf("                Funciones: %zu archivos, %u funciones\n", sources_.size(),
                functionsArray_->u.array.length);
    return true;
}
