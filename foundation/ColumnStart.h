#pragma once

// Column-start codes of a paragraph style: the paragraph starts at the top
// of the next column, or at the top of the first column of the next page (a
// page break where the page has several columns).
inline constexpr short StyleColumnStartNextColumn = 3;
inline constexpr short StyleColumnStartNextPage = 4;
