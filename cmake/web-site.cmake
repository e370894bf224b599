# The site: one folder, ${PROJECT_BINARY_DIR}/site, that any static host can serve. It holds the
# page (data/web, with the game's script, its loader and the style sheets inline), the game's
# WebAssembly, the icons, the manifest, the headers a host should send, and a service worker whose cache is named after a hash of all the other files, so
# that every build that changes a file replaces the cached site whole. Target `site`, in ALL.

set(SDVIGUSHA_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(page_dir ${PROJECT_SOURCE_DIR}/data/web)

# The page, with its scripts and style sheets inline and the policy that allows them (and
# _headers, the same policy for a host to send).
set(page_build_dir ${PROJECT_BINARY_DIR}/page)
set(page_inputs ${page_dir}/index.html ${PROJECT_SOURCE_DIR}/toolkit/web/toolkit.css
    ${page_dir}/page.css ${page_dir}/ask.js ${page_dir}/loader.js)
add_custom_command(OUTPUT ${page_build_dir}/index.html ${page_build_dir}/_headers
    COMMAND ${CMAKE_COMMAND} -DPAGE_TEMPLATE=${page_dir}/index.html -DPAGE_DIR=${page_build_dir}
            -DTOOLKIT_STYLE=${PROJECT_SOURCE_DIR}/toolkit/web/toolkit.css
            -DPAGE_STYLE=${page_dir}/page.css -DASK_SCRIPT=${page_dir}/ask.js
            -DLOADER_SCRIPT=${page_dir}/loader.js
            -DGAME_SCRIPT=$<TARGET_FILE_DIR:sdvigusha>/sdvigusha.js
            -DGAME_WASM=$<TARGET_FILE_DIR:sdvigusha>/sdvigusha.wasm
            -P ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
    DEPENDS ${page_inputs} sdvigusha ${PROJECT_SOURCE_DIR}/cmake/web-page.cmake
            ${PROJECT_SOURCE_DIR}/cmake/sha256-base64.cmake
    COMMENT "Making the site's page"
    VERBATIM)

set(site_sources
    ${page_build_dir}/index.html
    ${page_build_dir}/_headers
    ${page_dir}/manifest.webmanifest)

# The icons are the icon set's (cmake/icons.cmake), rendered from the one drawing.
if(NOT DEFINED SDVIGUSHA_WEB_ICONS OR NOT TARGET icons)
    message(FATAL_ERROR "The site needs the icon set: include cmake/icons.cmake before this file")
endif()
set(site_icons ${SDVIGUSHA_WEB_ICONS} ${SDVIGUSHA_WEB_FAVICON_SVG})
list(APPEND site_sources ${site_icons})
# The game's script is in the page; its WebAssembly is linked with it.
set(site_depends ${site_sources} sdvigusha)
list(APPEND site_sources $<TARGET_FILE_DIR:sdvigusha>/sdvigusha.wasm)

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
            ${PROJECT_SOURCE_DIR}/cmake/sha256-base64.cmake
    COMMENT "Assembling the site in ${SDVIGUSHA_SITE_DIR}"
    VERBATIM)
add_custom_target(site ALL DEPENDS ${site_outputs})
add_dependencies(site icons)
