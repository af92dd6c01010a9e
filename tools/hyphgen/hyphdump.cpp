// Writes the points the hyphenator gives every word of some word lists, in
// every language that has tables, plus words made to strain the root rules
// (runs of one letter, only consonants or only vowels, codes outside the
// alphabet, long compounds), one binary file per language. Two builds of the
// engine that must agree are compared with cmp over their outputs; a word
// that differs is found with --text.
//
//   hyphdump RESOURCES OUTDIR [--text] WORDLIST...

#include "spelling/hyph.h"
#include "spelling/hyph_internal.h"
#include "tools/hyphgen/runningtext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Class codes of a lower-cased word, empty when a letter is not the
// language's.
std::string codesOf(const std::unordered_map<uint32_t, int> &codeOf, const std::u32string &chars)
{
    std::string out;
    for (uint32_t ch : chars) {
        auto it = codeOf.find(ch);
        if (it == codeOf.end() || !it->second)
            return {};
        out.push_back((char)it->second);
    }
    return out;
}

struct Random {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (uint32_t)(state >> 33);
    }
};

// Words the lists do not hold: long runs that use up the rules' budget,
// letters of one kind only, codes no letter has, compounds of listed words.
void addMadeWords(int language, const std::vector<std::string> &listed, std::vector<std::string> &out)
{
    int count;
    const uint32_t *alpha = hyph_alphabet(language, &count);
    std::string vowels, consonants, letters;
    for (int i = 0; i < count; i++) {
        if (!alpha[i])
            continue;
        letters.push_back((char)(i + 1));
        (hyph_is_vowel(alpha[i]) ? vowels : consonants).push_back((char)(i + 1));
    }
    const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 31, 32, 33, 48, 64, 100, 128, 200, 254, 255};
    for (int n : lengths) {
        for (int c = 0; c < 64; c++)
            out.push_back(std::string((size_t)n, (char)c));
        for (const std::string *set : {&vowels, &consonants, &letters})
            for (size_t shift = 0; shift < set->size() && !set->empty(); shift++) {
                std::string w;
                for (int i = 0; i < n; i++)
                    w.push_back((*set)[(shift + (size_t)i) % set->size()]);
                out.push_back(w);
            }
    }
    Random rnd{0x9E3779B97F4A7C15ull ^ (uint64_t)language};
    for (int k = 0; k < 100000; k++) {
        int n = 1 + (int)(rnd.next() % (k % 4 == 0 ? 254 : 24));
        std::string w;
        const std::string &set = k % 3 == 0 ? letters : k % 3 == 1 ? vowels : consonants;
        for (int i = 0; i < n; i++)
            w.push_back(k % 5 == 0 || set.empty() ? (char)(rnd.next() % 64) : set[rnd.next() % set.size()]);
        out.push_back(w);
    }
    for (size_t k = 0; k < 100000 && !listed.empty(); k++) {
        std::string w;
        for (int parts = 2 + (int)(rnd.next() % 4); parts > 0; parts--)
            w += listed[rnd.next() % listed.size()];
        out.push_back(w.substr(0, 260));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: hyphdump RESOURCES OUTDIR [--text] WORDLIST...\n");
        return 2;
    }
    HyphSetResourceDir(argv[1]);
    std::string outDir = argv[2];
    bool text = false;
    std::unordered_set<std::u32string> lowered;
    for (int i = 3; i < argc; i++) {
        if (!strcmp(argv[i], "--text")) {
            text = true;
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::u32string w;
            // UTF-8, or ISO 8859-1 where it is not.
            std::vector<uint32_t> chars = hyphref::decodeUtf8(line);
            if (chars.empty())
                chars = hyphref::decodeLatin1(line);
            for (uint32_t ch : chars)
                w.push_back(hyph_lower(ch));
            if (!w.empty())
                lowered.insert(w);
        }
    }
    // One order for every build.
    std::vector<std::u32string> lines(lowered.begin(), lowered.end());
    std::sort(lines.begin(), lines.end());
    std::unordered_set<uint32_t> chars;
    for (const std::u32string &w : lines)
        chars.insert(w.begin(), w.end());
    hyph_set_warnings(0);
    for (int language = 0; language < 32; language++) {
        if (InitHyph((uint16_t)language) != 0)
            continue;
        int count;
        const uint32_t *alpha = hyph_alphabet(language, &count);
        std::unordered_map<uint32_t, int> codeOf;
        for (uint32_t ch : chars) {
            int code = 0;
            for (int i = 0; i < count && !code; i++)
                if (alpha[i] == ch)
                    code = i + 1;
            codeOf[ch] = code;
        }
        std::vector<std::string> words;
        for (const std::u32string &line : lines) {
            std::string codes = codesOf(codeOf, line);
            if (!codes.empty())
                words.push_back(codes);
        }
        size_t listed = words.size();
        std::vector<std::string> made;
        addMadeWords(language, words, made);
        words.insert(words.end(), made.begin(), made.end());
        std::string path = outDir + "/points" + std::to_string(language) + (text ? ".txt" : ".bin");
        FILE *f = fopen(path.c_str(), "wb");
        if (!f) {
            perror(path.c_str());
            return 1;
        }
        for (const std::string &w : words) {
            if (w.empty())
                continue;
            if (InitHyph((uint16_t)language) != 0)
                return 1;
            hyphenate((const unsigned char *)w.data(), (const unsigned char *)w.data() + w.size() - 1);
            if (text) {
                for (unsigned char c : w)
                    fprintf(f, "%02x", c);
                for (int i = 0; i < hyph_index; i++)
                    fprintf(f, " %d/%d", hyphens[2 * i], hyphens[2 * i + 1]);
                fputc('\n', f);
            } else {
                unsigned char n = (unsigned char)hyph_index;
                fwrite(&n, 1, 1, f);
                fwrite(hyphens, 1, 2 * (size_t)hyph_index, f);
            }
        }
        fclose(f);
        printf("language %d: %zu listed words, %zu made, %zu compared\n", language, listed, made.size(), words.size());
        fflush(stdout);
    }
    return 0;
}
