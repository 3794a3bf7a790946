# kivo_library(NAME SOURCES...): a static library, or an interface library while
# the folder has no sources yet, so that the tree always configures.
function(kivo_library name)
  if(ARGN)
    add_library(${name} STATIC ${ARGN})
    kivo_unity(${name})
    set(${name}_SCOPE PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    set(${name}_SCOPE INTERFACE PARENT_SCOPE)
  endif()
endfunction()
