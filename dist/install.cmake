# install.cmake — what `cmake --install` puts where (any prefix):
#   libexec/xscreensaver/zandrel         the program, in XScreenSaver's hack directory
#   libexec/xscreensaver/zandrel-live.so the live face on X11 (Xlib) it loads for a window
#   libexec/xscreensaver/zandrel-sdl.so  the live face on SDL, for other displays (and the
#                                        X11 face's sound device, loaded at the first sound)
#   bin/zandrel                          a link to it, on PATH
#   share/xscreensaver/config/zandrel.xml  its entry in XScreenSaver's settings dialog
#   share/man/man1/zandrel.1             the manual page
#   share/applications/zandrel.desktop   a menu entry that opens the configuration (/c)
#   share/icons/hicolor/NxN/apps/zandrel.png  the program's icon at 16, 32 and 48 pixels
# Every file, the link and the menu entry included, goes through file(INSTALL), so the
# install manifest (install_manifest.txt) lists all of them and an uninstall from it is whole.
include(GNUInstallDirs)

set(ZANDREL_DIST ${CMAKE_CURRENT_LIST_DIR})
set(ZANDREL_HACKDIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

# The icon the module's resources give the program, as the platform reads it, as PNGs at the
# sizes desktops' menus ask for, whole-number scalings of the 32-pixel icon (zandrel-iconpng,
# tools/iconpng).
set(ZANDREL_ICON_SIZES 16 32 48)
set(ZANDREL_ICON_PNGS)
foreach(size ${ZANDREL_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zandrel.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND zandrel-iconpng ${png} ${size}
    DEPENDS zandrel-iconpng
    COMMENT "Exporting the program's icon at ${size} pixels"
    VERBATIM)
  list(APPEND ZANDREL_ICON_PNGS ${png})
endforeach()
add_custom_target(zandrel_icon_png ALL DEPENDS ${ZANDREL_ICON_PNGS})

install(TARGETS zandrel RUNTIME DESTINATION ${ZANDREL_HACKDIR})
# The live faces, which the program loads from its own folder when a window is to be shown.
foreach(face zandrel-live zandrel-sdl)
  if(TARGET ${face})
    install(TARGETS ${face} LIBRARY DESTINATION ${ZANDREL_HACKDIR})
  endif()
endforeach()
install(FILES ${ZANDREL_DIST}/zandrel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${ZANDREL_DIST}/zandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(size ${ZANDREL_ICON_SIZES})
  install(FILES ${CMAKE_BINARY_DIR}/icons/${size}x${size}/zandrel.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The link on PATH is relative (bin/zandrel -> ../libexec/xscreensaver/zandrel), so it is the
# same under any prefix: made here, installed as a link.
file(RELATIVE_PATH ZANDREL_LINK_TARGET /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${ZANDREL_HACKDIR}/zandrel)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/dist)
file(CREATE_LINK ${ZANDREL_LINK_TARGET} ${CMAKE_BINARY_DIR}/dist/zandrel SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/dist/zandrel DESTINATION ${CMAKE_INSTALL_BINDIR})

# The menu entry names the program by the prefix given at install time (`cmake --install
# build --prefix DIR` may differ from the configured one), so it is written then.
install(CODE "
  set(ZANDREL_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zandrel\")
  configure_file(\"${ZANDREL_DIST}/zandrel.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/dist/applications/zandrel.desktop\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/dist/applications/zandrel.desktop\")
")
