// Hyphenation quality against libhyphen with Debian's patterns, on the words
// of running text that are in none of the language's word lists and hunspell
// dictionaries (tools/hyphgen/sources.txt), and the speed of pwd_hyphenate.
// Needs the tables in the build's resources folder.

#include "core/Bundle.h"
#include "spelling/hyph.h"
#include "spelling/hyph_internal.h"
#include "tools/hyphgen/hyphref.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// One judged word: bytes is what pwd_hyphenate reads, and Quality compares ref with the breaks it
// finds, position by position over those bytes, where a nonzero ref[j] marks a break before
// position j.
struct Word {
    std::string bytes;              // the documents' character set
    std::vector<unsigned char> ref; // reference breaks before each letter
};

// The table of sources beside the table builder.
const hyphref::Source *sourceOf(int language)
{
    // __FILE__ is this source's compile-time path, so the sources table is found beside the source
    // tree wherever the binary runs; the static reads it once per process.
    static const std::vector<hyphref::Source> sources = [] {
        std::string here = __FILE__;
        return hyphref::readSources(here.substr(0, here.rfind('/')) + "/../tools/hyphgen/sources.txt");
    }();
    // The first entry for the language wins; an unlisted language gives nullptr, which
    // evaluationWords turns into an empty list.
    for (const hyphref::Source &s : sources)
        if (s.language == language)
            return &s;
    return nullptr;
}

// Returns at most limit words with reference breaks, in the cached list's order, or none when the
// language has no source or its reference patterns cannot be opened.
std::vector<Word> evaluationWords(int language, size_t limit)
{
    std::vector<Word> out;
    const hyphref::Source *src = sourceOf(language);
    hyphref::Reference ref;
    if (!src || !ref.open(src->patterns))
        return out;
    // The word list is built once per language and shared by Quality and WordsPerSecond, while the
    // reference patterns are still opened on every call.
    static std::map<int, std::vector<std::string>> cache;
    if (!cache.count(language))
        cache[language] = hyphref::evaluationWords(*src);
    for (const std::string &w : cache[language]) {
        std::vector<uint32_t> chars = hyphref::decodeUtf8(w);
        // Lengths are counted in decoded UTF-8 characters, not bytes, so only words of 6 to 60
        // characters are judged.
        if (chars.size() < 6 || chars.size() > 60)
            continue;
        Word word;
        word.bytes = hyphref::docBytes(language, chars);
        // A word is skipped when it has no bytes in the documents' character set, has no codes, or
        // the reference cannot break it.
        if (word.bytes.empty() || hyphref::codesOf(language, chars).empty() || !ref.breaks(chars, word.ref))
            continue;
        out.push_back(std::move(word));
        if (out.size() >= limit)
            break;
    }
    return out;
}

void initResources()
{
    // Must run before any pwd_hyphenate or InitHyph call, so the tables are looked up in the
    // build's resources folder.
    HyphSetResourceDir(kit::Bundle::resourcePath().c_str());
}

void Quality(benchmark::State &state)
{
    initResources();
    int language = (int)state.range(0);
    std::vector<Word> words = evaluationWords(language, 1000000);
    if (words.empty()) {
        state.SkipWithError("no words to judge: the language's reference patterns cannot be read here");
        return;
    }
    // The counts are reset in each pass, so the counters report one whole pass over the words.
    long tp = 0, fp = 0, fn = 0;
    for (auto _ : state) {
        tp = fp = fn = 0;
        for (const Word &w : words) {
            unsigned char pairs[2 * HYPH_MAX_POINTS];
            int n = pwd_hyphenate((const unsigned char *)w.bytes.data(), (int)w.bytes.size(), pairs, language);
            std::vector<unsigned char> got(w.bytes.size(), 0);
            // Each result is a pair: a byte position, then a kind. Only kinds below 3 count, and a
            // break after position p is stored at p + 1 to match ref. For example, the pair (1, 0)
            // sets got[2]. A break after the last byte is dropped.
            for (int i = 0; i < n; i++)
                if (pairs[2 * i + 1] < 3 && pairs[2 * i] + 1u < got.size())
                    got[pairs[2 * i] + 1] = 1;
            // Position 0 is never judged. Every other position counts once, as a true positive, a
            // false positive or a missed break, and agreeing non-breaks are not counted.
            for (size_t j = 1; j < got.size(); j++) {
                if (got[j] && w.ref[j])
                    tp++;
                else if (got[j])
                    fp++;
                else if (w.ref[j])
                    fn++;
            }
        }
    }
    state.counters["words"] = (double)words.size();
    // With 80 right and 20 wrong breaks, precision is 80 / 100 = 0.8; it is 0 when no break was
    // found at all.
    state.counters["precision"] = tp + fp ? (double)tp / (tp + fp) : 0;
    state.counters["recall"] = tp + fn ? (double)tp / (tp + fn) : 0;
}
// Languages 0 to 7, 9 and 10, one iteration each, because the counters are the result here, not
// the time.
BENCHMARK(Quality)->DenseRange(0, 7)->Arg(9)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

void WordsPerSecond(benchmark::State &state)
{
    initResources();
    int language = (int)state.range(0);
    std::vector<Word> words = evaluationWords(language, 20000);
    if (words.empty()) {
        state.SkipWithError("no words to hyphenate: the language's reference patterns cannot be read here");
        return;
    }
    // Words are taken in turn and wrap around, and the summed point count is kept alive so that no
    // call can be dropped.
    size_t i = 0, points = 0;
    for (auto _ : state) {
        const Word &w = words[i++ % words.size()];
        unsigned char pairs[2 * HYPH_MAX_POINTS];
        points += pwd_hyphenate((const unsigned char *)w.bytes.data(), (int)w.bytes.size(), pairs, language);
    }
    benchmark::DoNotOptimize(points);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WordsPerSecond)->Arg(0)->Arg(5)->Arg(4)->Arg(7);

// Switching between two loaded languages, as a document in two languages does.
void SelectLanguage(benchmark::State &state)
{
    initResources();
    // Both languages are loaded before timing, so the loop measures only the switch: odd k selects
    // 0 and even k selects 5.
    InitHyph(0);
    InitHyph(5);
    int k = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(InitHyph((k++ & 1) ? 0 : 5));
}
BENCHMARK(SelectLanguage);

// The first selection of a language: its group file read and checked.
void FirstSelection(benchmark::State &state)
{
    initResources();
    int language = (int)state.range(0);
    for (auto _ : state) {
        // The forget step runs outside the timer, so each iteration times only the load and check
        // of the group file.
        state.PauseTiming();
        hyph_forget();
        state.ResumeTiming();
        benchmark::DoNotOptimize(InitHyph((uint16_t)language));
    }
}
BENCHMARK(FirstSelection)->Arg(0)->Arg(4)->Arg(5)->Arg(7)->Arg(9)->Unit(benchmark::kMicrosecond);

} // namespace
