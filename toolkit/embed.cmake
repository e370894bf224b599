# Writes INPUT into OUTPUT as a C++ string: extern const std::string_view NAME. Each byte is
# written as an escape, so that any text survives any compiler's source character set.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
set(body "")
set(line "")
math(EXPR last "${length} - 2")
if(length GREATER 0)
    foreach(at RANGE 0 ${last} 2)
        string(SUBSTRING "${hex}" ${at} 2 byte)
        string(APPEND line "\\x${byte}")
        string(LENGTH "${line}" lineLength)
        if(lineLength GREATER 95)
            string(APPEND body "    \"${line}\"\n")
            set(line "")
        endif()
    endforeach()
endif()
string(APPEND body "    \"${line}\"\n")
math(EXPR bytes "${length} / 2")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT}; do not edit.\n#include <string_view>\n\n"
"extern const std::string_view ${NAME};\n"
"const std::string_view ${NAME}{\n${body}    , ${bytes}};\n")
