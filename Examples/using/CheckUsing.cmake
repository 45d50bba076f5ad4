# Runs the README's first program on the sample DOCX and the report
# template and checks what it prints and writes; checks too that the README
# shows the program exactly as it is here.
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=... -P CheckUsing.cmake
file(READ ${SOURCE_DIR}/Examples/using/using_qel.cpp program)
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```cpp\n${program}```" at)
if(at LESS 0)
  message(FATAL_ERROR "README.md does not show Examples/using/using_qel.cpp as it is")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${PROGRAM} ${SOURCE_DIR}/Examples/data/sample.docx
                        ${SOURCE_DIR}/Examples/data/report-template.docx ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${rc}):\n${out}\n${err}")
endif()
foreach(expected
    "paragraph: Totals in blue\n"
    "paragraph: Saved in C:\\Users\\Bob\n"
    "table: 2 rows, 2 columns\n"
    "report: Welcome, Ada from London!\nWelcome, Grace from New York!\n"  # execute_process drops the CRs
    "cannot open: ")
  string(FIND "${out}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no \"${expected}\" in the output:\n${out}\n${err}")
  endif()
endforeach()
foreach(file out.docx out.pdf out.html out.txt report.docx)
  if(NOT EXISTS ${WORK_DIR}/${file})
    message(FATAL_ERROR "${file} was not written:\n${out}\n${err}")
  endif()
endforeach()
file(READ ${WORK_DIR}/out.pdf pdf LIMIT 8)
string(FIND "${pdf}" "%PDF-" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "out.pdf is no PDF")
endif()
