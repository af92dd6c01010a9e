// The parts that need no connection: the proxy tables, the plain text
// wrapper, the window constraint, and the table of operations itself.

#include "RemoteTesting.h"

#include "bundles/remotix/APIMemoryManager.h"
#include "bundles/remotix/APIOverride.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/SYAsciiToRTFStream.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "bundles/remotix/ScrivlyRemoteStyle.h"
#include "RemoteInProcess.h"

#include <cstdlib>
#include <set>
#include <unistd.h>

TEST(SYAsciiToRTFStream, WrapsPlainTextAsRTF)
{
    const std::string head = "{\\rtf0\\ansi \\deftab720\\pard ";
    ASSERT_EQ(head.size(), 28u);
    const struct {
        std::string text, body;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"{x}", "\\{x\\}"},
        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\\nb"},
        {"a\r\nb", "a\\\nb"},      // one line end, not two
        {"a\rb", "a\\\nb"},        // a lone CR ends the line too
        {"caf\xC3\xA9", "caf\\'e9"}, // UTF-8, in the ANSI set
        {"\xE2\x82\xAC", "\\'80"},   // the euro sign's Windows-1252 code
        {"\xE2\x86\x92", "\\u8594?"}, // beyond the set
        {"caf\xE9", "caf\\'e9"},     // not UTF-8: Windows-1252
    };
    for (const auto& c : cases)
        EXPECT_EQ(SYAsciiToRTFStream(c.text), head + c.body + "}") << c.text;
    EXPECT_FALSE(SYAsciiToRTFStream(std::nullopt).has_value());
}

TEST(NSWindowAPIOverride, KeepsWindowsOnTheScreen)
{
    const kit::Rect screen{{0, 0}, {1024, 768}};
    const struct {
        kit::Rect frame;
        bool constrain;
        kit::Rect want;
    } cases[] = {
        // The top edge on the screen's top counts as outside.
        {{{300, 568}, {200, 200}}, true, {{100, 568}, {200, 200}}},
        {{{300, 100}, {200, 200}}, true, {{300, 100}, {200, 200}}},
        // Taller than the screen: the origin stays, the height is cut.
        {{{10, -500}, {200, 1000}}, true, {{10, -500}, {200, 768}}},
        // Off the screen while a client opens: the origin stays.
        {{{2000, 2000}, {2000, 100}}, false, {{2000, 2000}, {1024, 100}}},
    };
    for (const auto& c : cases) {
        RemotixGlobals::constrainWindow() = c.constrain;
        const kit::Rect got = NSWindowAPIOverride::constrainFrameRect(c.frame, screen);
        EXPECT_EQ(got.origin.x, c.want.origin.x);
        EXPECT_EQ(got.origin.y, c.want.origin.y);
        EXPECT_EQ(got.size.width, c.want.size.width);
        EXPECT_EQ(got.size.height, c.want.size.height);
    }
    RemotixGlobals::constrainWindow() = true;
}

TEST_F(RemoteTest, TheTablesHoldOneProxyPerLiveObject)
{
    APIMemoryManager& tables = api_->memoryManager();
    EXPECT_EQ(tables._getTable(7), nullptr);
    EXPECT_EQ(tables._getTable(16), nullptr);
    EXPECT_FALSE(tables.isKey(this, 7));
    ScrivlyDocument* document = newDocument();
    auto proxy = api_->_returnDocProxy(document);
    EXPECT_EQ(api_->_returnDocProxy(document), proxy);
    EXPECT_EQ(api_->_returnDocumentForProxy(proxy.get()), document);
    auto style = std::make_unique<StyleParagraph>();
    auto styleProxy = api_->_returnStyleProxy(style.get());
    EXPECT_EQ(api_->_returnStyleProxy(style.get()), styleProxy);
    tables.removeKey(style.get(), APIMemoryManager::StylesTable);
    EXPECT_TRUE(tables.styles().empty());
    EXPECT_TRUE(tables.stylesProxy().empty());
    // After empty, the proxy still answers its document.
    tables.empty();
    EXPECT_EQ(proxy->document(), document);
    EXPECT_NE(api_->_returnDocProxy(document), proxy);
    EXPECT_EQ(api_->_returnDocumentForProxy(proxy.get()), nullptr);
    // A style that goes takes its entry with it: an object made later at
    // the same address never finds the old proxy.
    auto again = api_->_returnStyleProxy(style.get());
    const void* address = style.get();
    style.reset();
    EXPECT_EQ(tables.valueForKey(address, APIMemoryManager::StylesTable), nullptr);
    EXPECT_TRUE(tables.styles().empty());
    EXPECT_EQ(again->style(), nullptr);
}

