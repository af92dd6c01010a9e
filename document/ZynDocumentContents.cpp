/*
 * Keeps a document in a foreign format as a file wrapper plus the pasteboard type that describes
 * it, and moves it through the pasteboard filter services. To read, a file, raw data or a
 * pasteboard is filtered onto a scratch pasteboard. readDocumentFromServicePasteboard then takes
 * the value under the wanted type and builds contents with the init factory that type selects, and
 * reads from a file also decide whether the interchange result is a temporary file. To write, the
 * serialized representation is put on a scratch pasteboard under currentType_ and filtered, and
 * the value under "ZYNDocumentContentsV3:" plus the file type is read back. Scratch releases each
 * of these pasteboards when its scope ends.
 */
#include "document/ZynDocumentContents.h"

#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "foundation/PlainTextRTF.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// ZYNCreateDocContentsPboardType adds this prefix and ZYNGetFileType strips it; the file type
// follows it directly.
constexpr std::string_view ContentsPrefix = "ZYNDocumentContentsV3:";
// fileTypesOf keeps only the types that begin with this prefix, and keeps them without it.
constexpr std::string_view FilePrefix = "NSTypedFilenamesPboardType:";

// The file types among pasteboard types, as the platform names them.
std::vector<std::string> fileTypesOf(const std::vector<std::string>& types)
{
    std::vector<std::string> files;
    for (const std::string& type : types)
        if (type.compare(0, FilePrefix.size(), FilePrefix) == 0)
            files.push_back(type.substr(FilePrefix.size()));
    return files;
}

// Unique pasteboards made for one conversion go when it ends.
class Scratch {
public:
    explicit Scratch(kit::Pasteboard& pboard) : pboard_(&pboard) {}
    // The pasteboard is released as soon as the scope ends, so anything wanted from it must be
    // copied into owned strings first.
    ~Scratch() { pboard_->releaseGlobally(); }
    // Copying is forbidden so that each pasteboard is released exactly once.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    kit::Pasteboard& operator*() const { return *pboard_; }
    kit::Pasteboard* get() const { return pboard_; }

private:
    kit::Pasteboard* pboard_;
};

