#include "toolkit/qt/utf8_locale.h"

#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <string_view>
#include <strings.h>

namespace toolkit::qt {

namespace {

bool IsUtf8(const char* codeset) {
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

}  // namespace

void UseUtf8Locale() {
    if (std::setlocale(LC_ALL, "") == nullptr || !IsUtf8(nl_langinfo(CODESET))) {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        std::string name(current != nullptr ? current : "C");
        // Without its character set and variant: ru_RU.KOI8-R and de_DE@euro become ru_RU.UTF-8
        // and de_DE.UTF-8.
        name = name.substr(0, name.find_first_of(".@")) + ".UTF-8";
        const char* chosen = std::setlocale(LC_CTYPE, name.c_str());
        if (chosen == nullptr) {
            chosen = std::setlocale(LC_CTYPE, "C.UTF-8");
        }
        if (chosen == nullptr) {
            return;  // no UTF-8 locale on this system: Qt says so itself
        }
        // Qt sets the locale again from the environment, which must give it the same. LC_ALL,
        // where set, wins over every other variable.
        const char* all = std::getenv("LC_ALL");
        const bool allSet = all != nullptr && std::string_view(all) != "";
        setenv(allSet ? "LC_ALL" : "LC_CTYPE", chosen, 1);
    }
}

}  // namespace toolkit::qt
