# Writes OUTPUT, a C++ source holding each .kvo text of BASE as a raw string,
# looked up by its path under BASE through NAMESPACE::Text (run with cmake -P).
file(GLOB_RECURSE texts RELATIVE ${BASE} ${BASE}/*.kvo)
list(SORT texts)
file(RELATIVE_PATH folder ${CMAKE_CURRENT_LIST_DIR}/../.. ${BASE})
set(body "// Generated from ${folder}: edit the .kvo files there.\n#include <cstring>\n\nnamespace ${NAMESPACE} {\nconst char* Text(const char* name) {\n    static const struct {\n        const char* name;\n        const char* text;\n    } files[] = {\n")
foreach(t ${texts})
  file(READ ${BASE}/${t} content)
  string(APPEND body "        {\"${t}\", R\"kvo(${content})kvo\"},\n")
endforeach()
string(APPEND body "    };\n    for (const auto& f : files)\n        if (std::strcmp(f.name, name) == 0) return f.text;\n    return \"\";\n}\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
