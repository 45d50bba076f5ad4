# Installs the build into a temporary prefix and builds a consumer program
# against it twice, through find_package(QEL) and through pkg-config, then
# runs both. Any step that fails fails the test with its output.
#   cmake -DBUILD_DIR=... -DCONSUMER_DIR=... -DWORK_DIR=... -DGENERATOR=... -P CheckInstall.cmake
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# find_package
run("configure the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
run("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run("run the consumer (find_package)" ${WORK_DIR}/cmake-build/qel_consumer)
if(NOT LAST_OUTPUT MATCHES "Hello from an installed QEL")
  message(FATAL_ERROR "unexpected output: ${LAST_OUTPUT}")
endif()

# pkg-config
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pcs ${prefix}/*/qelwriter_vcl.pc)
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
run("pkg-config" ${PKG_CONFIG} --cflags --libs qelwriter_vcl)
string(STRIP "${LAST_OUTPUT}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("compile with pkg-config" c++ ${CONSUMER_DIR}/consumer.cpp ${flags} -o ${WORK_DIR}/qel_consumer_pc)
set(ENV{LD_LIBRARY_PATH} ${pcdir}/..)
run("run the consumer (pkg-config)" ${WORK_DIR}/qel_consumer_pc)
if(NOT LAST_OUTPUT MATCHES "Hello from an installed QEL")
  message(FATAL_ERROR "unexpected output: ${LAST_OUTPUT}")
endif()
message(STATUS "installed tree in ${prefix} builds and runs a consumer both ways")
