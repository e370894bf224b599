# The same commit gives the same bytes, wherever, whenever and by whomever it is built.
# Included from the top CMakeLists.txt before the targets.
#
# Every time the build writes is one time, SDVIGUSHA_SOURCE_DATE_EPOCH: the builder's own
# SOURCE_DATE_EPOCH where it is set; else the time of the commit being built; else, for sources
# without their history, that of the newest entry in data/changelog. The tools that stamp a
# time get it as SOURCE_DATE_EPOCH in their environment (cpack through
# cmake/cpack-project.cmake). The compilers record paths relative to the source and build
# folders, so that debug information and file names in messages do not name the builder's
# folders.

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SDVIGUSHA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
    set(epoch_origin "SOURCE_DATE_EPOCH")
    if(NOT SDVIGUSHA_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
        message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: "
                            "'${SDVIGUSHA_SOURCE_DATE_EPOCH}'")
    endif()
else()
    unset(SDVIGUSHA_SOURCE_DATE_EPOCH)
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --show-toplevel
                        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE status
                        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        file(REAL_PATH "${PROJECT_SOURCE_DIR}" source_real)
        # This project's own history, not that of a repository it was unpacked in.
        if(status EQUAL 0 AND top STREQUAL source_real)
            execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                            WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" RESULT_VARIABLE status
                            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(status EQUAL 0 AND epoch MATCHES "^[0-9]+$")
                set(SDVIGUSHA_SOURCE_DATE_EPOCH ${epoch})
                set(epoch_origin "the commit")
                # A new commit or checkout writes HEAD's log: configure again to take its time.
                execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute
                                        --git-path logs/HEAD
                                WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                                OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE
                                ERROR_QUIET)
                if(head_log AND EXISTS "${head_log}")
                    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${head_log}")
                endif()
            endif()
        endif()
    endif()
    if(NOT DEFINED SDVIGUSHA_SOURCE_DATE_EPOCH)
        # The trailer of the newest entry: " -- Name <address>  Tue, 22 Dec 2026 10:00:00 +0000"
        file(STRINGS "${PROJECT_SOURCE_DIR}/data/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
        set(date_pattern "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        string(APPEND date_pattern "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
        if(NOT trailer MATCHES "${date_pattern}")
            message(FATAL_ERROR "data/changelog: no date in the newest entry's trailer: '${trailer}'")
        endif()
        set(day ${CMAKE_MATCH_1})
        set(year ${CMAKE_MATCH_3})
        set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
        list(FIND months "${CMAKE_MATCH_2}" month)
        if(month LESS 0)
            message(FATAL_ERROR "data/changelog: no month '${CMAKE_MATCH_2}'")
        endif()
        # Days since 1970-01-01 of a date in the proleptic Gregorian calendar, counted in years
        # that start on the 1st of March, so that a leap day ends its year.
        math(EXPR month "${month} + 1")
        math(EXPR year "${year} - (14 - ${month}) / 12")
        math(EXPR era "${year} / 400")
        math(EXPR year_of_era "${year} - ${era} * 400")
        math(EXPR day_of_year "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
        math(EXPR day_of_era
             "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
        math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
        math(EXPR SDVIGUSHA_SOURCE_DATE_EPOCH
             "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}
              - (${CMAKE_MATCH_7}1) * (${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
        set(epoch_origin "the newest entry of data/changelog")
    endif()
endif()
message(STATUS "Time of every time stamp: ${SDVIGUSHA_SOURCE_DATE_EPOCH} (from ${epoch_origin})")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/data/changelog")

# Paths as seen from the source folder, and from the build folder for what is generated there
# (the later map wins, and the build folder may lie inside the source folder).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
                        "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=.>")
endif()
# The PE header's time stamp: none (zero), as Windows needs none.
if(MINGW)
    add_link_options(-Wl,--no-insert-timestamp)
endif()
