# qelconvert reads a file as the library decides, not by its extension: a
# DOCX named .txt gives its text (exit status 0, the warning on standard
# error), an RTF named .html and text named .rtf or .html theirs; an empty
# file converts to an empty document with its warning; bytes it does not
# read stop it with status 2, naming the file. An open password alone
# makes an encrypted PDF whose owner password is the same.
cmake_policy(SET CMP0054 NEW)
cmake_policy(SET CMP0007 NEW)
set(data ${SOURCE}/Tests/data/component/loaderrors)
configure_file(${data}/letter.docx ${WORK}/decide-docx.txt COPYONLY)
configure_file(${data}/letter.rtf ${WORK}/decide-rtf.html COPYONLY)
file(WRITE ${WORK}/decide-text.rtf "Dear Bob,\nsee you at ten.\n")
file(WRITE ${WORK}/decide-text.html "Dear Bob,\nsee you at ten.\n")
file(WRITE ${WORK}/decide-empty.txt "")
set(cases
    "decide-docx.txt|Hello world|is a DOCX package though its extension is \".txt\": read as DOCX"
    "decide-rtf.html|Hello world|is an RTF document though its extension is \".html\": read as RTF"
    "decide-text.rtf|see you at ten|is plain text though its extension is \".rtf\": read as TXT"
    "decide-text.html|see you at ten|is plain text though its extension is \".html\": read as TXT"
    "decide-empty.txt||is empty \\(0 bytes\\): loaded as an empty document")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 text)
  list(GET parts 2 warning)
  execute_process(COMMAND ${PROGRAM} ${WORK}/${name} ${WORK}/${name}-out.txt
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${rc}: ${err}")
  endif()
  if(NOT err MATCHES "qelconvert: warning: The file \"[^\"]*${name}\" ${warning}")
    message(FATAL_ERROR "${name}: no warning on standard error:\n${err}")
  endif()
  file(READ ${WORK}/${name}-out.txt out)
  if(NOT out MATCHES "${text}" OR out MATCHES "PK")
    message(FATAL_ERROR "${name}: the text is not the document's:\n${out}")
  endif()
endforeach()
file(WRITE ${WORK}/decide-notes.xyz "Dear Bob")
execute_process(COMMAND ${PROGRAM} ${WORK}/decide-notes.xyz ${WORK}/decide-notes.txt
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "Do not know how to read this file: .*decide-notes.xyz" OR
   EXISTS ${WORK}/decide-notes.txt)
  message(FATAL_ERROR "an unknown file: exit ${rc}: ${err}")
endif()
file(WRITE ${WORK}/decide-password.txt "open-only\n")
file(REMOVE ${WORK}/decide-protected.pdf)
execute_process(COMMAND ${PROGRAM} ${data}/letter.docx ${WORK}/decide-protected.pdf
                        --password-file ${WORK}/decide-password.txt
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "an open password alone: exit ${rc}: ${err}")
endif()
execute_process(COMMAND qpdf --show-encryption --password=open-only ${WORK}/decide-protected.pdf
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "R = 3" OR NOT out MATCHES "owner password")
  message(FATAL_ERROR "the PDF with an open password alone (qpdf, ${rc}):\n${out}${err}")
endif()
execute_process(COMMAND qpdf --requires-password ${WORK}/decide-protected.pdf RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the PDF opens without its password (qpdf --requires-password: ${rc})")
endif()
