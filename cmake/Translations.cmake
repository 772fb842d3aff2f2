# Translates the menu entry, the metainfo and the manual page from po/: gettext and po4a merge every po/LANGUAGE.po into them, and a template gathers their texts for translators.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Sets ZEPA_LANGUAGES, ZEPA_TRANSLATED_DESKTOP_IN, ZEPA_TRANSLATED_METAINFO and
# ZEPA_TRANSLATED_MAN_DIR, which holds zepa-game.6.gz and LANGUAGE/zepa-game.6.gz. The targets:
#   pot        build/l10n/zepa-game.pot, every text of the three files;
#   update-po  merges that template into every po file (po/README.md).
find_program(XGETTEXT xgettext REQUIRED)
find_program(MSGFMT msgfmt REQUIRED)
find_program(MSGCAT msgcat REQUIRED)
find_program(MSGMERGE msgmerge REQUIRED)
find_program(PO4A po4a REQUIRED)
find_program(GZIP gzip REQUIRED)
# gettext finds the texts of a metainfo file by the AppStream ITS rules that Debian's appstream
# package installs here, ahead of the older rules of gettext's own, which leave out the keywords
# and release notes on some releases.
find_file(ZEPA_METAINFO_ITS metainfo.its PATH_SUFFIXES share/gettext/its REQUIRED
    DOC "The AppStream ITS rules for gettext (Debian package appstream)")

set(zepa_l10n ${PROJECT_BINARY_DIR}/l10n)
set(zepa_desktop_in data/${ZEPA_APP_ID}.desktop.in)
set(zepa_metainfo data/${ZEPA_APP_ID}.metainfo.xml)
set(zepa_man_page data/zepa-game.6)

# The languages are the po files present: a new one takes effect at the next build.
file(GLOB zepa_po_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/*.po)
set(ZEPA_LANGUAGES)
foreach(po IN LISTS zepa_po_files)
    cmake_path(GET po STEM language)
    list(APPEND ZEPA_LANGUAGES ${language})
endforeach()
list(JOIN ZEPA_LANGUAGES " " zepa_languages_spaced)

# msgfmt merges in bulk the languages that a LINGUAS file beside the po files names, so it reads
# copies of them here, beside a LINGUAS written from the list above.
list(JOIN ZEPA_LANGUAGES "\n" linguas)
file(CONFIGURE OUTPUT ${zepa_l10n}/po/LINGUAS CONTENT "${linguas}\n")
set(zepa_copy_po_files)
if(zepa_po_files)
    set(zepa_copy_po_files COMMAND ${CMAKE_COMMAND} -E copy ${zepa_po_files} ${zepa_l10n}/po)
endif()
set(ZEPA_TRANSLATED_DESKTOP_IN ${zepa_l10n}/${ZEPA_APP_ID}.desktop.in)
set(ZEPA_TRANSLATED_METAINFO ${zepa_l10n}/${ZEPA_APP_ID}.metainfo.xml)
add_custom_command(OUTPUT ${ZEPA_TRANSLATED_DESKTOP_IN} ${ZEPA_TRANSLATED_METAINFO}
    ${zepa_copy_po_files}
    COMMAND ${MSGFMT} --desktop --template=${zepa_desktop_in} -d ${zepa_l10n}/po
        -o ${ZEPA_TRANSLATED_DESKTOP_IN}
    COMMAND ${MSGFMT} --xml --template=${zepa_metainfo} -d ${zepa_l10n}/po
        -o ${ZEPA_TRANSLATED_METAINFO}
    DEPENDS ${zepa_desktop_in} ${zepa_metainfo} ${zepa_po_files} ${zepa_l10n}/po/LINGUAS
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)

# po4a writes each language's manual page from the same po files, leaving them as they are. A
# paragraph not yet translated stays in English, as the menu entry's and metainfo's texts do.
file(CONFIGURE OUTPUT ${zepa_l10n}/man.cfg @ONLY CONTENT [[
[po4a_langs] @zepa_languages_spaced@
[po4a_paths] man.pot $lang:@PROJECT_SOURCE_DIR@/po/$lang.po
[type: man] @zepa_man_page@ $lang:man/$lang/zepa-game.6
]])
set(ZEPA_TRANSLATED_MAN_DIR ${zepa_l10n}/man)
set(zepa_pages ${ZEPA_TRANSLATED_MAN_DIR}/zepa-game.6)
foreach(language IN LISTS ZEPA_LANGUAGES)
    list(APPEND zepa_pages ${ZEPA_TRANSLATED_MAN_DIR}/${language}/zepa-game.6)
endforeach()
list(TRANSFORM zepa_pages APPEND .gz OUTPUT_VARIABLE zepa_pages_gz)
# gzip -9n, as Debian installs manual pages: without name and time stamp, the same bytes from
# every build.
add_custom_command(OUTPUT ${zepa_pages_gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEPA_TRANSLATED_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${zepa_man_page} ${ZEPA_TRANSLATED_MAN_DIR}
    COMMAND ${PO4A} --no-update --keep 0 --srcdir ${PROJECT_SOURCE_DIR} --destdir ${zepa_l10n}
        ${zepa_l10n}/man.cfg
    COMMAND ${GZIP} -9nf ${zepa_pages}
    DEPENDS ${zepa_man_page} ${zepa_po_files} ${zepa_l10n}/man.cfg
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
add_custom_target(zepa_translated ALL
    DEPENDS ${ZEPA_TRANSLATED_DESKTOP_IN} ${ZEPA_TRANSLATED_METAINFO} ${zepa_pages_gz})

# The template: the entry's and metainfo's texts by xgettext, the manual page's by po4a (from a
# configuration without languages, so that it touches no po file), in one file.
file(CONFIGURE OUTPUT ${zepa_l10n}/man-pot.cfg @ONLY CONTENT [[
[po4a_paths] man.pot
[type: man] @zepa_man_page@
]])
add_custom_command(OUTPUT ${zepa_l10n}/zepa-game.pot
    COMMAND ${XGETTEXT} --from-code=UTF-8 --add-location=file --package-name=${PROJECT_NAME}
        -o ${zepa_l10n}/entries.pot ${zepa_desktop_in} ${zepa_metainfo}
    COMMAND ${PO4A} --no-translations --force --porefs file --package-name ${PROJECT_NAME}
        --srcdir ${PROJECT_SOURCE_DIR} --destdir ${zepa_l10n} ${zepa_l10n}/man-pot.cfg
    COMMAND ${MSGCAT} --use-first --to-code=UTF-8 -o ${zepa_l10n}/zepa-game.pot
        ${zepa_l10n}/entries.pot ${zepa_l10n}/man.pot
    DEPENDS ${zepa_desktop_in} ${zepa_metainfo} ${zepa_man_page} ${zepa_l10n}/man-pot.cfg
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} VERBATIM)
add_custom_target(pot DEPENDS ${zepa_l10n}/zepa-game.pot)
set(zepa_merges)
foreach(po IN LISTS zepa_po_files)
    list(APPEND zepa_merges COMMAND ${MSGMERGE} --quiet --update --backup=none --previous
        ${po} ${zepa_l10n}/zepa-game.pot)
endforeach()
add_custom_target(update-po ${zepa_merges} DEPENDS ${zepa_l10n}/zepa-game.pot VERBATIM)
