/*
 * Draws stages as pairs of small panels on one picture and saves it as a PNG. For each stage
 * drawSheet works out which piece covers each grid cell, once from the opening layout and once
 * from the level's solution, and drawPanel paints both covers with the same colour list. All
 * painting goes through Canvas, which clips to the picture, so the layout code needs no bounds
 * checks. The picture must have its final size before the canvas is used.
 */
#include "tools/stages/lib/ContactSheet.h"

#include <algorithm>
#include <stdexcept>

#include "core/png/Png.h"

namespace tc::stagetools {

using namespace tc::stage;

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// The eleven piece colours, picked to stay apart from one another on a dark sheet.
constexpr Rgb kPieceColours[11] = {
    {230, 75, 60},  {245, 150, 40}, {240, 210, 50}, {130, 200, 60},  {40, 170, 90},  {50, 190, 190},
    {60, 140, 230}, {110, 90, 220}, {190, 90, 210}, {240, 120, 170}, {160, 120, 80},
};
constexpr Rgb kBackground{26, 31, 38};
constexpr Rgb kGrid{38, 45, 54};
constexpr Rgb kKeptFree{46, 40, 40};  // rows 0 to 2, kept free for the buttons
constexpr Rgb kBoard{205, 214, 220};
constexpr Rgb kEdge{15, 18, 22};
constexpr Rgb kLabel{200, 205, 210};

// 3 x 5 digits, top row first, three bits per row.
constexpr std::uint16_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 3, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

struct Canvas {
    Picture24& p;
    void put(int x, int y, Rgb c) {
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        // Pixels are stored row by row, three bytes each. The cast comes first so that the product
        // is computed in size_t and not in int.
        std::uint8_t* px = &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3];
        px[0] = c.r, px[1] = c.g, px[2] = c.b;
    }
    void fill(int x, int y, int w, int h, Rgb c) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) put(x + i, y + j, c);
    }
    // The value must not be negative, as the table has no glyph for a minus sign. Digits are 3
    // wide and advance by 4, so in "12" the 2 starts at x + 4.
    void number(int x, int y, int value) {
        const std::string text = std::to_string(value);
        for (char ch : text) {
            const auto& glyph = kDigits[ch - '0'];
            // 4 >> col tests the bits from the left: a row of 7 lights all three pixels, a row of
            // 2 only the middle one.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph[row] & (4 >> col)) put(x + col, y + row, kLabel);
            x += 4;
        }
    }
};

// Which piece covers each grid cell in a panel: -1 for none.
using Cover = std::vector<int>;

// Each cell is filled first and then gets edge lines on its own inner sides, so no cell paints
// over its neighbour.
void drawPanel(Canvas& canvas, int left, int top, int cell, const BoardMask& board,
               const Cover& owner, const std::vector<Rgb>& colours, int fakeSlot) {
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            // Grid row 0 is at the bottom while pixel rows count downwards, so the row is flipped.
            const int x = left + c * cell, y = top + (kRows - 1 - r) * cell;
            const int k = owner[cellIndex(c, r)];
            // Later choices win: the board covers the grid colour, and a piece covers the board.
            Rgb colour = r < 3 ? kKeptFree : kGrid;
            if (board.isBoardCell(c, r)) colour = kBoard;
            if (k >= 0) colour = colours[k];
            canvas.fill(x, y, cell, cell, colour);
            // The 2 x 2 mark needs a cell of at least 4 pixels to stay clear of the edge lines:
            // there it fills pixels 1 and 2 of 0 .. 3.
            if (k >= 0 && k == fakeSlot && cell >= 4)
                canvas.fill(x + cell / 2 - 1, y + cell / 2 - 1, 2, 2, kEdge);
            // Lines where the piece or the board changes, so pieces read as shapes.
            auto other = [&](int dc, int dr) {
                const int nc = c + dc, nr = r + dr;
                const int nk = insideGrid(nc, nr) ? owner[cellIndex(nc, nr)] : -1;
                const bool nb = board.isBoardCell(nc, nr);
                // Where either cell holds a piece, only the piece numbers count, so the board's
                // outline does not cut through a piece lying across it. Between two bare cells the
                // board's edge is drawn.
                if (k >= 0 || nk >= 0) return nk != k;
                return nb != board.isBoardCell(c, r);
            };
            if (other(0, 1)) canvas.fill(x, y, cell, 1, kEdge);
            if (other(0, -1)) canvas.fill(x, y + cell - 1, cell, 1, kEdge);
            if (other(-1, 0)) canvas.fill(x, y, 1, cell, kEdge);
            if (other(1, 0)) canvas.fill(x + cell - 1, y, 1, cell, kEdge);
        }
    }
}

}  // namespace

