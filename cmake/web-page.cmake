# Run at build time: makes the site's index.html from its template with the page's scripts
# and style sheets inline, so that the first board needs nothing but the page and the
# WebAssembly, and the policy that allows exactly those inline pieces by their SHA-256. It
# writes the same policy, for hosts that send it as a header, into _headers beside the page
# (the format of hosts that read such a file; scripts/serve.mjs reads it too).
#   cmake -DPAGE_TEMPLATE=index.html -DPAGE_DIR=dir -DTOOLKIT_STYLE=toolkit.css
#         -DPAGE_STYLE=page.css -DASK_SCRIPT=ask.js -DLOADER_SCRIPT=loader.js
#         -DGAME_SCRIPT=sdvigusha.js -DGAME_WASM=sdvigusha.wasm -P web-page.cmake

cmake_minimum_required(VERSION 3.22)

include(${CMAKE_CURRENT_LIST_DIR}/sha256-base64.cmake)

# A text's hash as a policy names it, quoted.
function(policy_hash_of text out)
    string(SHA256 hex "${text}")
    sha256_base64(${hex} hash)
    set(${out} "'${hash}'" PARENT_SCOPE)
endfunction()

# A file's text as it goes between its tags: whole, and unable to end them early.
function(inline_text file tag out)
    file(READ ${file} text)
    string(TOLOWER "${text}" lower)
    string(FIND "${lower}" "</${tag}" end)
    string(FIND "${lower}" "<!--" comment)
    if(NOT end EQUAL -1 OR NOT comment EQUAL -1)
        message(FATAL_ERROR "${file} cannot go inline in the page: it holds </${tag} or <!--")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

inline_text(${TOOLKIT_STYLE} style TOOLKIT_STYLE)
inline_text(${PAGE_STYLE} style PAGE_STYLE)
inline_text(${ASK_SCRIPT} script ASK_SCRIPT)
# The page fetches its WebAssembly with the digest of the one built with its script.
if(NOT ASK_SCRIPT MATCHES "@WASM_INTEGRITY@")
    message(FATAL_ERROR "ask.js has no @WASM_INTEGRITY@ to take the WebAssembly's digest")
endif()
file(SHA256 ${GAME_WASM} wasm_hex)
sha256_base64(${wasm_hex} wasm_integrity)
string(REPLACE "@WASM_INTEGRITY@" "${wasm_integrity}" ASK_SCRIPT "${ASK_SCRIPT}")
inline_text(${LOADER_SCRIPT} script LOADER_SCRIPT)
inline_text(${GAME_SCRIPT} script GAME_SCRIPT)
policy_hash_of("${TOOLKIT_STYLE}" toolkit_style)
policy_hash_of("${PAGE_STYLE}" page_style)
policy_hash_of("${ASK_SCRIPT}" ask_script)
policy_hash_of("${LOADER_SCRIPT}" loader_script)
policy_hash_of("${GAME_SCRIPT}" game_script)
set(scripts " ${ask_script} ${loader_script} ${game_script}")
set(styles " ${toolkit_style} ${page_style}")

# Everything from the site's own origin, and of scripts and styles only the page's own.
set(PAGE_POLICY "default-src 'none'; script-src 'wasm-unsafe-eval'${scripts}; style-src${styles}; img-src 'self'; manifest-src 'self'; connect-src 'self'; worker-src 'self'; base-uri 'none'; form-action 'none'")

file(MAKE_DIRECTORY ${PAGE_DIR})
configure_file(${PAGE_TEMPLATE} ${PAGE_DIR}/index.html @ONLY NEWLINE_STYLE UNIX)
# What only a header can say: no framing by other sites, no guessing of types.
file(WRITE ${PAGE_DIR}/_headers.new "/*\n  Content-Security-Policy: ${PAGE_POLICY}; frame-ancestors 'none'\n  X-Content-Type-Options: nosniff\n")
configure_file(${PAGE_DIR}/_headers.new ${PAGE_DIR}/_headers COPYONLY)
file(REMOVE ${PAGE_DIR}/_headers.new)
