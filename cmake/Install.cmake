# Installs the game for the desktop (executable, menu entry, icons, AppStream metainfo, manual pages, copyright and changelog) and checks those files in tests; the Debian package (debian/) installs the same.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
include(GNUInstallDirs)

# The reverse-DNS application id names the desktop entry, the icon and the metainfo;
# the executable keeps the project's name.
set(ZEPA_APP_ID io.github.zepagame.ZepaGame)
set(ZEPA_ICON_SIZES 16 24 32 48 64 128 256)
# The sizes also installed for scale 2: software centres' catalogs take 64 and 128 px icons at
# both scales, and a catalog builder that finds no PNG for one turns to the SVG, which a minimal
# system cannot read. The pixel art doubles exactly, so each is the PNG of twice its size.
set(ZEPA_ICON_SIZES_2X 64 128)
set(zepa_data_dir ${PROJECT_SOURCE_DIR}/data)
set(zepa_debian_dir ${PROJECT_SOURCE_DIR}/debian)

# Debian keeps games in /usr/games; everywhere else (a per-user install in ~/.local) the
# executable goes to bin. The menu entry follows wherever it goes.
set(ZEPA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR} CACHE STRING
    "Folder of the executable, under the install prefix unless absolute (the Debian package uses games)")
# The copyright and the changelog, installed as Debian installs them; when the package is built,
# debhelper installs them from debian/ itself.
option(ZEPA_INSTALL_DOCS "Install the copyright file and the changelog" ON)

# The menu entry, the metainfo and the manual pages in every language of po/. They make up the
# component "translated", which installs without the game being built.
include(${CMAKE_CURRENT_LIST_DIR}/Translations.cmake)
install(TARGETS zepa-game RUNTIME DESTINATION ${ZEPA_INSTALL_BINDIR})
install(CODE "set(ZEPA_BINDIR \"${ZEPA_INSTALL_BINDIR}\")
    set(ZEPA_DESKTOP_IN \"${ZEPA_TRANSLATED_DESKTOP_IN}\")
    set(ZEPA_DESKTOP_OUT \"${PROJECT_BINARY_DIR}/${ZEPA_APP_ID}.desktop\")
    set(ZEPA_APPLICATIONS_DIR \"${CMAKE_INSTALL_DATADIR}/applications\")" COMPONENT translated)
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopEntry.cmake COMPONENT translated)
install(FILES ${ZEPA_TRANSLATED_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT translated)
install(FILES ${ZEPA_TRANSLATED_MAN_DIR}/zepa-game.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        COMPONENT translated)
foreach(language IN LISTS ZEPA_LANGUAGES)
    install(FILES ${ZEPA_TRANSLATED_MAN_DIR}/${language}/zepa-game.6.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/${language}/man6 COMPONENT translated)
endforeach()
foreach(size IN LISTS ZEPA_ICON_SIZES)
    install(FILES ${zepa_data_dir}/icons/hicolor/${size}x${size}/apps/${ZEPA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
foreach(size IN LISTS ZEPA_ICON_SIZES_2X)
    math(EXPR pixels "${size} * 2")
    install(FILES ${zepa_data_dir}/icons/hicolor/${pixels}x${pixels}/apps/${ZEPA_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}@2/apps)
endforeach()
install(FILES ${zepa_data_dir}/icons/hicolor/scalable/apps/${ZEPA_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The changelog is installed compressed, as Debian wants it (and the manual pages, above): gzip -9
# without the name and time stamp, so that every build packs the same bytes. The changelog of a
# package that is its own upstream (a native package) is changelog.gz.
if(ZEPA_INSTALL_DOCS)
    set(zepa_changelog ${PROJECT_BINARY_DIR}/compressed/changelog)
    add_custom_command(OUTPUT ${zepa_changelog}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${zepa_debian_dir}/changelog ${zepa_changelog}
        COMMAND ${GZIP} -9nf ${zepa_changelog}
        DEPENDS ${zepa_debian_dir}/changelog VERBATIM)
    add_custom_target(zepa_compressed_docs ALL DEPENDS ${zepa_changelog}.gz)
    install(FILES ${zepa_debian_dir}/copyright ${zepa_changelog}.gz
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The checks of the whole installed tree, the manual page and documents included. A build that
# leaves those to its packaging tool (the Debian package's) has its package checked against the
# same list instead (scripts/package.sh).
if(BUILD_TESTING AND ZEPA_INSTALL_DOCS)
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
    find_program(APPSTREAMCLI appstreamcli REQUIRED)
    find_program(MSGEN msgen REQUIRED)
    find_program(MSGFILTER msgfilter REQUIRED)
    # The metainfo as installed, with every language: every error or warning fails but the one
    # the metadata keeps on purpose (no homepage: the game has none); the script names it.
    set(zepa_validate_metainfo ${PROJECT_SOURCE_DIR}/scripts/validate-metainfo.sh)
    add_test(NAME Install.MetainfoValidates
        COMMAND ${zepa_validate_metainfo} validate ${ZEPA_TRANSLATED_METAINFO})
    set_tests_properties(Install.MetainfoValidates PROPERTIES ENVIRONMENT APPSTREAMCLI=${APPSTREAMCLI})
    # Installs into a scratch folder, checks that every file is where desktops look for it and
    # that every language of po/ reaches the entry, the metainfo and the manual page, validates
    # the installed tree as a whole (metainfo, desktop entry, icons), and checks that the menu
    # entry starts the installed executable, also in a per-user install.
    add_test(NAME Install.TreeLayout
        COMMAND ${CMAKE_COMMAND}
            -D BUILD_DIR=${PROJECT_BINARY_DIR}
            -D STAGE_DIR=${PROJECT_BINARY_DIR}/install-check
            -D APP_ID=${ZEPA_APP_ID}
            -D BINDIR=${ZEPA_INSTALL_BINDIR}
            -D INSTALLED_FILES=${CMAKE_CURRENT_LIST_DIR}/installed-files.txt
            -D PO_DIR=${PROJECT_SOURCE_DIR}/po
            -D GZIP=${GZIP}
            -D APPSTREAMCLI=${APPSTREAMCLI}
            -D VALIDATE_METAINFO=${zepa_validate_metainfo}
            -D DESKTOP_FILE_VALIDATE=${DESKTOP_FILE_VALIDATE}
            -P ${CMAKE_CURRENT_LIST_DIR}/InstallCheck.cmake)
    set_tests_properties(Install.TreeLayout PROPERTIES TIMEOUT 120)
    # A translator's whole part: one made-up po/xx.po, written from the template into a copy of
    # the source, reaches the entry, the metainfo and the manual page of that copy's install.
    add_test(NAME Install.NewLanguage
        COMMAND ${CMAKE_COMMAND}
            -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
            -D WORK_DIR=${PROJECT_BINARY_DIR}/new-language
            -D GENERATOR=${CMAKE_GENERATOR}
            -D APP_ID=${ZEPA_APP_ID}
            -D MSGEN=${MSGEN}
            -D MSGFILTER=${MSGFILTER}
            -D GZIP=${GZIP}
            -P ${CMAKE_CURRENT_LIST_DIR}/NewLanguageCheck.cmake)
    set_tests_properties(Install.NewLanguage PROPERTIES TIMEOUT 300)
endif()
