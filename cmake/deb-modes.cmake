# Run by cpack after it made its packages. cpack writes the three members of a .deb to disk
# and copies each one's mode into the package's ar headers, so the umask of whoever ran cpack
# would show in the package. They get the mode that dpkg-deb gives them, 0644.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    file(READ "${package}" magic LIMIT 8)
    if(NOT magic STREQUAL "!<arch>\n")
        message(FATAL_ERROR "${package}: not an ar archive")
    endif()
    set(mode_file "${package}.mode")
    file(WRITE "${mode_file}" "100644  ")
    file(SIZE "${package}" size)
    # Each member: a header of 60 characters (name 16, time 12, owner 6, group 6, mode 8,
    # size 10, end 2), then its data, padded to an even length.
    set(offset 8)
    while(offset LESS size)
        file(READ "${package}" header OFFSET ${offset} LIMIT 60)
        string(SUBSTRING "${header}" 40 8 mode)
        string(SUBSTRING "${header}" 48 10 member_size)
        string(STRIP "${member_size}" member_size)
        if(NOT member_size MATCHES "^[0-9]+$")
            message(FATAL_ERROR "${package}: no member's size at ${offset}")
        endif()
        if(NOT mode STREQUAL "100644  ")
            math(EXPR at "${offset} + 40")
            execute_process(COMMAND dd "of=${package}" bs=1 seek=${at} conv=notrunc status=none
                            INPUT_FILE "${mode_file}" COMMAND_ERROR_IS_FATAL ANY)
        endif()
        math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
    endwhile()
    file(REMOVE "${mode_file}")
endforeach()
