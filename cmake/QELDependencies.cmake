# Outside libraries, all from Debian packages (see Tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
# QELDEP: every library whose headers we compile against.
pkg_check_modules(QELDEP REQUIRED
  icu-uc icu-i18n fontconfig freetype2 harfbuzz harfbuzz-subset nettle cairo libpng libturbojpeg libtiff-4 libgif libzip libdeflate zxing libgsf-1 sqlite3
  pangocairo x11 xtst)
# QELLINK: the ones linked. The libraries that one feature each needs, not
# used by every run (libgsf-1: compound files, libtiff-4: TIFF pictures,
# libturbojpeg: JPEG pictures, libgif: GIF pictures, sqlite3: SQLite data
# sets), are left out: they are opened with dlopen the first time their
# feature runs (Src/Platform/Linux/SharedLibrary.h), so that no program pays
# at start-up for loading them and all they pull in.
pkg_check_modules(QELLINK REQUIRED
  icu-uc icu-i18n fontconfig freetype2 harfbuzz harfbuzz-subset nettle cairo libpng libzip libdeflate zxing
  pangocairo x11 xtst)

add_library(qel_deps INTERFACE)
target_include_directories(qel_deps SYSTEM INTERFACE ${QELDEP_INCLUDE_DIRS})
target_compile_options(qel_deps INTERFACE ${QELDEP_CFLAGS_OTHER})
target_link_libraries(qel_deps INTERFACE ${QELLINK_LINK_LIBRARIES} ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
target_link_options(qel_deps INTERFACE ${QELLINK_LDFLAGS_OTHER})
