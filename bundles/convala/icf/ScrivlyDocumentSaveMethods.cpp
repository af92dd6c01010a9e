#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/markup/ICFMemoryStream.h"
#include "bundles/convala/rtf/RTFExportMethods.h"
#include "bundles/convala/rtf/RTFTextEscapes.h"

#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/ZynDocumentContents.h"
#include "foundation/ZMemoryStream.h"

#include <exception>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr const char* RTFDMainFile = "TXT.rtf";

// Whether a page holds a picture placed on it, which RTF has
// no form for: the save tells the user it was left out.
bool holdsPagePictures(const LayoutDocument& document)
{
    for (const auto& page : document.pageList().pages())
        if (page && !ICFExportMethods::placedItemsOf(*page).empty())
            return true;
    return false;
}

std::string documentRTF(const LayoutDocument& document, kit::FileWrapper* contents)
{
    ZMemoryStream stream;
    RTFExportRun run(stream, contents);
    RTFExportMethods::writeRTF(document, run);
    return std::move(*stream.data());
}

// The document's own file when it is a package folder (RTFD, with its main
// file): a folder a save may replace. Empty otherwise.
std::string ownPackage(const LayoutDocument& document)
{
    if (!document.named())
        return {};
    const std::string& own = document.filename();
    const auto attributes = kit::FileManager::fileAttributesAtPath(own, true);
    const auto main =
        kit::FileManager::fileAttributesAtPath(kit::FileManager::stringByAppendingPathComponent(own, RTFDMainFile), false);
    if (!attributes || attributes->type != kit::FileType::Directory || !main || main->type != kit::FileType::Regular)
        return {};
    return own;
}

bool isRegularFile(const std::string& path)
{
    const auto attributes = kit::FileManager::fileAttributesAtPath(path, false);
    return attributes && attributes->type == kit::FileType::Regular;
}

// Whether the main file's text names the picture as the writer names it.
bool namesPicture(std::string_view rtf, const std::string& picture)
{
    std::string name;
    RTFTextEscapes::appendName(name, picture);
    if (name.empty())
        return false;
    constexpr std::string_view word = "\\NeXTGraphic";
    for (std::size_t at = rtf.find(word); at != std::string_view::npos; at = rtf.find(word, at + 1)) {
        std::size_t i = at + word.size();
        while (i < rtf.size() && ((rtf[i] >= '0' && rtf[i] <= '9') || rtf[i] == '-'))
            ++i;
        if (i >= rtf.size() || rtf[i] != ' ')
            continue;
        ++i;
        if (rtf.substr(i, name.size()) != name)
            continue;
        i += name.size();
        // The name ends where the group's next word or its end begins.
        while (i < rtf.size() && rtf[i] == ' ')
            ++i;
        if (i == rtf.size() || rtf[i] == '\\' || rtf[i] == '}')
            return true;
    }
    return false;
}

// A folder holding what an RTFD save writes and nothing else: the main file
// and the pictures that its text names. Such a package is the save's to
// replace whoever wrote it; a folder with anything more is the user's.
bool isRTFDPackage(const std::string& folder)
{
    const auto attributes = kit::FileManager::fileAttributesAtPath(folder, true);
    if (!attributes || attributes->type != kit::FileType::Directory)
        return false;
    const auto names = kit::FileManager::directoryContentsAtPath(folder);
    const std::string main = kit::FileManager::stringByAppendingPathComponent(folder, RTFDMainFile);
    if (!names || !isRegularFile(main))
        return false;
    std::optional<std::string> rtf;
    for (const std::string& name : *names) {
        if (name == RTFDMainFile)
            continue;
        if (!isRegularFile(kit::FileManager::stringByAppendingPathComponent(folder, name)))
            return false;
        if (!rtf && !(rtf = kit::FileManager::regularFileContentsAtPath(main)))
            return false;
        if (!namesPicture(*rtf, name))
            return false;
    }
    return true;
}

// The folder a save to path may replace: the document's own package, and
// for an RTFD save an RTFD package at path.
std::string replaceablePackage(const LayoutDocument& document, const std::string& path, bool writesRTFD)
{
    if (writesRTFD && isRTFDPackage(path))
        return path;
    return ownPackage(document);
}

int write(kit::FileWrapper& contents, const std::string& path, const LayoutDocument& document,
          bool writesRTFD = false)
{
    return contents.writeToFile(path, true, false, replaceablePackage(document, path, writesRTFD))
               ? ScrivlyDocumentSaveMethods::Written
               : ScrivlyDocumentSaveMethods::WriteFailed;
}

