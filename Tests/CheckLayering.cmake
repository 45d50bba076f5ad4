# The platform layer stands in for the operating system and its run-time
# library: it must not know the library built on it. Fails when a file under
# Src/Platform includes a header of Src/QEL or Src/PDF.
#   cmake -DSRC=<Src folder> -P CheckLayering.cmake
get_filename_component(SRC "${SRC}" ABSOLUTE)
file(GLOB_RECURSE files ${SRC}/Platform/*.h ${SRC}/Platform/*.cpp ${SRC}/Platform/*.c)
set(bad "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QEL|PDF)/")
  foreach(l ${lines})
    file(RELATIVE_PATH rel ${SRC} ${f})
    string(STRIP "${l}" l)
    list(APPEND bad "${rel}: ${l}")
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "Src/Platform must not include the library's headers:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "${n} platform files include no library header")
