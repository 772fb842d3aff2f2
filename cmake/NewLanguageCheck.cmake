# Test script: adds a made-up language, po/xx.po and nothing else, to a copy of the source, and checks that its install carries it in the menu entry, the metainfo and the manual page.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
foreach(variable SOURCE_DIR WORK_DIR GENERATOR APP_ID MSGEN MSGFILTER GZIP)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "NewLanguageCheck.cmake needs -D ${variable}=...")
    endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/InstalledTranslations.cmake)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}):\n${output}")
    endif()
endfunction()

# The copy: everything but hidden files and build folders (this test's own among them).
set(source ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
file(REMOVE_RECURSE ${WORK_DIR})
file(GLOB entries RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
cmake_path(RELATIVE_PATH WORK_DIR BASE_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE inside)
string(REGEX REPLACE "/.*" "" inside "${inside}")
set(copied)
foreach(entry IN LISTS entries)
    if(NOT entry MATCHES "^(\\.|build)" AND NOT entry STREQUAL inside)
        list(APPEND copied ${SOURCE_DIR}/${entry})
    endif()
endforeach()
file(COPY ${copied} DESTINATION ${source})

# A translator's steps: build the template, write po/xx.po from it, build. The data installs
# without the game being compiled. Each made-up translation is its English text after "xx:".
run("configuring the copy" ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
    -DBUILD_TESTING=OFF -DZEPA_BUILD_BENCHMARKS=OFF)
run("building the template" ${CMAKE_COMMAND} --build ${build} --target pot)
execute_process(COMMAND ${MSGEN} ${build}/l10n/zepa-game.pot
    COMMAND ${MSGFILTER} --keep-header -o ${source}/po/xx.po sed -e "s/^/xx:/"
    RESULTS_VARIABLE results ERROR_VARIABLE errors)
if(NOT results MATCHES "^0;0$")
    message(FATAL_ERROR "writing po/xx.po failed (${results}):\n${errors}")
endif()
run("building the translated files" ${CMAKE_COMMAND} --build ${build} --target zepa_translated)
set(stage ${WORK_DIR}/stage)
run("installing them" ${CMAKE_COMMAND} -E env DESTDIR=${stage}
    ${CMAKE_COMMAND} --install ${build} --prefix /usr --component translated)

zepa_read_language(${stage} ${APP_ID} "" ${GZIP} english)
zepa_read_language(${stage} ${APP_ID} xx ${GZIP} made_up)
set(wrong "")
foreach(field Name Comment Keywords name summary description whatis)
    if(english_${field} STREQUAL "" OR NOT made_up_${field} STREQUAL "xx:${english_${field}}")
        string(APPEND wrong "\n${field}: '${made_up_${field}}' for '${english_${field}}'")
    endif()
endforeach()
if(wrong)
    message(FATAL_ERROR "po/xx.po does not reach the installed copy as written:${wrong}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "po/xx.po alone reached the entry, the metainfo and the manual page")
