# tembrix_add_test(<program> <source>...
#                  [LIBRARIES <library>...]   besides the shared test support
#                  [DEFINITIONS <NAME=value>...]
#                  [DEPENDS <target>...]      built first: the programs and data the tests use
#                  [PREFIX <text>]            before each test's name
#                  [TEST <name>]              one test that runs the whole program
#                  [RUNNER <script>]          ... started by this script (an X server, a compositor)
#                  [QT]                       a Qt Test program (its own main, moc)
#                  [PROPERTIES <property> <value>...])
#
# A GoogleTest program is registered case by case, unless TEST names one
# test for the whole program (cases that share costly work).
function(tembrix_add_test program)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "PREFIX;TEST;RUNNER"
        "LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES")
    add_executable(${program} ${arg_UNPARSED_ARGUMENTS})
    target_link_libraries(${program} PRIVATE ${arg_LIBRARIES} tembrix_test_support)
    if(arg_QT)
        set_target_properties(${program} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${program} PRIVATE GTest::gtest_main)
    endif()
    if(arg_DEFINITIONS)
        target_compile_definitions(${program} PRIVATE ${arg_DEFINITIONS})
    endif()
    foreach(dependency IN LISTS arg_DEPENDS)
        if(TARGET ${dependency})  # a cross build makes no data of its own
            add_dependencies(${program} ${dependency})
        endif()
    endforeach()
    if(arg_QT OR arg_TEST)
        if(NOT arg_TEST)
            message(FATAL_ERROR "tembrix_add_test(${program}): a Qt test program needs TEST")
        endif()
        add_test(NAME ${arg_TEST} COMMAND ${arg_RUNNER} $<TARGET_FILE:${program}>)
        if(arg_PROPERTIES)
            set_tests_properties(${arg_TEST} PROPERTIES ${arg_PROPERTIES})
        endif()
    else()
        set(discovery TEST_PREFIX "${arg_PREFIX}")
        if(arg_PROPERTIES)
            list(APPEND discovery PROPERTIES ${arg_PROPERTIES})
        endif()
        gtest_discover_tests(${program} ${discovery})
    endif()
endfunction()