// A pasteboard made for one request, released globally when done.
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

} // namespace

int ScrivlyDocumentSaveMethods::saveRTF(const LayoutDocument& document, const std::string& path, std::size_t pieceSize)
{
    bool isFolder = false;
    if (kit::FileManager::fileExistsAtPath(path, &isFolder) && isFolder) {
        // A folder is replaced only when it is the document's own package,
        // and then through a folder written beside it: the text is made
        // whole first.
        std::unique_ptr<kit::FileWrapper> file =
            kit::FileWrapper::initRegularFileWithContents(documentRTF(document, nullptr));
        file->setPreferredFilename(RTFDMainFile);
        return write(*file, path, document);
    }
    bool putFailed = false;
    try {
        const bool written =
            kit::FileManager::writeFileAtomically(path, [&](const kit::FileManager::PutBytes& put) {
                ZMemoryStream stream;
                RTFExportRun run(stream, nullptr);
                run.handBytesTo(
                    [&](std::string_view piece) {
                        putFailed = !put(piece);
                        return !putFailed;
                    },
                    pieceSize);
                RTFExportMethods::writeRTF(document, run);
                return put(run.out());
            });
        return written ? Written : WriteFailed;
    } catch (const kit::Exception&) {
        // Only the write's own failure is the save's to answer.
        if (!putFailed)
            throw;
        return WriteFailed;
    }
}

std::string ScrivlyDocumentSaveMethods::saveTypeOf(const LayoutDocument& document) { return document.fileFormat(); }

int ScrivlyDocumentSaveMethods::saveForeignFile(LayoutDocument& document, const std::string& path, bool withBackup,
                                                bool* lostData)
{
    if (lostData)
        *lostData = false;
    const std::string type = saveTypeOf(document);
    if (type == RTFDFormat) {
        // The folder is there before the text is written: the pictures of
        // in-line graphics go into it as the text meets them. Its main file
        // keeps its name whatever the pictures are called.
        std::unique_ptr<kit::FileWrapper> folder = kit::FileWrapper::initDirectoryWithFileWrappers({});
        folder->addRegularFileWithContents(std::string(), RTFDMainFile);
        std::string rtf = documentRTF(document, folder.get());
        folder->removeFileWrapper(RTFDMainFile);
        folder->addRegularFileWithContents(std::move(rtf), RTFDMainFile);
        const int status = write(*folder, path, document, true);
        if (lostData && status == Written)
            *lostData = holdsPagePictures(document);
        return status;
    }
    if (type == RTFFormat) {
        const int status = saveRTF(document, path);
        if (lostData && status == Written)
            *lostData = holdsPagePictures(document);
        return status;
    }
    if (type == ASCIIFormat) {
        ScratchPasteboard source(kit::Pasteboard::pasteboardWithUniqueName());
        (*source).declareTypes({kit::RTFPboardType}, nullptr);
        (*source).setData(documentRTF(document, nullptr), kit::RTFPboardType);
        ScratchPasteboard filtered(kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(*source));
        if ((*filtered).availableTypeFromArray({kit::StringPboardType}).empty())
            return NoConverter;
        std::optional<std::string> text = (*filtered).stringForType(kit::StringPboardType);
        if (!text)
            return BadConversion;
        std::unique_ptr<kit::FileWrapper> file = kit::FileWrapper::initRegularFileWithContents(std::move(*text));
        return write(*file, path, document);
    }
    // Every other type is the interchange format, or made from it by the
    // filter services. The contents are the document's before the text is
    // written, as on the RTFD route.
    document.file().setActiveDocumentContents(ZynDocumentContents::initType(ZynICFPboardType));
    ZynDocumentContents* contents = document.file().activeDocumentContents();
    std::string icf;
    bool lost = false;
    {
        ICFMemoryStream stream;
        ICFExportRun run(stream, document);
        ICFExportMethods::writeICF(document, run);
        icf = std::move(*stream.data());
        lost = run.lostData;
    }
    contents->addFile(RTFDMainFile, icf);
    // A filter that fails by throwing fails the save as one that answers
    // what cannot be read.
    int status = BadConversion;
    try {
        status = contents->writeDocumentType(type, path, withBackup, ownPackage(document));
    } catch (const std::exception&) {
        return BadConversion;
    }
    if (lostData && status == Written)
        *lostData = lost;
    return status;
}
