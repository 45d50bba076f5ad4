# Installs the build into a temporary prefix and builds two programs
# against it, each through find_package(QEL) and through pkg-config, and
# runs them: a consumer that sets no C++ standard of its own, and the
# README's first program (Examples/using, checked by CheckUsing.cmake).
# The README's other two programs (its report, and the calls of its table
# "Finding the API") are built through find_package only, with the rest of
# Examples/using, and run by their own checks.
# The pkg-config builds find the libraries at run time the way the README
# tells a user to: through a run-time path from
# `pkg-config --variable=libdir`, with no LD_LIBRARY_PATH.
# Any step that fails fails the test with its output.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DCONSUMER_DIR=... -DWORK_DIR=... -DGENERATOR=... -P CheckInstall.cmake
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
unset(ENV{LD_LIBRARY_PATH})
set(using_dir ${SOURCE_DIR}/Examples/using)

# The README's table "Finding the API" says how many headers are installed.
file(GLOB_RECURSE headers ${prefix}/include/*.h)
list(LENGTH headers count)
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "\n([0-9]+) headers are installed" said "${readme}")
if(NOT CMAKE_MATCH_1 EQUAL count)
  message(FATAL_ERROR "the README says \"${CMAKE_MATCH_1} headers are installed\"; ${count} are")
endif()

# find_package
foreach(project consumer using)
  if(project STREQUAL "consumer")
    set(dir ${CONSUMER_DIR})
  else()
    set(dir ${using_dir})
  endif()
  run("configure ${project}" ${CMAKE_COMMAND} -S ${dir} -B ${WORK_DIR}/${project}-build -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release)
  run("build ${project}" ${CMAKE_COMMAND} --build ${WORK_DIR}/${project}-build)
endforeach()
run("run the consumer (find_package)" ${WORK_DIR}/consumer-build/qel_consumer)
if(NOT LAST_OUTPUT MATCHES "Hello from an installed QEL")
  message(FATAL_ERROR "unexpected output: ${LAST_OUTPUT}")
endif()
run("run the README's program (find_package)" ${CMAKE_COMMAND} -DPROGRAM=${WORK_DIR}/using-build/using_qel
    -DSOURCE_DIR=${SOURCE_DIR} -DWORK_DIR=${WORK_DIR}/using-out-cmake -P ${using_dir}/CheckUsing.cmake)
run("run the README's report program (find_package)" ${CMAKE_COMMAND}
    -DPROGRAM=${WORK_DIR}/using-build/report_forms -DSOURCE_DIR=${SOURCE_DIR}
    -DWORK_DIR=${WORK_DIR}/report-out-cmake -P ${using_dir}/CheckReportForms.cmake)
run("run the README's API table (find_package)" ${CMAKE_COMMAND}
    -DPROGRAM=${WORK_DIR}/using-build/api_map -DSOURCE_DIR=${SOURCE_DIR}
    -DWORK_DIR=${WORK_DIR}/api-out-cmake -P ${using_dir}/CheckApiMap.cmake)

# pkg-config, as the README shows it:
#   c++ prog.cpp $(pkg-config --cflags --libs NAME) -Wl,-rpath,$(pkg-config --variable=libdir NAME)
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pcs ${prefix}/*/qelwriter_vcl.pc)
list(GET pcs 0 pc)
get_filename_component(pcdir ${pc} DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pcdir})
function(build_with_pkg_config name source output)
  run("pkg-config ${name}" ${PKG_CONFIG} --cflags --libs ${name})
  string(STRIP "${LAST_OUTPUT}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run("pkg-config --variable=libdir ${name}" ${PKG_CONFIG} --variable=libdir ${name})
  string(STRIP "${LAST_OUTPUT}" libdir)
  run("compile ${source} with pkg-config" c++ ${source} ${flags} -Wl,-rpath,${libdir} -o ${output})
endfunction()
build_with_pkg_config(qelwriter_vcl ${CONSUMER_DIR}/consumer.cpp ${WORK_DIR}/qel_consumer_pc)
build_with_pkg_config(folio_vcl ${using_dir}/using_qel.cpp ${WORK_DIR}/using_qel_pc)
run("run the consumer (pkg-config)" ${WORK_DIR}/qel_consumer_pc)
if(NOT LAST_OUTPUT MATCHES "Hello from an installed QEL")
  message(FATAL_ERROR "unexpected output: ${LAST_OUTPUT}")
endif()
run("run the README's program (pkg-config)" ${CMAKE_COMMAND} -DPROGRAM=${WORK_DIR}/using_qel_pc
    -DSOURCE_DIR=${SOURCE_DIR} -DWORK_DIR=${WORK_DIR}/using-out-pc -P ${using_dir}/CheckUsing.cmake)
message(STATUS "installed tree in ${prefix} builds and runs both programs both ways")
