#include "document/DocumentSettings.h"

#include "document/LayoutDocument.h"
#include "graphics/PrintInfo.h"

#include <algorithm>

DocumentSettings::DocumentSettings(LayoutDocument& document) : document_(document) {}

DocumentSettings::~DocumentSettings() = default;

void DocumentSettings::setParagraphNumbering(std::vector<NumberingLevel> table, int count)
{
    paragraphNumbering_ = std::move(table);
    // A count beyond the records would number levels that have none.
    paragraphNumberingCount_ = std::clamp(count, 0, std::max(0, static_cast<int>(paragraphNumbering_.size()) - 1));
    document_.setEdited(true);
}
