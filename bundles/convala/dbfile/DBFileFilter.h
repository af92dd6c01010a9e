#pragma once

// The filter service that turns delimited text (what spreadsheets and
// databases export: comma-, semicolon- or tab-separated, quoted as RFC 4180
// quotes) into mail-merge data in the interchange markup: the text of each
// field in the documents' set, a FLD code after every field and a REC code
// after every record. The first row names the fields.
//
// Input: a UTF-8 or UTF-16 byte-order mark, else valid UTF-8, else
// Windows-1252. Separator: a tab when the first line has one, else a
// semicolon when it has more semicolons than commas, else a comma. LF, CR LF
// and CR end lines; a line end inside a quoted field stays as one LF; blank
// lines are skipped; an unclosed quote is literal to the end of its line.
// Control bytes other than tab and LF are dropped, so that data cannot forge
// a code; markup that is already interchange markup passes through.

#include <optional>
#include <string>
#include <string_view>

struct DBFileFilter {
    // The pasteboard types it converts between.
    static constexpr const char* FileType = "dbfile";
    static constexpr const char* SourcePboardType = "ZYN FDB pasteboard type";
    static constexpr const char* DataPboardType = "ZYN DB pasteboard type";

    struct Result {
        std::string markup;
        std::size_t substituted = 0; // characters the documents' set lacks, now "?"
    };
    static Result markupOfDelimitedText(std::string_view bytes);

    // Registers the conversions (again: no harm).
    static void registerService();
};
