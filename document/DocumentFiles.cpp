/*
 * Reads and writes a LayoutDocument's stored form. readDocumentFile gets the archive bytes from
 * readStoredForm (a plain file, or a named file inside a package folder), and readDocumentData
 * decodes them through a prototype document's file reader, then runs setup on the result.
 * writeDocumentData archives a document and turns an exception into an empty result.
 * rewriteDocumentFile chains reading and writing and reports the first step that fails as a
 * message.
 */
#include "document/DocumentFiles.h"

#include "core/Archiver.h"
#include "core/FileManager.h"
#include "document/LayoutDocument.h"

#include <cstdio>
#include <exception>

std::unique_ptr<LayoutDocument> readDocumentData(std::string_view bytes, bool package, Services* services)
{
    // The prototype exists only to reach its file reader; initFromStream returns a separate
    // document, so the prototype is discarded when this returns.
    LayoutDocument prototype(services);
    std::unique_ptr<LayoutDocument> document = prototype.file().initFromStream(bytes, package);
    // Setup runs only on a document that was decoded; a null result passes straight through.
    if (document)
        document->setup();
    return document;
}

std::optional<kit::FileBytes> readStoredForm(const std::string& path, const std::string& embedded, bool* isPackage)
{
    *isPackage = false;
    const auto attributes = kit::FileManager::fileAttributesAtPath(path, true);
    // Reset before any check, so every early return leaves isPackage false, except the folder case
    // below.
    if (!attributes)
        return std::nullopt;
    // A folder counts as a package even when its embedded archive cannot be read, so isPackage may
    // be true on a nullopt result.
    if (attributes->type == kit::FileType::Directory) {
        *isPackage = true;
        const std::string archive = kit::FileManager::stringByAppendingPathComponent(path, embedded);
        return kit::FileManager::regularFileBytesAtPath(archive);
    }
    if (attributes->type != kit::FileType::Regular)
        return std::nullopt;
    return kit::FileManager::regularFileBytesAtPath(path);
}

std::unique_ptr<LayoutDocument> readDocumentFile(const std::string& path, Services* services)
{
    // Built only to ask for the embedded archive's name.
    LayoutDocument prototype(services);
    bool package = false;
    std::optional<kit::FileBytes> bytes = readStoredForm(path, prototype.docEmbeddedFilename(), &package);
    return bytes ? readDocumentData(bytes->view(), package, services) : nullptr;
}

std::optional<std::string> writeDocumentData(const LayoutDocument& document)
{
    try {
        // Any std::exception from archiving is reported on stderr and becomes nullopt rather than
        // reaching the caller.
        return kit::Archiver::archivedDataWithRootObject(&document);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Writing a document failed: %s\n", e.what());
        return std::nullopt;
    }
}

std::string rewriteDocumentFile(const std::string& from, const std::string& to)
{
    // Each step has its own message so the caller can tell a missing path from unreadable content
    // or a failed write. The document is read without services.
    if (!kit::FileManager::fileAttributesAtPath(from, true))
        return "cannot find " + from;
    std::unique_ptr<LayoutDocument> document = readDocumentFile(from);
    if (!document)
        return from + " is not a document that can be read";
    std::optional<std::string> written = writeDocumentData(*document);
    if (!written)
        return "cannot write the document read from " + from;
    if (!kit::FileManager::writeFileAtomically(to, *written))
        return "cannot write " + to;
    // An empty string is the success value.
    return {};
}
