#pragma once

// The merge panel's table of data: read-only cells drawn by one view, and
// only those in the part being drawn, so that a table of many thousand
// records shows as fast as a small one. Row 0 holds the field names.

#include "appkit/View.h"

class MergeDataStorage;

namespace kit {
class Font;
}

class MergeDataTable : public kit::View {
public:
    static constexpr float CellWidth = 120.0f;
    static constexpr float CellHeight = 17.0f;

    // The data belongs to the panel that owns the window this view is in;
    // the view shows rows × columns of it (cells it lacks show empty).
    MergeDataTable(const MergeDataStorage* data, int rows, int columns);

    std::string className() const override { return "MergeDataTable"; }
    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }

    // The size of every cell; the view is sized to its cells.
    void conformRows(int rows, int columns);
    int numberOfRows() const { return rows_; }
    int numberOfColumns() const { return columns_; }
    // The system font of size 12.
    kit::Font* font() const { return font_; }
    // The text a cell shows (the documents' set).
    std::string textAt(int row, int column) const;
    // The row and column under a point of the view (-1 outside).
    bool getRow(int* row, int* column, kit::Point point) const;

    void drawRect(const kit::Rect& rect) override;
    // Cells drawn by the last drawing.
    int cellsDrawn() const { return cellsDrawn_; }

private:
    const MergeDataStorage* data_;
    int rows_ = 0;
    int columns_ = 0;
    kit::Font* font_ = nullptr;
    int cellsDrawn_ = 0;
};
