# Installs the game for the desktop (executable, menu entry, icons, AppStream metainfo), checks those files in tests, and packs them into a Debian package with CPack.
include(GNUInstallDirs)

# The reverse-DNS application id names the desktop entry, the icon and the metainfo;
# the executable keeps the project's name.
set(ZEPA_APP_ID io.github.zepagame.ZepaGame)
set(ZEPA_ICON_SIZES 16 24 32 48 64 128 256)
set(zepa_data_dir ${PROJECT_SOURCE_DIR}/data)

install(TARGETS zepa-game RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${zepa_data_dir}/${ZEPA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${zepa_data_dir}/${ZEPA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS ZEPA_ICON_SIZES)
    install(FILES ${zepa_data_dir}/icons/hicolor/${size}x${size}/apps/${ZEPA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${zepa_data_dir}/icons/hicolor/scalable/apps/${ZEPA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(BUILD_TESTING)
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
    find_program(APPSTREAMCLI appstreamcli REQUIRED)
    add_test(NAME Install.DesktopEntryValidates
        COMMAND ${DESKTOP_FILE_VALIDATE} ${zepa_data_dir}/${ZEPA_APP_ID}.desktop)
    add_test(NAME Install.MetainfoValidates
        COMMAND ${APPSTREAMCLI} validate --no-net ${zepa_data_dir}/${ZEPA_APP_ID}.metainfo.xml)
    # Installs into a scratch folder, checks that every file is where desktops look for
    # it, and validates the installed tree as a whole (metainfo, desktop entry, icons).
    add_test(NAME Install.TreeLayout
        COMMAND ${CMAKE_COMMAND}
            -D BUILD_DIR=${PROJECT_BINARY_DIR}
            -D STAGE_DIR=${PROJECT_BINARY_DIR}/install-check
            -D APP_ID=${ZEPA_APP_ID}
            "-DICON_SIZES=${ZEPA_ICON_SIZES}"
            -D APPSTREAMCLI=${APPSTREAMCLI}
            -D DESKTOP_FILE_VALIDATE=${DESKTOP_FILE_VALIDATE}
            -P ${CMAKE_CURRENT_LIST_DIR}/InstallCheck.cmake)
    set_tests_properties(Install.TreeLayout PROPERTIES TIMEOUT 120)
endif()

# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh does it all).
if(NOT DEFINED CPACK_GENERATOR)
    set(CPACK_GENERATOR DEB)
endif()
set(ZEPA_PACKAGE_MAINTAINER "ZEPA GAME maintainers <zepa-game@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME zepa-game)
set(CPACK_PACKAGE_VENDOR "ZEPA GAME")
set(CPACK_PACKAGE_CONTACT "${ZEPA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_NAME zepa-game)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary above this text as the first line of the Description field.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[Steer the jumper, a small square, from the green start block across light-green
platforms to the magenta goal. A yellow power gauge below the field sets the
strength of each jump: start it, fix it with a mouse click, and let go to fly.
Four levels, a new course every round, played with the mouse.]=])
# The Qt libraries (and libc, libstdc++) come from dpkg-shlibdeps; the platform plugins and
# the Japanese Gothic face of the title are loaded at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
