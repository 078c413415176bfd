/*
 * Reads the stage generator's design files, which are a seed, difficulty curves per mode and
 * pictures, and turns a curve into the parameters of one stage. The readers share readLines and
 * stop at the first fault with an exception naming the file. readCurves checks what paramsFor
 * relies on: a block length of at least 1 where one is given, a point at stage 1 and rising
 * stages. mixSeed stands apart and derives a new seed from two numbers.
 */
#include "tools/stages/lib/DesignInputs.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tc::stagetools {

// The order matters: a name's position is the index of its mode in the curves array, so "double"
// fills curves[1].
static const char* const kModeNames[6] = {"classic", "double", "shape", "spin", "trick", "fusion"};

static std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A file with Windows line ends keeps a carriage return here, which would make picture
        // rows and names differ.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

static bool blankOrComment(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

static std::uint64_t readSeed(const std::string& path) {
    for (const std::string& line : readLines(path)) {
        if (blankOrComment(line)) continue;
        std::istringstream in(line);
        std::string word, value;
        in >> word >> value;
        if (word != "seed" || value.empty())
            throw std::runtime_error(path + ": expected a line \"seed <number>\"");
        try {
            // Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. A number too
            // large for 64 bits throws as well and gets the same message.
            return std::stoull(value, nullptr, 0);
        } catch (const std::exception&) {
            throw std::runtime_error(path + ": the seed \"" + value + "\" is not a number");
        }
    }
    throw std::runtime_error(path + ": no seed line");
}

// Lines of different modes may be mixed, since each mode has its own list; only the points within
// one mode must be in order.
static void readCurves(const std::string& path, ModeCurve (&curves)[6]) {
    const auto lines = readLines(path);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (blankOrComment(lines[n])) continue;
        const std::string where = path + ":" + std::to_string(n + 1);
        std::istringstream in(lines[n]);
        std::string mode;
        in >> mode;
        const auto it = std::find(std::begin(kModeNames), std::end(kModeNames), mode);
        if (it == std::end(kModeNames)) throw std::runtime_error(where + ": unknown mode " + mode);
        ModeCurve& curve = curves[it - std::begin(kModeNames)];
        std::string what;
        in >> what;
        if (what == "block") {
            if (!(in >> curve.block) || curve.block < 1)
                throw std::runtime_error(where + ": expected \"<mode> block <stages>\"");
            continue;
        }
        CurvePoint p;
        try {
            p.stage = std::stoi(what);
        } catch (const std::exception&) {
            throw std::runtime_error(where + ": expected a stage number, found " + what);
        }
        if (!(in >> p.pieces >> p.smallest >> p.largest))
            throw std::runtime_error(where +
                                     ": expected <mode> <stage> <pieces> <smallest> <largest>");
        if (p.pieces < 2 || p.pieces > 11 || p.smallest < 2 || p.largest < p.smallest ||
            p.largest > 8)
            throw std::runtime_error(where + ": values out of range");
        // Equal stages are refused too. paramsFor stops at the first later point and divides by
        // the distance between two points, so the order must be strict.
        if (!curve.points.empty() && curve.points.back().stage >= p.stage)
            throw std::runtime_error(where + ": stages must rise");
        curve.points.push_back(p);
    }
    for (int m = 0; m < 6; ++m)
        if (curves[m].points.empty() || curves[m].points.front().stage != 1)
            throw std::runtime_error(path + ": mode " + kModeNames[m] +
                                     " needs a point at stage 1");
}

static std::vector<Picture> readPictures(const std::string& path) {
    const auto lines = readLines(path);
    std::vector<Picture> pictures;
    std::vector<std::string> rows;
    std::string name;
    // Closes the picture collected so far. It runs at each new header and once after the last
    // line, and does nothing while no picture is open.
    auto finish = [&](std::size_t lineNumber) {
        if (name.empty()) return;
        if (rows.empty()) throw std::runtime_error(path + ": picture " + name + " has no rows");
        Picture p;
        p.name = name;
        p.height = static_cast<int>(rows.size());
        for (int i = 0; i < p.height; ++i) {
            p.width = std::max(p.width, static_cast<int>(rows[i].size()));
            for (int x = 0; x < static_cast<int>(rows[i].size()); ++x) {
                // The text starts with the top row but cells count y from the bottom, so the first
                // of three rows gets y = 2.
                if (rows[i][x] == '#')
                    p.cells.push_back({x, p.height - 1 - i});
                else if (rows[i][x] != '.')
                    throw std::runtime_error(path + ": picture " + name +
                                             " uses a character other than # and .");
            }
        }
        if (!isConnected(p.cells))
            throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": picture " + name +
                                     " is not in one piece");
        pictures.push_back(std::move(p));
        rows.clear();
        name.clear();
    };
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // '#' both fills a cell and starts a comment. A line made only of '#' and '.' is a row, so
        // "##." is drawn while "# note" is skipped.
        const bool row = !line.empty() && line.find_first_not_of("#.") == std::string::npos;
        if (line.rfind("picture ", 0) == 0) {
            finish(n);
            name = line.substr(8);
        } else if (row || !blankOrComment(line)) {
            if (name.empty())
                throw std::runtime_error(path + ":" + std::to_string(n + 1) +
                                         ": rows before the first \"picture <name>\" line");
            rows.push_back(line);
        }
    }
    finish(lines.size());
    return pictures;
}

DesignInputs readDesignInputs(const std::string& folder) {
    DesignInputs in;
    in.seed = readSeed(folder + "/seed.txt");
    readCurves(folder + "/curves.txt", in.curves);
    in.pictures = readPictures(folder + "/pictures.txt");
    return in;
}

// Stages count from 1, and all stages of a block share the values at the block's first stage. With
// blocks of 10, stage 27 has blockStart 21 and positionInBlock 6.
StageParams paramsFor(const ModeCurve& curve, int stage) {
    StageParams out;
    out.block = curve.block;
    const int blockStart = ((stage - 1) / curve.block) * curve.block + 1;
    out.positionInBlock = stage - blockStart;
    const CurvePoint* a = &curve.points.front();
    const CurvePoint* b = a;
    // Leaves a at the last point not after blockStart and b at the first one after it. Past the
    // final point both are the same, so t is 0 and the last values hold.
    for (const CurvePoint& p : curve.points) {
        if (p.stage <= blockStart) a = &p;
        if (p.stage > blockStart) {
            b = &p;
            break;
        }
        b = &p;
    }
    const double t =
        b->stage > a->stage
            ? std::clamp(double(blockStart - a->stage) / (b->stage - a->stage), 0.0, 1.0)
            : 0.0;
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    // Rounds down, so a piece is added only once the curve has reached it: halfway from 4 to 8
    // gives 6, and 5.9 gives 5. The small addition keeps a 6 that came out as 5.9999999999 from
    // dropping to 5.
    out.pieces = static_cast<int>(std::floor(lerp(a->pieces, b->pieces) + 1e-9));
    out.smallest = static_cast<int>(std::lround(lerp(a->smallest, b->smallest)));
    out.largest =
        std::max(out.smallest, static_cast<int>(std::lround(lerp(a->largest, b->largest))));
    return out;
}

// Only b is multiplied and offset, so the two arguments play different parts and a b of 0 still
// changes a. The first draw is thrown away and the second is the result.
std::uint64_t mixSeed(std::uint64_t a, std::uint64_t b) {
    DesignRandom r(a ^ (b * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL));
    r.next();
    return r.next();
}

}  // namespace tc::stagetools
