// The hyphenator on the tables the build generates (in $SCRIVLY_RESOURCES).

#include "spelling/hyph.h"
#include "spelling/hyph_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<uint32_t> utf8(const std::string &s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : 2;
        uint32_t ch = extra == 0 ? c : extra == 1 ? (c & 0x1F) : (c & 0x0F);
        for (int k = 1; k <= extra && i + k < s.size(); k++)
            ch = (ch << 6) | (s[i + k] & 0x3F);
        out.push_back(ch);
        i += extra + 1;
    }
    return out;
}

// A hyphenated word ("hy-phen") as bytes of the documents' set and the
// breaks before each letter.
bool parse(int language, const std::string &line, std::string &bytes, std::vector<int> &breaks)
{
    bytes.clear();
    breaks.clear();
    bool mark = false;
    for (uint32_t ch : utf8(line)) {
        if (ch == '-') {
            mark = true;
            continue;
        }
        int found = 0;
        for (int c = 1; c < 256 && !found; c++)
            if (hyph_doc_char(language, (unsigned char)c) == ch)
                found = c;
        if (!found)
            return false;
        if (mark)
            breaks.push_back((int)bytes.size());
        bytes.push_back((char)found);
        mark = false;
    }
    return true;
}

// Breaks of weight below 3, as letter offsets.
std::vector<int> goodBreaks(const std::string &bytes, int language)
{
    unsigned char pairs[2 * HYPH_MAX_POINTS];
    int n = pwd_hyphenate((const unsigned char *)bytes.data(), (int)bytes.size(), pairs, language);
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        if (pairs[2 * i + 1] < 3)
            out.push_back(pairs[2 * i] + 1);
    return out;
}

class HyphLanguages : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!getenv("SCRIVLY_RESOURCES"))
            GTEST_SKIP() << "SCRIVLY_RESOURCES is not set";
        HyphSetResourceDir(getenv("SCRIVLY_RESOURCES"));
    }
};

TEST_F(HyphLanguages, RealWords)
{
    struct Case {
        int language;
        const char *word;
    } cases[] = {
        {0, "hy-phen-ation"}, {0, "com-puter"},   {0, "pos-si-bil-ity"}, {0, "un-der-stand"},
        {0, "dic-tio-nary"},  {5, "Bahn-hof"},    {5, "Fens-ter"},       {5, "Wis-sen-schaft"},
        {4, "ma-ga-sin"},     {4, "pa-pe-te-rie"}, {4, "fe-nêtre"},      {4, "or-di-na-teur"},
        {1, "ca-mino"},       {1, "ven-ta-na"},   {1, "or-de-na-dor"},   {2, "fi-ne-stra"},
        {2, "cal-co-la-to-re"}, {3, "ja-ne-la"},  {3, "com-pu-ta-dor"},  {6, "wo-nin-gen"},
        {6, "zie-ken-huis"},  {9, "da-to-rer"},   {10, "vin-du-er"},     {10, "com-pu-te-ren"},
        // Accented letters, whose breaks the tables once learned shifted
        // by a letter, or (Norwegian) never learned at all.
        {4, "élé-va-tion"},   {4, "ré-cu-pé-ra-tion"}, {1, "can-ción"},  {1, "pe-rió-di-co"},
        {7, "erklæ-ring"},    {7, "blå-bærsyl-te-tøy"}, {9, "på-skägg"}, {9, "fö-re-tag"},
        {10, "ær-lig-hed"},   {5, "ver-gnü-gen"},
    };
    for (const Case &c : cases) {
        std::string bytes;
        std::vector<int> expected;
        ASSERT_TRUE(parse(c.language, c.word, bytes, expected)) << c.word;
        EXPECT_EQ(goodBreaks(bytes, c.language), expected) << c.word << " in " << c.language;
    }
}

// Words of running text, outside every word list, once broken into pieces
// that the patterns never make: a lone consonant ("pé-r-la-les",
// "re-ce-p-ção"), or a break inside a consonant cluster.
TEST_F(HyphLanguages, RunningTextWordsBreakAsThePatternsDo)
{
    struct Case {
        int language;
        const char *word;
    } cases[] = {
        {2, "schreib-ver-su-che"}, {2, "scen-den-do-se-li"},      {3, "re-cep-ção"},
        {1, "pér-la-les"},         {0, "base-back-ups"},          {5, "ak-ku-ka-pa-zi-täts-tu-fe"},
        {6, "be-stands-leng-tes"}, {7, "any-thing"},              {9, "an-vänd-ramn"},
        {10, "au-to-re-enab-le"},
    };
    for (const Case &c : cases) {
        std::string bytes;
        std::vector<int> expected;
        ASSERT_TRUE(parse(c.language, c.word, bytes, expected)) << c.word;
        EXPECT_EQ(goodBreaks(bytes, c.language), expected) << c.word << " in " << c.language;
    }
}

