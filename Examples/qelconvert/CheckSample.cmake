# Runs the demo on the sample and checks that every line of the sample
# arrives in the output (UTF-8 with a byte-order mark, CR LF line ends).
execute_process(COMMAND ${PROGRAM} ${INPUT} ${OUTPUT} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "qelconvert failed (${rc})")
endif()
file(READ ${INPUT} in)
file(READ ${OUTPUT} out)
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" in "${in}")
if(NOT in STREQUAL out)
  message(FATAL_ERROR "output differs from the sample:\n${out}")
endif()
