// The benchmark's long document (the text that lays out to about 400
// pages) written as RTF: the independent reader finds every word in place.

#include "ExportTestSupport.h"

#include "bench/LaidOutDocument.h"

#include <sstream>

using namespace convala_test;

namespace {

// Exports the whole laid-out document to RTF and reads it back through the external unrtf program,
// comparing each line of its plain-text output, as one paragraph, word by word with the
// benchmark's paragraphs.
TEST(LongDocument, TheIndependentReaderFindsEveryWordInPlace)
{
    // Without unrtf on the path the test is skipped, not failed.
    if (!haveProgram("unrtf"))
        GTEST_SKIP() << "needs unrtf (tools/deps installs it)";
    LaidOutDocument doc;
    doc.document->selection().setActiveTextItem(doc.first);
    ZMemoryStream stream;
    RTFExportRun run(stream);
    RTFExportMethods::writeRTF(*doc.document, run);

    std::istringstream read(unrtfText(*stream.data()));
    std::string line, word;
    std::size_t paragraph = 0;
    const auto expected = benchtext::paragraphs(LaidOutDocument::Words);
    while (std::getline(read, line)) {
        ASSERT_LT(paragraph, expected.size());
        std::istringstream words(line);
        std::size_t i = 0;
        while (words >> word) {
            ASSERT_LT(i, expected[paragraph].size()) << "paragraph " << paragraph;
            ASSERT_EQ(word, expected[paragraph][i]) << "paragraph " << paragraph << ", word " << i;
            ++i;
        }
        // Each paragraph must end with exactly its expected word count, so a dropped last word
        // fails here.
        ASSERT_EQ(i, expected[paragraph].size()) << "paragraph " << paragraph;
        ++paragraph;
    }
    // No expected paragraph may be missing after the last line read.
    EXPECT_EQ(paragraph, expected.size());
}

} // namespace
