/*
 * Turns a copied selection's link form into bytes and back. sourceData archives the source path
 * and the serial count, then each serial. fromSourceData decodes them in that same order and
 * answers nothing for any bytes that break the pattern.
 */
#include "document/DataLink.h"

#include "core/Archiver.h"
#include "core/Unarchiver.h"

namespace {
// Far more items than a selection holds: bytes saying more are not a link.
constexpr int MaxLinkedItems = 100000;
}

std::string DataLink::sourceData(const std::string& path, const std::vector<int>& serials)
{
    kit::Archiver archiver;
    const std::optional<std::string> file = path;
    // The count goes before the serials so the reader knows how many to decode; two serials give
    // "*i", then "i", then "i".
    archiver.encodeValuesOfObjCTypes("*i", file, int(serials.size()));
    for (int serial : serials)
        archiver.encodeValuesOfObjCTypes("i", serial);
    return archiver.data();
}

std::optional<DataLink> DataLink::fromSourceData(const std::string& bytes)
{
    DataLink link;
    try {
        kit::Unarchiver unarchiver(bytes);
        std::optional<std::string> file;
        int count = 0;
        unarchiver.decodeValuesOfObjCTypes("*i", &file, &count);
        // A missing or empty path, or a count outside 1 to MaxLinkedItems, is not a link, so no
        // serials are read.
        if (!file || file->empty() || count <= 0 || count > MaxLinkedItems)
            return std::nullopt;
        unarchiver.checkUnitCount("i", std::size_t(count));
        for (int i = 0; i < count; ++i) {
            int serial = 0;
            unarchiver.decodeValuesOfObjCTypes("i", &serial);
            link.sourceSerials.push_back(serial);
        }
        link.sourcePath = *file;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return link;
}
