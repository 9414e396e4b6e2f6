# Removes every file that the last `cmake --install` of a build put in place,
# as listed in that build's install_manifest.txt. The listed paths carry the
# install's prefix; set DESTDIR again as for that install. Folders are left in
# place.
#
#   cmake --build BUILD --target uninstall
#   cmake -DTEMBRIX_MANIFEST=BUILD/install_manifest.txt -P cmake/uninstall.cmake
if(NOT DEFINED TEMBRIX_MANIFEST)
    set(TEMBRIX_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/install_manifest.txt")
endif()
if(NOT EXISTS "${TEMBRIX_MANIFEST}")
    message(FATAL_ERROR "Nothing to uninstall: ${TEMBRIX_MANIFEST} does not exist")
endif()
file(STRINGS "${TEMBRIX_MANIFEST}" files)
foreach(listed IN LISTS files)
    set(file "$ENV{DESTDIR}${listed}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    else()
        message(STATUS "Already gone: ${file}")
    endif()
endforeach()
