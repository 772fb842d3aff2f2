# Fails unless the files a release repeats the version in agree with the project's one version: the Debian changelog's newest entry, the metainfo's newest release and the manual page.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
#   cmake -DVERSION=X.Y.Z -DSOURCE=<tree> -P VersionCheck.cmake
# scripts/release.sh writes all of them; docs/releasing.md says how.

set(problems "")
function(expect what file regex)
    file(READ ${SOURCE}/${file} text)
    if(NOT text MATCHES "${regex}")
        string(APPEND problems "\n  ${file} states no version where ${what} should")
    elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
        string(APPEND problems "\n  ${file}: ${what} says ${CMAKE_MATCH_1}")
    endif()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
file(GLOB metainfo RELATIVE "${SOURCE}" "${SOURCE}/data/*.metainfo.xml*")
expect("the newest entry" debian/changelog "^zepa-game \\(([^)]+)\\)")
expect("the first <release>" "${metainfo}" "<release version=\"([^\"]+)\"")
expect("the .TH line" data/zepa-game.6 "\n\\.TH ZEPA-GAME 6 [^ ]+ \"zepa-game ([^\"]+)\"")
if(problems)
    message(FATAL_ERROR "Not version ${VERSION} (CMakeLists.txt):${problems}")
endif()
