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
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>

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
    const int last = page ? document.indexOfPage(page) : document.numPages() - 1;
    for (int i = 0; i <= last && i < document.numPages(); ++i) {
        const Page* at = document.pageAt(i);
        if (at && run.pagesWritten.insert(at).second)
            writeICFPlacedGraphicInfo(*at, run);
    }
    // A page the document does not list (being built or moved) still has
    // its own graphics written once.
    if (page && last < 0 && run.pagesWritten.insert(page).second)
        writeICFPlacedGraphicInfo(*page, run);
}

void ICFExportMethods::writeICFPlacedGraphicInfo(const Page& page, ICFExportRun& run)
{
    std::vector<const PlacedItem*> items;
    for (const auto& item : page.pageItems())
        collectPlacedItems(item.get(), items, 0);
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
        data = (*filtered).dataForType(ASCIIMSGPboardType);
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
    const std::optional<kit::FileAttributes> attributes = kit::FileManager::fileAttributesAtPath(path);
    if (!attributes || attributes->size > MaxPictureBytes)
        return std::nullopt;
    // A device or a pipe is no picture: it might never end.
    const std::optional<std::string> bytes = kit::FileManager::regularFileContentsAtPath(path);
    if (!bytes || bytes->size() > MaxPictureBytes)
        return std::nullopt;
    static constexpr char digitsOf[] = "0123456789abcdef";
    std::string hex(bytes->size() * 2, '0');
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        const auto b = static_cast<unsigned char>((*bytes)[i]);
        hex[2 * i] = digitsOf[b >> 4];
        hex[2 * i + 1] = digitsOf[b & 0xF];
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
