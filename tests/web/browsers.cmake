# Running the browser build's tests in headless Chromium and Firefox ESR, from node: included
# by tests/, whose doctest programs run in the browsers too, before any group registers one.

find_program(SDVIGUSHA_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Cached, so that the functions below see them when they are called from another folder.
set(SDVIGUSHA_WEB_TESTS ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "")
set(SDVIGUSHA_BROWSERS chromium firefox CACHE INTERNAL "")

# A doctest program built with Emscripten, run in each engine: ${name}_chromium and
# ${name}_firefox. The program must be linked with -sEXIT_RUNTIME=1 and end through exit().
function(sdvigusha_browser_test name)
    foreach(browser ${SDVIGUSHA_BROWSERS})
        add_test(NAME ${name}_${browser}
                 COMMAND ${SDVIGUSHA_NODE} ${SDVIGUSHA_WEB_TESTS}/run-wasm.mjs --browser ${browser}
                         $<TARGET_FILE:${name}>)
        set_tests_properties(${name}_${browser} PROPERTIES LABELS "web;${browser}" TIMEOUT 180)
    endforeach()
endfunction()

# A suite of node's test runner, once per engine: ${name}_chromium and ${name}_firefox, with
# the site folder and the engine in the environment.
function(sdvigusha_node_suite name file)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "LABELS;ENVIRONMENT")
    foreach(browser ${SDVIGUSHA_BROWSERS})
        add_test(NAME ${name}_${browser}
                 COMMAND ${SDVIGUSHA_NODE} --test
                         ${SDVIGUSHA_WEB_TESTS}/${file})
        set_tests_properties(${name}_${browser} PROPERTIES
            LABELS "web;${browser};${arg_LABELS}" TIMEOUT ${arg_TIMEOUT}
            ENVIRONMENT "SDVIGUSHA_ENGINE=${browser};SDVIGUSHA_SITE=${PROJECT_BINARY_DIR}/site;${arg_ENVIRONMENT}")
    endforeach()
endfunction()
