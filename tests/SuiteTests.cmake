# CTest entries for a GoogleTest program: one process for most of its tests, since
# starting a sanitizer build of a test program costs far more than most of its tests.
# A failing test is still named in the output (GoogleTest prints "[  FAILED  ] Suite.Test").
# Suites whose names match `own_entry` (suites of concurrent code, which the
# ThreadSanitizer build selects by name, and the kill tests with their children) run as
# an entry of their own each; tests whose names match `own_process` (death and crash
# tests, tests of what a process works out once) in a process of their own each.
#
# Included by tests/CMakeLists.txt, it defines plimo_add_suite_tests(). Included again
# by CTest before the tests, it defines plimo_write_suite_tests(), which lists the
# program's tests and writes the entries; only when the program changed since.

if(NOT PLIMO_SUITE_TESTS_LISTING)
    set(plimo_suite_tests_script "${CMAKE_CURRENT_LIST_FILE}")

    # plimo_add_suite_tests(<target> OWN_ENTRY <suite regex> OWN_PROCESS <test regex>
    #                       [KEYRING <entry regex>] [OWN_BUS <dbus-run-session>]
    #                       [ENVIRONMENT <VAR=value>...])
    # Entries whose names match KEYRING hold the lock "secret-service" while they run.
    # With OWN_BUS, each entry runs on a session bus of its own, started by that program.
    function(plimo_add_suite_tests target)
        cmake_parse_arguments(PARSE_ARGV 1 arg "" "OWN_ENTRY;OWN_PROCESS;KEYRING;OWN_BUS" "ENVIRONMENT")
        set(base "${CMAKE_CURRENT_BINARY_DIR}/${target}")
        set(include_file "${base}_include.cmake")
        set(tests_file "${base}_tests.cmake")
        # The entries come from the program when CTest starts, so a program that was not
        # built leaves one failing entry that says so.
        file(GENERATE OUTPUT "${include_file}" CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
if(NOT EXISTS \"\${program}\")
    add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
    return()
endif()
if(NOT EXISTS [==[${tests_file}]==]
   OR NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${program}\"
   OR NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"
   OR NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${plimo_suite_tests_script}]==])
    set(PLIMO_SUITE_TESTS_LISTING ON)
    include([==[${plimo_suite_tests_script}]==])
    plimo_write_suite_tests(\"\${program}\" [==[${tests_file}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==]
        [==[${target}]==] [==[${arg_OWN_ENTRY}]==] [==[${arg_OWN_PROCESS}]==] [==[${arg_KEYRING}]==]
        [==[${arg_OWN_BUS}]==] [==[${arg_ENVIRONMENT}]==])
endif()
include([==[${tests_file}]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
    endfunction()
    return()
endif()

# Appends one CTest entry to `script` in the caller's scope: `name` runs PROGRAM with
# `filter`, and counts as skipped when its output matches `skip_when`.
function(plimo_suite_test_entry name filter skip_when)
    set(launcher "")
    if(NOT OWN_BUS STREQUAL "")
        set(launcher "[==[${OWN_BUS}]==] -- ")
    endif()
    string(APPEND script "add_test([==[${name}]==] ${launcher}[==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
                         "set_tests_properties([==[${name}]==] PROPERTIES"
                         " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]"
                         " SKIP_REGULAR_EXPRESSION [==[${skip_when}]==]"
                         " ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    if(NOT KEYRING STREQUAL "" AND name MATCHES "${KEYRING}")
        string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES RESOURCE_LOCK secret-service)\n")
    endif()
    set(script "${script}" PARENT_SCOPE)
endfunction()

# Writes the CTest entries of PROGRAM's tests to TESTS_FILE; the entry of the tests that
# share one process is named TARGET. A function, so that nothing of one program's
# listing is left over for the next one's.
function(plimo_write_suite_tests PROGRAM TESTS_FILE WORKING_DIRECTORY TARGET OWN_ENTRY OWN_PROCESS KEYRING OWN_BUS
         ENVIRONMENT)
    # Listing starts a sanitizer build of the program, which takes seconds on a busy machine.
    execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
        WORKING_DIRECTORY "${WORKING_DIRECTORY}"
        TIMEOUT 120
        OUTPUT_VARIABLE listing
        ERROR_VARIABLE listing
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}")
    endif()

    # The listing names a suite on a line of its own ("Suite.", or "Prefix/Suite." for
    # parameterized ones) and its tests below it, indented; either may carry a comment
    # ("  # GetParam() = ...").
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(suites "")
    set(suite "")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "  #.*$" "" line "${line}")
        if(line MATCHES "^  +([^ ]+)$")
            if(NOT suite STREQUAL "")
                list(APPEND "tests_of_${suite}" "${CMAKE_MATCH_1}")
            endif()
        elseif(line MATCHES "^([^ ]+)\\.$")
            set(suite "${CMAKE_MATCH_1}")
            list(APPEND suites "${suite}")
        endif()
    endforeach()

    # A test of its own is skipped when it says so; a suite only when every one of its
    # tests was skipped (the test program's main() prints that line), so that a skip
    # never hides a failure beside it.
    set(test_skipped "\\[  SKIPPED \\]")
    set(all_skipped "\\[  SKIPPED \\] every selected test")

    set(script "")
    set(shared_count 0)
    set(excluded "")  # what the shared entry leaves to entries of their own
    foreach(suite IN LISTS suites)
        set(own "")
        foreach(test IN LISTS "tests_of_${suite}")
            if(NOT OWN_PROCESS STREQUAL "" AND "${suite}.${test}" MATCHES "${OWN_PROCESS}")
                list(APPEND own "${suite}.${test}")
            endif()
        endforeach()
        foreach(name IN LISTS own)
            plimo_suite_test_entry("${name}" "${name}" "${test_skipped}")
        endforeach()
        list(APPEND excluded ${own})
        list(LENGTH "tests_of_${suite}" count)
        list(LENGTH own own_count)
        if(count EQUAL own_count)
            continue()
        endif()
        if(NOT OWN_ENTRY STREQUAL "" AND "${suite}" MATCHES "${OWN_ENTRY}")
            set(filter "${suite}.*")
            if(own_count GREATER 0)
                list(JOIN own ":" own_tests)
                string(APPEND filter "-${own_tests}")
            endif()
            plimo_suite_test_entry("${suite}.*" "${filter}" "${all_skipped}")
            list(APPEND excluded "${suite}.*")
        else()
            math(EXPR shared_count "${shared_count} + 1")
        endif()
    endforeach()
    if(shared_count GREATER 0)
        set(filter "*")
        if(excluded)
            list(JOIN excluded ":" excluded_tests)
            string(APPEND filter "-${excluded_tests}")
        endif()
        plimo_suite_test_entry("${TARGET}" "${filter}" "${all_skipped}")
    endif()
    file(WRITE "${TESTS_FILE}" "${script}")
endfunction()
