# What keeps a fresh build cheap on a small machine: a faster linker where
# Debian has one, and headers most files include precompiled once per kind of
# target and reused by every target of that kind.

option(KIVO_PCH "Precompile the Qt, JSON and GoogleTest headers" ON)
# The sanitizer tree (scripts/test) compiles the IDE's libraries and the test
# programs a batch of files at a time: the headers they share are read, and
# the inline code of Qt, JSON and GoogleTest instrumented, once a batch rather
# than once a file. Names a file keeps to itself (anonymous namespaces,
# statics, macros) must then differ from those of the other files of its target.
option(KIVO_UNITY "Compile the IDE's libraries and the tests in batches of files" OFF)

# lld links the test programs several times faster than the default linker.
# The kit's own programs keep the default one: what they export (KivoVM none
# of SDL's names) is checked against it.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=lld" KIVO_HAS_LLD)
function(kivo_fast_link target)
  if(KIVO_HAS_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# GCC 12 at -O3 takes the copies inside std::string's operator+ and insert
# for overlapping ones, or ones past the largest object or out of bounds, of
# absurd length (a compiler fault, gone in GCC 13). The sanitizers still
# check every real copy.
function(kivo_quiet_gcc12_string_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-stringop-overflow -Wno-array-bounds)
  endif()
endfunction()

# GCC takes a precompiled header only where the macros the system headers
# read are defined as they were: SDL's flags define _REENTRANT (which changes
# nothing on this C library), so every user of the headers defines it.
set(KIVO_PCH_DEFINES _REENTRANT)

# kivo_pch_host(KIND TYPE LIBS... HEADERS h1 h2...): the target that builds
# the precompiled headers of KIND. GCC takes them only where they were built
# with the same position-independence flags, which CMake and Qt set apart for
# libraries and programs, so TYPE is the kind of target that reuses them:
# LIBRARY or EXECUTABLE.
function(kivo_pch_host kind type)
  if(NOT KIVO_PCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  set(host kivo_pch_${kind})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${host}.cpp)
  if(type STREQUAL "EXECUTABLE")
    file(CONFIGURE OUTPUT ${source} CONTENT "int main() { return 0; }\n")
    add_executable(${host} ${source})
  else()
    file(CONFIGURE OUTPUT ${source} CONTENT "\n")
    add_library(${host} OBJECT ${source})
    set_target_properties(${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_link_libraries(${host} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${host} PRIVATE ${KIVO_PCH_DEFINES})
  target_precompile_headers(${host} PRIVATE ${ARG_HEADERS})
endfunction()

# kivo_use_pch(TARGET KIND): TARGET compiles with the headers of KIND.
function(kivo_use_pch target kind)
  if(KIVO_PCH AND TARGET kivo_pch_${kind})
    target_precompile_headers(${target} REUSE_FROM kivo_pch_${kind})
    target_compile_definitions(${target} PRIVATE ${KIVO_PCH_DEFINES})
  endif()
endfunction()

# kivo_unity(TARGETS...): TARGETS compile in batches under KIVO_UNITY; their
# files named in KIVO_UNITY_ALONE (cmake/KivoUnityAlone.cmake) compile alone.
# Files are named without their folder, so a file keeps its place when moved.
include(KivoUnityAlone)
function(kivo_unity)
  if(NOT KIVO_UNITY)
    return()
  endif()
  set_target_properties(${ARGN} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  foreach(target ${ARGN})
    # At the end of the folder, so that sources added to the target later count.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kivo_unity_alone [[${target}]])")
  endforeach()
endfunction()
function(kivo_unity_alone target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_filename_component(name "${source}" NAME)
    # A subsystem's registration is linked only by the programs that register
    # it: in a batch, a tool using its neighbours would take it in too.
    if(name IN_LIST KIVO_UNITY_ALONE OR name MATCHES "Subsystem\\.cpp$")
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# kivo_without_pch(FILES...): files that include the VM's headers, whose
# names (slots) Qt's keyword macros would take over: compiled without the
# precompiled Qt headers, so the VM's headers come first, as they do there
# (and alone, never in a batch behind Qt's headers).
function(kivo_without_pch)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
