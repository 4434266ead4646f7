# The network built into the program, and the one source file of the network's loops that
# needs flags of its own.
#
# networks/default.qnet is written out as the list of its bytes, generated/default_network.inc
# in the build folder, which src/eval/default_network.cpp includes. Every build that compiles
# the sources, the library and the fuzz targets too, carries it, so the program and
# libquenmoor.a need no file beside them. It is done when CMake configures, and a change to the
# file makes the next build configure again; the list is rewritten only when the file or this
# script is newer than it.
set(QUENMOOR_DEFAULT_NETWORK ${CMAKE_SOURCE_DIR}/networks/default.qnet)
set(quenmoor_network_list ${CMAKE_BINARY_DIR}/generated/default_network.inc)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUENMOOR_DEFAULT_NETWORK})

if(NOT EXISTS ${quenmoor_network_list}
   OR ${QUENMOOR_DEFAULT_NETWORK} IS_NEWER_THAN ${quenmoor_network_list}
   OR ${CMAKE_CURRENT_LIST_FILE} IS_NEWER_THAN ${quenmoor_network_list})
  file(READ ${QUENMOOR_DEFAULT_NETWORK} quenmoor_network_hex HEX)
  # The engine checks the whole file when it reads it; this catches a file that is plainly no
  # network (its size and magic) before anything is built with it.
  string(LENGTH "${quenmoor_network_hex}" quenmoor_network_digits)
  math(EXPR quenmoor_network_size "${quenmoor_network_digits} / 2")
  string(SUBSTRING "${quenmoor_network_hex}" 0 8 quenmoor_network_magic)
  if(NOT quenmoor_network_size EQUAL 394280 OR NOT quenmoor_network_magic STREQUAL "514e4554")
    message(FATAL_ERROR "${QUENMOOR_DEFAULT_NETWORK} is not a network file of this engine: "
                        "${quenmoor_network_size} bytes, where a network has 394280 starting \"QNET\"")
  endif()
  # Two hex digits to a byte, sixteen bytes to a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," quenmoor_network_list_text
         "${quenmoor_network_hex}")
  string(REPEAT "0x..," 16 quenmoor_network_line)
  string(REGEX REPLACE "(${quenmoor_network_line})" "\\1\n" quenmoor_network_list_text
         "${quenmoor_network_list_text}")
  file(WRITE ${quenmoor_network_list}
       "// Written by the build from networks/default.qnet: its bytes.\n${quenmoor_network_list_text}")
endif()

# The WebAssembly form of the network's loops is the one file built with WebAssembly's vector
# instructions. A module cannot test for them at run time: engines without them refuse it. The
# x86-64 forms need no flags: each function names its instruction set in an attribute
# (src/eval/network_kernels_*.cpp), and the processor is asked at start-up which of them it runs.
if(EMSCRIPTEN)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/eval/network_kernels_simd128.cpp
                              PROPERTIES COMPILE_OPTIONS -msimd128)
endif()
