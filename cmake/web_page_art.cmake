# web_page_art.cmake — the web page's pictures, made at build time by the native half of the
# web build (build/web/host-tools, cmake/web.cmake): the page's icon, the module's icon 100
# as zandrel-iconpng exports it, and its share card's picture, the saver mid-run as a
# headless run of the native program records it (the screen just before the run's end).
# The headless run has a fixed clock and no settings file, so the picture is the same on
# every build.
set(ZWEB_ICON ${ZWEB_SITE}/icon.png)
set(ZWEB_SHARE ${ZWEB_SITE}/share.png)
set(ZWEB_SHARE_SETTINGS ${ZWEB_HOST}/share-settings)
ExternalProject_Add_Step(zandrel_host_tools page_art
  COMMENT "The page's icon and share picture"
  COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target zandrel zandrel-iconpng
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZWEB_SITE} ${ZWEB_SHARE_SETTINGS}
  COMMAND <BINARY_DIR>/tools/iconpng/zandrel-iconpng ${ZWEB_ICON}
  COMMAND ${CMAKE_COMMAND} -E env ZANDREL_BACKEND=headless ZANDREL_SCREEN=640x336
          ZANDREL_TIME=1700000000 ZANDREL_SECONDS=6 ZANDREL_SETTINGS_DIR=${ZWEB_SHARE_SETTINGS}
          ZANDREL_RECORD=${ZWEB_SHARE} <BINARY_DIR>/zandrel /s
  DEPENDEES build
  ALWAYS ON
  BYPRODUCTS ${ZWEB_ICON} ${ZWEB_SHARE})
