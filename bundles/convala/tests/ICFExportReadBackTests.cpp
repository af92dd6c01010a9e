// What the interchange writer writes, read back token by token by the
// program's own interchange dispatcher: every token closes, every
// character comes back, the picture stream arrives whole.

#include "ICFExportTestSupport.h"

#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/markup/ICFCodePages.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/tests/MarkupTestSupport.h"

#include <map>

using namespace convala_test;

namespace {

struct ReadBack {
    std::vector<std::string> codes; // "+SYT" introducer, "-SYT" terminator
    std::map<std::string, std::vector<std::string>> parameters; // each code's argument strings
    std::string text; // the text runs joined
    bool lostData = false;
    std::size_t unclosed = 0;
};

ReadBack readBack(const std::string& bytes)
{
    ZynDispatchTable table;
    Recorder recorder;
    ReadBack out;
    recorder.onElement = [&](ZynMarkupElement& element) {
        auto& e = dynamic_cast<ICFMarkupElement&>(element);
        if (e.isTextRun()) {
            out.text += e.textValue();
            return;
        }
        const std::string prefix = e.isIntroducer() ? "+" : e.isTerminator() ? "-" : "";
        out.codes.push_back(prefix + e.text());
        if (!e.isTerminator())
            out.parameters[e.text()].push_back(e.parameterValue());
    };
    for (const ICFGroupEntry& group : icfVocabulary())
        for (std::string_view code : group.codes)
            table.registerObject(&recorder, Recorder::recordSelector(), code);
    for (std::string_view code : icfWriterOnlyCodes())
        table.registerObject(&recorder, Recorder::recordSelector(), code);
    ZynICFMarkupDispatcher dispatcher(&table);
    ICFDataSource source(bytes);
    ZynDispatchRun run;
    EXPECT_EQ(dispatcher.dispatch(source, run), &dispatcher);
    out.lostData = run.lostData();
    out.unclosed = run.unclosedGroups();
    return out;
}

class ICFReadBack : public ICFExport {
protected:
    void TearDown() override
    {
        kit::Pasteboard::removeAllConverters();
        ICFExport::TearDown();
    }
};

TEST_F(ICFReadBack, ADocumentOfEveryFeatureReadsBackTokenByToken)
{
    PlacedItem::initialize();
    ICFExportMethods::registerServices();
    const std::string picture = buildEveryFeature();
    const ReadBack r = readBack(exportICF());
    EXPECT_FALSE(r.lostData);
    EXPECT_EQ(r.unclosed, 0u);
    // The style sheet's entries are containers that close.
    EXPECT_EQ(std::count(r.codes.begin(), r.codes.end(), "+SYT"), std::count(r.codes.begin(), r.codes.end(), "-SYT"));
    EXPECT_GE(std::count(r.codes.begin(), r.codes.end(), "+SYT"), 3);
    for (const char* words : {"Plain bold red caf\xDD", "Quoted text", "Tabbed", "after", "Running", "r1c1", "End"})
        EXPECT_NE(r.text.find(words), std::string::npos) << words << " in " << r.text;
    // The picture stream arrives whole, in both graphics.
    std::string hex;
    for (unsigned char c : kit::FileManager::contentsAtPath(picture).value_or(std::string())) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    ASSERT_EQ(r.parameters.count("PCT"), 1u);
    EXPECT_EQ(r.parameters.at("PCT"), std::vector<std::string>(2, hex));
    // The placed graphic: on the page, 23 arguments.
    ASSERT_EQ(r.parameters.count("APO"), 1u);
    ICFMarkupElement apo;
    apo.setText("APO");
    apo.setTextValue(r.parameters.at("APO").front());
    EXPECT_EQ(apo.parameterCount(), 23);
    EXPECT_EQ(apo.intParameter(2), 1);
    // The merge token's field name, and the date's format digits.
    EXPECT_EQ(r.parameters.at("ITR"), std::vector<std::string>{"Name\x1F"});
    EXPECT_EQ(r.parameters.at("DTF").front().substr(0, 15), "31\x1F" "2e\x1F" "32\x1F" "2e\x1F" "34\x1F");
}

TEST_F(ICFReadBack, EveryCharacterComesBackOrItsStandIn)
{
    // Every byte of the documents' set but 0, in words and in a style name.
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c != ' ')
            all += char(c);
    StyleParagraphNamed* style = named(all);
    setWords(0, {{all}})->setBasedOnStyle(style);
    const ReadBack r = readBack(exportICF());
    // A character no code page carries, the writer's own stand-in "_";
    // one a table carries as a near plain-ASCII character comes back as that.
    std::string expected;
    std::string missing;
    for (unsigned char c : all) {
        if (c < 0x80) {
            expected += char(c);
            continue;
        }
        const unsigned char ucs = CPM_NeXTToUCS()[c - 0x80];
        const unsigned char mac = CPM_NeXTToMAC()[c - 0x80];
        const unsigned char ansi = CPM_NeXTToANSI()[c - 0x80];
        const unsigned char iso = CPM_NeXTToISO1()[c - 0x80];
        const unsigned char latinTwo = CPM_NeXTToLatinTwo()[c - 0x80];
        const unsigned char own = CPM_NeXTToDocument()[c - 0x80];
        unsigned char back = '_';
        if (ucs)
            back = ucs < 0x80 ? ucs : CPM_PCToNeXT()[ucs - 0x80];
        else if (mac)
            back = mac < 0x80 ? mac : CPM_MacToNeXT()[mac - 0x80];
        else if (ansi)
            back = ansi < 0x80 ? ansi : CPM_ANSIToNeXT()[ansi - 0x80];
        else if (iso)
            back = iso < 0x80 ? iso : CPM_ISO1ToNeXT()[iso - 0x80];
        else if (latinTwo)
            back = latinTwo < 0x80 ? latinTwo : CPM_LatinTwoToNeXT()[latinTwo - 0x80];
        else if (own)
            back = CPM_DocumentToNeXT()[own - 0x80];
        if (back == '_')
            missing += char(c);
        expected += char(back);
    }
    EXPECT_NE(r.text.find(expected), std::string::npos);
    // The name comes back in the style-sheet entry.
    bool named = false;
    for (const std::string& arguments : r.parameters.at("SYT"))
        named = named || arguments.rfind(expected + "\x1F", 0) == 0;
    EXPECT_TRUE(named);
    // The characters that do not survive: the two codes of no character.
    EXPECT_EQ(missing, "\xFE\xFF");
    EXPECT_EQ(std::count(r.text.begin(), r.text.end(), '_'),
              std::count(expected.begin(), expected.end(), '_'));
}

} // namespace
