// libFuzzer target for what the desktop host reads from outside: the user's locale, the
// package name the game asks a store page for, and the web links of its settings. The input
// is three lines: locale, package name, link. Checks that the locale gives a language and a
// country of the expected shape, and that only a well-formed link of an allowed kind ever
// reaches the browser, exactly as built.
// Built by fuzz/CMakeLists.txt: libFuzzer with clang and -DTC_FUZZ=ON, a seeded replay otherwise.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common/FuzzSupport.h"
#include "host/desktop/DesktopHost.h"

namespace {

using tcfuzz::check;

constexpr int kSocialPage = 29;
constexpr int kStorePage = 35;
const std::string kStorePrefix = "https://store.example/details?id=";

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

bool wellFormedLink(const std::string& url) {
    if (!startsWith(url, "https://") && !startsWith(url, "http://") &&
        !startsWith(url, "market://"))
        return false;
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

std::string takeLine(std::string_view& rest) {
    std::size_t nl = rest.find('\n');
    std::string line(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string locale = takeLine(rest);
    const std::string package = takeLine(rest);
    const std::string link = takeLine(rest);

    std::string language = host::DesktopHost::languageOfLocale(locale);
    check(!language.empty() && language.find_first_of(".@") == std::string::npos,
          "a locale gives a language without its encoding");
    std::string country = host::DesktopHost::countryOfLocale(locale);
    bool shaped = !country.empty() && country.size() <= 4;
    for (unsigned char c : country) shaped = shaped && (std::isupper(c) || std::isdigit(c));
    check(country == "none" || shaped, "a country is a short upper-case code or none");

    std::vector<std::string> opened;
    host::DesktopHost::Settings settings;
    settings.version = "1.0.0";
    settings.socialPageUrl = link;
    settings.storeUrlFormat = kStorePrefix + "%s";
    host::DesktopHost desktop(settings, [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });

    // The host's texts are C strings: a zero byte ends them.
    const std::string sentPackage = package.c_str();
    desktop.sendData(kStorePage, package.c_str());
    bool plainName = !sentPackage.empty() && sentPackage.size() <= 255;
    for (unsigned char c : sentPackage)
        plainName = plainName && (std::isalnum(c) || c == '_' || c == '.');
    if (plainName) {
        check(opened.size() == 1 && opened[0] == kStorePrefix + sentPackage,
              "a package name opens its store page");
    } else {
        check(opened.empty(), "anything but a package name opens nothing");
    }

    opened.clear();
    desktop.sendData(kSocialPage);
    if (wellFormedLink(link))
        check(opened.size() == 1 && opened[0] == link, "a link opens as is");
    else
        check(opened.empty(), "a malformed link opens nothing");
    for (const std::string& url : opened)
        check(host::DesktopHost::isOpenableUrl(url), "only openable links reach the browser");
    return 0;
}
