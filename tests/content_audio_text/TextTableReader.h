// A reader of the "txt/<code>.txt" text tables that follows the game's rules byte for byte
// (end at 0x00 or 0xFD, "[key]" then text up to the next "[", byte-wise trimming), so the
// content tests judge each table exactly as the game will read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tc::texttest {

struct TableEntry {
    std::string key;
    std::string value;
};

struct ParsedTable {
    std::vector<TableEntry> entries;  // in file order, repeats included
    bool unclosedKey = false;         // a "[" without its "]" ended the reading
};

bool isTrimByte(unsigned char c);
std::string trimBytes(const std::string& s);
ParsedTable parseTable(const std::vector<std::uint8_t>& bytes);

bool isValidUtf8(const std::string& s);
// Decodes valid UTF-8 into code points; empty for invalid input.
std::u32string toCodePoints(const std::string& s);

}  // namespace tc::texttest
