# Install script: writes the menu entry with the executable's full path under the prefix chosen at install time.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
# Worked out here rather than when configuring, because `cmake --install --prefix` picks the
# prefix only now; neither /usr/games nor ~/.local/bin is sure to be on the PATH a desktop
# starts programs with, so the entry names the file itself. DESTDIR stays out of the path. The
# entry it starts from already holds every language (cmake/Translations.cmake).
cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE zepa_prefix)
cmake_path(APPEND zepa_prefix "${ZEPA_BINDIR}" zepa-game OUTPUT_VARIABLE ZEPA_EXECUTABLE)
configure_file("${ZEPA_DESKTOP_IN}" "${ZEPA_DESKTOP_OUT}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZEPA_APPLICATIONS_DIR}" TYPE FILE
    FILES "${ZEPA_DESKTOP_OUT}")
