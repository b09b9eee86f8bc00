/*
 * Works in two passes. The first finds each column's widest display width over all rows. The
 * second pads every cell to that width.
 */
#include "cli/text_grid.h"

#include <algorithm>

#include "cli/display_width.h"

namespace dalvex {

void WriteGrid(const std::vector<GridRow>& rows, std::ostream& out) {
  std::vector<int> widths;
  for (const GridRow& row : rows) {
    // Rows may differ in length, so the widths list grows to the longest row. New columns start at
    // zero.
    widths.resize(std::max(widths.size(), row.size()), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], DisplayWidth(row[column]));
    }
  }
  for (const GridRow& row : rows) {
    std::string line;
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column == 0) {
        line += PadToWidth(row[column], widths[column], Align::kLeft);
      } else {
        // A right-aligned cell 3 wide in a column 5 wide becomes two spaces of gap, two spaces of
        // padding, then the text.
        line += "  " + PadToWidth(row[column], widths[column], Align::kRight);
      }
    }
    out << line << '\n';
  }
}

}  // namespace dalvex
