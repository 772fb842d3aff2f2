# Test helper: reads what an installed tree says in one language, in its menu entry, metainfo and manual page, for the install tests.
# SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
# SPDX-License-Identifier: GPL-3.0-or-later

# zepa_read_language(STAGE APP_ID LANGUAGE GZIP PREFIX) sets, in the caller, PREFIX_Name,
# PREFIX_Comment and PREFIX_Keywords from the entry; PREFIX_name, PREFIX_summary and
# PREFIX_description (its first paragraph, blanks run together) from the metainfo; and
# PREFIX_whatis, the manual page's NAME line. Each is empty where that language has none; an
# empty LANGUAGE reads the English ones.
function(zepa_read_language stage app_id language gzip prefix)
    set(key_suffix "")
    set(xml_lang "")
    set(man_dir ${stage}/usr/share/man)
    if(language)
        set(key_suffix "\\[${language}\\]")
        set(man_dir ${man_dir}/${language})
    endif()

    file(READ ${stage}/usr/share/applications/${app_id}.desktop entry)
    foreach(key Name Comment Keywords)
        set(value "")
        if(entry MATCHES "\n${key}${key_suffix}=([^\n]*)\n")
            set(value "${CMAKE_MATCH_1}")
        endif()
        set(${prefix}_${key} "${value}" PARENT_SCOPE)
    endforeach()

    file(READ ${stage}/usr/share/metainfo/${app_id}.metainfo.xml metainfo)
    # The component's own description comes first; the releases' come after it.
    string(FIND "${metainfo}" "</description>" end)
    string(SUBSTRING "${metainfo}" 0 ${end} component)
    if(language)
        zepa_xml_lang_pattern(${language} pattern)
        if(component MATCHES " xml:lang=\"(${pattern})\"")
            set(xml_lang " xml:lang=\"${CMAKE_MATCH_1}\"")
        else()
            set(component "")
        endif()
    endif()
    foreach(element name summary p)
        set(${element} "")
        if(component MATCHES "<${element}${xml_lang}>([^<]*)</${element}>")
            string(STRIP "${CMAKE_MATCH_1}" ${element})
            string(REGEX REPLACE "[ \n]+" " " ${element} "${${element}}")
        endif()
    endforeach()
    set(${prefix}_name "${name}" PARENT_SCOPE)
    set(${prefix}_summary "${summary}" PARENT_SCOPE)
    set(${prefix}_description "${p}" PARENT_SCOPE)

    set(whatis "")
    if(EXISTS ${man_dir}/man6/zepa-game.6.gz)
        execute_process(COMMAND ${gzip} -dc ${man_dir}/man6/zepa-game.6.gz
            OUTPUT_VARIABLE page RESULT_VARIABLE result)
        if(result EQUAL 0 AND page MATCHES "\n\\.SH [^\n]*\n([^\n]*)\n")
            # As whatis shows it: po4a writes each hyphen as a minus sign, the English page
            # only the one after the name.
            string(REPLACE "\\-" "-" whatis "${CMAKE_MATCH_1}")
        endif()
    endif()
    set(${prefix}_whatis "${whatis}" PARENT_SCOPE)
endfunction()

# A regular expression for the xml:lang attribute of a language named as po/ names it: gettext
# 0.21 writes it as it is (pt_BR), newer gettext as a BCP 47 tag, which may add a script
# (pt-BR, zh-Hans-CN).
function(zepa_xml_lang_pattern language out)
    string(REPLACE "_" "([-_][A-Z][a-z][a-z][a-z])?[-_]" pattern "${language}")
    set(${out} "${pattern}" PARENT_SCOPE)
endfunction()

# The languages that po/ holds, one for each .po file.
function(zepa_po_languages po_dir out)
    file(GLOB files RELATIVE ${po_dir} ${po_dir}/*.po)
    list(TRANSFORM files REPLACE "\\.po$" "")
    set(${out} ${files} PARENT_SCOPE)
endfunction()
