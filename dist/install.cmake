# install.cmake — what `cmake --install` puts where (any prefix):
#   libexec/xscreensaver/zandrel         the program, in XScreenSaver's hack directory
#   libexec/xscreensaver/zandrel-live.so the live face it loads when it shows a window
#   bin/zandrel                          a link to it, on PATH
#   share/xscreensaver/config/zandrel.xml  its entry in XScreenSaver's settings dialog
#   share/man/man1/zandrel.1             the manual page
#   share/applications/zandrel.desktop   a menu entry that opens the configuration (/c)
#   share/icons/hicolor/32x32/apps/zandrel.png  the program's icon, exported at build time
include(GNUInstallDirs)

set(ZANDREL_DIST ${CMAKE_CURRENT_LIST_DIR})
set(ZANDREL_HACKDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

# The icon the module's resources give the program, as the platform reads it, as a PNG
# (zandrel-iconpng, tools/iconpng).
set(ZANDREL_ICON_PNG ${CMAKE_BINARY_DIR}/zandrel.png)
add_custom_command(
  OUTPUT ${ZANDREL_ICON_PNG}
  COMMAND zandrel-iconpng ${ZANDREL_ICON_PNG}
  DEPENDS zandrel-iconpng
  COMMENT "Exporting the program's icon"
  VERBATIM)
add_custom_target(zandrel_icon_png ALL DEPENDS ${ZANDREL_ICON_PNG})

install(TARGETS zandrel RUNTIME DESTINATION ${ZANDREL_HACKDIR})
# The live face, which the program loads from its own folder when a window is to be shown.
if(TARGET zandrel-live)
  install(TARGETS zandrel-live LIBRARY DESTINATION ${ZANDREL_HACKDIR})
endif()
install(FILES ${ZANDREL_DIST}/zandrel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${ZANDREL_DIST}/zandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZANDREL_ICON_PNG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)

# The link on PATH and the menu entry name the prefix given at install time
# (`cmake --install build --prefix DIR` may differ from the configured one).
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(bindir \"\$ENV{DESTDIR}\${prefix}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(RELATIVE_PATH target \"\${prefix}/${CMAKE_INSTALL_BINDIR}\" \"\${prefix}/${ZANDREL_HACKDIR}/zandrel\")
  message(STATUS \"Installing: \${bindir}/zandrel -> \${target}\")
  file(CREATE_LINK \"\${target}\" \"\${bindir}/zandrel\" SYMBOLIC)

  set(ZANDREL_BIN \"\${prefix}/${CMAKE_INSTALL_BINDIR}/zandrel\")
  set(appdir \"\$ENV{DESTDIR}\${prefix}/${CMAKE_INSTALL_DATADIR}/applications\")
  file(MAKE_DIRECTORY \"\${appdir}\")
  message(STATUS \"Installing: \${appdir}/zandrel.desktop\")
  configure_file(\"${ZANDREL_DIST}/zandrel.desktop.in\" \"\${appdir}/zandrel.desktop\" @ONLY)
")
