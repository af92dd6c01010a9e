#include "foundation/StyleSheetEntry.h"

#include "core/StringTable.h"

int StyleSheetEntry::compare(const StyleSheetEntry& other) const
{
    const int c = sortName().compare(other.sortName());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string StyleSheetEntry::stringForKey(const std::string& key)
{
    // Style names are compared with these texts in every document alike,
    // whatever services it was handed: the program's own table answers.
    return kit::StringTable::applicationTable().valueForStringKey(key);
}
