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

# A template with a mistake (a band whose range holds another that is not its child): the run fails,
# and the program prints what the report said about it, not only that it
# failed.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${PROGRAM} ${SOURCE_DIR}/Examples/data/sample.docx
                ${SOURCE_DIR}/Examples/data/invoice-mistake-template.docx ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "a failed report run should end the program with 1, not ${rc}:\n${out}\n${err}")
endif()
string(REGEX MATCH "\nerror 4504: [^\n]*band \"Orders\"" said "${out}")
if(NOT said)
  message(FATAL_ERROR "the failed report run does not name the band its mistake is in:\n${out}\n${err}")
endif()
