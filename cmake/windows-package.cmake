# The Windows program's installer (NSIS) and its portable zip, built with the program, and
# SHA256SUMS for the three. Included from the top CMakeLists.txt after the sdvigusha target.
# Sets SDVIGUSHA_INSTALLER and SDVIGUSHA_PORTABLE_ZIP to the files it makes, for the tests.
#
# Our own NSIS script rather than CPack's: CPack's template leaves an empty
# HKLM\Software\<vendor> key behind on uninstall, writes NoModify and NoRepair as strings,
# and adds a Start-menu folder, an Uninstall shortcut and a PATH page the game has no use for.
if(WIN32)
    set(SDVIGUSHA_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
    if(NOT EXISTS ${SDVIGUSHA_LICENSE})
        message(FATAL_ERROR "The installer and the zip need the licence text: ${SDVIGUSHA_LICENSE}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SDVIGUSHA_LICENSE})

    # CR LF line ends, so that every Windows editor and the licence page show the lines.
    file(READ ${SDVIGUSHA_LICENSE} licence_text)
    string(REGEX REPLACE "\r?\n" "\r\n" licence_text "${licence_text}")
    set(licence_crlf ${CMAKE_CURRENT_BINARY_DIR}/windows/LICENSE.txt)
    file(WRITE ${licence_crlf}.new "${licence_text}")
    configure_file(${licence_crlf}.new ${licence_crlf} COPYONLY)

    set(package_stem sdvigusha-${PROJECT_VERSION}-win64)

    # The portable zip: one folder with the program and the licence, the files that the
    # installer holds too.
    set(SDVIGUSHA_PORTABLE_ZIP ${CMAKE_CURRENT_BINARY_DIR}/${package_stem}.zip)
    set(files ${CMAKE_CURRENT_BINARY_DIR}/windows/files)
    find_program(SDVIGUSHA_ZIP zip NO_CMAKE_FIND_ROOT_PATH)
    if(NOT SDVIGUSHA_ZIP)
        message(STATUS "zip not found: the portable zip records its files' owner")
    endif()
    add_custom_command(OUTPUT ${SDVIGUSHA_PORTABLE_ZIP}
        BYPRODUCTS ${files}/${package_stem}/sdvigusha.exe ${files}/${package_stem}/LICENSE.txt
        COMMAND ${CMAKE_COMMAND} -D FILES=${files} -D STEM=${package_stem}
                -D ZIP=${SDVIGUSHA_PORTABLE_ZIP} -D EPOCH=${SDVIGUSHA_SOURCE_DATE_EPOCH}
                -D ZIP_PROGRAM=${SDVIGUSHA_ZIP} -P ${PROJECT_SOURCE_DIR}/cmake/windows-zip.cmake
                $<TARGET_FILE:sdvigusha> ${licence_crlf}
        DEPENDS sdvigusha ${licence_crlf} ${PROJECT_SOURCE_DIR}/cmake/windows-zip.cmake
        COMMENT "Building the portable ${package_stem}.zip"
        VERBATIM)
    add_custom_target(portable ALL DEPENDS ${SDVIGUSHA_PORTABLE_ZIP})
    set(packages $<TARGET_FILE:sdvigusha> ${SDVIGUSHA_PORTABLE_ZIP})

    # The installer: NSIS from the PATH or where its own Windows installer puts it.
    set(program_files_x86 "ProgramFiles(x86)")
    find_program(SDVIGUSHA_MAKENSIS makensis
        HINTS "[HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS]" "$ENV{${program_files_x86}}/NSIS"
              "$ENV{ProgramFiles}/NSIS"
        NO_CMAKE_FIND_ROOT_PATH)
    if(SDVIGUSHA_MAKENSIS)
        set(SDVIGUSHA_INSTALLER ${CMAKE_CURRENT_BINARY_DIR}/${package_stem}-setup.exe)
        set(nsi ${PROJECT_SOURCE_DIR}/data/windows/sdvigusha.nsi)
        set(icon ${SDVIGUSHA_ICON_ICO})
        # The version resource wants four numbers.
        set(file_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0)
        if(NOT PROJECT_VERSION_PATCH STREQUAL "")
            set(file_version ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
        endif()
        # makensis writes no time of its own (its PE header keeps that of Debian's stub), but it
        # keeps each file's: the files laid out for the zip are dated from the commit.
        add_custom_command(OUTPUT ${SDVIGUSHA_INSTALLER}
            COMMAND ${SDVIGUSHA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
                    -DFILE_VERSION=${file_version}
                    -DEXE=${files}/${package_stem}/sdvigusha.exe
                    -DLICENSE=${files}/${package_stem}/LICENSE.txt -DICON=${icon}
                    -DOUTFILE=${SDVIGUSHA_INSTALLER} ${nsi}
            DEPENDS ${SDVIGUSHA_PORTABLE_ZIP} ${nsi} ${icon}
            COMMENT "Building the installer ${package_stem}-setup.exe"
            VERBATIM)
        add_custom_target(installer ALL DEPENDS ${SDVIGUSHA_INSTALLER})
        list(APPEND packages ${SDVIGUSHA_INSTALLER})
    else()
        message(STATUS "makensis not found: no installer (NSIS builds one)")
    endif()

    # Their checksums beside them, for checking a download against a build of one's own.
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/SHA256SUMS
        COMMAND ${CMAKE_COMMAND} -D OUTPUT=${CMAKE_CURRENT_BINARY_DIR}/SHA256SUMS
                -P ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake ${packages}
        DEPENDS ${packages} ${PROJECT_SOURCE_DIR}/cmake/sha256sums.cmake
        COMMENT "Writing SHA256SUMS"
        VERBATIM)
    add_custom_target(sha256sums ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/SHA256SUMS)
endif()
