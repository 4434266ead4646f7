# Removes what the last `make install` installed: every file and link listed in the manifest
# that CMake wrote then, under the same DESTDIR (the manifest leaves it out), and the
# documentation folder once it is empty. Folders that other packages share (bin, games, the
# manual's) stay.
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
    set(documentation_folder "${folder}")
  endif()
endforeach()

if(DEFINED documentation_folder AND IS_DIRECTORY "${documentation_folder}")
  file(GLOB left "${documentation_folder}/*")
  if(NOT left)
    file(REMOVE_RECURSE "${documentation_folder}")
    message(STATUS "Removing ${documentation_folder}")
  endif()
endif()
file(REMOVE "${MANIFEST}")
