/*
 * Checks that a laid-out document's main text flow holds every word of its source text, in order,
 * and reads the process's memory figures. eachText turns each non-special word of a flow into
 * UTF-8 and follows every word with a space. The same split at white space then feeds one of three
 * forms: a vector of strings, one string of words each ended by a line feed, or a running FNV-1a
 * digest. compareWordsWithFile compares digests first and builds the joined forms only when they
 * differ, to say where. Memory figures come from /proc/self/status, /proc/self/smaps and
 * getrusage.
 */
#include "RouteChecks.h"

#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordPass.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

namespace route {

namespace {

// Any control byte counts as white space; bytes of 0x80 and up are letters, so UTF-8 sequences
// stay inside words.
bool isSpace(unsigned char c) { return c <= ' '; }

// Every occurrence of `from` in the word made `to`, as Replace All makes it.
void replaceEach(std::string& word, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted `to`, so a `to` containing `from` is not replaced
    // again: "a" to "aa" in "ab" gives "aab". Both callers skip an empty `from`.
    for (std::size_t at = word.find(from); at != std::string::npos; at = word.find(from, at + to.size()))
        word.replace(at, from.size(), to);
}

// A line feed is added only right after a letter, so leading space and runs of white space add
// nothing. A word still open at the end of one piece goes on into the next piece.
void addWords(Words& out, const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!isSpace(c)) {
            out.joined += char(c);
        } else if (!out.joined.empty() && out.joined.back() != '\n') {
            out.joined += '\n';
            ++out.count;
        }
    }
}

// Closes a last word with no white space after it: "a b" leaves "a\nb" from addWords and becomes
// "a\nb\n" with count 2.
void endWords(Words& out)
{
    if (!out.joined.empty() && out.joined.back() != '\n') {
        out.joined += '\n';
        ++out.count;
    }
}

// `pending` carries a word cut between two pieces of text; the caller pushes what is left after
// the last piece.
void addWords(std::vector<std::string>& out, std::string& pending, const char* text, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (isSpace(c)) {
            if (!pending.empty())
                out.push_back(std::move(pending));
            pending.clear();
        } else {
            pending += char(c);
        }
    }
}

// Hands the flow's text to add a word at a time, as UTF-8 (the letters are
// the documents' set), each word followed by the gap the layout puts after
// it. A check must not leave a long document bigger than its read did.
template <typename Add>
void eachText(const TextFlow& flow, Add add)
{
    std::string utf8;
    for (const TextParagraph* paragraph : TextWordPass(flow)) {
        for (const auto& word : paragraph->wordList()) {
            if (!word->isSpecial()) {
                utf8 = kit::toUTF8(kit::Encoding::NeXTSTEP,
                                   std::string_view(word->text(), std::size_t(word->textLength())));
                add(utf8.data(), utf8.size());
            }
            // The gap follows special words too, so the words on either side of a tab stay apart.
            add(" ", 1);
        }
    }
}

// Takes words a piece of text at a time into a digest: FNV-1a over each
// word's bytes and a line feed, as the joined form would hold them.
class WordDigester {
public:
    // An empty `from` means no replacement.
    WordDigester(std::string from, std::string to) : from_(std::move(from)), to_(std::move(to)) {}
    void add(const char* text, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (!isSpace(c))
                word_ += char(c);
            else
                endWord();
        }
    }
    // Call once, after the last add: it closes a word the text did not end with white space.
    WordDigest end()
    {
        endWord();
        return digest_;
    }

private:
    void endWord()
    {
        if (word_.empty())
            return;
        if (!from_.empty())
            replaceEach(word_, from_, to_);
        for (const char c : word_)
            mix(static_cast<unsigned char>(c));
        // The line feed after each word makes "ab","c" digest differently from "a","bc", and
        // matches the bytes of the joined form.
        mix('\n');
        ++digest_.count;
        word_.clear();
    }
    void mix(unsigned char byte)
    {
        digest_.hash ^= byte;
        // The 64-bit FNV prime; the start value is WordDigest's default hash.
        digest_.hash *= 0x100000001b3ULL;
    }
    std::string from_, to_, word_;
    WordDigest digest_;
};