// Callers check this before reading, so a type the pasteboard does not declare gives nothing and
// no read is attempted.
bool offers(kit::Pasteboard& pboard, const std::string& type)
{
    const auto& types = pboard.types();
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

std::string ZYNCreateDocContentsPboardType(const std::string& type) { return std::string(ContentsPrefix) + type; }

std::optional<std::string> ZYNGetFileType(const std::string& pboardType)
{
    // For "ZYNDocumentContentsV3:rtf" the answer is "rtf". The prefix holds a single colon, at its
    // end, so find(':') stops there and a file type that contains colons stays whole.
    if (pboardType.compare(0, ContentsPrefix.size(), ContentsPrefix) != 0)
        return std::nullopt;
    return pboardType.substr(pboardType.find(':') + 1);
}

std::vector<std::string> ZYNGetFileTypes(const std::vector<std::string>& types)
{
    std::vector<std::string> files;
    for (const std::string& type : types)
        if (std::optional<std::string> file = ZYNGetFileType(type))
            files.push_back(*file);
    return files;
}

std::optional<std::string> ZYNMapAsciiFile(const std::string& path)
{
    return ZYNAsciiToRTFStream(kit::FileManager::regularFileContentsAtPath(path));
}

// An unreadable file arrives as none and stays none.
std::optional<std::string> ZYNAsciiToRTFStream(const std::optional<std::string>& data)
{
    if (!data)
        return std::nullopt;
    return PlainTextRTF::wrap("{\\rtf0\\ansi \\deftab720\\pard ", *data);
}

// Defaults to an empty folder wrapper of type RTFD, so isWrapper is true and fileCount is 0.
ZynDocumentContents::ZynDocumentContents()
    : fileWrapper_(kit::FileWrapper::initDirectoryWithFileWrappers({})), currentType_(kit::RTFDPboardType)
{
}

ZynDocumentContents::~ZynDocumentContents() = default;

// Only the type is set; the empty folder wrapper from the constructor is kept.
std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initType(const std::string& type)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    contents->currentType_ = type;
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initRTF(std::string rtf)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    // A single regular file replaces the folder, so fileCount reports 1 and
    // serializedRepresentation gives the RTF bytes unchanged.
    contents->fileWrapper_ = kit::FileWrapper::initRegularFileWithContents(std::move(rtf));
    contents->fileWrapper_->setPreferredFilename("TXT.rtf");
    contents->extension_ = "rtf";
    contents->currentType_ = kit::RTFPboardType;
    contents->fileFormat_ = "Rich Text Format (rtf)";
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initRTFDFile(const std::string& path)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    contents->fileWrapper_ = kit::FileWrapper::initWithPath(path);
    contents->extension_ = "rtfd";
    contents->currentType_ = kit::RTFDPboardType;
    contents->fileFormat_ = "Rich Text Format Directory (rtfd)";
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initASCII(const std::string& text)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    // The wrapper is one regular file, yet currentType_ is still RTFD and no extension is set.
    contents->fileWrapper_ = kit::FileWrapper::initRegularFileWithContents(text);
    contents->fileWrapper_->setPreferredFilename("ascii");
    contents->currentType_ = kit::RTFDPboardType;
    contents->fileFormat_ = "ascii";
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initICF(const std::string& name)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    // The interchange file is elsewhere: the wrapper only carries its name.
    contents->fileWrapper_ = kit::FileWrapper::initRegularFileWithContents(std::string());
    contents->fileWrapper_->setPreferredFilename(name);
    contents->fileWrapper_->setFilename(name);
    contents->documentFilename_ = name;
    contents->extension_ = "icf";
    contents->currentType_ = ZynICFPboardType;
    contents->fileFormat_ = "Quorlen Interchange Format (icf)";
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::initType(const std::string& type,
                                                                   const std::string& serializedRepresentation)
{
    auto contents = std::make_unique<ZynDocumentContents>();
    contents->currentType_ = type;
    // A damaged representation throws. The wrapper is then null but contents are still returned,
    // and readDocumentFromServicePasteboard rejects them through its null check.
    try {
        contents->fileWrapper_ = kit::FileWrapper::initWithSerializedRepresentation(serializedRepresentation);
    } catch (const kit::Exception&) {
        contents->fileWrapper_.reset();
    }
    return contents;
}

std::vector<std::string> ZynDocumentContents::openFileTypesForType(const std::string& type)
{
    // Takes the types that can be filtered from the type, keeps those carrying the file-type
    // prefix, and strips it.
    return fileTypesOf(kit::Pasteboard::typesFilterableFrom(type));
}

std::vector<std::string> ZynDocumentContents::openFileTypes() { return openFileTypesForType(ZynICFPboardType); }

std::vector<std::string> ZynDocumentContents::saveFileTypesForType(const std::string& type)
{
    // Saving uses the other naming: the "ZYNDocumentContentsV3:" types that the type can be
    // filtered to.
    return ZYNGetFileTypes(kit::Pasteboard::typesFilterableTo(type));
}

std::vector<std::string> ZynDocumentContents::saveFileTypes() { return saveFileTypesForType(ZynICFPboardType); }

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::readDocumentFromServicePasteboard(kit::Pasteboard* pboard,
                                                                                          const std::string& type)
{
    // A null pasteboard, or one that does not declare the type, gives nullptr before anything is
    // read.
    if (!pboard || !offers(*pboard, type))
        return nullptr;
    std::optional<std::string> value =
        type == ZynICFPboardType ? pboard->stringForType(type) : pboard->dataForType(type);
    if (!value)
        return nullptr;
    std::unique_ptr<ZynDocumentContents> contents;
    // The type decides the form. RTFD is a serialized wrapper, RTF is text, and ICF is a file
    // name. Anything else, including the "ZYNDocumentContentsV3:" types that writeDocumentType
    // asks for, becomes a single-file wrapper holding the bytes.
    if (type == kit::RTFDPboardType)
        contents = initType(type, *value);
    else if (type == kit::RTFPboardType)
        contents = initRTF(*value);
    else if (type == ZynICFPboardType)
        contents = initICF(*value);
    else
        contents = initASCII(*value);
    // Rejects a damaged RTFD (null wrapper) and an empty folder. A single-file wrapper counts as 1
    // and always passes, even when empty.
    if (!contents->fileWrapper_ || contents->fileCount() == 0)
        return nullptr;
    return contents;
}

namespace {

// A converter's interchange output: a file other than the one read, in the
// program's temporary folder.
void noteConverterOutput(ZynDocumentContents* contents, const std::string& read, bool& flag)
{
    // Only interchange results are checked; for anything else the flag keeps its value.
    if (!contents || contents->currentType() != ZynICFPboardType)
        return;
    const std::optional<std::string> name = contents->documentFilename();
    const std::string& folder = kit::FileManager::temporaryDirectory();
    // Example with folder "/tmp/app". "/tmp/app/x.icf" passes: it is longer than the folder plus
    // one, starts with the folder, and has a slash right after it. "/tmp/application.icf" fails
    // the slash test, a name containing "/.." fails, and a name equal to the path read fails.
    flag = name && *name != read && !folder.empty() && name->size() > folder.size() + 1 &&
           name->compare(0, folder.size(), folder) == 0 && (*name)[folder.size()] == '/' &&
           name->find("/..") == std::string::npos;
}

} // namespace

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::readDocumentFrom(const std::string& path,
                                                                         const std::string& type)
{
    // The file is filtered onto a scratch pasteboard, which is released on return.
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringFile(path));
    std::unique_ptr<ZynDocumentContents> contents = readDocumentFromServicePasteboard(filtered.get(), type);
    // The flag is set on the new contents by comparing the result's name with the path that was
    // read.
    if (contents)
        noteConverterOutput(contents.get(), path, contents->interchangeFileIsTemporary_);
    return contents;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::readDocumentFrom(const std::string& path)
{
    // An empty path gives nothing and is never filtered.
    if (path.empty())
        return nullptr;
    return readDocumentFrom(path, ZynICFPboardType);
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::readDocumentFromPasteboard(kit::Pasteboard& pboard,
                                                                                   const std::string& type)
{
    // Every type on the given pasteboard is offered to the filters.
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(pboard));
    return readDocumentFromServicePasteboard(filtered.get(), type);
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::readDocumentFromPasteboard(kit::Pasteboard& pboard)
{
    return readDocumentFromPasteboard(pboard, ZynICFPboardType);
}

namespace {

// The file's data as a file of unknown type, for the converters that look
// at the data itself.
std::optional<std::string> unknownFileData(const std::string& path)
{
    // Reads the whole regular file; none when it cannot be read.
    return kit::FileManager::regularFileContentsAtPath(path);
}

// Whether any converter makes the interchange format of data of unknown
// type: without one there is nothing to ask, and a whole file need not be
// read or copied to ask it.
bool convertersMakeInterchange()
{
    // Asks which types data of type "unk" can be filtered to, so a file is only read when the
    // interchange type is among them.
    const std::vector<std::string> made = kit::Pasteboard::typesFilterableTo(kit::typeForFileExtension("unk"));
    return std::find(made.begin(), made.end(), ZynICFPboardType) != made.end();
}

} // namespace

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::forceReadDocumentFrom(const std::string& path)
{
    if (path.empty() || !convertersMakeInterchange())
        return nullptr;
    std::optional<std::string> data = unknownFileData(path);
    // None when the file cannot be read.
    return data ? forceReadDocumentFrom(path, *data) : nullptr;
}

std::unique_ptr<ZynDocumentContents> ZynDocumentContents::forceReadDocumentFrom(const std::string& path,
                                                                                 const std::string& data)
{
    // Checked again here because callers can arrive with the data already in hand.
    if (!convertersMakeInterchange())
        return nullptr;
    // The bytes are filtered as "unk" whatever the path's extension; the path serves only the
    // temporary-file test.
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringData(data, kit::typeForFileExtension("unk")));
    std::unique_ptr<ZynDocumentContents> contents = readDocumentFromServicePasteboard(filtered.get(), ZynICFPboardType);
    if (contents)
        noteConverterOutput(contents.get(), path, contents->interchangeFileIsTemporary_);
    return contents;
}

kit::Pasteboard* ZynDocumentContents::pasteboardFromDocument(const std::string& path)
{
    if (path.empty() || !convertersMakeInterchange())
        return nullptr;
    std::optional<std::string> data = unknownFileData(path);
    if (!data)
        return nullptr;
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringData(*data, kit::typeForFileExtension("unk")));
    if (!offers(*filtered, ZynICFPboardType))
        return nullptr;
    std::optional<std::string> icf = (*filtered).dataForType(ZynICFPboardType);
    if (!icf)
        return nullptr;
    // The interchange data is copied onto a new pasteboard, because the filtered one is released
    // on return. Nothing here releases the new one; it goes to the caller.
    kit::Pasteboard& made = kit::Pasteboard::pasteboardWithUniqueName();
    made.declareTypes({ZynICFPboardType}, nullptr);
    made.setData(*icf, ZynICFPboardType);
    return &made;
}

