/*
 * Keeps the program's format rows in a vector in the order they were added, and answers every
 * lookup by scanning it from the front, so the first matching row wins. A row re-added under the
 * same name keeps its old position, and so its precedence. applicationFormats reaches the registry
 * only through services whose dynamic type also derives from FormatRegistryOwner.
 */
#include "foundation/FormatRegistry.h"

#include "foundation/Services.h"

#include <algorithm>
#include <cctype>

FormatTarget::~FormatTarget() = default;
FormatRegistryOwner::~FormatRegistryOwner() = default;
FormatProvider::~FormatProvider() = default;

namespace {

// Byte-by-byte equality that ignores case; each char is cast to unsigned char before tolower, as
// tolower requires, so bytes at or above 0x80 never reach it as negative values.
bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool holds(const std::vector<std::string>& list, std::string_view value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// Replacing in place keeps the old row's position among lookups; a new name goes last and is
// looked at after every earlier row.
void FormatRegistry::addFormat(Format format)
{
    for (Format& row : formats_)
        if (row.name == format.name) {
            row = std::move(format);
            return;
        }
    formats_.push_back(std::move(format));
}

void FormatRegistry::removeFormat(std::string_view name)
{
    // Removes every row of that name; since addFormat keeps names unique, that is at most one.
    std::erase_if(formats_, [&](const Format& row) { return row.name == name; });
}

const Format* FormatRegistry::formatNamed(std::string_view name) const
{
    for (const Format& row : formats_)
        if (row.name == name)
            return &row;
    return nullptr;
}

const Format* FormatRegistry::formatForPboardType(std::string_view type) const
{
    for (const Format& row : formats_)
        if (holds(row.pboardTypes, type))
            return &row;
    return nullptr;
}

const Format* FormatRegistry::formatForExtension(std::string_view extension) const
{
    // Example: ".TIFF" becomes "TIFF" and matches a row listing "tiff"; "." alone becomes empty
    // and matches nothing, not a row with an empty extension.
    if (extension.starts_with('.'))
        extension.remove_prefix(1);
    if (extension.empty())
        return nullptr;
    for (const Format& row : formats_)
        for (const std::string& own : row.extensions)
            if (sameLetters(own, extension))
                return &row;
    return nullptr;
}

const Format* FormatRegistry::formatForContents(std::string_view head) const
{
    // Rows without a test are passed over; head is whatever prefix the caller read, so a test may
    // see fewer bytes than it would like.
    for (const Format& row : formats_)
        if (row.sniff && row.sniff(head))
            return &row;
    return nullptr;
}

const Format* FormatRegistry::formatForSaveType(std::string_view saveType) const
{
    // Two passes: a row naming the save type beats the catch-all even when the catch-all row comes
    // first. Rows without a write function are never answered.
    for (const Format& row : formats_)
        if (row.write && holds(row.saveTypes, saveType))
            return &row;
    for (const Format& row : formats_)
        if (row.write && row.writesOtherTypes)
            return &row;
    return nullptr;
}

std::vector<std::string> FormatRegistry::pasteTypes() const
{
    std::vector<std::string> types;
    // A type listed by two reading rows appears once, at the first row's place; rows without read
    // add nothing.
    for (const Format& row : formats_)
        if (row.read)
            for (const std::string& type : row.pboardTypes)
                if (!holds(types, type))
                    types.push_back(type);
    return types;
}

FormatRegistry* applicationFormats(Services* services)
{
    // dynamic_cast gives null both for null services and for services whose class does not also
    // derive from FormatRegistryOwner.
    auto* owner = dynamic_cast<FormatRegistryOwner*>(services);
    return owner ? &owner->formatRegistry() : nullptr;
}
