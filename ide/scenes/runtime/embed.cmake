# Writes OUTPUT, a C++ source holding each runtime text of BASE as a raw
# string, looked up by its path under BASE (run with cmake -P).
file(GLOB_RECURSE texts RELATIVE ${BASE} ${BASE}/*.kvo)
list(SORT texts)
set(body "// Generated from ide/scenes/runtime: edit the .kvo files there.\n#include <cstring>\n\nnamespace uSceneRuntimeFiles {\nconst char* Text(const char* name) {\n    static const struct {\n        const char* name;\n        const char* text;\n    } files[] = {\n")
foreach(t ${texts})
  file(READ ${BASE}/${t} content)
  string(APPEND body "        {\"${t}\", R\"kvo(${content})kvo\"},\n")
endforeach()
string(APPEND body "    };\n    for (const auto& f : files)\n        if (std::strcmp(f.name, name) == 0) return f.text;\n    return \"\";\n}\n}  // namespace uSceneRuntimeFiles\n")
file(WRITE ${OUTPUT}.tmp "${body}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
