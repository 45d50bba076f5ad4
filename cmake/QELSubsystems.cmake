# One OBJECT library per subsystem folder. Object libraries let subsystems
# refer to each other (the revision manager of the foundation uses the
# document model, the document uses formats and formula) without link cycles;
# the deliverables and the test library pick the objects they need.

option(QEL_UNITY "Compile library and test sources in unity batches" ON)
# Sources per unity batch; 0 puts every source of a target into one batch.
# Each batch parses the shared headers again and emits its own copy of every
# inline and template function it uses, so whole-target batches cost the
# least processor time by far (a fifth less for the library, nearly half for
# a test program than batches of 8). Developers who rebuild one subsystem
# over and over may prefer smaller batches.
set(QEL_UNITY_BATCH_SIZE 0 CACHE STRING "Library sources per unity batch (0: one batch per subsystem)")
set(QEL_TEST_UNITY_BATCH_SIZE 0 CACHE STRING "Test sources per unity batch (0: one batch per test program)")

set(QEL_WARNINGS -Wall -Wextra)
# GCC 12 at -O3 reports a false -Wrestrict inside libstdc++'s string
# concatenation (GCC bug 105329); it is not about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QEL_WARNINGS -Wno-restrict)
endif()

# In a unity batch every source but the first is an included file to GCC,
# which then warns about any class deriving from a type of an anonymous
# namespace (a test fixture, say) as if it stood in a header.
if(QEL_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND QEL_WARNINGS -Wno-subobject-linkage)
endif()

# QEL_WERROR holds every target of ours to it: library, tests, fuzz targets,
# demo hosts, benchmarks and tools.
if(QEL_WERROR)
  list(APPEND QEL_WARNINGS -Werror)
endif()

set(QEL_ALL_SUBSYSTEMS "" CACHE INTERNAL "")

# qel_subsystem(<target> <folder relative to Src> [EXCLUDE <subfolder>...])
# Subfolders named after EXCLUDE belong to other targets.
function(qel_subsystem target folder)
  cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/Src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/Src/${folder}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Src/${folder}/*.h)
  foreach(sub ${S_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "/Src/${folder}/${sub}/")
    list(FILTER hdrs EXCLUDE REGEX "/Src/${folder}/${sub}/")
  endforeach()
  if(NOT srcs)
    # An empty folder still gets a target so that deliverables can name it.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} OBJECT ${srcs} ${hdrs})
  # Unity batches: several sources share one compiler run, so the heavy
  # headers (schema classes, the document model) are parsed once per batch.
  # Internal helpers therefore have names unique within their folder
  # (Tools/check_unity_names.py, run as a test, keeps it so). Generated
  # enumeration tables share their internal names by design and stay alone.
  if(QEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
    foreach(src ${srcs})
      if(src MATCHES "_GenEnums\\.cpp$")
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Src)
  target_compile_options(${target} PRIVATE ${QEL_WARNINGS})
  target_link_libraries(${target} PUBLIC qel_deps)
  set(QEL_ALL_SUBSYSTEMS ${QEL_ALL_SUBSYSTEMS} ${target} CACHE INTERNAL "")
  set_property(GLOBAL APPEND PROPERTY QEL_ALL_HEADERS ${hdrs})
endfunction()

# qel_deliverable(<name> <object libraries>...)
function(qel_deliverable name)
  set(objs "")
  foreach(lib ${ARGN})
    list(APPEND objs $<TARGET_OBJECTS:${lib}>)
  endforeach()
  add_library(${name} SHARED ${objs})
  # The outside libraries stay private: the public headers need none of them.
  target_link_libraries(${name} PRIVATE qel_deps)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/Src>)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()
