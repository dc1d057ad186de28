# live.cmake — the live faces, each a module of its own beside the program, which loads the
# one it chooses only when a live face is chosen: a headless run loads neither Xlib nor SDL.
#
#   zandrel-live.so  the face on X11: Xlib and MIT-SHM alone (and, at the first sound only,
#                    zandrel-sdl.so for SDL's audio; live_sound.h)
#   zandrel-sdl.so   the face on SDL2, for the displays that are not X11 (Wayland, SDL's other
#                    video drivers, the dummy one the tests use)
#
# Their sources are object libraries: the modules are made of them, and the test program
# links them in directly (faces.cpp finds the faces there before it looks for the modules).
# The modules call into the platform inside the program, which therefore exports its
# symbols (ENABLE_EXPORTS) and holds every layer whole (zandrel_live_program).
find_package(X11 QUIET)
find_package(SDL2 QUIET)
if(NOT TARGET X11::X11 OR NOT TARGET X11::Xext)
  message(STATUS "Xlib not found: building without the live faces")
  function(zandrel_live_program target)
  endfunction()
  return()
endif()

set(ZLIVE_DIR ${CMAKE_CURRENT_LIST_DIR}/host)
# The layers the faces call, by their headers only: their code is the program's, found when
# a module is loaded.
set(ZLIVE_USES zwin16 zcore zkernel zmedia zsound zgdi zuser zres zhost)
function(zlive_objects name)
  add_library(${name} OBJECT ${ARGN})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  foreach(layer ${ZLIVE_USES})
    target_include_directories(${name} PUBLIC
      $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  zandrel_warnings(${name})
endfunction()

# A face as a module. libstdc++ is linked in and kept to the module (as the program keeps
# its own), so loading a face maps no libstdc++.so: the parts the face uses are all it holds.
function(zlive_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                           ${CMAKE_BINARY_DIR})
  target_link_options(${name} PRIVATE -static-libstdc++ LINKER:--exclude-libs,ALL
                      LINKER:--as-needed)
endfunction()

# What both faces share: the keys' table, the screen's place in a window, the end by signal,
# the wait on the X connection, the screen's image, shared memory, XScreenSaver's helper.
zlive_objects(zlive_shared
  ${ZLIVE_DIR}/live_keys.cpp ${ZLIVE_DIR}/live_place.cpp ${ZLIVE_DIR}/live_signals.cpp
  ${ZLIVE_DIR}/live_wait.cpp ${ZLIVE_DIR}/live_x11.cpp ${ZLIVE_DIR}/live_shm.cpp
  ${ZLIVE_DIR}/live_getimage.cpp)
target_link_libraries(zlive_shared PUBLIC X11::X11 X11::Xext Threads::Threads)

# The face on X11.
zlive_objects(zlive_x11
  ${ZLIVE_DIR}/live_xface.cpp ${ZLIVE_DIR}/live_xkeys.cpp ${ZLIVE_DIR}/live_xpresent.cpp
  ${ZLIVE_DIR}/live_xwindow.cpp ${ZLIVE_DIR}/live_xsound.cpp)
target_link_libraries(zlive_x11 PUBLIC zlive_shared ${CMAKE_DL_LIBS})
zlive_module(zandrel-live $<TARGET_OBJECTS:zlive_shared> $<TARGET_OBJECTS:zlive_x11>)
target_link_libraries(zandrel-live PRIVATE X11::X11 X11::Xext Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(zhost PUBLIC ZANDREL_HAVE_LIVE=1)

# The face on SDL2, with the sound device both faces use.
if(TARGET SDL2::SDL2)
  zlive_objects(zlive_sdl
    ${ZLIVE_DIR}/live.cpp ${ZLIVE_DIR}/live_audio.cpp
    ${ZLIVE_DIR}/live_present.cpp ${ZLIVE_DIR}/live_sdl_keys.cpp ${ZLIVE_DIR}/live_sdl_sound.cpp)
  target_link_libraries(zlive_sdl PUBLIC zlive_shared SDL2::SDL2)
  zlive_module(zandrel-sdl $<TARGET_OBJECTS:zlive_shared> $<TARGET_OBJECTS:zlive_sdl>)
  target_link_libraries(zandrel-sdl PRIVATE SDL2::SDL2 X11::X11 X11::Xext Threads::Threads)
  target_compile_definitions(zhost PUBLIC ZANDREL_HAVE_SDL2=1)
else()
  message(STATUS "SDL2 not found: building the X11 face alone (silent, and no face for other displays)")
endif()

# A program that loads the modules: every platform symbol linked in and exported.
function(zandrel_live_program target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  set(archives)
  foreach(layer zhost zdialog zuser zsound zgdi zres zini zkernel zcore zmedia)
    list(APPEND archives "$<TARGET_FILE:${layer}>")
    add_dependencies(${target} ${layer})
  endforeach()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives}
                      "LINKER:--no-whole-archive")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  add_dependencies(${target} zandrel-live)
  if(TARGET zandrel-sdl)
    add_dependencies(${target} zandrel-sdl)
  endif()
endfunction()
