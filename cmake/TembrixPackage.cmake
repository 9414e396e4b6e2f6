# The Debian package (scripts/package-deb.sh): the manual pages, the licence in
# Debian's copyright format, and CPack's DEB generator over the install rules.

# Manual pages of the programs, with the project's version,
# compressed as Debian installs them (gzip -n: the same bytes every build).
find_program(TEMBRIX_GZIP gzip)
set(manual_pages tembrix-convert tembrix-make-table)
if(TARGET Tembrix)
    list(APPEND manual_pages Tembrix)
endif()
if(TARGET tembrix-render)
    list(APPEND manual_pages tembrix-render)
endif()
set(compressed_pages)
foreach(page ${manual_pages})
    configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
    if(TEMBRIX_GZIP)
        add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
            COMMAND ${TEMBRIX_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/man/${page}.1
                    > ${PROJECT_BINARY_DIR}/man/${page}.1.gz
            DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
            VERBATIM)
        list(APPEND compressed_pages ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
    else()
        list(APPEND compressed_pages ${PROJECT_BINARY_DIR}/man/${page}.1)
    endif()
endforeach()
add_custom_target(tembrix_manual_pages ALL DEPENDS ${compressed_pages})
install(FILES ${compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The licence, from LICENSE, in the machine-readable copyright format.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*\n(Permission is hereby)" "\\1" permission "${licence}")
string(REGEX REPLACE "\n+$" "" permission "${permission}")
string(REPLACE "\n\n" "\n.\n" permission "${permission}")
string(REPLACE "\n" "\n " permission "${permission}")
file(WRITE ${PROJECT_BINARY_DIR}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Tembrix\n"
    "Upstream-Contact: The Tembrix authors\n\n"
    "Files: *\nCopyright: 2026 The Tembrix authors\nLicense: Expat\n\n"
    "License: Expat\n ${permission}\n")
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tembrix)

# Debian wants a changelog beside the copyright: one entry for this version,
# dated by SOURCE_DATE_EPOCH when set (a reproducible build) or else now.
set(TEMBRIX_PACKAGER "The Tembrix authors <tembrix@example.org>")
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${PROJECT_BINARY_DIR}/changelog
    "tembrix (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
    "  * Tembrix ${PROJECT_VERSION}.\n\n"
    " -- ${TEMBRIX_PACKAGER}  ${changelog_date}\n")
if(TEMBRIX_GZIP)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
        COMMAND ${TEMBRIX_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/changelog
                > ${PROJECT_BINARY_DIR}/changelog.gz
        DEPENDS ${PROJECT_BINARY_DIR}/changelog
        VERBATIM)
    add_custom_target(tembrix_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/tembrix)
endif()

# lintian takes a position-independent program that needs no shared library
# for a shared library without its dependencies; tembrix-convert is such a
# program on purpose (cli/CMakeLists.txt), and says so to lintian.
if(TEMBRIX_LINKS_STATIC_PIE)
    file(WRITE ${PROJECT_BINARY_DIR}/lintian-overrides
        "# A static position-independent program, for a quick start: it needs no\n"
        "# shared library at all.\n"
        "tembrix: shared-library-lacks-prerequisites [usr/bin/tembrix-convert]\n")
    install(FILES ${PROJECT_BINARY_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tembrix)
endif()

# An installation of the programs alone (scripts/run.sh builds only them)
# installs these too.
add_dependencies(tembrix_programs tembrix_manual_pages)
if(TARGET tembrix_changelog)
    add_dependencies(tembrix_programs tembrix_changelog)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tembrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tembrix authors")
set(CPACK_PACKAGE_CONTACT "${TEMBRIX_PACKAGER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converter of SCC wavetable voices into YM2413 FM voices")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tembrix turns SCC wavetable voice text (@sN = { ... }, 32 samples each) into\n"
    "YM2413 (OPLL) FM voice text (@vN = { ... }) for chip music: from a desktop\n"
    "dialog that converts the clipboard, or from the command line. It can find\n"
    "the voices in a whole music file, match precisely against a wider set of\n"
    "patches, and show and play every conversion in a browser page.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# tembrix_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Owner root and the usual modes for every folder and file.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
