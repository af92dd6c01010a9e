#pragma once

// The document's file: which reader a path goes to, reading the stored form
// into a new document, revert, and writing the stored form back over the
// file. The document owns its file role; the names the file goes by and the
// readers a subclass replaces stay virtuals of the document, which this role
// asks.

#include "core/FileManager.h"
#include "core/Object.h"
#include "foundation/FormatRegistry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class Unarchiver;
}
class LayoutDocument;
class ZynDocumentContents;

// The file role is what the formats registry reads into and writes from.
class DocumentFile : public FormatTarget {
public:
    explicit DocumentFile(LayoutDocument& document);
    LayoutDocument& document() const { return document_; }
    ~DocumentFile() override;
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;

    // ---- Opening, reading and revert.
    // The path being opened while an open runs; empty otherwise. One for the
    // process, as opens do not nest.
    static const std::string& currentFileName();
    // Opens the file as a document of the document's class. The document
    // only stands for its class (the caller keeps it and may drop it),
    // except in a revert, where it is the live document that the one read
    // replaces. The document read joins the application delegate's list,
    // which owns it, and gets its first view (shown or not); the answer is
    // that document, or nil (with the "BadDoc" alert) when the file could not
    // be read. After a revert the document is gone when the list owned it.
    LayoutDocument* initFromFile(const std::string& path, bool view, bool forRevert);
    LayoutDocument* initFromFile(const std::string& path, bool view) { return initFromFile(path, view, false); }
    LayoutDocument* initWithContentsOfFile(const std::string& path) { return initFromFile(path, true, false); }
    // Which reader a file's extension goes to: the document's own names, and
    // the other private form (the document's _canInitOtherType).
    bool _canInitPrivateType(const std::string& extension) const;
    LayoutDocument* _initFromPrivateTypeFile(const std::string& path, bool view, bool forRevert);
    // What the document's readers of other and foreign files do unless a
    // subclass reads them itself.
    static bool _canInitOtherType(const std::string& extension);
    LayoutDocument* _initFromOtherTypeFile(const std::string& path, bool view, bool forRevert);
    LayoutDocument* _initFromAlienTypeFile(const std::string& path, bool view, bool forRevert);
    // The stored document in the data, read into a new document of the
    // document's class and completed (documentDidRead); nil when the data is
    // damaged, refused or not a document. preOS: the archive of an old
    // package, read as the package's version.
    std::unique_ptr<LayoutDocument> initFromStream(std::string_view data, bool preOS);
    std::unique_ptr<LayoutDocument> loadFromStream(std::string_view data, bool preOS);
    // The same, the bytes handed over: their memory goes back to the system
    // as they are read.
    std::unique_ptr<LayoutDocument> initFromStream(kit::FileBytes&& data, bool preOS);
    // What the read of the document's archive left that nothing claimed,
    // kept as long as the document.
    const std::vector<std::unique_ptr<kit::Object>>& keptFromReading() const { return keptFromReading_; }
    // The "MissingFiles" alert when linked files are missing.
    void _warnForBadGraphicLinks();
    // Reads the file again into a new document that takes over the
    // document's windows and list place; asks first when there are unsaved
    // changes. True when a revert ran. The document (and this role) is freed
    // when the list owned it.
    bool revert(kit::Object* sender);
    // The file's modification date when it was last read or written
    // (seconds since 1970); none for a new document.
    const std::optional<double>& lastModifyTime() const { return lastModifyTime_; }
    void setLastModifyTime(std::optional<double> time) { lastModifyTime_ = time; }

    // Foreign contents being imported into the document (owned); nil for
    // none.
    ZynDocumentContents* activeDocumentContents() const { return activeDocumentContents_.get(); }
    void setActiveDocumentContents(std::unique_ptr<ZynDocumentContents> contents);
    std::unique_ptr<ZynDocumentContents> takeActiveDocumentContents();

    // ---- Writing.
    // The document's saveFile: writes the stored form to the path: over the
    // document's own file after checking it did not change on disk since,
    // keeping the old one as path~ (a second link to it, or a copy) until
    // the new one is complete and only when backups are wanted; the file at
    // path is never removed or renamed before the new one is complete.
    bool saveFile(const std::string& path, bool withBackup);
    bool writeToPath(const std::string& path) { return writeArchive(path); }
    // The rest of the document's documentDidSave, after the base
    // document's.
    void documentDidSave();
    // While set, what the document reads (a template becoming a new
    // document) has its date and time tokens made fixed.
    bool convertToFixedTokens() const { return convertToFixedTokens_; }
    void setConvertToFixedTokens(bool flag) { convertToFixedTokens_ = flag; }
    // Set when a write of the document refreshed an updating token, until
    // documentDidSave lays the refreshed paragraphs out again.
    bool hasUpdatingTokens() const { return hasUpdatingTokens_; }
    void doDataLinkSave(kit::Object* sender) { (void)sender; }
    // Saving in the foreign format the document records (RTF, RTFD, plain
    // text...) through the row of the formats registry that writes it. The
    // status is 0 when the file was written; without such a row it is 5 (no
    // filter for the type) and nothing is written. lostData (may be null)
    // tells whether a written file lacks something the document holds.
    int saveForeignFile(const std::string& path, bool withBackup, bool* lostData = nullptr);

private:
    std::unique_ptr<LayoutDocument> loadFromDecoder(kit::Unarchiver& unarchiver, bool preOS);
    // A kept list names none of the objects others own: they may free them
    // (a word deleted in an edit), and a document's lists of words would
    // keep a pointer for every word.
    void dropOthersObjectsFromKeptLists();
    LayoutDocument* revertFromData(std::string_view data, bool isPackage);
    bool writeArchive(const std::string& path);

    LayoutDocument& document_;
    // Objects of the archive the document was read from that nothing
    // claimed: items, styles and words may still point at them. The document
    // declares its file role first, so they go last.
    std::vector<std::unique_ptr<kit::Object>> keptFromReading_;
    std::optional<double> lastModifyTime_;
    bool convertToFixedTokens_ = false;
    bool hasUpdatingTokens_ = false;
    std::unique_ptr<ZynDocumentContents> activeDocumentContents_;
};
