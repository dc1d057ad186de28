# The web build (emscripten, the `web` preset): the module and the platform as WebAssembly
# for a browser page, with the web face; no SDL, PNG, GIF or FreeType (the recorders and
# the live face are native-only). The build-time tools (zrc, mkassets, mkfonts) must run on
# this machine, so they are built natively as a project of their own, and the web build
# compiles the sources they generate.
include(ExternalProject)

set(ZWEB_HOST ${CMAKE_BINARY_DIR}/host-tools)
# The fonts: the drawn desktop's sizes linked in, the whole set in the fonts file the page
# fetches when text is first needed (tools/mkfonts, platform/host/web_fonts.cpp).
set(ZWEB_FONTS_FILE ${ZWEB_HOST}/tools/mkfonts/zandrel-fonts.bin)
set(ZWEB_GENERATED
  ${ZWEB_HOST}/resources/zresources.cpp
  ${ZWEB_HOST}/tools/mkfonts/zfonts_web.cpp)
ExternalProject_Add(zandrel_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ZWEB_HOST}
  CMAKE_ARGS -DZANDREL_TOOLS_ONLY=ON -DZANDREL_TESTS=OFF -DZANDREL_BENCH=OFF
             -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zresources zfonts_file
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ZWEB_GENERATED} ${ZWEB_FONTS_FILE})

set(ZWEB_SRC ${CMAKE_SOURCE_DIR})
file(GLOB ZWEB_SOURCES CONFIGURE_DEPENDS
  ${ZWEB_SRC}/frame/*.cpp ${ZWEB_SRC}/saver/*.cpp ${ZWEB_SRC}/password/*.cpp ${ZWEB_SRC}/arrow/*.cpp
  ${ZWEB_SRC}/platform/core/*.cpp ${ZWEB_SRC}/platform/kernel/*.cpp ${ZWEB_SRC}/platform/res/*.cpp
  ${ZWEB_SRC}/platform/ini/*.cpp ${ZWEB_SRC}/platform/sound/*.cpp ${ZWEB_SRC}/platform/gdi/*.cpp
  ${ZWEB_SRC}/platform/user/*.cpp ${ZWEB_SRC}/platform/dialog/*.cpp
  ${ZWEB_SRC}/platform/host/*.cpp)
# No live face (its windows and sound devices: every live*.cpp) and no picture files (libpng,
# giflib): pictures_none.cpp says so.
list(FILTER ZWEB_SOURCES EXCLUDE REGEX ".*/host/(live[a-z_]*|gif_[a-z_]+)\\.cpp$")
list(APPEND ZWEB_SOURCES ${ZWEB_SRC}/platform/media/wav_file.cpp ${ZWEB_SRC}/bench/web_step.cpp)
set_source_files_properties(${ZWEB_GENERATED} PROPERTIES GENERATED TRUE)

set(ZWEB_SITE ${CMAKE_BINARY_DIR}/site)
set(ZWEB_CHECKED_SITE ${CMAKE_BINARY_DIR}/site-checked)
# The sources are compiled once, for the page's program and for the one that checks its
# waits (below).
add_library(zandrel_web_objects OBJECT ${ZWEB_SOURCES} ${ZWEB_GENERATED})
add_dependencies(zandrel_web_objects zandrel_host_tools)
target_include_directories(zandrel_web_objects PRIVATE ${ZWEB_SRC}/platform ${ZWEB_SRC})
zandrel_warnings(zandrel_web_objects)
# Bulk memory: memcpy and memset are single WebAssembly instructions, not calls out to
# JavaScript for every large block (the saver's blits copy rows of 600 bytes).
target_compile_options(zandrel_web_objects PRIVATE -mbulk-memory)

# A blocking Wait yields to the browser (Asyncify) and input wakes it. Asyncify rewrites
# only the functions that can be on the call stack while the program waits: those that reach
# a waiting import by direct calls, and those listed in cmake/web_waits.txt, which stand
# above an indirect call (a window or dialog procedure, a virtual function) on a waiting
# path. Every other function runs as compiled. The same program built to check its waits
# (zandrel_web_checked, in site-checked/) has every other function check after each call
# that nothing below it began to wait: a wait on a path missing from the list stops its run
# with a WebAssembly trap ("unreachable"), which the web test, driving every way the module
# waits on that program (.ci/stages/30-web.sh), reports. The checks cost the step about
# half again, so the page's own program goes without them.
# ZANDREL_WEB_WAIT_STACKS=ON builds the page's program to remake the list instead: every
# function rewritten, and the functions' names kept, so that the web test run with
# ZANDREL_WEB_WAITS=<file> writes the functions it saw on a waiting stack
# (tools/web-waits.sh).
set(ZWEB_WAITS ${CMAKE_CURRENT_LIST_DIR}/web_waits.txt)
option(ZANDREL_WEB_WAIT_STACKS "Build the web program to record its waiting call stacks" OFF)
foreach(target zandrel_web zandrel_web_checked)
  add_executable(${target} $<TARGET_OBJECTS:zandrel_web_objects>)
  target_link_options(${target} PRIVATE -mbulk-memory)
  if(ZANDREL_WEB_WAIT_STACKS)
    target_link_options(${target} PRIVATE -sASYNCIFY --profiling-funcs)
  else()
    target_link_options(${target} PRIVATE -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT
      -sASYNCIFY_ADD=@${ZWEB_WAITS})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZWEB_WAITS})
  endif()
  # The page makes a fresh instance per run (MODULARIZE), so the module's globals start at
  # zero each time.
  target_link_options(${target} PRIVATE
    -sASYNCIFY_IMPORTS=[zw_wait,zw_fetch_fonts]
    -sMODULARIZE=1 -sEXPORT_NAME=createZandrel
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    # The old platform tells resource ids from names by the pointer (below 0x10000: an id),
    # so nothing the program addresses may lie in the first 64 KiB of linear memory.
    -sGLOBAL_BASE=65536
    -sEXPORTED_RUNTIME_METHODS=[FS,ENV] -sEXPORTED_FUNCTIONS=[_main,_zandrel_step_bench])
