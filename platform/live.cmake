# live.cmake — the live faces, each a module of its own beside the program, which loads the
# one it chooses only when a live face is chosen: a headless run loads neither Xlib nor SDL.
#
#   zandrel-live.so  the face on X11: Xlib and MIT-SHM alone, its sound through ALSA (libasound
#                    loaded at the first sound, live_sound_alsa.cpp)
#   zandrel-sdl.so   the face on SDL2, for the displays that are not X11 (Wayland, SDL's other
#                    video drivers, the dummy one the tests use)
#
# Their sources are object libraries: the modules are made of them, and the test program
# links them in directly (faces.cpp finds the faces there before it looks for the modules).
# The modules call into the platform inside the program, which therefore exports its
# symbols (ENABLE_EXPORTS) and holds every layer whole (zandrel_live_program), and into the
# program's copy of the C++ library (cmake/module_cxx.cmake).
find_package(X11 QUIET)
find_package(SDL2 QUIET)
# ALSA's headers only: libasound is loaded when the first sound plays (live_sound_alsa.cpp).
find_package(ALSA QUIET)
if(NOT TARGET X11::X11 OR NOT TARGET X11::Xext OR NOT ALSA_FOUND)
  message(STATUS "Xlib or ALSA's headers not found: building without the live faces")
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

# A face as a module beside the program, calling the program's copy of the C++ library.
function(zlive_module name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                           ${CMAKE_BINARY_DIR})
  target_link_options(${name} PRIVATE LINKER:--as-needed)
  zandrel_module_cxx(${name})
endfunction()

# What both faces share: the keys' table, the screen's place in a window, the end by signal,
# the wait on the X connection, the screen's image, shared memory, XScreenSaver's helper, and
# the sound device (open only while a sound plays) with its ALSA and file openers.
zlive_objects(zlive_shared
  ${ZLIVE_DIR}/live_keys.cpp ${ZLIVE_DIR}/live_place.cpp ${ZLIVE_DIR}/live_signals.cpp
  ${ZLIVE_DIR}/live_wait.cpp ${ZLIVE_DIR}/live_x11.cpp ${ZLIVE_DIR}/live_shm.cpp
  ${ZLIVE_DIR}/live_getimage.cpp ${ZLIVE_DIR}/live_audio.cpp ${ZLIVE_DIR}/live_sound_alsa.cpp
  ${ZLIVE_DIR}/live_sound_file.cpp)
target_link_libraries(zlive_shared PUBLIC X11::X11 X11::Xext Threads::Threads ${CMAKE_DL_LIBS})
target_include_directories(zlive_shared PRIVATE ${ALSA_INCLUDE_DIRS})

# The face on X11.
zlive_objects(zlive_x11
  ${ZLIVE_DIR}/live_xface.cpp ${ZLIVE_DIR}/live_xkeys.cpp ${ZLIVE_DIR}/live_xpresent.cpp
  ${ZLIVE_DIR}/live_xwindow.cpp)
target_link_libraries(zlive_x11 PUBLIC zlive_shared)
zlive_module(zandrel-live $<TARGET_OBJECTS:zlive_shared> $<TARGET_OBJECTS:zlive_x11>)
target_link_libraries(zandrel-live PRIVATE X11::X11 X11::Xext Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(zhost PUBLIC ZANDREL_HAVE_LIVE=1)
set(ZLIVE_MODULES zandrel-live)

# The face on SDL2, with SDL's audio as its sound device.
if(TARGET SDL2::SDL2)
  zlive_objects(zlive_sdl
    ${ZLIVE_DIR}/live.cpp ${ZLIVE_DIR}/live_present.cpp ${ZLIVE_DIR}/live_sdl_keys.cpp
    ${ZLIVE_DIR}/live_sound_sdl.cpp)
  target_link_libraries(zlive_sdl PUBLIC zlive_shared SDL2::SDL2)
  zlive_module(zandrel-sdl $<TARGET_OBJECTS:zlive_shared> $<TARGET_OBJECTS:zlive_sdl>)
  target_link_libraries(zandrel-sdl PRIVATE SDL2::SDL2 X11::X11 X11::Xext Threads::Threads
                        ${CMAKE_DL_LIBS})
  target_compile_definitions(zhost PUBLIC ZANDREL_HAVE_SDL2=1)
  list(APPEND ZLIVE_MODULES zandrel-sdl)
else()
  message(STATUS "SDL2 not found: building the X11 face alone (no face for other displays)")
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
  foreach(module ${ZLIVE_MODULES})
    add_dependencies(${target} ${module})
    zandrel_check_module_cxx(${target} ${module})
  endforeach()
endfunction()
