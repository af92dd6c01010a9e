#pragma once

// The root of a document's stored form: writing its fields and reading them
// back, for the document and for subclasses with a root of their own. The
// document owns it.

#include <memory>
#include <utility>
#include <vector>

namespace kit {
class Coder;
class Object;
}
class Guide;
class Item;
class LayoutDocument;
class Page;
class Strings;
class TextWordSpecial;

// The stored document's version is above what this program writes: asks
// whether to open it anyway (true) or not.
bool checkVersion(const Strings* strings, float version);

class DocumentArchive {
public:
    explicit DocumentArchive(LayoutDocument& document) : document_(document) {}
    ~DocumentArchive();
    DocumentArchive(const DocumentArchive&) = delete;
    DocumentArchive& operator=(const DocumentArchive&) = delete;

    // What the root read, before the document takes it.
    struct ReadRoot {
        kit::Object* units = nullptr;
        kit::Object* styles = nullptr;
        kit::Object* printInfo = nullptr;
        std::vector<Item*> masters;
        std::vector<Guide*> guides;
        std::vector<Page*> pages;
        std::vector<TextWordSpecial*> headers;
        std::vector<TextWordSpecial*> footers;
        std::vector<TextWordSpecial*> footnotes;
        std::vector<Item*> named;
        std::vector<std::pair<int, Item*>> serials;
        kit::Object* activeFlow = nullptr;
    };

    // The document's own root: its fields, then its object links. Nil when
    // the user refused a newer file.
    void encode(kit::Coder& coder) const;
    kit::Object* decode(kit::Coder& coder);

    // The document-wide version, which becomes the coder's unless an old
    // package's preset stands; false when the user refused a newer file.
    bool readDocumentVersion(kit::Coder& coder);
    // The framework's record after the version.
    kit::Object* initWithCurrentCoder(kit::Coder& coder);
    // The fields of the layout document in the stored form, before a
    // subclass's.
    void encodeLayoutFields(kit::Coder& coder) const;
    // The object links, after every other field of the document (a file
    // written before they were kept has none).
    void encodeObjectLinks(kit::Coder& coder) const;
    void decodeObjectLinks(kit::Coder& coder);
    // The serial-number table of files from 2.21 up to 3.0.
    void readObjectLinks(kit::Coder& coder);
    void readObjectLinks(kit::Coder& coder, ReadRoot& read);
    void readNumberingTable(kit::Coder& coder);
    void adoptReadObjects(kit::Coder& coder, ReadRoot& read);
    // Stored lists checked for the class of their elements (a damaged file
    // raises).
    static std::vector<Item*> decodeItemList(kit::Object* object, const char* what);
    static std::vector<Guide*> decodeGuideList(kit::Object* object);
    static std::vector<Page*> decodePageList(kit::Object* object);
    static std::vector<TextWordSpecial*> decodeMarkerList(kit::Object* object, const char* what, int type);
    static void decodeUnitsAndStyles(kit::Object* units, kit::Object* styles, ReadRoot& read);

private:
    kit::Object* initWithOldCoder(kit::Coder& coder, float version);

    LayoutDocument& document_;
    // The serial-number table as written (numbers owned), rebuilt when the
    // table changed, so that every pass of one archive sees the same objects.
    mutable std::unique_ptr<kit::Object> storedSerialTable_;
};
