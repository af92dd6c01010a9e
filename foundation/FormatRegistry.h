#pragma once

// The formats the program reads and writes besides its own stored form, one
// row each: its name, the pasteboard types it reads, its file extensions, a
// test of a file's first bytes, and its read, open and write. Paste, open,
// Save To and Place ask the registry, so a new format is one row and its
// reader. The application delegate owns the registry; the import bundle
// adds its rows when the delegate takes in the bundle.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Services;

// What a format reads into or writes: a document, or the records of a
// mail merge. A row's operations take the kind they know and refuse any
// other (nothing read, nothing written).
class FormatTarget {
public:
    virtual ~FormatTarget();
};

struct Format {
    // Reads data, as it came under the pasteboard type, at the target's
    // insertion point (paste, Place); nil data reads nothing. The bytes are
    // shared with the pasteboard, not copied: a large paste is held once.
    // lostData tells whether the target could not hold all of it.
    using Read = std::function<bool(FormatTarget& target, const std::string& type,
                                    const std::shared_ptr<const std::string>& data, bool* lostData)>;
    // Reads the file at path into the target: a document being opened (it
    // holds the file's contents already) or the records of a merge.
    using Open = std::function<bool(FormatTarget& target, const std::string& path, bool* lostData)>;
    // Writes the target to path in the save type it records; the status is
    // 0 when the file was written.
    using Write = std::function<int(FormatTarget& target, const std::string& path, bool withBackup, bool* lostData)>;

    std::string name;
    // The types it reads from a pasteboard, the richest first.
    std::vector<std::string> pboardTypes;
    // Its types may also be made by the pasteboard's filter services from
    // what the pasteboard holds.
    bool throughFilters = false;
    // Lower case, without the dot.
    std::vector<std::string> extensions;
    // Its files are folders (packages): opened as documents, not looked into.
    bool folders = false;
    // The save types a document records that the row writes.
    std::vector<std::string> saveTypes;
    // It also writes every save type no row names (the filter services make
    // those from it).
    bool writesOtherTypes = false;
    // Whether a file's first bytes are of this format; empty when they do
    // not tell.
    std::function<bool(std::string_view head)> sniff;
    Read read;
    Open open;
    Write write;
};

class FormatRegistry {
public:
    // Appends the row, or puts it in the place of the row of the same name.
    void addFormat(Format format);
    void removeFormat(std::string_view name);
    const std::vector<Format>& formats() const { return formats_; }

    // nil for none.
    const Format* formatNamed(std::string_view name) const;
    // The first row that reads the pasteboard type.
    const Format* formatForPboardType(std::string_view type) const;
    // By the extension, in any case, with or without its dot.
    const Format* formatForExtension(std::string_view extension) const;
    // The first row whose test takes the bytes.
    const Format* formatForContents(std::string_view head) const;
    // The row that writes the save type: the one naming it, else the one
    // that writes the others.
    const Format* formatForSaveType(std::string_view saveType) const;
    // The types paste looks for, in the order it prefers them: each
    // reading row's types in row order, each once.
    std::vector<std::string> pasteTypes() const;

private:
    std::vector<Format> formats_;
};

// The owner of the program's formats (the application delegate).
class FormatRegistryOwner {
public:
    virtual ~FormatRegistryOwner();
    virtual FormatRegistry& formatRegistry() = 0;
};

// A loaded bundle's principal object that brings formats.
class FormatProvider {
public:
    virtual ~FormatProvider();
    virtual void provideFormats(FormatRegistry& formats) const = 0;
};

// The formats of the program whose services these are; nil without services
// that have them (tools, some tests).
FormatRegistry* applicationFormats(Services* services);