endforeach()
target_link_options(zandrel_web_checked PRIVATE -sBINARYEN_EXTRA_PASSES=--pass-arg=asyncify-asserts)
set_target_properties(zandrel_web PROPERTIES
  OUTPUT_NAME zandrel SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ZWEB_SITE})
set_target_properties(zandrel_web_checked PROPERTIES
  OUTPUT_NAME zandrel SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ZWEB_CHECKED_SITE})

# The page (one file: its style sheet, its script and the program's JavaScript put into it by
# cmake/web_page.cmake), its service worker, and the fonts file.
# The address the site is published at, for the share card (cmake/web_page.cmake says why).
set(ZANDREL_WEB_BASE_URL "" CACHE STRING
    "The address the web page is published at, ending in a slash (for its share card's picture)")
if(ZANDREL_WEB_BASE_URL STREQUAL "")
  message(STATUS "The web page's share card names its picture by a relative address, which link "
                 "previews cannot fetch: set ZANDREL_WEB_BASE_URL to the address the site is published at")
endif()
set(ZWEB_PAGE_SOURCES ${ZWEB_SRC}/web/index.html ${ZWEB_SRC}/web/page.css ${ZWEB_SRC}/web/page.js)
function(zandrel_web_index site program)
  add_custom_command(OUTPUT ${site}/index.html
    COMMAND ${CMAKE_COMMAND} -DPAGE=${ZWEB_SRC}/web/index.html -DCSS=${ZWEB_SRC}/web/page.css
            -DPAGE_JS=${ZWEB_SRC}/web/page.js -DGLUE=${site}/zandrel.js -DOUT=${site}/index.html
            -DBASE_URL=${ZANDREL_WEB_BASE_URL}
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_page.cmake
    DEPENDS ${ZWEB_PAGE_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/web_page.cmake ${program}
    VERBATIM)
endfunction()
zandrel_web_index(${ZWEB_SITE} zandrel_web)
set(ZWEB_PAGE_OUT)
foreach(f ${ZWEB_SRC}/web/sw.js ${ZWEB_FONTS_FILE})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${ZWEB_SITE}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${ZWEB_SITE}/${name}
    DEPENDS ${f} VERBATIM)
  list(APPEND ZWEB_PAGE_OUT ${ZWEB_SITE}/${name})
endforeach()
add_custom_target(zandrel_web_page ALL DEPENDS ${ZWEB_SITE}/index.html ${ZWEB_PAGE_OUT})
add_dependencies(zandrel_web_page zandrel_host_tools)

# The page's icon and share picture.
include(${CMAKE_CURRENT_LIST_DIR}/web_page_art.cmake)

# The site of the program that checks its waits: the same page (with that program's
# JavaScript in it), service worker, fonts and pictures.
zandrel_web_index(${ZWEB_CHECKED_SITE} zandrel_web_checked)
add_custom_target(zandrel_web_checked_site ALL
  COMMAND ${CMAKE_COMMAND} -E copy ${ZWEB_PAGE_OUT} ${ZWEB_ICON} ${ZWEB_SHARE} ${ZWEB_CHECKED_SITE}
  DEPENDS ${ZWEB_CHECKED_SITE}/index.html zandrel_web_page zandrel_host_tools ${ZWEB_PAGE_OUT}
  VERBATIM)
