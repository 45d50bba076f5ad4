# Runs the README's report program on its invoice template and checks the
# values it prints (each customer's own orders, the masked amounts, the
# sum and count) and that the sum is bold in the DOCX it writes; then on
# the same invoices with group bands and a grand total in a report footer,
# and on a template with a band mistake, whose errors it must print;
# checks too that the README shows the program exactly as it is here.
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DWORK_DIR=... -P CheckReportForms.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CheckSupport.cmake)
check_readme_shows(report_forms.cpp)

run_program(${SOURCE_DIR}/Examples/data/invoice-template.docx ${WORK_DIR}/invoices.docx)
set(expected "Invoice for Ada\nTea: 12.50\nCups: 99.00\nSugar: 3.25\nTotal 114.75 for 3 items\n")
string(APPEND expected "Invoice for Grace\nKettle: 40.00\nTotal 40.00 for 1 items\n")
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "the report printed\n${OUT}\n${ERR}\ninstead of\n${expected}")
endif()
read_docx_part(${WORK_DIR}/invoices.docx word/document.xml xml)
string(FIND "${xml}" ">114.75</w:t>" at)
if(at LESS 0)
  message(FATAL_ERROR "no total 114.75 in invoices.docx:\n${xml}")
endif()
string(SUBSTRING "${xml}" 0 ${at} head)
string(FIND "${head}" "<w:r>" r1 REVERSE)
string(FIND "${head}" "<w:r " r2 REVERSE)
if(r2 GREATER r1)
  set(r1 ${r2})
endif()
string(SUBSTRING "${head}" ${r1} -1 run)
if(NOT run MATCHES "<w:b/>|<w:b w:val=\"(1|true|on)\"/>")
  message(FATAL_ERROR "the total 114.75 is not bold in invoices.docx: ${run}")
endif()

# Group bands: a group footer totals its customer, the report footer every
# order (the sums below are the program's data summed by hand).
run_program(${SOURCE_DIR}/Examples/data/invoice-groups-template.docx ${WORK_DIR}/invoice-groups.docx)
set(expected "Invoice for Ada\nCustomer number 1\nTea: 12.50\nCups: 99.00\nSugar: 3.25\nTotal 114.75 for 3 items\n")
string(APPEND expected "Invoice for Grace\nCustomer number 2\nKettle: 40.00\nTotal 40.00 for 1 items\n")
string(APPEND expected "All invoices 154.75 for 4 items\n")
if(NOT OUT STREQUAL expected)
  message(FATAL_ERROR "the report with group bands printed\n${OUT}\n${ERR}\ninstead of\n${expected}")
endif()

# A template with a mistake: the program fails and prints the error that
# names both bands.
execute_process(COMMAND ${PROGRAM} ${SOURCE_DIR}/Examples/data/invoice-mistake-template.docx
                        ${WORK_DIR}/invoice-mistake.docx
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT out MATCHES "^error: Can not create report, there are errors\nerror 4504: The range of band \"Total\" [^\n]* lies inside the range of band \"Orders\"")
  message(FATAL_ERROR "the report of a template with a mistake ended with ${rc} and printed\n${out}\n${err}")
endif()
