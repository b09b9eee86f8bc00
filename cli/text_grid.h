#pragma once
// Rows of cells written as aligned columns: the first left-aligned, the
// others right-aligned, two spaces apart, widths by display width so that
// Chinese text lines up in a terminal.

#include <ostream>
#include <string>
#include <vector>

namespace dalvex {

using GridRow = std::vector<std::string>;  // UTF-8 cells

void WriteGrid(const std::vector<GridRow>& rows, std::ostream& out);

}  // namespace dalvex