// Reads a line such as "VmHWM:   2048 kB"; stod skips the spaces and stops at " kB", giving 2.0.
// Gives 0 when the field is missing or the file can't be read.
double statusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::stod(line.substr(key.size())) / 1024.0; // kB
    return 0;
}

} // namespace

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> out;
    std::string pending;
    addWords(out, pending, text.data(), text.size());
    if (!pending.empty())
        out.push_back(std::move(pending));
    return out;
}

long occurrences(const TextFlow& flow, const std::string& text)
{
    if (text.empty())
        return 0;
    long count = 0;
    TextWordPass pass(flow);
    for (TextParagraph* paragraph : pass)
        for (const auto& word : paragraph->wordList()) {
            // A negative textLength counts as an empty word. The raw word bytes are searched, not
            // the UTF-8 form.
            const std::string_view letters(word->text(), std::size_t(std::max(0, int(word->textLength()))));
            // Each search resumes after a match, so overlaps count once: "aa" in "aaa" counts 1.
            for (std::size_t at = letters.find(text); at != std::string_view::npos;
                 at = letters.find(text, at + text.size()))
                ++count;
        }
    return count;
}

std::vector<std::string> replaced(std::vector<std::string> words, const std::string& from, const std::string& to)
{
    if (from.empty())
        return words;
    for (std::string& word : words)
        replaceEach(word, from, to);
    return words;
}

TextFlow* mainFlow(const LayoutDocument& document)
{
    TextFlow* best = nullptr;
    std::size_t most = 0;
    for (TextFlow* flow : document.flows()) {
        std::size_t words = 0;
        for (const auto& paragraph : flow->paragraphList())
            words += std::size_t(paragraph->wordCount());
        // `!best` takes the first flow even with no words; on a tie the earlier flow stays. With
        // no flows the result is null.
        if (!best || words > most) {
            best = flow;
            most = words;
        }
    }
    return best;
}

std::vector<std::string> wordsOf(const TextFlow& flow)
{
    std::vector<std::string> out;
    std::string pending;
    eachText(flow, [&](const char* text, std::size_t length) { addWords(out, pending, text, length); });
    if (!pending.empty())
        out.push_back(std::move(pending));
    return out;
}

Words joinedWordsOf(const std::string& text)
{
    Words out;
    addWords(out, text.data(), text.size());
    endWords(out);
    return out;
}

Words joinedWordsOf(const TextFlow& flow)
{
    Words out;
    eachText(flow, [&](const char* text, std::size_t length) { addWords(out, text, length); });
    endWords(out);
    return out;
}

WordDigest wordDigestOfFile(const std::string& path, const std::string& from, const std::string& to)
{
    WordDigester digester(from, to);
    std::ifstream in(path, std::ios::binary);
    // Reads 1 MiB pieces, so the file is never held whole; the digester carries a word across
    // piece boundaries.
    std::string piece(1 << 20, '\0');
    // The last, short read sets eof, but gcount still holds its bytes, so they are digested before
    // the loop stops. A file that can't be opened digests as no words.
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        digester.add(piece.data(), std::size_t(in.gcount()));
    }
    return digester.end();
}

WordDigest wordDigestOf(const TextFlow& flow)
{
    WordDigester digester({}, {});
    eachText(flow, [&](const char* text, std::size_t length) { digester.add(text, length); });
    return digester.end();
}

Words replaced(Words words, const std::string& from, const std::string& to)
{
    // A word holds no line feed: no occurrence runs from one into the next.
    if (from.empty() || from.find('\n') != std::string::npos)
        return words;
    std::string out;
    out.reserve(words.joined.size());
    std::size_t start = 0;
    // Each word ends with a line feed and `from` holds none, so every match lies inside one word,
    // as if replaced word by word. The search runs on the untouched joined text, so inserted text
    // is never searched again.
    for (std::size_t at = words.joined.find(from); at != std::string::npos; at = words.joined.find(from, start)) {
        out.append(words.joined, start, at - start);
        out += to;
        start = at + from.size();
    }
    out.append(words.joined, start, std::string::npos);
    words.joined = std::move(out);
    return words;
}

