# The Linux program as Debian installs it: the game, its desktop entry, metadata, icons, man
# page and changelog, and the package that cpack -G DEB makes of them. Included from the top
# CMakeLists.txt after the sdvigusha target, as windows-package.cmake is for Windows.

# A component of its own, which the Debian package leaves out (at the end).
install(TARGETS sdvigusha RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
set(APP_ID org.sdvigusha.Sdvigusha)
install(FILES data/${APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The icon at every size a desktop asks for; 32x32 is the original drawing.
foreach(size png IN ZIP_LISTS SDVIGUSHA_HICOLOR_SIZES SDVIGUSHA_HICOLOR_PNGS)
    install(FILES ${png} RENAME ${APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES data/sdvigusha.svg RENAME ${APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The licence goes with every copy, in Debian's machine-readable form; so does the changelog.
install(FILES data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The man page and the changelog, compressed as Debian wants them: at the highest level and
# without gzip's name and time stamp, so that the same source gives the same bytes. Built with
# the game itself, so that installing after building the game alone works.
find_program(GZIP gzip REQUIRED)
set(docs ${CMAKE_CURRENT_BINARY_DIR}/docs)
add_custom_command(OUTPUT ${docs}/sdvigusha.6.gz ${docs}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${docs}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/sdvigusha.6
            ${PROJECT_SOURCE_DIR}/data/changelog ${docs}
    COMMAND ${GZIP} -9nf ${docs}/sdvigusha.6 ${docs}/changelog
    DEPENDS data/sdvigusha.6 data/changelog VERBATIM)
add_custom_target(sdvigusha_docs DEPENDS ${docs}/sdvigusha.6.gz ${docs}/changelog.gz)
add_dependencies(sdvigusha sdvigusha_docs)
install(FILES ${docs}/sdvigusha.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${docs}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package puts the game where Debian's policy puts games, /usr/games (on the
# PATH that Debian gives every user, so the desktop entry's Exec=sdvigusha finds it, as it
# finds Debian's own games), and strips what dh_strip strips. Installs to a prefix of one's
# own leave this component out and keep bin/; the package leaves out that of bin/.
install(TARGETS sdvigusha RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                  --remove-section=.note \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/sdvigusha\"
                  COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT debian EXCLUDE_FROM_ALL)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

# A Debian package: cpack -G DEB in the build folder. A native one, as Debian calls a package
# made by the program's own authors: its version has no Debian revision, and its changelog,
# which must name this version first, is changelog.gz.
file(STRINGS data/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^sdvigusha \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "data/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
set(CPACK_PACKAGE_NAME sdvigusha)
set(CPACK_PACKAGE_VENDOR "Drovnik")
set(CPACK_PACKAGE_CONTACT "Drovnik <drovnik@sdvigusha.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fifteen puzzle game")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Сдвигуша (Sdvigusha) is the fifteen puzzle for the desktop: fifteen numbered\n"
    "tiles on a four by four board with one empty cell, shuffled by random moves.\n"
    "Click a tile next to the empty cell, or press an arrow key, and it slides into\n"
    "it; put the tiles in order from 1 to 15 to win. A double-click on the board's\n"
    "free area shuffles it again.\n"
    "\n"
    "The window's texts are Russian. The game is a Qt 6 program that runs on X11\n"
    "and, with the recommended qt6-wayland, natively on Wayland.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The same package from every build of one commit: its archives dated from the build's one
# time, its members with fixed modes whatever the umask, and SHA256SUMS beside it.
set(CPACK_SDVIGUSHA_SOURCE_DATE_EPOCH ${SDVIGUSHA_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb-modes.cmake
    ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake)
include(CPack)
