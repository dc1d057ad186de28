# The web build (emscripten, the `web` preset): the module and the platform as WebAssembly
# for a browser page, with the web face; no SDL, PNG, GIF or FreeType (the recorders and
# the live face are native-only). The build-time tools (zrc, mkassets, mkfonts) must run on
# this machine, so they are built natively as a project of their own, and the web build
# compiles the sources they generate.
include(ExternalProject)

set(ZWEB_HOST ${CMAKE_BINARY_DIR}/host-tools)
set(ZWEB_GENERATED
  ${ZWEB_HOST}/resources/zresources.cpp
  ${ZWEB_HOST}/tools/mkfonts/zfonts.cpp)
ExternalProject_Add(zandrel_host_tools
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${ZWEB_HOST}
  CMAKE_ARGS -DZANDREL_TOOLS_ONLY=ON -DZANDREL_TESTS=OFF -DZANDREL_BENCH=OFF
             -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zresources zfonts
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ZWEB_GENERATED})

set(ZWEB_SRC ${CMAKE_SOURCE_DIR})
file(GLOB ZWEB_SOURCES CONFIGURE_DEPENDS
  ${ZWEB_SRC}/frame/*.cpp ${ZWEB_SRC}/saver/*.cpp ${ZWEB_SRC}/password/*.cpp ${ZWEB_SRC}/arrow/*.cpp
  ${ZWEB_SRC}/platform/core/*.cpp ${ZWEB_SRC}/platform/kernel/*.cpp ${ZWEB_SRC}/platform/res/*.cpp
  ${ZWEB_SRC}/platform/ini/*.cpp ${ZWEB_SRC}/platform/sound/*.cpp ${ZWEB_SRC}/platform/gdi/*.cpp
  ${ZWEB_SRC}/platform/user/*.cpp ${ZWEB_SRC}/platform/dialog/*.cpp
  ${ZWEB_SRC}/platform/host/*.cpp)
# No live face (SDL2) and no picture files (libpng, giflib): pictures_none.cpp says so.
list(FILTER ZWEB_SOURCES EXCLUDE REGEX ".*/host/(live(_audio|_keys|_mixer|_present|_shm|_wait|_x11)?|gif_[a-z_]+)\\.cpp$")
list(APPEND ZWEB_SOURCES ${ZWEB_SRC}/platform/media/wav_file.cpp ${ZWEB_SRC}/bench/web_step.cpp)
set_source_files_properties(${ZWEB_GENERATED} PROPERTIES GENERATED TRUE)

set(ZWEB_SITE ${CMAKE_BINARY_DIR}/site)
add_executable(zandrel_web ${ZWEB_SOURCES} ${ZWEB_GENERATED})
add_dependencies(zandrel_web zandrel_host_tools)
target_include_directories(zandrel_web PRIVATE ${ZWEB_SRC}/platform ${ZWEB_SRC})
zandrel_warnings(zandrel_web)
# Bulk memory: memcpy and memset are single WebAssembly instructions, not calls out to
# JavaScript for every large block (the saver's blits copy rows of 600 bytes).
target_compile_options(zandrel_web PRIVATE -mbulk-memory)
target_link_options(zandrel_web PRIVATE -mbulk-memory)
# The page makes a fresh instance per run (MODULARIZE), so the module's globals start at
# zero each time; a blocking Wait yields to the browser (ASYNCIFY) and input wakes it.
# Asyncify instruments every function that may be on the stack while the page waits, and,
# since a call through a pointer could reach a wait, every function that makes one (through
# operator new, a std::function, a window procedure): nearly the whole program. The drawing
# and the step never wait, nor reach a wait: they are left as compiled (the drawing layer
# cannot reach the window manager, and the trace and the heap call nothing that waits).
set(ZWEB_NEVER_WAIT
  "operator.new*" "zp::Trace::*" "zp::Gdi::*" "zp::Canvas::*" "zp::Surface::*"
  "zp::ClipRects::*" "zp::HandleTable::*" "zp::Framebuffer::*" "zp::PixelBlock::*"
  "zp::User::DcGeometry*" "zp::User::WindowDC*" "MoveImage*" "GetDC*" "ReleaseDC*"
  "SelectObject*" "FillRect*" "GetStockObject*" "GetClientRect*" "DeleteObject*")
list(JOIN ZWEB_NEVER_WAIT "\",\"" ZWEB_NEVER_WAIT_LIST)
target_link_options(zandrel_web PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=[zw_wait]
  "-sASYNCIFY_REMOVE=[\"${ZWEB_NEVER_WAIT_LIST}\"]"
  -sMODULARIZE=1 -sEXPORT_NAME=createZandrel
  -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  # The old platform tells resource ids from names by the pointer (below 0x10000: an id),
  # so nothing the program addresses may lie in the first 64 KiB of linear memory.
  -sGLOBAL_BASE=65536
  -sEXPORTED_RUNTIME_METHODS=[FS,ENV] -sEXPORTED_FUNCTIONS=[_main,_zandrel_step_bench])
set_target_properties(zandrel_web PROPERTIES
  OUTPUT_NAME zandrel SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${ZWEB_SITE})

# The page, its script and its service worker.
set(ZWEB_PAGE_FILES ${ZWEB_SRC}/web/index.html ${ZWEB_SRC}/web/page.js ${ZWEB_SRC}/web/page.css
  ${ZWEB_SRC}/web/sw.js)
set(ZWEB_PAGE_OUT)
foreach(f ${ZWEB_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${ZWEB_SITE}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${ZWEB_SITE}/${name}
    DEPENDS ${f} VERBATIM)
  list(APPEND ZWEB_PAGE_OUT ${ZWEB_SITE}/${name})
endforeach()
add_custom_target(zandrel_web_page ALL DEPENDS ${ZWEB_PAGE_OUT})

# The page's icon and share picture.
include(${CMAKE_CURRENT_LIST_DIR}/web_page_art.cmake)
