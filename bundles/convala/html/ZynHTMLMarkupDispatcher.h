#pragma once

// Reads an HTML page from start to end and hands every tag and every run of
// text to the handler registered for it in the shared keyword table: a tag
// under its name in capitals (an end tag with isOff), text under "zyntext".
// It keeps no nesting: what a tag means is its handler's business.
//
// The page is read as HTML reads it. Its bytes are decoded first (by a
// byte-order mark, the page's declaration or its bytes: HTMLCharset), and
// everything delivered is in the documents' character set; a character the
// set lacks is left out and the run notes lost data. Only "<" before a
// letter, "/", "!" or "?" is markup; comments, "<!...>" and "<?...>" are
// dropped whole, CDATA is text, and what a script, a style sheet, the
// title, a text box (TEXTAREA) or a NOSCRIPT in the page's head holds is
// dropped (text in the head ends the head, as in HTML). Quoted
// attribute values may hold ">". Character references are decoded (all of
// HTML's names, decimal and hexadecimal numbers; unknown names stay as
// written). White space collapses to one space between words, and none is
// kept next to a block element's tag; inside PRE it is kept as written,
// each line end as "\n" (a line end just after <pre> is dropped).
//
// Bounds: a tag name over MaxNameLength bytes is unknown (not delivered);
// a tag's parameters keep their first MaxParameterLength bytes and the rest
// of the tag is skipped; entity names over MaxEntityName bytes are text as
// written; a number of more than MaxEntityDigits digits (leading zeros
// aside) names no character and is left out as lost data. The read keeps
// its own buffers, so nothing of one read is left for the next.

#include "bundles/convala/markup/ZynDispatchRun.h"

#include "core/Object.h"
#include "core/WeakLink.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class HTMLMarkupElement;
class HTMLMarkupStream;
class ZynDispatchTable;

class ZynHTMLMarkupDispatcher : public kit::Object {
public:
    static constexpr std::size_t MaxNameLength = 64;
    static constexpr std::size_t MaxParameterLength = 64 * 1024;
    static constexpr std::size_t MaxEntityName = 32;
    static constexpr std::size_t MaxEntityDigits = 8;
    // Preformatted text is handed on at the first line end past this many bytes.
    static constexpr std::size_t PreformattedRunBytes = 64 * 1024;

    // Without a table.
    ZynHTMLMarkupDispatcher() = default;
    explicit ZynHTMLMarkupDispatcher(ZynDispatchTable* table) : dispatchTable_(table) {}

    // Registers the class with the archiver's registry (version 0).
    static void initialize();

    ZynHTMLMarkupDispatcher* initDispatchTable(ZynDispatchTable* table)
    {
        dispatchTable_ = table;
        return this;
    }
    // nil once the table is gone.
    ZynDispatchTable* dispatchTable() const { return dispatchTable_.get(); }

    // Reads the whole stream: the receiver, or nil when there is no table
    // or no stream. Exceptions that handlers raise go on to the caller.
    ZynHTMLMarkupDispatcher* dispatch(HTMLMarkupStream* stream);
    // The same with the caller's run, which handlers find in every element
    // (and which notes lost data).
    ZynHTMLMarkupDispatcher* dispatch(HTMLMarkupStream* stream, ZynDispatchRun& run);

    // Delivers one element by its name; false when nothing handles it.
    bool __dispatch(HTMLMarkupElement& element) const;

    // The characters (UTF-8) of a named reference, written with or
    // without its ";" ("amp;", "lt"); empty for a name HTML does not
    // define (names without ";" are only the legacy ones).
    static std::string_view charForString(std::string_view name);
    // The character of a numeric reference (decimal digits, or hexadecimal
    // ones when hex); none for no character: 0, a surrogate, or above
    // U+10FFFF. The numbers 0x80 to 0x9F are Windows-1252's characters, as
    // HTML reads them.
    static std::optional<char32_t> charForNumeric(std::string_view digits, bool hex = false);
    // Appends a byte of a tag's parameters or of text: white space as one
    // space (none after a space), byte 0 and other control bytes not at
    // all.
    static void appendParamBuffer(std::string& buffer, char c);

    // The elements' names that stand for white space between words.
    static bool isBlockElement(std::string_view upperName);

    std::string className() const override { return "ZynHTMLMarkupDispatcher"; }
    // The table as a conditional object.
    void encodeWithCoder(kit::Coder& coder) const override;
    // Version 0 only; another version reads as nil.
    kit::Object* initWithCoder(kit::Coder& coder) override;

private:
    kit::WeakLink<ZynDispatchTable> dispatchTable_; // shared, not owned
};