// Every language with tables keeps the points it gives these words: short
// and long words of its word list, and runs of only consonants, only vowels
// or one letter, over which the root rules search longest.
TEST_F(HyphLanguages, PointsOfEveryLanguage)
{
    struct Case {
        int language;
        const char *word;
        const char *points;
    } cases[] = {
        {0, "bkscltdmvfnwgpxhqzjrbkscltdmvfnwgpxhqzjr",
         "0/4 1/4 2/4 3/4 4/4 5/1 6/1 7/4 8/4 9/4 10/1 11/4 12/1 13/4 14/1 15/4 16/4 17/4 18/4 "
         "19/1 20/4 21/4 22/4 23/4 24/4 25/1 26/1 27/4 28/4 29/4 30/1 31/4 32/1 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {0, "aoéeuêiyaoéeuêiyaoéeuêiyaoéeuêiyaoéeuêiy",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {0, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {0, "bidarkas", "0/4 1/4 2/4 3/4 4/4 5/4 6/4"},
        {0, "eying", "0/4 1/1 2/4 3/4"},
        {0, "amphibologies", "0/4 1/1 2/4 3/4 4/1 5/4 6/4 7/4 8/1 9/4 10/4 11/4"},
        {0, "clinicopathological", "0/4 1/4 2/4 3/1 4/1 5/4 6/1 7/4 8/4 9/4 10/4 11/1 12/4 13/4 14/1 15/1 16/4 17/4"},
        {0, "pevsner", "0/4 1/4 2/4 3/1 4/4 5/4"},
        {0, "headstand", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4"},
        {0, "dumont", "0/4 1/1 2/4 3/4 4/4"},
        {0, "unthankfully", "0/4 1/1 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4"},
        {1, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm",
         "0/4 1/4 2/1 3/1 4/1 5/4 6/4 7/1 8/4 9/1 10/4 11/4 12/1 13/4 14/4 15/4 16/1 17/1 18/1 "
         "19/4 20/1 21/4 22/4 23/4 24/1 25/1 26/1 27/4 28/4 29/1 30/4 31/1 32/4 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {1, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü",
         "0/4 1/1 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/1 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/1 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/1 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {1, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {1, "cañería", "0/4 1/1 2/4 3/1 4/4 5/4"},
        {1, "silba", "0/4 1/4 2/1 3/4"},
        {1, "plantación", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/4 8/4"},
        {1, "broceo", "0/4 1/4 2/1 3/4 4/4"},
        {1, "emporitano", "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/4 8/4"},
        {1, "perfunctoria", "0/4 1/4 2/1 3/4 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {1, "chafarrinada", "0/4 1/4 2/1 3/4 4/1 5/4 6/4 7/1 8/4 9/1 10/4"},
        {1, "fitopatología", "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/1 10/4 11/4"},
        {2, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm",
         "0/4 1/1 2/4 3/1 4/1 5/4 6/1 7/1 8/1 9/4 10/1 11/4 12/4 13/1 14/1 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/1 22/4 23/1 24/4 25/1 26/1 27/4 28/1 29/1 30/1 31/4 32/1 33/4 34/4 35/1 "
         "36/1 37/4 38/4"},
        {2, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {2, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {2, "inauguravano", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/1 10/4"},
        {2, "imbrunirebbe", "0/4 1/1 2/4 3/4 4/1 5/4 6/1 7/4 8/4 9/1 10/4"},
        {2, "identificavate", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/1 10/4 11/1 12/4"},
        {2, "patriote", "0/4 1/4 2/4 3/4 4/4 5/1 6/4"},
        {2, "ravvivaste", "0/4 1/4 2/1 3/4 4/1 5/4 6/1 7/4 8/4"},
        {2, "credessi", "0/4 1/4 2/1 3/4 4/4 5/1 6/4"},
        {2, "mulino", "0/4 1/1 2/4 3/1 4/4"},
        {2, "andate", "0/4 1/1 2/4 3/1 4/4"},
        {3, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {3, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/1 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/1 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/1 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {3, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {3, "contratestemunharem", "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4 8/1 9/4 10/1 11/4 12/1 13/4 14/4 15/1 16/4 17/4"},
        {3, "temperanças", "0/4 1/4 2/1 3/4 4/1 5/4 6/4 7/1 8/4 9/4"},
        {3, "orçamentaria", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {3, "goelada", "0/4 1/1 2/1 3/4 4/1 5/4"},
        {3, "barulhasses", "0/4 1/1 2/4 3/1 4/4 5/4 6/4 7/1 8/4 9/4"},
        {3, "arrecadaríamos", "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4 10/1 11/4 12/4"},
        {3, "dumont", "0/4 1/1 2/4 3/4 4/4"},
        {3, "frotas", "0/4 1/4 2/1 3/4 4/4"},
        {4, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm",
         "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/1 26/4 27/1 28/4 29/1 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {4, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {4, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {4, "dévêtîmes", "0/4 1/1 2/4 3/1 4/4 5/4 6/4 7/4"},
        {4, "climatisèrent", "0/4 1/4 2/1 3/4 4/1 5/4 6/1 7/4 8/4 9/4 10/4 11/4"},
        {4, "satellisât", "0/4 1/1 2/4 3/4 4/1 5/4 6/1 7/4 8/4"},
        {4, "désenrayions", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/4"},
        {4, "captieux", "0/4 1/4 2/1 3/4 4/4 5/4 6/4"},
        {4, "émulsifierais", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/4 8/1 9/4 10/4 11/4"},
        {4, "scion", "0/4 1/4 2/4 3/4"},
        {4, "rubané", "0/4 1/1 2/4 3/1 4/4"},
        {5, "bksbksbksbksbksbksbksbksbksbksbksbksbksb",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {5, "aoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäa",
         "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4 8/1 9/4 10/4 11/1 12/4 13/4 14/1 15/4 16/4 17/1 18/4 "
         "19/4 20/1 21/4 22/4 23/1 24/4 25/4 26/1 27/4 28/4 29/1 30/4 31/4 32/1 33/4 34/4 35/1 "
         "36/4 37/4 38/4"},
        {5, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {5, "grausamerem", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4"},
        {5, "schlagkräftigstes", "0/4 1/4 2/4 3/4 4/4 5/1 6/4 7/4 8/4 9/1 10/4 11/4 12/4 13/1 14/4 15/4"},
        {5, "zugegangenes", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {5, "gipsverbänden", "0/4 1/4 2/4 3/1 4/4 5/4 6/1 7/4 8/4 9/1 10/4 11/4"},
        {5, "weinhändler", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/1 8/4 9/4"},
        {5, "gäulen", "0/4 1/4 2/1 3/4 4/4"},
        {5, "feinhörige", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4"},
        {5, "mehle", "0/4 1/4 2/1 3/4"},
        {6, "bksbksbksbksbksbksbksbksbksbksbksbksbksb",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {6, "aoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäa",
         "0/4 1/4 2/4 3/1 4/4 5/4 6/1 7/4 8/4 9/1 10/4 11/4 12/1 13/4 14/4 15/1 16/4 17/4 18/1 "
         "19/4 20/4 21/1 22/4 23/4 24/1 25/4 26/4 27/1 28/4 29/4 30/1 31/4 32/4 33/1 34/4 35/4 "
         "36/1 37/4 38/4"},
        {6, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "0/4 1/1 2/1 3/1 4/1 5/1 6/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 14/1 15/1 16/1 17/1 18/1 "
         "19/1 20/1 21/1 22/1 23/1 24/1 25/1 26/1 27/1 28/4"},
        {6, "taakstrafje", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4 8/1 9/4"},
        {6, "plaatsgrijpen", "0/4 1/4 2/4 3/4 4/4 5/1 6/4 7/4 8/4 9/1 10/4 11/4"},
        {6, "jaarschriften", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4 8/4 9/1 10/4 11/4"},
        {6, "geschuurd", "0/4 1/1 2/4 3/4 4/4 5/4 6/4 7/4"},
        {6, "anaforen", "0/4 1/4 2/1 3/4 4/1 5/4 6/4"},
        {6, "maximaliseerde", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4 10/4 11/1 12/4"},
        {6, "gegomd", "0/4 1/1 2/4 3/4 4/4"},
        {6, "dumont", "0/4 1/1 2/4 3/4 4/4"},
        {7, "bksðjrþhqzgpxfnwdmvcltbksðjrþhqzgpxfnwdm",
         "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/1 11/4 12/1 13/4 14/4 15/4 16/4 17/1 18/4 "
         "19/4 20/1 21/1 22/1 23/4 24/4 25/4 26/1 27/4 28/4 29/4 30/4 31/4 32/1 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {7, "aoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæä",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/1 25/4 26/4 27/4 28/4 29/4 30/1 31/4 32/4 33/4 34/4 35/4 "
         "36/1 37/4 38/4"},
        {7, "pppppppppppppppppppppppppppppp",
         "0/4 1/1 2/1 3/1 4/1 5/1 6/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 14/1 15/1 16/1 17/1 18/1 "
         "19/1 20/1 21/1 22/1 23/1 24/1 25/1 26/1 27/1 28/4"},
        {7, "kardemommestipendiet",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/1 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/1 18/4"},
        {7, "ilandbringende", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/4 11/1 12/4"},
        {7, "anaforen", "0/4 1/4 2/4 3/4 4/1 5/4 6/4"},
        {7, "predasjoner", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/1 8/4 9/4"},
        {7, "bergverksmuseene", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4"},
        {7, "plystringen", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/1 8/4 9/4"},
        {7, "lund", "0/4 1/4 2/4"},
        {7, "lurver", "0/4 1/4 2/1 3/4 4/4"},
        {8, "bksðjrþhqzgpxfnwdmvcltbksðjrþhqzgpxfnwdm",
         "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/1 11/4 12/1 13/4 14/4 15/4 16/4 17/1 18/4 "
         "19/4 20/1 21/1 22/1 23/4 24/4 25/4 26/1 27/4 28/4 29/4 30/4 31/4 32/1 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {8, "aoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæä",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/1 25/4 26/4 27/4 28/4 29/4 30/1 31/4 32/4 33/4 34/4 35/4 "
         "36/1 37/4 38/4"},
        {8, "pppppppppppppppppppppppppppppp",
         "0/4 1/1 2/1 3/1 4/1 5/1 6/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 14/1 15/1 16/1 17/1 18/1 "
         "19/1 20/1 21/1 22/1 23/1 24/1 25/1 26/1 27/1 28/4"},
        {8, "kardemommestipendiet",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/1 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/1 18/4"},
        {8, "ilandbringende", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/4 11/1 12/4"},
        {8, "anaforen", "0/4 1/4 2/4 3/4 4/1 5/4 6/4"},
        {8, "predasjoner", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/1 8/4 9/4"},
        {8, "bergverksmuseene", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4"},
        {8, "plystringen", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/1 8/4 9/4"},
        {8, "lund", "0/4 1/4 2/4"},
        {8, "lurver", "0/4 1/4 2/1 3/4 4/4"},
        {9, "bksðjrþhqzgpxfnwdmvcltbksðjrþhqzgpxfnwdm",
         "0/4 1/4 2/4 3/4 4/1 5/4 6/1 7/4 8/4 9/4 10/1 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/1 27/4 28/1 29/4 30/4 31/4 32/1 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {9, "aoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæä",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/1 25/4 26/4 27/4 28/4 29/4 30/1 31/4 32/4 33/4 34/4 35/4 "
         "36/1 37/4 38/4"},
        {9, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {9, "laboratorieexperimenten",
         "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4 10/1 11/4 12/1 13/4 14/1 15/4 16/1 17/4 18/4 "
         "19/1 20/4 21/4"},
        {9, "kibbutzer", "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4"},
        {9, "elradiatorer", "0/4 1/1 2/4 3/1 4/4 5/1 6/1 7/4 8/1 9/4 10/4"},
        {9, "lund", "0/4 1/4 2/4"},
        {9, "regnskogsbältet", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/4 8/1 9/4 10/4 11/1 12/4 13/4"},
        {9, "ransoner", "0/4 1/4 2/1 3/4 4/1 5/4 6/4"},
        {9, "skelettets", "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4 8/4"},
        {9, "suckat", "0/4 1/4 2/4 3/1 4/4"},
        {10, "bksðjrþhqzgpxfnwdmvcltbksðjrþhqzgpxfnwdm",
         "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/1 11/4 12/4 13/4 14/4 15/4 16/1 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/1 27/4 28/4 29/4 30/4 31/4 32/1 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {10, "aoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæä",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/1 25/4 26/4 27/4 28/4 29/4 30/1 31/4 32/4 33/4 34/4 35/4 "
         "36/1 37/4 38/4"},
        {10, "pppppppppppppppppppppppppppppp",
         "0/4 1/1 2/1 3/1 4/1 5/1 6/1 7/1 8/1 9/1 10/1 11/1 12/1 13/1 14/1 15/1 16/1 17/1 18/1 "
         "19/1 20/1 21/1 22/1 23/1 24/1 25/1 26/1 27/1 28/4"},
        {10, "organofosfat", "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/4 8/1 9/4 10/4"},
        {10, "krydders", "0/4 1/4 2/4 3/1 4/4 5/4 6/4"},
        {10, "indeståendes", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {10, "anaforen", "0/4 1/4 2/1 3/4 4/4 5/1 6/4"},
        {10, "skarnkasses", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/1 8/4 9/4"},
        {10, "flydt", "0/4 1/4 2/4 3/4"},
        {10, "forhallernes", "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4 8/1 9/4 10/4"},
        {10, "lund", "0/4 1/4 2/4"},
        {11, "bksðjrþhqzgpxfnwdmvcltbksðjrþhqzgpxfnwdm", ""},
        {11, "aoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæäéóaoæä", ""},
        {11, "pppppppppppppppppppppppppppppp", ""},
        {11, "grausamerem", "3/1 5/1 7/1"},
        {11, "eying", ""},
        {11, "schlagkräftigstes", "5/1 9/1 12/1"},
        {11, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {11, "gipsverbänden", "2/1 6/1 9/1"},
        {11, "weinhändler", "3/1 6/1"},
        {11, "gäulen", "2/1"},
        {11, "feinhörige", "3/1 5/1 7/1"},
        {12, "bkscltdmvfnwgpxhqzjrbkscltdmvfnwgpxhqzjr", "12/1 32/1"},
        {12, "aoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoao", ""},
        {12, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", ""},
        {12, "grausamerem", "3/1 5/1 7/1"},
        {12, "eying", "0/4"},
        {12, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {12, "degradierungen", "2/1 4/1 7/1 10/1"},
        {12, "tastenfelder", "2/1 5/1 8/1"},
        {12, "silba", "2/1"},
        {12, "futtere", "2/1 4/1"},
        {12, "bizarrstem", "1/1"},
        {13, "bksğhqzfnwcltşjrçgpxdmvbksğhqzfnwcltşjrç", ""},
        {13, "aoöaoöaoöaoöaoöaoöaoöaoöaoöaoöaoöaoöaoöa", ""},
        {13, "pppppppppppppppppppppppppppppp", ""},
        {13, "grausamerem", "3/1 5/1 7/1"},
        {13, "eying", "0/4"},
        {13, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {13, "degradierungen", "2/1 4/1 7/1 10/1"},
        {13, "tastenfelder", "2/1 5/1 8/1"},
        {13, "silba", "2/1"},
        {13, "feinhörige", "3/1 5/1 7/1"},
        {13, "futtere", "2/1 4/1"},
        {14, "бктъднцўйсщгмхґзршвлфьжпчбктъднцўйсщгмхґ", ""},
        {14, "аоэёєиыяїеуюіаоэёєиыяїеуюіаоэёєиыяїеуюіа", ""},
        {14, "рррррррррррррррррррррррррррррр", ""},
        {15, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk", ""},
        {15, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü", ""},
        {15, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
        {15, "grausamerem", "3/1 5/1 7/1"},
        {15, "eying", ""},
        {15, "schlagkräftigstes", "5/1 9/1 12/1"},
        {15, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {15, "gipsverbänden", "2/1 6/1 9/1"},
        {15, "weinhändler", "3/1 6/1"},
        {15, "gäulen", "2/1"},
        {15, "feinhörige", "3/1 5/1 7/1"},
        {17, "אחמץבטןצגינקדךסרהכעשולףתזםפאחמץבטןצגינקד", ""},
        {17, "םםםםםםםםםםםםםםםםםםםםםםםםםםםםםם", ""},
        {18, "bkscltdmvfnwgpxhqzjrbkscltdmvfnwgpxhqzjr", ""},
        {18, "aoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoaoao", ""},
        {18, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn", ""},
        {18, "grausamerem", "3/1 5/1 7/1"},
        {18, "eying", "0/4"},
        {18, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {18, "degradierungen", "2/1 4/1 7/1 10/1"},
        {18, "tastenfelder", "2/1 5/1 8/1"},
        {18, "silba", "2/1"},
        {18, "futtere", "2/1 4/1"},
        {18, "bizarrstem", "1/1"},
        {19, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk", ""},
        {19, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü", ""},
        {19, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
        {19, "grausamerem", "3/1 5/1 7/1"},
        {19, "eying", ""},
        {19, "schlagkräftigstes", "5/1 9/1 12/1"},
        {19, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {19, "gipsverbänden", "2/1 6/1 9/1"},
        {19, "weinhändler", "3/1 6/1"},
        {19, "gäulen", "2/1"},
        {19, "feinhörige", "3/1 5/1 7/1"},
        {20, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/1 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/1 23/4 24/4 25/4 26/4 27/4 28/1 29/4 30/4 31/4 32/4 33/4 34/1 35/4 "
         "36/4 37/4 38/4"},
        {20, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/1 8/4 9/4 10/1 11/4 12/1 13/4 14/4 15/1 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/1 26/4 27/4 28/4 29/4 30/4 31/4 32/1 33/4 34/4 35/1 "
         "36/4 37/1 38/4"},
        {20, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {20, "grausamerem", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4"},
        {20, "eying", "0/4 1/1 2/4 3/4"},
        {20, "schlagkräftigstes", "0/4 1/4 2/4 3/4 4/4 5/1 6/4 7/4 8/4 9/4 10/4 11/4 12/1 13/4 14/4 15/4"},
        {20, "zugegangenes", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {20, "gipsverbänden", "0/4 1/4 2/1 3/4 4/4 5/4 6/1 7/4 8/4 9/1 10/4 11/4"},
        {20, "weinhändler", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/4 9/4"},
        {20, "gäulen", "0/4 1/4 2/1 3/4 4/4"},
        {20, "feinhörige", "0/4 1/1 2/4 3/1 4/4 5/4 6/4 7/1 8/4"},
        {21, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm",
         "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/1 26/4 27/1 28/4 29/1 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {21, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {21, "pppppppppppppppppppppppppppppp",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {21, "dévêtîmes", "0/4 1/1 2/4 3/1 4/4 5/4 6/4 7/4"},
        {21, "climatisèrent", "0/4 1/4 2/1 3/4 4/1 5/4 6/1 7/4 8/4 9/4 10/4 11/4"},
        {21, "satellisât", "0/4 1/1 2/4 3/4 4/1 5/4 6/1 7/4 8/4"},
        {21, "désenrayions", "0/4 1/4 2/4 3/4 4/1 5/4 6/4 7/4 8/4 9/4 10/4"},
        {21, "captieux", "0/4 1/4 2/1 3/4 4/4 5/4 6/4"},
        {21, "émulsifierais", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/4 8/1 9/4 10/4 11/4"},
        {21, "scion", "0/4 1/4 2/4 3/4"},
        {21, "rubané", "0/4 1/1 2/4 3/1 4/4"},
        {22, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk", ""},
        {22, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü", ""},
        {22, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
        {22, "grausamerem", "3/1 5/1 7/1"},
        {22, "eying", ""},
        {22, "schlagkräftigstes", "5/1 9/1 12/1"},
        {22, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {22, "gipsverbänden", "2/1 6/1 9/1"},
        {22, "weinhändler", "3/1 6/1"},
        {22, "gäulen", "2/1"},
        {22, "feinhörige", "3/1 5/1 7/1"},
        {23, "бктъднцўйсщгмхґзршвлфьжпчбктъднцўйсщгмхґ",
         "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/1 8/4 9/1 10/1 11/4 12/4 13/1 14/1 15/4 16/4 17/4 18/4 "
         "19/1 20/4 21/1 22/1 23/1 24/4 25/1 26/4 27/4 28/1 29/4 30/4 31/4 32/1 33/4 34/1 35/1 "
         "36/4 37/4 38/4"},
        {23, "аоэёєиыяїеуюіаоэёєиыяїеуюіаоэёєиыяїеуюіа",
         "0/4 1/4 2/4 3/4 4/1 5/1 6/4 7/1 8/1 9/1 10/4 11/1 12/1 13/4 14/4 15/4 16/4 17/1 18/1 "
         "19/4 20/1 21/1 22/1 23/4 24/1 25/1 26/4 27/4 28/4 29/4 30/1 31/1 32/4 33/1 34/1 35/1 "
         "36/4 37/1 38/4"},
        {23, "рррррррррррррррррррррррррррррр",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {24, "bksbksbksbksbksbksbksbksbksbksbksbksbksb",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {24, "aoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäaoäa",
         "0/4 1/4 2/1 3/4 4/4 5/1 6/4 7/4 8/1 9/4 10/4 11/1 12/4 13/4 14/1 15/4 16/4 17/1 18/4 "
         "19/4 20/1 21/4 22/4 23/1 24/4 25/4 26/1 27/4 28/4 29/1 30/4 31/4 32/1 33/4 34/4 35/1 "
         "36/4 37/4 38/4"},
        {24, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {24, "grausamerem", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4 9/4"},
        {24, "schlagkräftigstes", "0/4 1/4 2/4 3/4 4/4 5/1 6/4 7/4 8/4 9/1 10/4 11/4 12/4 13/1 14/4 15/4"},
        {24, "zugegangenes", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/4 10/4"},
        {24, "gipsverbänden", "0/4 1/4 2/4 3/1 4/4 5/4 6/1 7/4 8/4 9/1 10/4 11/4"},
        {24, "weinhändler", "0/4 1/4 2/4 3/1 4/4 5/4 6/4 7/1 8/4 9/4"},
        {24, "gäulen", "0/4 1/4 2/1 3/4 4/4"},
        {24, "feinhörige", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/1 8/4"},
        {24, "mehle", "0/4 1/4 2/1 3/4"},
        {25, "bksñjrçhqzgpxfnwdmvcltbksñjrçhqzgpxfnwdm", ""},
        {25, "aoàãéìïôùüaoàãéìïôùüaoàãéìïôùüaoàãéìïôùü", ""},
        {25, "pppppppppppppppppppppppppppppp", ""},
        {25, "grausamerem", "3/1 5/1 7/1"},
        {25, "eying", ""},
        {25, "schlagkräftigstes", "5/1 9/1 12/1"},
        {25, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {25, "gipsverbänden", "2/1 6/1 9/1"},
        {25, "cañería", "1/1 3/1"},
        {25, "weinhändler", "3/1 6/1"},
        {25, "gäulen", "2/1"},
        {26, "бктъднцўйсщгмхґзршвлфьжпчбктъднцўйсщгмхґ", ""},
        {26, "аоэёєиыяїеуюіаоэёєиыяїеуюіаоэёєиыяїеуюіа", ""},
        {26, "рррррррррррррррррррррррррррррр", ""},
        {27, "bksbksbksbksbksbksbksbksbksbksbksbksbksb",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4 29/4 30/4 31/4 32/4 33/4 34/4 35/4 "
         "36/4 37/4 38/4"},
        {27, "aoàíóaoàíóaoàíóaoàíóaoàíóaoàíóaoàíóaoàíó",
         "0/4 1/1 2/4 3/4 4/1 5/1 6/1 7/4 8/4 9/1 10/1 11/1 12/4 13/4 14/1 15/1 16/1 17/4 18/4 "
         "19/1 20/1 21/1 22/4 23/4 24/1 25/1 26/1 27/4 28/4 29/1 30/1 31/1 32/4 33/4 34/1 35/1 "
         "36/1 37/4 38/4"},
        {27, "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnn",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {27, "ermares", "0/4 1/1 2/4 3/1 4/4 5/4"},
        {27, "emmorcaríem", "0/4 1/1 2/4 3/4 4/1 5/4 6/1 7/4 8/1 9/4"},
        {27, "nevotegés", "0/4 1/1 2/4 3/1 4/4 5/1 6/4 7/4"},
        {27, "aborronéssem", "0/4 1/4 2/4 3/1 4/4 5/1 6/4 7/4 8/1 9/4 10/4"},
        {27, "intercanviàvem", "0/4 1/1 2/4 3/4 4/1 5/4 6/4 7/1 8/4 9/1 10/1 11/4 12/4"},
        {27, "vilipendiàreu", "0/4 1/1 2/4 3/1 4/4 5/4 6/1 7/4 8/1 9/1 10/4 11/4"},
        {27, "souet", "0/4 1/1 2/4 3/4"},
        {27, "deposo", "0/4 1/1 2/4 3/1 4/4"},
        {28, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk", ""},
        {28, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü", ""},
        {28, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
        {28, "grausamerem", "3/1 5/1 7/1"},
        {28, "eying", ""},
        {28, "schlagkräftigstes", "5/1 9/1 12/1"},
        {28, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {28, "gipsverbänden", "2/1 6/1 9/1"},
        {28, "weinhändler", "3/1 6/1"},
        {28, "gäulen", "2/1"},
        {28, "feinhörige", "3/1 5/1 7/1"},
        {29, "бктъднцўйсщгмхґзршвлфьжпчбктъднцўйсщгмхґ",
         "0/4 1/4 2/4 3/4 4/1 5/4 6/1 7/4 8/4 9/1 10/1 11/1 12/4 13/1 14/4 15/1 16/4 17/4 18/1 "
         "19/4 20/4 21/4 22/4 23/1 24/1 25/4 26/1 27/4 28/4 29/1 30/4 31/1 32/4 33/4 34/1 35/1 "
         "36/1 37/4 38/4"},
        {29, "аоэёєиыяїеуюіаоэёєиыяїеуюіаоэёєиыяїеуюіа",
         "0/4 1/1 2/4 3/4 4/4 5/1 6/4 7/1 8/4 9/1 10/1 11/1 12/4 13/1 14/1 15/4 16/4 17/4 18/1 "
         "19/4 20/1 21/4 22/1 23/1 24/1 25/4 26/1 27/1 28/4 29/4 30/4 31/1 32/4 33/1 34/4 35/1 "
         "36/1 37/1 38/4"},
        {29, "рррррррррррррррррррррррррррррр",
         "0/4 1/4 2/4 3/4 4/4 5/4 6/4 7/4 8/4 9/4 10/4 11/4 12/4 13/4 14/4 15/4 16/4 17/4 18/4 "
         "19/4 20/4 21/4 22/4 23/4 24/4 25/4 26/4 27/4 28/4"},
        {31, "bksćŕžgpxłťcltďřșhqzńźdmvđśțjrčňżfnwľšbk", ""},
        {31, "aoáěôúűęîiyéóőüąâeuäíöůýăaoáěôúűęîiyéóőü", ""},
        {31, "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", ""},
        {31, "grausamerem", "3/1 5/1 7/1"},
        {31, "eying", ""},
        {31, "schlagkräftigstes", "5/1 9/1 12/1"},
        {31, "zugegangenes", "1/1 3/1 6/1 8/1"},
        {31, "gipsverbänden", "2/1 6/1 9/1"},
        {31, "weinhändler", "3/1 6/1"},
        {31, "gäulen", "2/1"},
        {31, "feinhörige", "3/1 5/1 7/1"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(InitHyph((uint16_t)c.language), 0) << c.language;
        int count;
        const uint32_t *alphabet = hyph_alphabet(c.language, &count);
        std::vector<unsigned char> codes;
        for (uint32_t ch : utf8(c.word)) {
            const uint32_t *at = std::find(alphabet, alphabet + count, hyph_lower(ch));
            ASSERT_NE(at, alphabet + count) << c.word << " in " << c.language;
            codes.push_back((unsigned char)(at - alphabet + 1));
        }
        hyphenate(codes.data(), codes.data() + codes.size() - 1);
        std::string got;
        for (int i = 0; i < hyph_index; i++)
            got += (i ? " " : "") + std::to_string(hyphens[2 * i]) + "/" + std::to_string(hyphens[2 * i + 1]);
        EXPECT_EQ(got, c.points) << c.word << " in " << c.language;
    }
}

// Compounds longer than forty letters keep every break after the fortieth
// letter gap, though the tables place a point at every gap.
TEST_F(HyphLanguages, LongCompoundsKeepTheirLaterBreaks)
{
    struct Case {
        int language;
        const char *word;
    } cases[] = {
        {5, "rind-flei-sche-ti-ket-tie-rungs-über-wa-chungs-auf-ga-ben-über-tra-gungs-ge-setz"},
        {6, "kin-der-car-na-vals-op-tocht-voor-be-rei-dings-werk-zaam-he-den-plan"},
    };
    for (const Case &c : cases) {
        std::string bytes;
        std::vector<int> expected;
        ASSERT_TRUE(parse(c.language, c.word, bytes, expected)) << c.word;
        ASSERT_GT(bytes.size(), 41u);
        EXPECT_EQ(goodBreaks(bytes, c.language), expected) << c.word;
    }
}

// The agreement with libhyphen on a few hundred words of running text
// (translated manual pages and manuals) that are in no word list: the
// tables are compiled from the same patterns, so every word agrees, except
// in German, whose list of compound joints is not compiled.
TEST_F(HyphLanguages, QualityFloor)
{
    struct Case {
        int language;
        const char *file;
        double precision, recall;
    } cases[] = {
        {0, "hyph_en.txt", 1, 1},   {1, "hyph_es.txt", 1, 1},       {2, "hyph_it.txt", 1, 1},
        {3, "hyph_pt.txt", 1, 1},   {4, "hyph_fr.txt", 1, 1},       {5, "hyph_de.txt", 0.97, 0.95},
        {6, "hyph_nl.txt", 1, 1},   {7, "hyph_nb.txt", 1, 1},       {9, "hyph_sv.txt", 1, 1},
        {10, "hyph_da.txt", 1, 1},
    };
    for (const Case &c : cases) {
        std::ifstream in(std::string(SCRIVLY_FIXTURES_DIR) + "/" + c.file);
        ASSERT_TRUE(in) << c.file;
        std::string line;
        long tp = 0, fp = 0, fn = 0, words = 0;
        while (std::getline(in, line)) {
            std::string bytes;
            std::vector<int> ref;
            if (line.empty() || !parse(c.language, line, bytes, ref))
                continue;
            words++;
            std::vector<int> got = goodBreaks(bytes, c.language);
            for (int b : got)
                (std::find(ref.begin(), ref.end(), b) != ref.end() ? tp : fp)++;
            for (int b : ref)
                if (std::find(got.begin(), got.end(), b) == got.end())
                    fn++;
        }
        EXPECT_GT(words, 200) << c.file;
        double precision = tp + fp ? (double)tp / (tp + fp) : 0, recall = tp + fn ? (double)tp / (tp + fn) : 0;
        EXPECT_GE(precision, c.precision) << c.file;
        EXPECT_GE(recall, c.recall) << c.file;
    }
}

// Every language with rules gives points: through pwd_hyphenate where it
// has a character map, through class codes otherwise.
TEST_F(HyphLanguages, EveryLanguageWithRulesHyphenates)
{
    const std::vector<uint32_t> latin = {'c', 'o', 'm', 'p', 'u', 't', 'e', 'r', 'e', 'n'};
    const std::vector<uint32_t> cyrillic = {0x431, 0x430, 0x440, 0x430, 0x431, 0x430, 0x43D};
    const std::vector<uint32_t> hebrew = {0x5D1, 0x5D0, 0x5E8, 0x5D0, 0x5DE, 0x5D5, 0x5EA};
    for (int language = 0; language < 32; language++) {
        if (!hyph_group_name(language))
            continue;
        const std::vector<uint32_t> &word =
            (language == 14 || language == 23 || language == 26 || language == 29) ? cyrillic
            : language == 17                                                     ? hebrew
                                                                                 : latin;
        int count;
        const uint32_t *alpha = hyph_alphabet(language, &count);
        std::vector<unsigned char> codes;
        for (uint32_t ch : word)
            for (int i = 0; i < count; i++)
                if (alpha[i] == ch)
                    codes.push_back((unsigned char)(i + 1));
        ASSERT_EQ(codes.size(), word.size()) << language;
        ASSERT_EQ(InitHyph((uint16_t)language), 0) << language << ": " << HyphLastError();
        ASSERT_EQ(hyphenate(codes.data(), codes.data() + codes.size() - 1), 0);
        EXPECT_GT(hyph_index, 0) << language;
        if (hyph_has_map(language)) {
            std::string bytes;
            for (uint32_t ch : word)
                for (int c = 1; c < 256; c++)
                    if (hyph_doc_char(language, (unsigned char)c) == ch) {
                        bytes.push_back((char)c);
                        break;
                    }
            ASSERT_EQ(bytes.size(), word.size()) << language;
            unsigned char pairs[2 * HYPH_MAX_POINTS];
            EXPECT_GT(pwd_hyphenate((const unsigned char *)bytes.data(), (int)bytes.size(), pairs, language), 0)
                << language;
        } else {
            unsigned char pairs[2 * HYPH_MAX_POINTS];
            EXPECT_EQ(pwd_hyphenate((const unsigned char *)"computeren", 10, pairs, language), 0) << language;
        }
    }
}

} // namespace