// Well-formed arguments of each kind, with the handles of a small document.
namespace {

struct Fixtures {
    kit::remote::Handle doc, flow, para, style, sel;
};

kit::remote::Value argumentOf(ArgKind kind, const Fixtures& f)
{
    using kit::remote::List;
    switch (kind) {
    case ArgKind::Int: return 0;
    case ArgKind::Short: return 0;
    case ArgKind::Float: return 12.0;
    case ArgKind::Bool: return false;
    case ArgKind::String: return "Times-Roman";
    case ArgKind::OptString: return "x";
    case ArgKind::Data: return kit::remote::Bytes{"text"};
    case ArgKind::Document: case ArgKind::OptDocument: return f.doc;
    case ArgKind::Flow: return f.flow;
    case ArgKind::Paragraph: return f.para;
    case ArgKind::Style: return f.style;
    case ArgKind::Any: return 0;
    case ArgKind::TabStop: return List{36.0, 0, 0};
    case ArgKind::TabStops: return List{};
    case ArgKind::Color: return List{0.0, 0.0, 0.0, 1.0};
    }
    return {};
}

} // namespace

TEST_F(RemoteTest, EveryOperationOfTheTableIsServed)
{
    // Operations that would end the test's document, wait for a user, or
    // print are served as well; here they are only looked up.
    const std::set<std::string> notRun = {"close", "print", "printWithPrintPanel:", "alertPanel:::::",
                                          "freeResource", "freeResources", "save", "makeVisible:"};
    ScrivlyDocument* document = newDocument();
    delegate_->setMainDocument(document);
    typeText(*document, "small text");
    // Text arguments that are paths name files in the test's folder.
    char* here = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    int served = 0;
    for (const RemoteOperation& op : remoteOperations()) {
        Fixtures f;
        f.doc = serveInProcess(*api_, "activeDocument", root(), {}).value.asHandle();
        f.flow = serveInProcess(*api_, "mainFlowRemote", f.doc, {}).value.asHandle();
        f.para = serveInProcess(*api_, "paragraphAtIndex:", f.flow, {0}).value.asHandle();
        f.style = serveInProcess(*api_, "paragraphStyle", f.para, {}).value.asHandle();
        f.sel = serveInProcess(*api_, "getSelection", f.doc, {}).value.asHandle();
        ASSERT_EQ(f.sel.kind, 5) << "before " << op.selector;
        const kit::remote::Handle targets[] = {root(), f.doc, f.flow, f.para, f.style, f.sel};
        if (notRun.count(op.selector)) {
            EXPECT_NE(findRemoteOperation(op.selector, op.target), nullptr);
            continue;
        }
        std::vector<kit::remote::Value> args;
        for (ArgKind kind : op.arguments)
            args.push_back(argumentOf(kind, f));
        const InProcessReply reply = serveInProcess(*api_, op.selector, targets[op.target], args);
        for (const char* refusal : {"unknown operation", "not of the kind", "arguments", "handle"})
            EXPECT_EQ(reply.error.find(refusal), std::string::npos) << op.selector << ": " << reply.error;
        if (reply.error.empty()) {
            EXPECT_TRUE(reply.answered) << op.selector;
        }
        ++served;
    }
    EXPECT_GT(served, 150);
    EXPECT_EQ(::chdir(here), 0);
    std::free(here);
}
