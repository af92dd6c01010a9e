#include "view/FormatTable.h"

#include "core/Bundle.h"
#include "core/Encoding.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

// Characters allowed in an unquoted entry; a bare entry stops at the first character outside this
// set, so "en-US," yields en-US and leaves the comma for the caller.
bool isBareChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '.' || c == '/' || c == ':' || c == '-' || c == '+';
}

// Single-pass parser over a borrowed string_view: at_ is the one byte cursor that every method
// advances and that fail reports, so the viewed bytes must outlive the Reader.
class Reader {
public:
    explicit Reader(std::string_view text) : s_(text) {}

    // Returns true with a non-empty error when entries were dropped, so a non-empty error alone
    // does not mean failure; "()" yields no entries.
    bool read(std::vector<std::string>& out, std::string& error)
    {
        if (!skipSpace(error))
            return false;
        if (at_ >= s_.size() || s_[at_] != '(')
            return fail(error, "not an array");
        ++at_;
        bool dropped = false;
        for (bool first = true;; first = false) {
            if (!skipSpace(error))
                return false;
            if (at_ >= s_.size())
                return fail(error, "unterminated array");
            if (s_[at_] == ')') {
                ++at_;
                break;
            }
            // After the first entry a comma must come first, and a comma followed by ')' is
            // accepted as a trailing comma, so "(a, b,)" gives two entries.
            if (!first) {
                if (s_[at_] != ',')
                    return fail(error, "a comma is missing");
                ++at_;
                if (!skipSpace(error))
                    return false;
                if (at_ < s_.size() && s_[at_] == ')') {
                    ++at_;
                    break;
                }
            }
            std::string entry;
            if (!readString(entry, error))
                return false;
            // Entries past the limit are still parsed, so syntax errors later in the file are
            // still reported, but they are not kept.
            if (out.size() < FormatTableMaxEntries)
                out.push_back(std::move(entry));
            else
                dropped = true;
        }
        if (!skipSpace(error))
            return false;
        if (at_ != s_.size())
            return fail(error, "text after the array");
        if (dropped)
            error = "more than " + std::to_string(FormatTableMaxEntries) + " entries; the rest are dropped";
        return true;
    }

private:
    bool fail(std::string& error, const std::string& why)
    {
        error = why + " at byte " + std::to_string(at_);
        return false;
    }

    // Fails only on an unterminated block comment; a // comment stops before its newline, which
    // the next pass skips as space.
    bool skipSpace(std::string& error)
    {
        while (at_ < s_.size()) {
            const char c = s_[at_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
                ++at_;
            } else if (s_.substr(at_, 2) == "//") {
                while (at_ < s_.size() && s_[at_] != '\n')
                    ++at_;
            } else if (s_.substr(at_, 2) == "/*") {
                const std::size_t end = s_.find("*/", at_ + 2);
                if (end == std::string_view::npos)
                    return fail(error, "unterminated comment");
                at_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

    // Quoted strings know only the escapes \n, \t, \r, \" and \\; any other byte, including a raw
    // newline or a multibyte UTF-8 sequence, is copied as it is.
    bool readString(std::string& out, std::string& error)
    {
        if (at_ >= s_.size())
            return fail(error, "unterminated array");
        if (s_[at_] == '(' || s_[at_] == '{' || s_[at_] == '<')
            return fail(error, "only strings may be entries");
        if (s_[at_] != '"') {
            const std::size_t start = at_;
            while (at_ < s_.size() && isBareChar(s_[at_]))
                ++at_;
            if (at_ == start)
                return fail(error, "unexpected character");
            out.assign(s_.substr(start, at_ - start));
            return true;
        }
        ++at_;
        while (at_ < s_.size()) {
            const char c = s_[at_++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            // A backslash as the last byte leaves the loop and reports an unterminated string.
            if (at_ >= s_.size())
                break;
            const char e = s_[at_++];
            switch (e) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case '"':
            case '\\': out.push_back(e); break;
            default:
                // Steps back so the reported offset is the escape letter itself, e.g. the q in
                // "a\q".
                --at_;
                return fail(error, "unknown escape");
            }
        }
        return fail(error, "unterminated string");
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

} // namespace

// Sets *error to an empty string on success; on a parse failure, entries read so far are cleared
// and nothing is returned.
std::vector<std::string> readFormatTable(std::string_view bytes, std::string* error)
{
    std::string why;
    std::vector<std::string> entries;
    if (bytes.size() > FormatTableMaxBytes)
        why = "larger than " + std::to_string(FormatTableMaxBytes) + " bytes";
    else if (bytes.find('\0') != std::string_view::npos)
        why = "holds a NUL byte";
    else if (!kit::isWellFormedUTF8(bytes))
        why = "not UTF-8";
    else if (!Reader(bytes).read(entries, why))
        entries.clear();
    if (error)
        *error = why;
    return entries;
}

std::vector<std::string> loadFormatTable(const std::string& name)
{
    const std::string path = kit::Bundle::pathForResource(name, "table");
    if (path.empty()) {
        std::fprintf(stderr, "the format table %s.table is missing\n", name.c_str());
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    // One byte past the limit is enough to know it is too large.
    if (in) {
        bytes.resize(FormatTableMaxBytes + 1);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        // gcount is the number of bytes actually read, so a shorter file shrinks the buffer to its
        // real size.
        bytes.resize(std::size_t(in.gcount()));
    }
    // Reaching end of file sets failbit along with eofbit, which is normal for a file under the
    // limit; only a failure without eof, including a file that did not open, counts as unreadable.
    if (!in && !in.eof()) {
        std::fprintf(stderr, "the format table %s cannot be read\n", path.c_str());
        return {};
    }
    std::string error;
    std::vector<std::string> table = readFormatTable(bytes, &error);
    // The table is returned even after an error is printed; it is non-empty then only when entries
    // were dropped.
    if (!error.empty())
        std::fprintf(stderr, "the format table %s: %s\n", path.c_str(), error.c_str());
    return table;
}
