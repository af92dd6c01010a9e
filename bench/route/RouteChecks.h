#pragma once

// What a route's run checks after its measurement: that the document holds
// every word of the text it was made from, in order, how many pages it has
// and how many words the layout split across lines; and the process's own
// memory figures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class LayoutDocument;
class TextFlow;

namespace route {

// The words of a text: its runs of bytes between white space.
std::vector<std::string> wordsOf(const std::string& text);

// The flow that holds the document's running text: the one with the most
// words.
TextFlow* mainFlow(const LayoutDocument& document);

// The flow's words in order, in UTF-8 as the text's: its words' texts,
// special words (tabs, page numbers) left out.
std::vector<std::string> wordsOf(const TextFlow& flow);

// How often the text stands in the flow's words (each word on its own, the
// occurrences apart), read as a search reads them.
long occurrences(const TextFlow& flow, const std::string& text);

// The words with every occurrence of `from` in each made `to`, as Replace
// All makes them.
std::vector<std::string> replaced(std::vector<std::string> words, const std::string& from, const std::string& to);

// Words one after another, each ended by a line feed: the form in which
// the checks of a long text keep it (a vector of strings takes some 40
// bytes a word more, which the process's peak would show).
struct Words {
    std::string joined;
    std::size_t count = 0;
};
Words joinedWordsOf(const std::string& text);
Words joinedWordsOf(const TextFlow& flow);
Words replaced(Words words, const std::string& from, const std::string& to);

// The words of a text as their count and a digest of them in order, taken
// a piece at a time: a check of a long document that holds no copy of its
// words (the process's peak would show it). Equal digests say every word
// arrived, in order; compareWords says where two texts differ.
struct WordDigest {
    std::size_t count = 0;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    bool operator==(const WordDigest&) const = default;
};
// Of the text in the file, every occurrence of `from` in each word made
// `to` as Replace All makes it (none for an empty `from`).
WordDigest wordDigestOfFile(const std::string& path, const std::string& from = {}, const std::string& to = {});
WordDigest wordDigestOf(const TextFlow& flow);

// Words the layout cut into pieces on more than one line.
int splitWords(const TextFlow& flow);

// "every word arrived" or where the first difference is.
struct WordComparison {
    bool same = false;
    std::size_t expected = 0;
    std::size_t found = 0;
    std::string verdict;
};
WordComparison compareWords(const std::vector<std::string>& expected, const std::vector<std::string>& found);
WordComparison compareWords(const Words& expected, const Words& found);
// The flow's words against those of the text file, every occurrence of
// `from` in each made `to`: their digests, and the words themselves only
// where those differ, to say where.
WordComparison compareWordsWithFile(const std::string& path, const TextFlow& flow, const std::string& from = {},
                                    const std::string& to = {});

// The process's peak and current resident memory, in MiB (/proc/self/status).
double peakResidentMiB();
double residentMiB();
// Pages the system has handed the process so far (minor faults): the cost
// of memory written for the first time.
long memoryFaults();

} // namespace route
