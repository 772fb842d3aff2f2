# Test script: installs the build into scratch folders and checks the desktop files are in the standard places, validate, and start the installed executable.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
foreach(variable BUILD_DIR STAGE_DIR APP_ID BINDIR INSTALLED_FILES PO_DIR APPSTREAMCLI
        VALIDATE_METAINFO DESKTOP_FILE_VALIDATE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "InstallCheck.cmake needs -D ${variable}=...")
    endif()
endforeach()

# A system install as a package makes it: prefix /usr under DESTDIR.
file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
    OUTPUT_QUIET RESULT_VARIABLE result)
unset(ENV{DESTDIR})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB languages RELATIVE ${PO_DIR} ${PO_DIR}/*.po)
list(TRANSFORM languages REPLACE "\\.po$" "")

# The one list of installed files, with the prefix and executable folder of this install, and
# a path with a LANGUAGE folder once for each language.
file(STRINGS ${INSTALLED_FILES} listed REGEX "^[^#]")
set(expected)
foreach(path IN LISTS listed)
    string(REGEX REPLACE "^BINDIR/" "${BINDIR}/" path "${path}")
    if(path MATCHES "/LANGUAGE/")
        foreach(language IN LISTS languages)
            string(REPLACE "/LANGUAGE/" "/${language}/" localized "${path}")
            list(APPEND expected usr/${localized})
        endforeach()
    else()
        list(APPEND expected usr/${path})
    endif()
endforeach()
set(missing)
foreach(path IN LISTS expected)
    if(NOT EXISTS ${STAGE_DIR}/${path})
        list(APPEND missing ${path})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "not installed: ${missing}")
endif()
file(GLOB_RECURSE installed RELATIVE ${STAGE_DIR} ${STAGE_DIR}/*)
list(LENGTH expected expected_count)
list(LENGTH installed installed_count)
if(NOT installed_count EQUAL expected_count)
    list(REMOVE_ITEM installed ${expected})
    message(FATAL_ERROR "unexpected files installed: ${installed}")
endif()

# The entry must name the installed icon and executable (by its full path without DESTDIR),
# and the metainfo the entry.
set(entry ${STAGE_DIR}/usr/share/applications/${APP_ID}.desktop)
file(STRINGS ${entry} icon_line REGEX "^Icon=")
file(STRINGS ${entry} exec_line REGEX "^Exec=")
if(NOT icon_line STREQUAL "Icon=${APP_ID}" OR NOT exec_line STREQUAL "Exec=/usr/${BINDIR}/zepa-game")
    message(FATAL_ERROR "the desktop entry names '${icon_line}' and '${exec_line}'")
endif()
# The entry's keywords, in English and in Japanese.
file(READ ${entry} entry_text)
string(FIND "${entry_text}" "\nKeywords=jump;jumper;platform;gauge;arcade;\n" english)
string(FIND "${entry_text}" "\nKeywords[ja]=ジャンプ;ジャンパー;足場;ゲージ;アーケード;\n" japanese)
if(english EQUAL -1 OR japanese EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks its English or Japanese keywords:\n${entry_text}")
endif()
file(READ ${STAGE_DIR}/usr/share/metainfo/${APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}\\.desktop</launchable>")
    message(FATAL_ERROR "the metainfo does not launch ${APP_ID}.desktop")
endif()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate failed on the installed entry")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env APPSTREAMCLI=${APPSTREAMCLI}
    ${VALIDATE_METAINFO} validate-tree ${STAGE_DIR}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree failed")
endif()

# A per-user install straight into a prefix (as into ~/.local): the entry's Exec must be the
# executable that install put there.
set(user_prefix ${STAGE_DIR}-user/.local)
file(REMOVE_RECURSE ${STAGE_DIR}-user)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${user_prefix}
    OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install --prefix ${user_prefix} failed: ${result}")
endif()
file(STRINGS ${user_prefix}/share/applications/${APP_ID}.desktop exec_line REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" executable "${exec_line}")
if(NOT executable STREQUAL "${user_prefix}/${BINDIR}/zepa-game" OR NOT EXISTS "${executable}")
    message(FATAL_ERROR "the per-user entry names '${exec_line}', not the installed ${user_prefix}/${BINDIR}/zepa-game")
endif()
file(REMOVE_RECURSE ${STAGE_DIR}-user)
message(STATUS "installed trees in ${STAGE_DIR} and a per-user prefix are complete and valid")
