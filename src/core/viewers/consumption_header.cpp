/*
 * Builds the three caption rows of the washer consumption grid and works out which neighbouring
 * captions merge into one cell. Equal_Neighbour_Spans first cuts each row into runs of equal
 * texts, then stacks a run onto a block of the row above when both start at the same column, have
 * the same width and hold the same text, so a block grows downward one row at a time. Single cells
 * are dropped at the end, so the result lists only merged areas, each by its top-left cell and
 * size.
 */
#include "core/viewers/consumption_header.h"

#include "core/common/texts.h"

namespace {

// Gives an empty text past the end of a short row, so comparing a block's text with a run's never
// indexes past either row.
QString Cell(const std::vector<QStringList>& rows, int row, int column) {
    return column < rows[size_t(row)].size() ? rows[size_t(row)][column] : QString();
}

}  // namespace

std::vector<Grid_Span> Equal_Neighbour_Spans(const std::vector<QStringList>& rows) {
    // Runs along each row.
    std::vector<std::vector<Grid_Span>> runs(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        const int columns = int(rows[r].size());
        // c jumps to the end of each run, so every cell lands in exactly one run; for example, a
        // row A A B gives runs (column 0, width 2) and (column 2, width 1).
        for (int c = 0; c < columns;) {
            int end = c + 1;
            while (end < columns && rows[r][end] == rows[r][c]) ++end;
            runs[r].push_back({int(r), c, 1, end - c});
            c = end;
        }
    }
    // A run joins the block above it when that block covers the same columns with the same text.
    std::vector<Grid_Span> blocks;
    std::vector<size_t> open;  // indices into blocks of the previous row's runs
    for (size_t r = 0; r < runs.size(); ++r) {
        // Blocks that reach the current row become the only candidates for the next row, so a
        // block stops growing at the first row that does not continue it.
        std::vector<size_t> now;
        for (const Grid_Span& run : runs[r]) {
            bool joined = false;
            for (size_t index : open) {
                Grid_Span& block = blocks[index];
                if (block.Column == run.Column && block.Columns == run.Columns &&
                    Cell(rows, block.Row, block.Column) == Cell(rows, run.Row, run.Column)) {
                    ++block.Rows;
                    now.push_back(index);
                    joined = true;
                    break;
                }
            }
            if (!joined) {
                blocks.push_back(run);
                now.push_back(blocks.size() - 1);
            }
        }
        open = std::move(now);
    }
    // Single cells are removed only after the pass, because a one-cell run must stay in blocks
    // while it can still grow into a taller block below.
    std::erase_if(blocks, [](const Grid_Span& block) { return block.Rows == 1 && block.Columns == 1; });
    return blocks;
}

// Each row ends up with 21 captions: the top row has 4 + 8 + 8 + 1, and the middle and bottom rows
// each have 4 + 16 + 1.
std::vector<QStringList> Consumption_Header_Rows() {
    const QString phase = Get_Text(409).toUpper();
    const QString products = Get_Text(418.5) + QStringLiteral(" (ml)");
    const QString waters = Get_Text(419.5) + QStringLiteral(" (l)");
    const QString programmed = Get_Text(427.5), measured = Get_Text(428.5);
    const QString blank = QStringLiteral(" ");
    const QStringList digits{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};

    QStringList top{phase, QStringLiteral("Sec.>°C"), QStringLiteral("Sec.>°C"), QStringLiteral("Sec.>°C")};
    QStringList middle{phase, QStringLiteral("°C"), QStringLiteral("Sec. prog."), QStringLiteral("Sec. eseg.")};
    // Copied before middle gets its value captions, so the two rows share only their first four
    // captions. Column 0 (also the top caption) merges down three rows, and columns 1 to 3 merge
    // into two-row blocks under the top row's three-column run.
    QStringList bottom = middle;
    for (int i = 0; i < 8; ++i) top << products;
    for (int i = 0; i < 8; ++i) top << waters;
    for (int group = 0; group < 4; ++group)
        for (int i = 0; i < 4; ++i) middle << (group % 2 == 0 ? programmed : measured);
    for (int group = 0; group < 4; ++group) bottom << digits;
    // The same blank caption in all three rows becomes one three-row block in the last column.
    top << blank;
    middle << blank;
    bottom << blank;
    return {top, middle, bottom};
}
