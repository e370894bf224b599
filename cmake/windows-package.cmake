# The Windows program's installer (NSIS) and its portable zip, built with the program.
# Included from the top CMakeLists.txt after the sdvigusha target. Sets SDVIGUSHA_INSTALLER
# and SDVIGUSHA_PORTABLE_ZIP to the files it makes, for the tests.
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
        add_custom_command(OUTPUT ${SDVIGUSHA_INSTALLER}
            COMMAND ${SDVIGUSHA_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION}
                    -DFILE_VERSION=${file_version} -DEXE=$<TARGET_FILE:sdvigusha>
                    -DLICENSE=${licence_crlf} -DICON=${icon} -DOUTFILE=${SDVIGUSHA_INSTALLER}
                    ${nsi}
            DEPENDS sdvigusha ${nsi} ${licence_crlf} ${icon}
            COMMENT "Building the installer ${package_stem}-setup.exe"
            VERBATIM)
        add_custom_target(installer ALL DEPENDS ${SDVIGUSHA_INSTALLER})
    else()
        message(STATUS "makensis not found: no installer (NSIS builds one)")
    endif()

    # The portable zip: one folder with the program and the licence.
    set(SDVIGUSHA_PORTABLE_ZIP ${CMAKE_CURRENT_BINARY_DIR}/${package_stem}.zip)
    set(stage ${CMAKE_CURRENT_BINARY_DIR}/windows/portable)
    add_custom_command(OUTPUT ${SDVIGUSHA_PORTABLE_ZIP}
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/${package_stem}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:sdvigusha> ${licence_crlf}
                ${stage}/${package_stem}
        COMMAND ${CMAKE_COMMAND} -E chdir ${stage} ${CMAKE_COMMAND} -E tar cf
                ${SDVIGUSHA_PORTABLE_ZIP} --format=zip ${package_stem}
        DEPENDS sdvigusha ${licence_crlf}
        COMMENT "Building the portable ${package_stem}.zip"
        VERBATIM)
    add_custom_target(portable ALL DEPENDS ${SDVIGUSHA_PORTABLE_ZIP})
endif()
