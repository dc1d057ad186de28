# check_manifest.cmake — installs a build into a scratch prefix and compares the install
# manifest with what is on disk: every entry must be there, and everything there must be an
# entry, so that removing the manifest's files leaves nothing behind.
#   cmake -DBUILD=DIR -DPREFIX=DIR [-DSTRAY=1] -P check_manifest.cmake
# STRAY=1 puts a file in the prefix that the install did not make, which the check must name.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
if(STRAY)
  file(WRITE "${PREFIX}/share/stray.txt" "not installed by cmake\n")
endif()

file(STRINGS "${BUILD}/install_manifest.txt" listed)
list(SORT listed)
file(GLOB_RECURSE found LIST_DIRECTORIES false "${PREFIX}/*")
list(SORT found)

set(faults)
foreach(f ${listed})
  if(NOT EXISTS "${f}" AND NOT IS_SYMLINK "${f}")
    list(APPEND faults "in the manifest but not installed: ${f}")
  endif()
endforeach()
foreach(f ${found})
  if(NOT f IN_LIST listed)
    list(APPEND faults "installed but not in the manifest: ${f}")
  endif()
endforeach()
# What a user meets: the program on PATH as a link into the hack directory, the menu entry
# naming the prefix installed to.
if(NOT IS_SYMLINK "${PREFIX}/bin/zandrel")
  list(APPEND faults "bin/zandrel is not a link")
else()
  file(READ_SYMLINK "${PREFIX}/bin/zandrel" target)
  if(NOT target STREQUAL "../libexec/xscreensaver/zandrel")
    list(APPEND faults "bin/zandrel points to ${target}")
  endif()
endif()
set(entry "${PREFIX}/share/applications/zandrel.desktop")
if(EXISTS "${entry}")
  file(STRINGS "${entry}" exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=${PREFIX}/bin/zandrel /c")
    list(APPEND faults "the menu entry runs '${exec}'")
  endif()
endif()

list(LENGTH listed n)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "install manifest of ${n} entries:\n  ${text}")
endif()
message(STATUS "install manifest: ${n} entries, each installed, nothing else installed")
