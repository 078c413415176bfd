// The languages the game ships and how a device names them, and a plain reader of one text
// table straight from the source folder (so a key that only an earlier load supplied is
// still missed).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "game/text/StringUtil.h"

namespace l10n_test {

struct Language {
    const char* code;    // the table's name
    const char* device;  // a device language the game maps to it
};

inline constexpr Language kLanguages[] = {
    {"en", "en_US"}, {"ko", "ko_KR"}, {"ja", "ja_JP"},  {"de", "de_DE"},
    {"es", "es_ES"}, {"fr", "fr_FR"}, {"hi", "hi_IN"},  {"in", "in_ID"},
    {"it", "it_IT"}, {"pt", "pt_BR"}, {"ru", "ru_RU"},  {"th", "th_TH"},
    {"tr", "tr_TR"}, {"vi", "vi_VN"}, {"zhs", "zh_CN"}, {"zht", "zh_TW"},
};

inline std::map<std::string, std::string> readTable(const std::string& code) {
    std::map<std::string, std::string> table;
    const std::filesystem::path path =
        std::filesystem::path(TC_TEST_SOURCE_DIR) / "assets/txt" / (code + ".txt");
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    unsigned char key[tc::StringUtil::kKeyBufferSize];
    unsigned char value[tc::StringUtil::kValueBufferSize];
    int position = 0;
    const int size = int(data.size());
    while (position < size) {
        int next = tc::StringUtil::getNextKeyValuePair(data.data(), size, position, key, value);
        if (next < 0) break;
        table[reinterpret_cast<const char*>(key)] = reinterpret_cast<const char*>(value);
        position = next;
    }
    return table;
}

}  // namespace l10n_test
