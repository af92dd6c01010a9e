/*
 * Tests how kit's pasteboards meet the system clipboard through Qt's QClipboard. Pasteboard types
 * travel as MIME types that map back to the same type. A string set on the general pasteboard is
 * visible at once to QClipboard, and reading it back does not raise the change count. An owner's
 * promised data is made only when a MIME format is read. Data another program puts on QClipboard
 * shows up on the general pasteboard under the matching types.
 */
#include "AppKitTesting.h"

#include "appkit/SystemClipboard.h"
#include "core/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace kit;

namespace {

// This type name has no standard MIME type, so it travels under the escaped private form checked
// in the promise test.
const char* const TextType = "Layvane Text Pasteboard Type";

// Supplies data only when asked, one type per call. `asked` counts the requests, so the tests can
// see that declaring types produces nothing until a format is read.
class PromisingOwner : public PasteboardOwner {
public:
    void pasteboardProvideDataForType(Pasteboard& pboard, const std::string& type) override
    {
        ++asked;
        if (type == RTFPboardType)
            pboard.setData("{\\rtf1 promised}", type);
        else if (type == TextType)
            pboard.setData(std::string("private\0bytes", 13), type);
    }
    int asked = 0;
};

} // namespace

using ClipboardTest = AppKitTest;

// Private types are escaped as hex: a space becomes _20, '/' becomes _2F, and '_' itself becomes
// _5F. Because the underscore is escaped too, "odd_name/x" maps back without ambiguity.
TEST_F(ClipboardTest, PasteboardTypesTravelUnderReversibleMimeTypes)
{
    struct Case {
        const char* type;
        const char* mime;
    } cases[] = {
        {StringPboardType, "text/plain"},
        {RTFPboardType, "text/rtf"},
        {HTMLPboardType, "text/html"},
        {PostScriptPboardType, "application/postscript"},
        {TIFFPboardType, "image/tiff"},
        {"Layvane Item Pasteboard Type", "application/x-scrivly-Layvane_20Item_20Pasteboard_20Type"},
        {"ZYN ICF pasteboard type", "application/x-scrivly-ZYN_20ICF_20pasteboard_20type"},
        {"odd_name/x", "application/x-scrivly-odd_5Fname_2Fx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemClipboard::mimeTypeForPasteboardType(c.type), c.mime);
        EXPECT_EQ(SystemClipboard::pasteboardTypeForMimeType(c.mime), c.type);
    }
    // "application/rtf" is read as RTF, but RTF is always written as "text/rtf", so this mapping
    // works in one direction only.
    EXPECT_EQ(SystemClipboard::pasteboardTypeForMimeType("application/rtf"), RTFPboardType);
    // An unknown MIME type, an empty private suffix, a non-hex escape ("_Z1") and a cut-off escape
    // ("_4") all give the empty string.
    for (const char* foreign : {"text/xml", "application/x-scrivly-", "application/x-scrivly-bad_Z1", "application/x-scrivly-cut_4"})
        EXPECT_EQ(SystemClipboard::pasteboardTypeForMimeType(foreign), "") << foreign;
}

TEST_F(ClipboardTest, TextCopiedHereReachesOtherPrograms)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes({StringPboardType}, nullptr);
    general.setString("caf\xC3\xA9 au lait", StringPboardType);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "caf\xC3\xA9 au lait");
    // Reading our own contents back does not re-import them.
    int count = general.changeCount();
    EXPECT_EQ(general.stringForType(StringPboardType), "caf\xC3\xA9 au lait");
    EXPECT_EQ(general.changeCount(), count);
}

TEST_F(ClipboardTest, PromisedDataIsMadeOnlyWhenAnotherProgramAsks)
{
    PromisingOwner owner;
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes({RTFPboardType, TextType}, &owner);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_TRUE(offered->hasFormat("text/rtf"));
    EXPECT_TRUE(offered->hasFormat("application/x-scrivly-Layvane_20Text_20Pasteboard_20Type"));
    // Only declared types are offered, so no plain text is advertised.
    EXPECT_FALSE(offered->hasFormat("text/plain"));
    EXPECT_EQ(owner.asked, 0);

    // Reading a format calls the owner once for that type only, which is why `asked` goes up by
    // one per read.
    EXPECT_EQ(offered->data("text/rtf").toStdString(), "{\\rtf1 promised}");
    EXPECT_EQ(owner.asked, 1);
    QByteArray priv = offered->data("application/x-scrivly-Layvane_20Text_20Pasteboard_20Type");
    EXPECT_EQ(std::string(priv.constData(), static_cast<size_t>(priv.size())), std::string("private\0bytes", 13));
    EXPECT_EQ(owner.asked, 2);
    // Clears the declaration, so the clipboard no longer refers to `owner`, a local that goes out
    // of scope when the test ends.
    general.declareTypes({}, nullptr);
}

TEST_F(ClipboardTest, WhatAnotherProgramCopiesShowsOnTheGeneralPasteboard)
{
    Pasteboard& general = Pasteboard::generalPasteboard();
    general.declareTypes({StringPboardType}, nullptr);
    general.setString("ours", StringPboardType);
    int before = general.changeCount();

    auto* foreign = new QMimeData;
    foreign->setText("from elsewhere");
    foreign->setData("text/rtf", "{\\rtf1 elsewhere}");
    foreign->setData("text/html", "<p>a page</p>");
    QGuiApplication::clipboard()->setMimeData(foreign);

    // Setting the system clipboard raises the change count even though the pasteboard was not
    // touched directly.
    EXPECT_GT(general.changeCount(), before);
    // The first type in the given order that is present wins, so RTF comes before plain text here.
    EXPECT_EQ(general.availableTypeFromArray({RTFPboardType, StringPboardType}), RTFPboardType);
    EXPECT_EQ(general.stringForType(StringPboardType), "from elsewhere");
    EXPECT_EQ(general.dataForType(RTFPboardType), "{\\rtf1 elsewhere}");
    EXPECT_EQ(general.dataForType(HTMLPboardType), "<p>a page</p>");
    // Read twice, taken in once.
    int after = general.changeCount();
    general.types();
    EXPECT_EQ(general.changeCount(), after);
}