Picture24 drawSheet(const std::vector<SheetStage>& stages, const SheetOptions& options) {
    const int cell = std::max(2, options.cell);
    const int panelW = kColumns * cell, panelH = kRows * cell;
    // Two panels with one cell between them and two cells before the next thumbnail. The 10 extra
    // rows are 8 above for the stage number and 2 below.
    const int thumbW = 2 * panelW + 3 * cell, thumbH = panelH + 10;
    const int columns = std::max(1, options.columns);
    // Rounds up, so 41 stages in 20 columns take 3 rows.
    const int rows = (static_cast<int>(stages.size()) + columns - 1) / columns;
    Picture24 picture;
    picture.width = columns * thumbW + cell;
    picture.height = std::max(1, rows * thumbH + 4);
    picture.rgb.assign(static_cast<std::size_t>(picture.width) * picture.height * 3, 0);
    Canvas canvas{picture};
    canvas.fill(0, 0, picture.width, picture.height, kBackground);

    for (std::size_t i = 0; i < stages.size(); ++i) {
        const SheetStage& s = stages[i];
        const int left = cell + static_cast<int>(i % columns) * thumbW;
        const int top = 2 + static_cast<int>(i / columns) * thumbH;
        canvas.number(left, top, s.stage);
        const OpeningLayout opening =
            openStage(s.mode, s.stage, s.files.level, s.files.fake ? &*s.files.fake : nullptr);
        std::vector<Rgb> colours;
        int fakeSlot = -1;
        for (std::size_t k = 0; k < opening.pieces.size(); ++k) {
            // Up to 11 pieces get different colours. Adding stage and mode shifts the starting
            // colour from one stage to the next.
            colours.push_back(kPieceColours[(k + s.stage + s.mode) % 11]);
            if (opening.pieces[k].fake) fakeSlot = static_cast<int>(k);
        }
        Cover start(kCellCount, -1), solved(kCellCount, -1);
        for (std::size_t k = 0; k < opening.pieces.size(); ++k) {
            const GamePiece& p = opening.pieces[k];
            if (!opening.placed[k]) continue;
            // Offsets are relative to the piece's cell position. Cells outside the grid are
            // dropped, and where pieces overlap the later one shows.
            for (const Cell& o : p.offsets) {
                const int c = p.cellPos.x + o.x, r = p.cellPos.y + o.y;
                if (insideGrid(c, r)) start[cellIndex(c, r)] = static_cast<int>(k);
            }
        }
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r) {
                // A negative number means no piece. The others index the colours built from the
                // opening, so both must number the pieces alike for a piece to match in the two
                // panels.
                const int piece = pieceOfCellValue(s.files.level.at(c, r));
                if (piece >= 0) solved[cellIndex(c, r)] = piece;
            }
        drawPanel(canvas, left, top + 8, cell, s.files.board, start, colours, fakeSlot);
        drawPanel(canvas, left + panelW + cell, top + 8, cell, s.files.board, solved, colours,
                  fakeSlot);
    }
    return picture;
}

void writePng(const std::string& path, const Picture24& picture) {
    std::string why;
    if (!tc::png::writeAtomically(path, picture.width, picture.height, 3, picture.rgb, &why))
        throw std::runtime_error(why);
}

}  // namespace tc::stagetools
