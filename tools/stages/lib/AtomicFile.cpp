/*
 * Reads a file whole into memory, and passes writes on to the shared atomic writer, turning its
 * false result into an exception.
 */
#include "tools/stages/lib/AtomicFile.h"

#include "core/AtomicFile.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tc::stagetools {

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives a filled optional with no bytes, unlike a failed open.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

void writeFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string why;
    if (!tc::file::writeAtomically(path, bytes, &why)) throw std::runtime_error(why);
}

}  // namespace tc::stagetools
