// Placed graphics and pictures as interchange tokens: the picture file and
// its type code, the temporary TIFF of a picture held only in memory, the
// picture stream that the filter services make of a file, and the two
// converters the bundle offers them.

#include "bundles/convala/icf/ICFExportMethods.h"

#include "bundles/convala/markup/ICFMemoryStream.h"

#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/ZynDocumentContents.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/StyleGraphic.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/Image.h"
#include "items/ItemGroup.h"
#include "items/PlacedItem.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pasteboard made for one request, released globally however it ends.
class ScratchPasteboard {
public:
    explicit ScratchPasteboard(kit::Pasteboard& pboard) : pboard_(pboard) {}
    ~ScratchPasteboard() { pboard_.releaseGlobally(); }
    ScratchPasteboard(const ScratchPasteboard&) = delete;
    ScratchPasteboard& operator=(const ScratchPasteboard&) = delete;
    kit::Pasteboard& operator*() const { return pboard_; }

private:
    kit::Pasteboard& pboard_;
};

bool fileExists(const std::optional<std::string>& path)
{
    bool isDirectory = false;
    return path && !path->empty() && kit::FileManager::fileExistsAtPath(*path, &isDirectory) && !isDirectory;
}

bool isPrintableASCII(const std::string& data)
{
    return std::all_of(data.begin(), data.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// The code as the picture message's number: 0 for anything but digits.
int messageCode(const std::string& code)
{
    if (code == "699")
        return 699;
    if (code.empty() || code.size() > 9 || !std::all_of(code.begin(), code.end(), [](unsigned char c) {
            return std::isdigit(c);
        }))
        return 0;
    return std::atoi(code.c_str());
}

void collectPlacedItems(const Item* item, std::vector<const PlacedItem*>& out, int depth)
{
    if (!item || depth > 64)
        return;
    if (const auto* placed = dynamic_cast<const PlacedItem*>(item)) {
        out.push_back(placed);
        return;
    }
    if (const auto* group = dynamic_cast<const ItemGroup*>(item))
        for (const auto& member : group->items())
            collectPlacedItems(member.get(), out, depth + 1);
}

} // namespace

// ---- Pages.

void ICFExportMethods::writeICFPlacedGraphicInfoThrough(const Page* page, ICFExportRun& run)
{
    const LayoutDocument& document = run.document();
    const int last = page ? document.pageList().indexOfPage(page) : document.pageList().numPages() - 1;
    for (int i = 0; i <= last && i < document.pageList().numPages(); ++i) {
        const Page* at = document.pageList().pageAt(i);
        if (at && run.pagesWritten.insert(at).second)
            writeICFPlacedGraphicInfo(*at, run);
    }
    // A page the document does not list (being built or moved) still has
    // its own graphics written once.
    if (page && last < 0 && run.pagesWritten.insert(page).second)
        writeICFPlacedGraphicInfo(*page, run);
}

std::vector<const PlacedItem*> ICFExportMethods::placedItemsOf(const Page& page)
{
    std::vector<const PlacedItem*> items;
    for (const auto& item : page.pageItems())
        collectPlacedItems(item.get(), items, 0);
    return items;
}

void ICFExportMethods::writeICFPlacedGraphicInfo(const Page& page, ICFExportRun& run)
{
    const std::vector<const PlacedItem*> items = placedItemsOf(page);
    // The pictures' streams, two digits a byte, are most of what the page
    // writes: room for them all at once.
    std::uintmax_t pictureBytes = 0;
    for (const PlacedItem* item : items)
        for (const std::optional<std::string>& file : {item->alienFilename(), item->filename()})
            if (file && !file->empty()) {
                if (const std::optional<kit::FileAttributes> attributes = kit::FileManager::fileAttributesAtPath(*file);
                    attributes && attributes->size <= MaxPictureBytes)
                    pictureBytes += 2 * attributes->size + 1024; // and its tokens
                break;
            }
    run.stream().reserve(std::size_t(std::min<std::uintmax_t>(pictureBytes, std::uintmax_t(1) << 31)));
    for (const PlacedItem* item : items) {
        const kit::Rect frame = item->frame();
        double white = 1.0;
        if (item->hasFill())
            if (const StyleGraphic* style = item->graphicStyle())
                if (const kit::ColorRef fill = style->fillColor())
                    white = fill->whiteComponent();
        float left = 0, right = 0, top = 0, bottom = 0;
        int side = 0;
        if (item->hasRunaround())
            item->getRunaroundValues(nullptr, &left, &right, &top, &bottom, &side);
        const std::optional<ICFPicture> picture = pictureFileOf(*item, run);
        if (!picture)
            continue;

        ICFMemoryStream& stream = run.stream();
        stream.writeOpenToken("APO");
        writeTextArgument("02", run);
        // On the page, where the reader takes it; the distances again at
        // 20 to 23, where the reader takes them.
        writeInt(1, run);
        writeInt(4, run);
        writeInt(4, run);
        writeInt(2, run);
        writeInt(item->hasRunaround() ? 1 : 0, run);
        writeTwips(frame.size.width, run);
        writeTwips(frame.size.height, run);
        writeTwips(frame.origin.x, run);
        writeTwips(frame.origin.y, run);
        for (int i = 0; i < 4; ++i)
            writeInt(0, run);
        writeTextArgument(item->hasLine() ? "1111" : "0000", run);
        writeInt(toInt((1.0 - white) * 100.0), run);
        for (int i = 0; i < 3; ++i)
            writeTextArgument("", run);
        writeTwips(top, run);
        writeTwips(left, run);
        writeTwips(bottom, run);
        writeTwips(right, run);
        stream.writeEndToken();

        stream.writeOpenToken("PDS");
        writeTextArgument(picture->code == "699" ? "699" : "0", run);
        writeInt(1, run);
        writeTwips(frame.origin.x, run);
        writeTwips(frame.origin.y, run);
        writeTwips(frame.size.width, run);
        writeTwips(frame.size.height, run);
        stream.writeEndToken();

        writeICFPicture(*picture, run);
        stream.writeSimpleToken("APF");
    }
}

// ---- The picture file.

std::optional<ICFPicture> ICFExportMethods::pictureFileOf(const PlacedItem& item, ICFExportRun& run)
{
    if (item.alienFilename() && !item.alienFilename()->empty() && fileExists(item.alienFilename())) {
        const std::optional<std::string>& converter = item.alienConverter();
        return ICFPicture{*item.alienFilename(), converter && !converter->empty() ? *converter : "0", false};
    }
    const kit::Image* image = item.sourceImage();
    const kit::ImageRep* best = image ? image->bestRepresentationForDevice() : nullptr;
    if (dynamic_cast<const kit::BitmapImageRep*>(best) && fileExists(item.filename()))
        return ICFPicture{*item.filename(), "502", false};
    // A picture held only in memory (its file gone, or no bitmap) goes out
    // as a temporary TIFF.
    if (std::optional<std::string> path = convertToTIFF(item)) {
        run.addTemporaryPicture(*path);
        return ICFPicture{*path, "502", true};
    }
    return std::nullopt;
}

std::optional<std::string> ICFExportMethods::convertToTIFF(const PlacedItem& item)
{
    const kit::Image* image = item.sourceImage();
    if (!image)
        return std::nullopt;
    std::string tiff;
    if (const auto* bitmap = dynamic_cast<const kit::BitmapImageRep*>(image->bestRepresentationForDevice())) {
        tiff = bitmap->TIFFRepresentation(kit::TIFFCompression::None);
    } else {
        const std::string rendered = image->TIFFRepresentation();
        if (rendered.empty())
            return std::nullopt;
        auto reps = kit::BitmapImageRep::imageRepsWithData(rendered);
        std::vector<const kit::BitmapImageRep*> pages;
        for (const auto& rep : reps)
            pages.push_back(rep.get());
        tiff = kit::BitmapImageRep::TIFFRepresentationOfImageRepsInArray(pages, kit::TIFFCompression::None);
    }
    if (tiff.empty())
        return std::nullopt;
    const std::string path = tempFilenameWithExtension("tiff");
    if (!kit::FileManager::writeFileAtomically(path, tiff))
        return std::nullopt;
    return path;
}

std::optional<std::string> ICFExportMethods::makeIntoASCIIStream(const std::string& path, const std::string& code,
                                                                 kit::PasteboardOwner* owner)
{
    const std::string message = std::to_string(messageCode(code)) + " " + path;
    ScratchPasteboard source(kit::Pasteboard::pasteboardWithUniqueName());
    (*source).declareTypes({MSGPboardType}, owner);
    (*source).setData(message, MSGPboardType);
    std::optional<std::string> data;
    try {
        ScratchPasteboard filtered(kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(*source));
        if ((*filtered).availableTypeFromArray({ASCIIMSGPboardType}) != ASCIIMSGPboardType)
            return std::nullopt;
        data = (*filtered).takeDataForType(ASCIIMSGPboardType);
    } catch (const std::exception&) {
        // A filter that fails by throwing gives no picture, as one that
        // answers nothing.
        return std::nullopt;
    }
    // Anything else could end the token it stands in.
    if (!data || !isPrintableASCII(*data))
        return std::nullopt;
    return data;
}

void ICFExportMethods::writeICFPicture(const ICFPicture& picture, ICFExportRun& run)
{
    const std::optional<kit::FileAttributes> attributes = kit::FileManager::fileAttributesAtPath(picture.path);
    if (attributes && attributes->size <= MaxPictureBytes) {
        if (const std::optional<std::string> data = makeIntoASCIIStream(picture.path, picture.code, nullptr)) {
            run.stream().writeOpenToken("PCT");
            run.stream().write(data->data(), int(data->size()));
            run.stream().writeEndToken();
        }
    }
    if (picture.temporary)
        run.removeTemporaryPicture(picture.path);
}

// ---- The converters.

std::optional<std::string> ICFExportMethods::pictureStreamForMessage(const std::string& message)
{
    // "<code> <path>": the other message of this type, "<code>:<path>",
    // is the picture of an imported graphic, not ours.
    std::size_t digits = 0;
    while (digits < message.size() && std::isdigit(static_cast<unsigned char>(message[digits])))
        ++digits;
    if (digits == 0 || digits > 9 || digits + 1 >= message.size() || message[digits] != ' ')
        return std::nullopt;
    const std::string path = message.substr(digits + 1);
    // Opened without waiting, so that a pipe is seen for what it is: a
    // device or a pipe is no picture, it might never end.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } closer{fd};
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        std::uintmax_t(info.st_size) > MaxPictureBytes)
        return std::nullopt;
    // Read in blocks and turned into digits in place, two from one table
    // look-up a byte: the answer is the only large buffer.
    static const std::array<std::array<char, 2>, 256> pairs = [] {
        static constexpr char digitsOf[] = "0123456789abcdef";
        std::array<std::array<char, 2>, 256> made{};
        for (std::size_t b = 0; b < made.size(); ++b)
            made[b] = {digitsOf[b >> 4], digitsOf[b & 0xF]};
        return made;
    }();
    const auto size = std::size_t(info.st_size);
    std::string hex(size * 2, '\0');
    std::array<unsigned char, 1 << 16> block;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, block.data(), std::min(block.size(), size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt; // unreadable, or cut short while read
        char* out = hex.data() + 2 * done;
        for (ssize_t i = 0; i < got; ++i, out += 2)
            std::memcpy(out, pairs[block[std::size_t(i)]].data(), 2);
        done += std::size_t(got);
    }
    return hex;
}

void ICFExportMethods::registerServices()
{
    kit::Pasteboard::registerConverter(MSGPboardType, ASCIIMSGPboardType, [](const std::string& message) {
        return pictureStreamForMessage(message);
    });
    // The interchange contents as the interchange file: their main file.
    kit::Pasteboard::registerConverter(
        ZynICFPboardType, ZYNCreateDocContentsPboardType(ICFFileFormat),
        [](const std::string& serialized) -> std::optional<std::string> {
            std::unique_ptr<kit::FileWrapper> wrapper;
            try {
                wrapper = kit::FileWrapper::initWithSerializedRepresentation(serialized);
            } catch (const kit::Exception&) {
                return std::nullopt;
            }
            if (!wrapper || !wrapper->isDirectory())
                return std::nullopt;
            const auto& members = wrapper->fileWrappers();
            const auto at = members.find("TXT.rtf");
            if (at == members.end() || !at->second->isRegularFile())
                return std::nullopt;
            return at->second->regularFileContents();
        });
}
