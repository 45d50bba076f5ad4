# Outside libraries, all from Debian packages (see Tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
pkg_check_modules(QELDEP REQUIRED IMPORTED_TARGET
  icu-uc icu-i18n fontconfig freetype2 harfbuzz harfbuzz-subset nettle cairo libpng libturbojpeg libtiff-4 libzip zxing libgsf-1 sqlite3
  pangocairo x11 xtst)

add_library(qel_deps INTERFACE)
target_link_libraries(qel_deps INTERFACE PkgConfig::QELDEP ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
