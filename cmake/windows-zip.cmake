# Lays out the Windows program's files and makes the portable zip of them, the same bytes from
# every build of one commit. Run by the portable target:
#     cmake -D FILES=<folder> -D STEM=<name> -D ZIP=<zip> -D EPOCH=<time> [-D ZIP_PROGRAM=<zip>]
#           -P windows-zip.cmake <program> <licence>
# The files go to FILES/STEM, dated EPOCH (the installer keeps each file's time) and with fixed
# modes rather than ones from the builder's umask. Info-ZIP's zip, where there is one, stores
# only those: no owner (cmake -E tar stores the files' owner) and times in UTC (a zip's times
# are local ones).
math(EXPR program_index "${CMAKE_ARGC} - 2")
math(EXPR licence_index "${CMAKE_ARGC} - 1")
set(program "${CMAKE_ARGV${program_index}}")
set(licence "${CMAKE_ARGV${licence_index}}")
get_filename_component(program_name "${program}" NAME)
get_filename_component(licence_name "${licence}" NAME)
set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
set(ENV{TZ} UTC)

# cmake -E sets no file's time, but unpacks an archive's: through a tar dated EPOCH.
file(REMOVE_RECURSE "${FILES}" "${ZIP}")
file(MAKE_DIRECTORY "${FILES}/${STEM}")
file(COPY "${program}" "${licence}" DESTINATION "${FILES}/${STEM}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${FILES}.tar" "${STEM}"
                WORKING_DIRECTORY "${FILES}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE "${FILES}")
file(MAKE_DIRECTORY "${FILES}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${FILES}.tar"
                WORKING_DIRECTORY "${FILES}" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${FILES}.tar")
file(CHMOD "${FILES}/${STEM}" "${FILES}/${STEM}/${program_name}" PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${FILES}/${STEM}/${licence_name}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)

# The files one by one, in this order: a folder would be read in the file system's order.
set(entries "${STEM}/${program_name}" "${STEM}/${licence_name}")
if(ZIP_PROGRAM)
    # -X: no owner and no times beyond the one in local time; -D: no folder entries.
    execute_process(COMMAND "${ZIP_PROGRAM}" -q -X -D -9 "${ZIP}" ${entries}
                    WORKING_DIRECTORY "${FILES}" COMMAND_ERROR_IS_FATAL ANY)
else()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip ${entries}
                    WORKING_DIRECTORY "${FILES}" COMMAND_ERROR_IS_FATAL ANY)
endif()
