# The engine for JavaScript (included by CMakeLists.txt in the Emscripten build, after the build
# date is known): the WebAssembly module of web/module and the npm package around it.
#
# The module, quenmoor_module.js with its .wasm and the script its threads start from, is the
# engine of include/quenmoor/quenmoor.h with its C functions exported. It is loaded by
# web/npm/engine_worker.js inside a worker of its own, in Node (worker_threads) and in a browser
# alike, and keeps running between the calls that JavaScript makes into it.
#  - A factory, createQuenmoorModule(settings), rather than a global Module: the worker hands it
#    the callbacks that the lines and the engine's end call, and the .wasm it read itself.
#  - Node's file system is linked in, for the worker to mirror the disk into the engine's files
#    in Node; a page's engine has only the files in memory.
#  - The module never exits by itself, and leaves the process's handlers for uncaught errors
#    to the program that uses it.
add_executable(quenmoor_module ${CMAKE_SOURCE_DIR}/web/module/quenmoor_module.cpp)
target_link_libraries(quenmoor_module PRIVATE quenmoor_core)
target_link_options(quenmoor_module PRIVATE
  -sMODULARIZE=1 -sEXPORT_NAME=createQuenmoorModule -sENVIRONMENT=web,worker,node
  "-sEXPORTED_FUNCTIONS=['_quenmoorWebCreate','_quenmoorWebDestroy','_quenmoorSend','_quenmoorFailed','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  -lnodefs.js -sFORCE_FILESYSTEM=1
  -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0
  "-sPTHREAD_POOL_SIZE=Math.min(_emscripten_num_logical_cores(),32)+2")

# The npm package's folder, npm/ in the build folder, which `npm pack` packs: the module, the
# JavaScript and its declarations, the README and the licence, and package.json, whose version
# is the build date in npm's form (QUENMOOR_NPM_VERSION, from dist/install.cmake).
set(QUENMOOR_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
configure_file(${CMAKE_SOURCE_DIR}/web/npm/package.json.in ${QUENMOOR_NPM_DIR}/package.json @ONLY)

set(quenmoor_npm_files)
foreach(source quenmoor.mjs quenmoor.d.mts engine_worker.js README.md)
  list(APPEND quenmoor_npm_files ${QUENMOOR_NPM_DIR}/${source})
  add_custom_command(OUTPUT ${QUENMOOR_NPM_DIR}/${source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENMOOR_NPM_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/npm/${source} ${QUENMOOR_NPM_DIR}/
    DEPENDS ${CMAKE_SOURCE_DIR}/web/npm/${source} VERBATIM)
endforeach()
list(APPEND quenmoor_npm_files ${QUENMOOR_NPM_DIR}/COPYING)
add_custom_command(OUTPUT ${QUENMOOR_NPM_DIR}/COPYING
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENMOOR_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/COPYING ${QUENMOOR_NPM_DIR}/
  DEPENDS ${CMAKE_SOURCE_DIR}/COPYING VERBATIM)
set(quenmoor_module_outputs quenmoor_module.js quenmoor_module.wasm quenmoor_module.worker.js)
foreach(output ${quenmoor_module_outputs})
  list(APPEND quenmoor_npm_files ${QUENMOOR_NPM_DIR}/${output})
endforeach()
add_custom_command(OUTPUT ${QUENMOOR_NPM_DIR}/quenmoor_module.js ${QUENMOOR_NPM_DIR}/quenmoor_module.wasm
                          ${QUENMOOR_NPM_DIR}/quenmoor_module.worker.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENMOOR_NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${quenmoor_module_outputs} ${QUENMOOR_NPM_DIR}/
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  DEPENDS quenmoor_module VERBATIM)
add_custom_target(quenmoor_npm ALL DEPENDS ${quenmoor_npm_files})
