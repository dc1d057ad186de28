# live.cmake — the live face (SDL2 window, input, sound; Xlib for the screen's image) as a
# module of its own, zandrel-live.so beside the program, which loads it only when the live
# face is chosen: a headless run loads neither SDL nor any of the libraries below it.
#
# The module's sources are one object library: the module is made of it, and the test
# program links it in directly (faces.cpp finds it there before it looks for the module).
# The module calls into the platform inside the program, which therefore exports its
# symbols (ENABLE_EXPORTS) and holds every layer whole (zandrel_live_program).
find_package(SDL2 QUIET)
find_package(X11 QUIET)
# ALSA's headers only: libasound is loaded when the first sound plays (live_sound_alsa.cpp).
find_package(ALSA QUIET)
if(NOT TARGET SDL2::SDL2 OR NOT TARGET X11::X11 OR NOT TARGET X11::Xext OR NOT ALSA_FOUND)
  message(STATUS "SDL2, Xlib or ALSA's headers not found: building without the live face")
  function(zandrel_live_program target)
  endfunction()
  return()
endif()

set(ZLIVE_DIR ${CMAKE_CURRENT_LIST_DIR}/host)
add_library(zlive_objects OBJECT
  ${ZLIVE_DIR}/live.cpp ${ZLIVE_DIR}/live_audio.cpp ${ZLIVE_DIR}/live_keys.cpp
  ${ZLIVE_DIR}/live_sound_alsa.cpp ${ZLIVE_DIR}/live_sound_file.cpp ${ZLIVE_DIR}/live_sound_sdl.cpp
  ${ZLIVE_DIR}/live_present.cpp ${ZLIVE_DIR}/live_shm.cpp ${ZLIVE_DIR}/live_wait.cpp
  ${ZLIVE_DIR}/live_x11.cpp ${ZLIVE_DIR}/live_getimage.cpp)
set_target_properties(zlive_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The layers the face calls, by their headers only: their code is the program's, found when
# the module is loaded.
set(ZLIVE_USES zwin16 zcore zkernel zmedia zsound zgdi zuser zres zhost)
foreach(layer ${ZLIVE_USES})
  target_include_directories(zlive_objects PUBLIC
    $<TARGET_PROPERTY:${layer},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_link_libraries(zlive_objects PUBLIC SDL2::SDL2 X11::X11 X11::Xext)
target_include_directories(zlive_objects PRIVATE ${ALSA_INCLUDE_DIRS})
zandrel_warnings(zlive_objects)

add_library(zandrel-live MODULE $<TARGET_OBJECTS:zlive_objects>)
target_link_libraries(zandrel-live PRIVATE SDL2::SDL2 X11::X11 X11::Xext ${CMAKE_DL_LIBS})
# The module calls the program's copy of the C++ library (cmake/module_cxx.cmake).
zandrel_module_cxx(zandrel-live)
set_target_properties(zandrel-live PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                              ${CMAKE_BINARY_DIR})

# The start-up code and the tests see that the live face exists.
target_compile_definitions(zhost PUBLIC ZANDREL_HAVE_SDL2=1)

# A program that loads the module: every platform symbol linked in and exported.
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
  zandrel_check_module_cxx(${target} zandrel-live)
endfunction()
