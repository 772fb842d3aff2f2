# Install script: writes the menu entry with the executable's full path under the prefix chosen at install time.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
# Worked out here rather than when configuring, because `cmake --install --prefix` picks the
# prefix only now; neither /usr/games nor ~/.local/bin is sure to be on the PATH a desktop
# starts programs with, so the entry names the file itself. DESTDIR stays out of the path.
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE zepa_prefix)
cmake_path(APPEND zepa_prefix "${ZEPA_BINDIR}" zepa-game OUTPUT_VARIABLE ZEPA_EXECUTABLE)

# The keywords are written once, in the metainfo, for the software centre's catalog, which reads
# only those; the entry gets one Keywords line for each language they come in.
file(STRINGS "${ZEPA_METAINFO}" zepa_keyword_lines REGEX "<keyword[ >]" ENCODING UTF-8)
set(zepa_keys)
foreach(line IN LISTS zepa_keyword_lines)
    if(NOT line MATCHES "<keyword( xml:lang=\"([^\"]+)\")?>([^<]+)</keyword>")
        message(FATAL_ERROR "a keyword the menu entry cannot take: ${line}")
    endif()
    set(language "${CMAKE_MATCH_2}")
    set(keyword "${CMAKE_MATCH_3}")
    set(key Keywords)
    if(language MATCHES "^.+$")
        set(key "Keywords[${language}]")
    endif()
    list(APPEND zepa_keys "${key}")
    list(APPEND "zepa_keywords_${key}" "${keyword}")
endforeach()
list(REMOVE_DUPLICATES zepa_keys)
set(ZEPA_KEYWORDS)
foreach(key IN LISTS zepa_keys)
    list(JOIN "zepa_keywords_${key}" ";" words)
    string(APPEND ZEPA_KEYWORDS "${key}=${words};\n")
endforeach()
string(STRIP "${ZEPA_KEYWORDS}" ZEPA_KEYWORDS)
configure_file("${ZEPA_DESKTOP_IN}" "${ZEPA_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZEPA_APPLICATIONS_DIR}" TYPE FILE
    FILES "${ZEPA_DESKTOP_OUT}")
