# Runs the README's first program on the sample DOCX and the report
# template and checks what it prints and writes; checks too that the README
# shows the program exactly as it is here.
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=... -P CheckUsing.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake)
check_readme_shows(using_qel.cpp)

run_program(${SOURCE_DIR}/Examples/data/sample.docx ${SOURCE_DIR}/Examples/data/report-template.docx ${WORK_DIR})
foreach(expected
    "paragraph: Totals in blue\n"
    "paragraph: Saved in C:\\Users\\Bob\n"
    "table: 2 rows, 2 columns\n"
    "report: Welcome, Ada from London!\nWelcome, Grace from New York!\n"  # execute_process drops the CRs
    "cannot open: ")
  string(FIND "${OUT}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no \"${expected}\" in the output:\n${OUT}\n${ERR}")
  endif()
endforeach()
foreach(file out.docx out.pdf out.html out.txt report.docx)
  if(NOT EXISTS ${WORK_DIR}/${file})
    message(FATAL_ERROR "${file} was not written:\n${OUT}\n${ERR}")
  endif()
endforeach()
file(READ ${WORK_DIR}/out.pdf pdf LIMIT 8)
string(FIND "${pdf}" "%PDF-" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "out.pdf is no PDF")
endif()
