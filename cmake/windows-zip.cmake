# Makes the portable zip, the same bytes from every build of one commit, and unpacks it for the
# installer. Run by the portable target:
#     cmake -D STAGE=<folder> -D STEM=<name> -D ZIP=<zip> -D UNPACKED=<folder> -D EPOCH=<time>
#           -P windows-zip.cmake <program> <licence>
# Every entry is dated EPOCH, in UTC (a zip's times are local ones), with fixed modes rather
# than the builder's umask. The installer keeps the time of each file it holds; the files
# unpacked from the zip have the zip's.
math(EXPR program_index "${CMAKE_ARGC} - 2")
math(EXPR licence_index "${CMAKE_ARGC} - 1")
set(program "${CMAKE_ARGV${program_index}}")
set(licence "${CMAKE_ARGV${licence_index}}")

file(REMOVE_RECURSE "${STAGE}" "${UNPACKED}")
file(MAKE_DIRECTORY "${STAGE}/${STEM}" "${UNPACKED}")
file(COPY "${program}" DESTINATION "${STAGE}/${STEM}" FILE_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${licence}" DESTINATION "${STAGE}/${STEM}" FILE_PERMISSIONS
     OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
get_filename_component(program_name "${program}" NAME)
get_filename_component(licence_name "${licence}" NAME)

set(ENV{SOURCE_DATE_EPOCH} "${EPOCH}")
set(ENV{TZ} UTC)
# The files named one by one, in this order: a folder would be read in the file system's.
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip
                        "${STEM}/${program_name}" "${STEM}/${licence_name}"
                WORKING_DIRECTORY "${STAGE}" COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${ZIP}"
                WORKING_DIRECTORY "${UNPACKED}" COMMAND_ERROR_IS_FATAL ANY)
