# module_symbols_check.cmake — run as `cmake -DPROGRAM=... -DMODULE=... -P` after the program
# is linked: every symbol the module leaves undefined must be defined by the program, by a
# library the program names or by one the module names (ldd), else the module would fail to
# load. Stops with the missing names (see module_cxx.cmake for the C++ library parts the
# program holds for its modules).
function(defined_symbols file out)
  execute_process(COMMAND nm -D --defined-only --format=posix ${file}
                  OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm could not read ${file}")
  endif()
  string(REGEX REPLACE "@[^ \n]*" "" text "${text}")
  string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${text}")
  list(TRANSFORM names STRIP)
  set(${out} ${names} PARENT_SCOPE)
endfunction()

execute_process(COMMAND nm -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm could not read ${MODULE}")
endif()
# Only strong references: a weak one (w) may stay undefined.
string(REGEX MATCHALL "(^|\n)[^ \n]+ U" needed "${text}")
list(TRANSFORM needed REPLACE "^\n?([^ @]+).*" "\\1")

# What the process holds once the module is loaded: the program, its libraries (a
# sanitizer's runtime among them, in such a build) and the module's.
defined_symbols(${PROGRAM} have)
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE programLibs)
execute_process(COMMAND ldd ${MODULE} OUTPUT_VARIABLE moduleLibs)
string(REGEX MATCHALL "(/[^ ]+) \\(0x" libs "${programLibs}\n${moduleLibs}")
list(REMOVE_DUPLICATES libs)
foreach(lib ${libs})
  string(REPLACE " (0x" "" lib "${lib}")
  defined_symbols(${lib} names)
  list(APPEND have ${names})
endforeach()

set(missing ${needed})
list(REMOVE_ITEM missing ${have})
if(missing)
  list(JOIN missing "\n  " lines)
  message(FATAL_ERROR "${MODULE} calls what neither ${PROGRAM} nor its libraries define:\n"
          "  ${lines}\nA C++ library part: add its name to ZANDREL_MODULE_CXX_SYMBOLS in "
          "cmake/module_cxx.cmake, so that the program holds it.")
endif()
