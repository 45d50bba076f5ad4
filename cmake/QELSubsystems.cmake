# One OBJECT library per subsystem folder. Object libraries let subsystems
# refer to each other (the revision manager of the foundation uses the
# document model, the document uses formats and formula) without link cycles;
# the deliverables and the test library pick the objects they need.

set(QEL_WARNINGS -Wall -Wextra)
# GCC 12 at -O3 reports a false -Wrestrict inside libstdc++'s string
# concatenation (GCC bug 105329); it is not about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND QEL_WARNINGS -Wno-restrict)
endif()

set(QEL_ALL_SUBSYSTEMS "" CACHE INTERNAL "")

# qel_subsystem(<target> <folder relative to Src>)
function(qel_subsystem target folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/Src/${folder}/*.cpp
       ${PROJECT_SOURCE_DIR}/Src/${folder}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/Src/${folder}/*.h)
  if(NOT srcs)
    # An empty folder still gets a target so that deliverables can name it.
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${target} OBJECT ${srcs} ${hdrs})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Src)
  target_compile_options(${target} PRIVATE ${QEL_WARNINGS})
  if(QEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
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
  target_link_libraries(${name} PUBLIC qel_deps)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Src)
endfunction()
