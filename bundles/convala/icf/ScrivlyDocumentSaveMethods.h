#pragma once

// Saving a document in a foreign format: the document rendered as RTFD,
// RTF or plain text (through its RTF and the filter service that turns RTF
// into text) and written to the path through a temporary file renamed into
// place, as native saves are. RTF goes to the temporary file in pieces as
// it is made; RTFD and plain text are made in memory, then written whole.
// Every other save type is the interchange format, or made from it by the
// filter services.

#include <cstddef>
#include <string>

class LayoutDocument;

struct ScrivlyDocumentSaveMethods {
    static constexpr const char* RTFDFormat = "Rich Text Format Directory (rtfd)";
    static constexpr const char* RTFFormat = "Rich Text Format (rtf)";
    static constexpr const char* ASCIIFormat = "ascii";

    // Statuses: written, the write failed, no filter offers the type, the
    // filter's answer could not be read.
    static constexpr int Written = 0;
    static constexpr int WriteFailed = 3;
    static constexpr int NoConverter = 5;
    static constexpr int BadConversion = 6;

    // The save type: the file format the document records.
    static std::string saveTypeOf(const LayoutDocument& document);
    // Writes the document to the path in its save type; shows nothing and
    // answers the status. withBackup is the write's "atomically" flag; the
    // write is atomic either way. lostData (may be null) is set when the
    // format could not carry everything: characters none of the interchange
    // format's code pages has; pictures placed on the pages, which RTF and
    // RTFD leave out.
    static int saveForeignFile(LayoutDocument& document, const std::string& path, bool withBackup,
                               bool* lostData = nullptr);
    // The RTF save: the document's RTF goes on to the new file in pieces of
    // about pieceSize as it is made. A write that fails leaves what was at
    // the path as it was.
    static constexpr std::size_t RTFPieceSize = std::size_t(1) << 20;
    static int saveRTF(const LayoutDocument& document, const std::string& path,
                       std::size_t pieceSize = RTFPieceSize);
};
