# Removes what the last `make install` installed: every file and link listed in the manifest
# that CMake wrote then, under the same DESTDIR (the manifest leaves it out), and the engine's
# own folders (the documentation's and the headers', both named quenmoor) once they are empty.
# Folders that other packages share (bin, games, lib, lib/pkgconfig, include, the manual's)
# stay.
#   DESTDIR=... cmake -DMANIFEST=build/release/install_manifest.txt -P dist/uninstall.cmake
if(NOT DEFINED MANIFEST OR NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no install manifest (${MANIFEST}); run make install first")
endif()

file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(path "$ENV{DESTDIR}${path}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(folder_name "${folder}" NAME)
  if(folder_name STREQUAL "quenmoor")
    list(APPEND own_folders "${folder}")
  endif()
endforeach()

if(DEFINED own_folders)
  list(REMOVE_DUPLICATES own_folders)
endif()
foreach(folder IN LISTS own_folders)
  if(IS_DIRECTORY "${folder}")
    file(GLOB left "${folder}/*")
    if(NOT left)
      file(REMOVE_RECURSE "${folder}")
      message(STATUS "Removing ${folder}")
    endif()
  endif()
endforeach()
file(REMOVE "${MANIFEST}")
