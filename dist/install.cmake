# Installing and packaging the engine: `make install`, `make uninstall` and `make package` (see
# the Makefile) run what is set up here. The install puts in the engine with its documents
# (the "engine" component) and the library for host programs with its headers and pkg-config
# file (the "library" component); the Debian package holds the engine alone.

# The build date, read once, at configure time, in UTC, and from SOURCE_DATE_EPOCH when that is
# set, so that a rebuild of the same sources is the same. Every form of it is made here: the
# stamp the identification line shows and the Debian package takes as its version, the manual
# page's date and the npm package's version.
string(TIMESTAMP quenmoor_date "%Y %m %d" UTC)
string(REPLACE " " ";" quenmoor_date "${quenmoor_date}")
list(GET quenmoor_date 0 quenmoor_year)
list(GET quenmoor_date 1 quenmoor_month)
list(GET quenmoor_date 2 quenmoor_day)
# The stamp: two digits each of year, month and day, e.g. "261225".
string(SUBSTRING "${quenmoor_year}" 2 2 quenmoor_short_year)
set(QUENMOOR_BUILD_STAMP "${quenmoor_short_year}${quenmoor_month}${quenmoor_day}")
# The manual page's date: the month in full and the year, e.g. "December 2026".
set(quenmoor_month_names January February March April May June July August September
    October November December)
math(EXPR quenmoor_month_index "${quenmoor_month} - 1")
list(GET quenmoor_month_names ${quenmoor_month_index} quenmoor_month_name)
set(QUENMOOR_MANUAL_DATE "${quenmoor_month_name} ${quenmoor_year}")
# npm's three numbers, without leading zeros: stamp 270103 is 2027.1.3.
math(EXPR quenmoor_npm_month "${quenmoor_month}")
math(EXPR quenmoor_npm_day "${quenmoor_day}")
set(QUENMOOR_NPM_VERSION "${quenmoor_year}.${quenmoor_npm_month}.${quenmoor_npm_day}")
# Rewritten only when the date changes, so that only the file that reads it is rebuilt.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/build_date.h CONTENT
"// Written by the build: the stamp, yymmdd, that the identification line shows.
#pragma once
#define QUENMOOR_BUILD_STAMP \"@QUENMOOR_BUILD_STAMP@\"
" @ONLY)
set(QUENMOOR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
target_include_directories(quenmoor_core PRIVATE ${QUENMOOR_GENERATED_DIR})
target_include_directories(quenmoor_library PRIVATE ${QUENMOOR_GENERATED_DIR})

# The manual page, dated with the build date (written at configure time, beside the stamp,
# and rewritten only when it changes), then compressed as man finds it and as Debian ships it
# (-n keeps gzip's own date out, so the same page compresses to the same bytes).
set(QUENMOOR_MANUAL_PAGE ${CMAKE_BINARY_DIR}/quenmoor.6)
configure_file(${CMAKE_SOURCE_DIR}/dist/quenmoor.6.in ${QUENMOOR_MANUAL_PAGE} @ONLY)
set(quenmoor_manual ${CMAKE_BINARY_DIR}/quenmoor.6.gz)
add_custom_command(OUTPUT ${quenmoor_manual}
  COMMAND gzip -9n -c ${QUENMOOR_MANUAL_PAGE} > ${quenmoor_manual}
  DEPENDS ${QUENMOOR_MANUAL_PAGE} VERBATIM)
add_custom_target(quenmoor_manual ALL DEPENDS ${quenmoor_manual})

# A link in bin beside the engine in games, for shells whose PATH has no games directory.
file(CREATE_LINK ../games/quenmoor ${CMAKE_BINARY_DIR}/quenmoor_bin_link SYMBOLIC)

install(TARGETS quenmoor RUNTIME DESTINATION games COMPONENT engine)
install(FILES ${CMAKE_BINARY_DIR}/quenmoor_bin_link DESTINATION bin RENAME quenmoor
        COMPONENT engine)
install(FILES ${quenmoor_manual} DESTINATION share/man/man6 COMPONENT engine)
# The documents, with the settings that let polyglot run the engine for xboard-protocol programs.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/COPYING
              ${CMAKE_SOURCE_DIR}/dist/copyright ${CMAKE_SOURCE_DIR}/dist/quenmoor.ini
        DESTINATION share/doc/quenmoor COMPONENT engine)

# The library: the static archive, the two public headers, and quenmoor.pc, which names the
# prefix given at install time (`cmake --install --prefix`), so it is written then.
install(TARGETS quenmoor_library ARCHIVE DESTINATION lib COMPONENT library)
install(FILES ${CMAKE_SOURCE_DIR}/include/quenmoor/engine.h
              ${CMAKE_SOURCE_DIR}/include/quenmoor/quenmoor.h
        DESTINATION include/quenmoor COMPONENT library)
set(quenmoor_pkg_config_template ${CMAKE_SOURCE_DIR}/dist/quenmoor.pc.in)
set(quenmoor_pkg_config ${CMAKE_BINARY_DIR}/quenmoor.pc)
install(CODE "
  set(QUENMOOR_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QUENMOOR_VERSION \"${QUENMOOR_BUILD_STAMP}\")
  configure_file(\"${quenmoor_pkg_config_template}\" \"${quenmoor_pkg_config}\" @ONLY)
" COMPONENT library)
install(FILES ${quenmoor_pkg_config} DESTINATION lib/pkgconfig COMPONENT library)

# The Debian package, quenmoor_<stamp>_amd64.deb, of the same files under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quenmoor)
set(CPACK_PACKAGE_VERSION ${QUENMOOR_BUILD_STAMP})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "the Quenmoor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess engine for UCI and xboard chess programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Quenmoor is a chess engine with no window of its own: it speaks the Universal
Chess Interface (UCI) protocol on standard input and output, so that any UCI
chess program can use it to analyse positions or play games, and xboard and
other xboard-protocol programs can through polyglot.
.
It searches on several threads, can play from an opening book in the PolyGlot
format, and offers a benchmark and a move-path counter (perft) from its
command line.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "polyglot, xboard | scid")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# The program alone, in one package named after the project: the library is for `make
# install`. The package step builds what it packs itself (see the Makefile), so packing does not
# build everything first.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL engine)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
