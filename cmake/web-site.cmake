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

# The icons are the icon set's (cmake/icons.cmake), rendered from the one drawing.
if(NOT DEFINED SDVIGUSHA_WEB_ICONS OR NOT TARGET icons)
    message(FATAL_ERROR "The site needs the icon set: include cmake/icons.cmake before this file")
endif()
set(site_icons ${SDVIGUSHA_WEB_ICONS} ${SDVIGUSHA_WEB_FAVICON_SVG})
list(APPEND site_sources ${site_icons})
# The game's two files are linked together; depending on the target covers both.
set(site_depends ${site_sources} sdvigusha)
list(APPEND site_sources $<TARGET_FILE_DIR:sdvigusha>/sdvigusha.js
     $<TARGET_FILE_DIR:sdvigusha>/sdvigusha.wasm)

# The folder's contents, by name; sw.js is made from the others.
set(site_outputs ${SDVIGUSHA_SITE_DIR}/sw.js ${SDVIGUSHA_SITE_DIR}/SHA256SUMS)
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
add_dependencies(site icons)
