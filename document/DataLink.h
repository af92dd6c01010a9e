#pragma once

// An object link: a picture of items of another document (the source), held
// by an item of this one (the destination), made again from the source's
// file whenever that file changes. The destination item is named by its
// description data ("1 1 <serial>"), the source items by their serial
// numbers in the source document.

#include <optional>
#include <string>
#include <vector>

// The pasteboard type of a copied selection's link form: the file of the
// document it was copied from and its items' serial numbers.
inline constexpr const char* LayvaneLinkPboardType = "Layvane Link Pasteboard Type";

struct DataLink {
    std::string destinationSelection;
    // Empty for a link this document knows of only by its destination.
    std::string sourcePath;
    std::vector<int> sourceSerials;
    // The source file's modification date when the picture was made.
    double sourceModified = 0;

    // The link form of a copy (LayvaneLinkPboardType), and back: a link
    // with its source filled in, nothing for bytes of any other form.
    static std::string sourceData(const std::string& path, const std::vector<int>& serials);
    static std::optional<DataLink> fromSourceData(const std::string& bytes);
};