WordComparison compareWords(const Words& expected, const Words& found)
{
    WordComparison result;
    result.expected = expected.count;
    result.found = found.count;
    const std::string& a = expected.joined;
    const std::string& b = found.joined;
    result.same = a == b;
    if (result.same) {
        result.verdict = "every word arrived, in order";
        return result;
    }
    // The first word that differs, counted by the line feeds before it.
    const std::size_t differs = std::size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    // When no line feed comes before the difference, rfind gives npos and npos+1 wraps to 0, the
    // first word.
    const std::size_t start = differs == 0 ? 0 : a.rfind('\n', differs - 1) + 1;
    const std::size_t index = std::size_t(std::count(a.begin(), a.begin() + std::ptrdiff_t(start), '\n'));
    auto wordAt = [start](const std::string& words) { return words.substr(start, words.find('\n', start) - start); };
    // Both texts agree up to the difference, so start begins a word in each; start equals a text's
    // size only where that text ran out, e.g. b="ab\n" against the a above gives the document ends
    // after word 1, before "cd".
    if (start < a.size() && start < b.size())
        result.verdict = "word " + std::to_string(index + 1) + " is \"" + wordAt(b) + "\", not \"" + wordAt(a) + "\"";
    else if (start < a.size())
        result.verdict = "the document ends after word " + std::to_string(index) + ", before \"" + wordAt(a) + "\"";
    else
        result.verdict = "the document has more words than the text, from \"" + wordAt(b) + "\" on";
    return result;
}

WordComparison compareWordsWithFile(const std::string& path, const TextFlow& flow, const std::string& from,
                                    const std::string& to)
{
    const WordDigest expected = wordDigestOfFile(path, from, to);
    const WordDigest found = wordDigestOf(flow);
    // Equal digests are taken as equal words, with no copy of the words held; only a difference
    // reads the whole file and builds both joined forms.
    if (expected == found)
        return {true, expected.count, found.count, "every word arrived, in order"};
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the file's text is replaced: the flow is expected to hold the replaced words already.
    return compareWords(replaced(joinedWordsOf(text), from, to), joinedWordsOf(flow));
}

int splitWords(const TextFlow& flow)
{
    int split = 0;
    for (const TextParagraph* paragraph : TextWordPass(flow))
        for (const auto& word : paragraph->wordList())
            if (word->numWordPieces() > 1)
                ++split;
    return split;
}

WordComparison compareWords(const std::vector<std::string>& expected, const std::vector<std::string>& found)
{
    WordComparison result;
    result.expected = expected.size();
    result.found = found.size();
    std::size_t i = 0;
    // i ends as the length of the shared prefix; the cases below read the same as in the joined
    // compareWords.
    while (i < expected.size() && i < found.size() && expected[i] == found[i])
        ++i;
    result.same = i == expected.size() && i == found.size();
    if (result.same) {
        result.verdict = "every word arrived, in order";
    } else if (i < expected.size() && i < found.size()) {
        result.verdict = "word " + std::to_string(i + 1) + " is \"" + found[i] + "\", not \"" + expected[i] + "\"";
    } else if (i < expected.size()) {
        result.verdict = "the document ends after word " + std::to_string(i) + ", before \"" + expected[i] + "\"";
    } else {
        result.verdict = "the document has more words than the text, from \"" + found[i] + "\" on";
    }
    return result;
}

double peakResidentMiB()
{
    // Where the memory is, mapping by mapping, when asked for: the file
    // named by SCRIVLY_ROUTE_SMAPS gets the process's smaps as the peak is
    // read.
    if (const char* path = std::getenv("SCRIVLY_ROUTE_SMAPS")) {
        // The smaps copy is taken before VmHWM is read, at the same point in the run.
        std::ifstream in("/proc/self/smaps", std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
    }
    return statusMiB("VmHWM");
}
double residentMiB() { return statusMiB("VmRSS"); }

long memoryFaults()
{
    rusage usage{};
    // ru_minflt counts minor faults, pages mapped without reading from disk.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

} // namespace route
