# The site: one folder, ${PROJECT_BINARY_DIR}/site, that any static host can serve. It holds the
# page (data/web), the game's script and WebAssembly, the toolkit's style sheet, the icons, the
# manifest and a service worker whose cache is named after a hash of all the other files, so
# that every build that changes a file replaces the cached site whole. Target `site`, in ALL.

set(SDVIGUSHA_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(page_dir ${PROJECT_SOURCE_DIR}/data/web)

set(site_sources
    ${page_dir}/index.html
    ${page_dir}/page.css
    ${page_dir}/loader.js
    ${page_dir}/manifest.webmanifest
    ${PROJECT_SOURCE_DIR}/toolkit/web/toolkit.css)

# The icons come from the icon set when it is built here (cmake/icons.cmake); otherwise they
# are rendered here, plainly, from the same drawing.
if(DEFINED SDVIGUSHA_WEB_ICONS AND TARGET icons)
    set(site_icons ${SDVIGUSHA_WEB_ICONS})
    set(site_icons_target icons)
else()
    find_program(SDVIGUSHA_SITE_RSVG_CONVERT rsvg-convert NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_program(SDVIGUSHA_SITE_ICOTOOL icotool NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(icon_svg ${PROJECT_SOURCE_DIR}/data/sdvigusha.svg)
    set(icon_dir ${PROJECT_BINARY_DIR}/site-icons)
    set(site_icons)
    foreach(size 16 32 48 192 512)
        add_custom_command(OUTPUT ${icon_dir}/icon-${size}.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
            COMMAND ${SDVIGUSHA_SITE_RSVG_CONVERT} --width=${size} --height=${size}
                    --format=png --output=${icon_dir}/icon-${size}.png ${icon_svg}
            DEPENDS ${icon_svg} VERBATIM)
    endforeach()
    # The drawing is square to its edges, so it fills the maskable icon's safe zone only when
    # it is drawn smaller on the window's colour.
    add_custom_command(OUTPUT ${icon_dir}/icon-maskable-512.png
        COMMAND ${SDVIGUSHA_SITE_RSVG_CONVERT} --width=352 --height=352 --page-width=512
                --page-height=512 --left=80 --top=80 "--background-color=#f0f0f0" --format=png
                --output=${icon_dir}/icon-maskable-512.png ${icon_svg}
        DEPENDS ${icon_svg} VERBATIM)
    add_custom_command(OUTPUT ${icon_dir}/favicon.ico
        COMMAND ${SDVIGUSHA_SITE_ICOTOOL} --create --output=${icon_dir}/favicon.ico
                ${icon_dir}/icon-16.png ${icon_dir}/icon-32.png ${icon_dir}/icon-48.png
        DEPENDS ${icon_dir}/icon-16.png ${icon_dir}/icon-32.png ${icon_dir}/icon-48.png VERBATIM)
    list(APPEND site_icons ${icon_dir}/icon-192.png ${icon_dir}/icon-512.png
         ${icon_dir}/icon-maskable-512.png ${icon_dir}/favicon.ico)
    set(site_icons_target)
endif()
list(APPEND site_sources ${site_icons})
# The game's two files are linked together; depending on the target covers both.
set(site_depends ${site_sources} sdvigusha)
list(APPEND site_sources $<TARGET_FILE_DIR:sdvigusha>/sdvigusha.js
     $<TARGET_FILE_DIR:sdvigusha>/sdvigusha.wasm)

# The folder's contents, by name; sw.js is made from the others.
set(site_outputs ${SDVIGUSHA_SITE_DIR}/sw.js)
foreach(source IN LISTS site_sources)
    string(REGEX REPLACE "^.*/" "" name "${source}")
    list(APPEND site_outputs ${SDVIGUSHA_SITE_DIR}/${name})
endforeach()
string(REPLACE ";" "|" site_sources_argument "${site_sources}")

add_custom_command(OUTPUT ${site_outputs}
    COMMAND ${CMAKE_COMMAND} -DSITE_DIR=${SDVIGUSHA_SITE_DIR}
            "-DSITE_SOURCES=${site_sources_argument}" -DSW_TEMPLATE=${page_dir}/sw.js.in
            -P ${PROJECT_SOURCE_DIR}/cmake/web-site-assemble.cmake
    DEPENDS ${site_depends} ${page_dir}/sw.js.in
            ${PROJECT_SOURCE_DIR}/cmake/web-site-assemble.cmake
    COMMENT "Assembling the site in ${SDVIGUSHA_SITE_DIR}"
    VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs})
if(site_icons_target)
    add_dependencies(site ${site_icons_target})
endif()