void ZynDocumentContents::addFile(const std::string& name, const std::string& data)
{
    // Silently does nothing unless the wrapper is a folder.
    if (fileWrapper_ && fileWrapper_->isDirectory())
        fileWrapper_->addRegularFileWithContents(data, name);
}

std::optional<std::string> ZynDocumentContents::dataForFilename(const std::string& name) const
{
    if (!fileWrapper_)
        return std::nullopt;
    // For a folder, only a regular-file member with that exact name is returned. For a single file
    // the name is ignored and its whole contents are returned.
    if (fileWrapper_->isDirectory()) {
        const auto& members = fileWrapper_->fileWrappers();
        const auto at = members.find(name);
        if (at == members.end() || !at->second->isRegularFile())
            return std::nullopt;
        return at->second->regularFileContents();
    }
    if (fileWrapper_->isRegularFile())
        return fileWrapper_->regularFileContents();
    return std::nullopt;
}

int ZynDocumentContents::fileCount() const
{
    // A missing wrapper and a single file both count as 1; a folder counts its members.
    if (fileWrapper_ && fileWrapper_->isDirectory())
        return static_cast<int>(fileWrapper_->fileWrappers().size());
    return 1;
}

bool ZynDocumentContents::isWrapper() const { return fileWrapper_ && fileWrapper_->isDirectory(); }

