# The compiler flags of Tembrix's own targets, per compiler, carried by one
# interface library that every target of the project links (see
# tembrix_link_build_flags, called once all targets exist).

add_library(tembrix_build_flags INTERFACE)

set(tembrix_gnu_like "$<CXX_COMPILER_ID:GNU,Clang,AppleClang>")
set(tembrix_msvc "$<CXX_COMPILER_ID:MSVC>")

# The matcher's results depend on every rounding step: keep plain IEEE double
# arithmetic, with no fused multiply-add and no reassociation.
target_compile_options(tembrix_build_flags INTERFACE
    $<${tembrix_gnu_like}:-Wall -Wextra -ffp-contract=off -fno-fast-math>
    $<${tembrix_msvc}:/W4 /fp:precise /utf-8 /permissive->)
if(TEMBRIX_WERROR)
    target_compile_options(tembrix_build_flags INTERFACE
        $<${tembrix_gnu_like}:-Werror> $<${tembrix_msvc}:/WX>)
endif()

if(TEMBRIX_SANITIZE OR TEMBRIX_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
        message(FATAL_ERROR "The sanitizer build needs clang or GCC")
    endif()
    # Any finding stops the program, so that a test or a fuzz run fails on it.
    set(tembrix_sanitizer_flags
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(tembrix_build_flags INTERFACE ${tembrix_sanitizer_flags})
    target_link_options(tembrix_build_flags INTERFACE ${tembrix_sanitizer_flags})
endif()
if(TEMBRIX_BUILD_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "TEMBRIX_BUILD_FUZZ needs clang (libFuzzer)")
    endif()
    # Coverage feedback for libFuzzer from every library the fuzz targets
    # reach; a target with TEMBRIX_FUZZ_ENTRY set (the fuzz targets' own code)
    # goes without.
    target_compile_options(tembrix_build_flags INTERFACE
        $<$<NOT:$<BOOL:$<TARGET_PROPERTY:TEMBRIX_FUZZ_ENTRY>>>:-fsanitize=fuzzer-no-link>)
endif()

# -O3 for the sources written for the auto-vectoriser: in optimised builds
# only, never in Debug, and only where the compiler takes the flag.
function(tembrix_vectorised_sources)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS
        "$<$<AND:${tembrix_gnu_like},$<NOT:$<CONFIG:Debug>>>:-O3>")
endfunction()

# Links the flags into every library and program defined under dir.
function(tembrix_link_build_flags dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
            target_link_libraries(${target} PRIVATE tembrix_build_flags)
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        tembrix_link_build_flags(${subdir})
    endforeach()
endfunction()
