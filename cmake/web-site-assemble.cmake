# Run at build time: copies the site's files into SITE_DIR, takes out any file that is not one
# of them, and writes sw.js from SW_TEMPLATE with the list of files it serves (all but the
# host's _headers), each with the digest of its bytes, and a hash of their names and contents
# and of the template, and SHA256SUMS of them all. The same files give the same bytes.
#   cmake -DSITE_DIR=dir -DSITE_SOURCES=a|b|... -DSW_TEMPLATE=sw.js.in -P web-site-assemble.cmake

cmake_minimum_required(VERSION 3.22)

string(REPLACE "|" ";" sources "${SITE_SOURCES}")
file(MAKE_DIRECTORY ${SITE_DIR})

set(names)
foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME)
    # The names go into sw.js as they are: plain ones only, and _headers, which hosts read
    # and do not serve.
    if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$" AND NOT name STREQUAL "_headers")
        message(FATAL_ERROR "The site cannot hold a file named '${name}'")
    endif()
    if(name IN_LIST names OR name STREQUAL "sw.js" OR name STREQUAL "SHA256SUMS")
        message(FATAL_ERROR "The site would have two files named ${name}")
    endif()
    list(APPEND names ${name})
    file(COPY_FILE ${source} ${SITE_DIR}/${name})
    # Plain files to serve, whatever the linker made of the WebAssembly's mode.
    file(CHMOD ${SITE_DIR}/${name} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# Nothing of an earlier build stays behind to be served.
file(GLOB present RELATIVE ${SITE_DIR} ${SITE_DIR}/*)
foreach(name IN LISTS present)
    if(NOT name IN_LIST names AND NOT name STREQUAL "sw.js" AND NOT name STREQUAL "SHA256SUMS")
        file(REMOVE_RECURSE ${SITE_DIR}/${name})
    endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/sha256-base64.cmake)

list(SORT names)
set(summary)
set(SITE_FILES)
foreach(name IN LISTS names)
    file(SHA256 ${SITE_DIR}/${name} digest)
    string(APPEND summary "${digest}  ${name}\n")
    if(NOT name STREQUAL "_headers")
        sha256_base64(${digest} integrity)
        list(APPEND SITE_FILES "'${name}': '${integrity}'")
    endif()
endforeach()
# The template too: a worker that changes alone gets a cache of its own, which its install,
# should it fail, can drop without taking the working one's.
file(SHA256 ${SW_TEMPLATE} template_digest)
string(SHA256 SITE_HASH "${summary}${template_digest}  sw.js.in\n")
string(SUBSTRING ${SITE_HASH} 0 16 SITE_HASH)
list(JOIN SITE_FILES ",\n    " SITE_FILES)
configure_file(${SW_TEMPLATE} ${SITE_DIR}/sw.js @ONLY NEWLINE_STYLE UNIX)

# The sums of every file served, for checking a copy of the site against a build of its commit.
file(SHA256 ${SITE_DIR}/sw.js digest)
string(APPEND summary "${digest}  sw.js\n")
file(WRITE ${SITE_DIR}/SHA256SUMS.new "${summary}")
configure_file(${SITE_DIR}/SHA256SUMS.new ${SITE_DIR}/SHA256SUMS COPYONLY)
file(REMOVE ${SITE_DIR}/SHA256SUMS.new)

# Newer than what they were made from, so that the build runs this again only when that changes.
foreach(name IN LISTS names ITEMS sw.js SHA256SUMS)
    file(TOUCH_NOCREATE ${SITE_DIR}/${name})
endforeach()