std::optional<std::string> ZynDocumentContents::serializedRepresentation() const
{
    if (!fileWrapper_)
        return std::nullopt;
    // A folder gives its serialized form and a single file its raw bytes, matching what
    // readDocumentFromServicePasteboard expects for RTFD and for the other types.
    if (fileWrapper_->isDirectory())
        return fileWrapper_->serializedRepresentation();
    if (fileWrapper_->isRegularFile())
        return fileWrapper_->regularFileContents();
    return std::nullopt;
}

std::optional<std::string> ZynDocumentContents::documentFilename() const
{
    // An explicit name wins; an empty wrapper filename counts as none.
    if (documentFilename_)
        return documentFilename_;
    if (fileWrapper_ && !fileWrapper_->filename().empty())
        return fileWrapper_->filename();
    return std::nullopt;
}

int ZynDocumentContents::writeDocumentTo(const std::string& path, bool withBackup, const std::string& ownFolder)
{
    (void)withBackup;
    // A missing wrapper, or a failed write, is reported as WriteFailed; withBackup plays no part.
    if (!fileWrapper_ || !fileWrapper_->writeToFile(path, true, false, ownFolder))
        return WriteFailed;
    return WriteOK;
}

std::optional<std::string> ZynDocumentContents::writeDocumentStreamForType(const std::string& fileType) const
{
    std::optional<std::string> representation = serializedRepresentation();
    if (!representation)
        return std::nullopt;
    // The source pasteboard declares only currentType_, holding the serialized representation, so
    // the filters offer whatever that type converts to.
    Scratch source(kit::Pasteboard::pasteboardWithUniqueName());
    (*source).declareTypes({currentType_}, nullptr);
    (*source).setData(*representation, currentType_);
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(*source));
    const std::string target = ZYNCreateDocContentsPboardType(fileType);
    if (!offers(*filtered, target))
        return std::nullopt;
    // The converted bytes are returned as they are, without being wrapped in contents.
    return (*filtered).dataForType(target);
}

int ZynDocumentContents::writeDocumentType(const std::string& fileType, const std::string& path, bool withBackup,
                                           const std::string& ownFolder)
{
    std::optional<std::string> representation = serializedRepresentation();
    // Contents that cannot be represented are reported as NoConverter, the same as a missing
    // filter.
    if (!representation)
        return NoConverter;
    Scratch source(kit::Pasteboard::pasteboardWithUniqueName());
    (*source).declareTypes({currentType_}, nullptr);
    (*source).setData(*representation, currentType_);
    Scratch filtered(kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(*source));
    const std::string target = ZYNCreateDocContentsPboardType(fileType);
    if (!offers(*filtered, target))
        return NoConverter;
    // The target type is none of RTFD, RTF or ICF, so this yields a single-file wrapper holding
    // the converted bytes.
    std::unique_ptr<ZynDocumentContents> converted = readDocumentFromServicePasteboard(filtered.get(), target);
    if (!converted)
        return BadConversion;
    const int result = converted->writeDocumentTo(path, withBackup, ownFolder);
    // After a successful write the name becomes the converted contents' name; when that is none,
    // the earlier name is cleared.
    if (result == WriteOK)
        documentFilename_ = converted->documentFilename();
    return result;
}
