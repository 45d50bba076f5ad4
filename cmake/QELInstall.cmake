# Installation: the three deliverable shared libraries, every public header
# (under include/qel, included as "QEL/...", "PDF/..." and "Platform/..."),
# a CMake package (find_package(QEL) gives QEL::qelwriter_vcl,
# QEL::folio_vcl and QEL::folio_fmx) and one pkg-config file per library.
#
# The public headers include only the C++ standard library, so a consumer
# needs no include folders of the outside libraries; those are linked into
# the shared libraries privately.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QEL_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qel)
set(QEL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/QEL)
set(QEL_DELIVERABLES qelwriter_vcl folio_vcl folio_fmx)

foreach(lib ${QEL_DELIVERABLES})
  target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${QEL_INSTALL_INCLUDEDIR}>)
  # The public headers are C++20: a consumer gets the standard with the
  # target and need not set it itself (the .pc files say -std=c++20).
  target_compile_features(${lib} INTERFACE cxx_std_20)
  set_target_properties(${lib} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endforeach()

install(TARGETS ${QEL_DELIVERABLES} EXPORT QELTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${QEL_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Src/ DESTINATION ${QEL_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")
install(EXPORT QELTargets NAMESPACE QEL:: DESTINATION ${QEL_INSTALL_CMAKEDIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QELConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QELConfig.cmake INSTALL_DESTINATION ${QEL_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QELConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QELConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/QELConfigVersion.cmake
        DESTINATION ${QEL_INSTALL_CMAKEDIR})

set(QEL_PC_DESCRIPTIONS
  "qelwriter_vcl|document library with layout, PDF output, editor engine and editor user interface"
  "folio_vcl|document library with layout and PDF output"
  "folio_fmx|document library without PDF output and editor")
# The .pc files find their prefix relative to their own folder, so an
# installed tree can be moved (and installed with --prefix elsewhere).
file(RELATIVE_PATH QEL_PC_TO_PREFIX /x/${CMAKE_INSTALL_LIBDIR}/pkgconfig /x)
foreach(entry ${QEL_PC_DESCRIPTIONS})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 QEL_PC_NAME)
  list(GET parts 1 QEL_PC_DESCRIPTION)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/qel.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${QEL_PC_NAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/${QEL_PC_NAME}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# A consumer program and the README's first program (Examples/using) are
# built against an installed tree in a temporary prefix, each once through
# find_package and once through pkg-config, and run.
# Not in sanitizer builds: their libraries need the sanitizer run time in
# every program that loads them.
if(NOT CMAKE_BUILD_TYPE STREQUAL "sanitize")
  add_test(NAME InstallAndConsume
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DCONSUMER_DIR=${PROJECT_SOURCE_DIR}/Tests/Install/consumer
                   -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check
                   -DGENERATOR=${CMAKE_GENERATOR}
                   -P ${PROJECT_SOURCE_DIR}/Tests/Install/CheckInstall.cmake)
  set_tests_properties(InstallAndConsume PROPERTIES LABELS install TIMEOUT 600)
endif()
