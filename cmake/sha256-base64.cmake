# A SHA-256 given in hex, written as the web writes one: "sha256-" and the 32 bytes in base64,
# as a fetch's integrity and a Content-Security-Policy's hashes both take it.
function(sha256_base64 hex out)
    set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
    # Three bytes make four characters: with a zero byte after them the 32 make eleven groups,
    # whose last character, the zero byte's alone, is the padding.
    set(bytes "${hex}00")
    set(text "")
    foreach(start RANGE 0 60 6)
        string(SUBSTRING "${bytes}" ${start} 6 group)
        math(EXPR value "0x${group}")
        foreach(shift 18 12 6 0)
            math(EXPR index "(${value} >> ${shift}) & 63")
            string(SUBSTRING "${alphabet}" ${index} 1 character)
            string(APPEND text "${character}")
        endforeach()
    endforeach()
    string(SUBSTRING "${text}" 0 43 text)
    set(${out} "sha256-${text}=" PARENT_SCOPE)
endfunction()
