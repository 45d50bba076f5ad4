# Steps the checks of the README's programs share (included by Check*.cmake,
# which run with -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=...).

# Fails unless README.md shows Examples/using/FILE exactly as it is.
function(check_readme_shows FILE)
  file(READ ${SOURCE_DIR}/Examples/using/${FILE} program)
  file(READ ${SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "```cpp\n${program}```" at)
  if(at LESS 0)
    message(FATAL_ERROR "README.md does not show Examples/using/${FILE} as it is")
  endif()
endfunction()

# Runs PROGRAM with ARGN in a fresh WORK_DIR; fails when it fails. Its
# standard output and error are left in OUT and ERR.
function(run_program)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  execute_process(COMMAND ${PROGRAM} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed (${rc}):\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

# The text of PART in the DOCX package FILE (unpacked into a folder beside it).
function(read_docx_part FILE PART VAR)
  file(REMOVE_RECURSE ${FILE}.parts)
  file(ARCHIVE_EXTRACT INPUT ${FILE} DESTINATION ${FILE}.parts)
  file(READ ${FILE}.parts/${PART} text)
  set(${VAR} "${text}" PARENT_SCOPE)
endfunction()
