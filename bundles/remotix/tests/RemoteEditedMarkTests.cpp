// Every request that changes a document marks it edited, so that Close and
// Quit ask before the change is lost; a request that changes nothing leaves
// the mark alone. Each operation of the table runs on a saved document of
// its own, and the document's stored form before and after says whether it
// changed.

#include "RemoteTesting.h"

#include "RemoteInProcess.h"
#include "bundles/remotix/RemoteOperations.h"
#include "appkit/Window.h"
#include "core/Pasteboard.h"
#include "document/DocumentFiles.h"
#include "panels/PanelInterfaceFiles.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageView.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using kit::remote::Bytes;
using kit::remote::Handle;
using kit::remote::List;
using kit::remote::Value;

const char* const EPS = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 20 20\n%%EndComments\n"
                        "0 0 moveto 20 20 lineto stroke\n%%EOF\n";
const char* const OtherEPS = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 10\n%%EndComments\n"
                             "0 0 moveto 30 10 lineto stroke\n%%EOF\n";

// The objects a request may be sent to, as handles of the in-process client.
struct Targets {
    Handle doc, flow, first, second, style, sel;
    // The first paragraph's own style, its ruler among it.
    Handle firstOwn;
};

enum class To { Default, First, Second, Doc, Flow, Style, Sel, FirstOwn };

struct Step {
    std::string selector;
    To to;
    std::vector<Value> arguments;
};

struct Case {
    std::vector<Value> arguments;
    To to = To::Default;
    // Requests that set the document up for this one, sent before its
    // stored form is taken.
    std::vector<Step> before{};
};

Handle handleOf(To to, const Targets& t, Handle byDefault)
{
    switch (to) {
    case To::Default: return byDefault;
    case To::First: return t.first;
    case To::Second: return t.second;
    case To::Doc: return t.doc;
    case To::Flow: return t.flow;
    case To::Style: return t.style;
    case To::Sel: return t.sel;
    case To::FirstOwn: return t.firstOwn;
    }
    return byDefault;
}

} // namespace

class RemoteEditedMarkTest : public RemoteTest {
protected:
    InProcessReply send(const std::string& selector, Handle target, const std::vector<Value>& arguments = {})
    {
        return serveInProcess(*api_, selector, target, arguments);
    }

    // The stored form, without the caret, which moves with every selection
    // and is no part of what the user wrote: the document read back from
    // it, its carets put at the start, and written again.
    static std::string storedForm(const LayoutDocument& document)
    {
        const std::optional<std::string> bytes = writeDocumentData(document);
        EXPECT_TRUE(bytes);
        std::unique_ptr<LayoutDocument> copy = bytes ? readDocumentData(*bytes) : nullptr;
        EXPECT_TRUE(copy);
        if (!copy)
            return std::string();
        copy->selection().setActiveTextFlow(nullptr);
        for (TextFlow* flow : copy->flows()) {
            flow->setCurrentParagraph(flow->paragraphAtIndex(0), false);
            for (const auto& paragraph : flow->paragraphList())
                paragraph->setCurrentWord(nullptr);
        }
        return writeDocumentData(*copy).value_or(std::string());
    }

    // A saved, unedited document: two paragraphs, the first in the named
    // style "Body", a placed picture named "pic", the caret in the text and
    // the words of the first paragraph selected.
    ScrivlyDocument* savedDocument(int n, Targets* t)
    {
        ScrivlyDocument* d = newDocument();
        if (!d)
            return nullptr;
        delegate_->setMainDocument(d);
        // The font commands reach the key window's text.
        if (PageView* view = dynamic_cast<PageView*>(d->display().mainView()); view && view->window())
            view->window()->makeKeyAndOrderFront(nullptr);
        typeText(*d, "alpha Beta gamma\rdelta epsilon");
        t->doc = send("activeDocument", root()).value.asHandle();
        t->flow = send("mainFlowRemote", t->doc).value.asHandle();
        t->first = send("paragraphAtIndex:", t->flow, {0}).value.asHandle();
        t->second = send("paragraphAtIndex:", t->flow, {1}).value.asHandle();
        t->style = send("createStyleNamed:", t->doc, {"Body"}).value.asHandle();
        send("setStylePara:", t->first, {t->style});
        t->firstOwn = send("paragraphStyle", t->first).value.asHandle();
        send("insertPlacedGraphic:named:", t->doc, {path("picture.eps"), "pic"});
        t->sel = send("getSelection", t->doc).value.asHandle();
        send("setSelectionFrom:::to:::", t->sel, {0, 0, 0, 0, 2, 5});
        send("setSelection:", t->doc, {0});
        EXPECT_TRUE(d->saveFile(path("doc" + std::to_string(n) + ".syb"), false));
        d->documentDidSave(d->filename());
        return d;
    }
};

TEST_F(RemoteEditedMarkTest, EveryRequestThatChangesADocumentMarksItEdited)
{
    // Find, the inspector the alignment goes through: the program's panels.
    registerPanelInterfaceFiles();
    {
        std::ofstream(path("picture.eps")) << EPS;
        std::ofstream(path("other.eps")) << OtherEPS;
        std::ofstream(path("records.txt")) << "Name\tCity\nAnna\tOslo\n";
    }
    const Value black = List{0.0, 0.0, 0.0, 1.0};
    const Value bullet = List{"*", "Times-Roman", 2.0, 0.0, black};
    // Arguments that change the document; a request not listed takes
    // plain ones of its kinds.
    const std::map<std::string, Case> cases = {
        {"setEdited:", {{true}}},
        {"replaceFilename:forGraphicNamed:", {{path("other.eps"), "pic"}}},
        {"replaceImage:forGraphicNamed:", {{Bytes{OtherEPS}, "pic"}}},
        {"setParagraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:", {{3, 2, 7, "(", ")", true}}},
        {"insertPlacedGraphic:named:", {{path("picture.eps"), "second"}}},
        {"openFromFile:isVisible:", {{path("picture.eps"), false}}},
        {"newFromTemplate:isVisible:", {{path("picture.eps"), false}}},
        {"mergeDocument:dataFile:toPrinter:display:", {{Value(), path("records.txt"), false, false}}},
        {"findString:replaceWith:wholeWord:select:", {{"delta", "DELTA", false, false}}},
        {"findString:direction:fromStart:wholeWord:select:", {{"gamma", 1, true, false, true}}},
        {"findString:select:", {{"gamma", true}}},
        {"replaceSelectionWith:select:", {{"omega", false}}},
        {"findAllStrings:replaceWith:", {{"delta", "DELTA"}}},
        {"setFont:size:", {{"Helvetica", 14.0}}},
        {"setFirstPageInDocument:", {{5}}},
        {"createStyleNamed:", {{"Fresh"}}},
        {"setNumberOfColumns:withGap:", {{2, 18.0}}},
        {"setMarginsLeft:right:top:bottom:", {{90.0, 90.0, 80.0, 80.0}}},
        {"pasteRTFStream:", {{Bytes{"{\\rtf1\\ansi pasted}"}}}},
        {"pasteAsciiStream:", {{Bytes{"pasted"}}}},
        {"alignLeft:", {{0}, To::Default, {{"alignCenter:", To::Doc, {0}}}}},
        {"unscript:", {{0}, To::Default, {{"superscript:", To::Doc, {0}}}}},
        {"pasteFont", {{}, To::Default, {{"setFont:size:", To::Doc, {"Helvetica", 14.0}}, {"copyFont", To::Doc, {}},
                                         {"setSelectionFrom:::to:::", To::Sel, {1, 0, 0, 1, 1, 7}},
                                         {"setSelection:", To::Doc, {0}}}}},
        // The ruler copied is the caret's paragraph's.
        {"pasteRuler", {{}, To::Default, {{"setIndentLeft:", To::FirstOwn, {36.0}},
                                          {"setInsertPoint:::", To::Flow, {0, 0, 0}},
                                          {"setSelection:", To::Doc, {0}}, {"copyRuler", To::Doc, {}},
                                          {"setSelectionFrom:::to:::", To::Sel, {1, 0, 0, 1, 1, 7}},
                                          {"setSelection:", To::Doc, {0}}}}},
        {"pastePB", {{}, To::Default, {{"copyPB", To::Doc, {}},
                                       {"setSelectionFrom:::to:::", To::Sel, {1, 0, 0, 1, 1, 7}},
                                       {"setSelection:", To::Doc, {0}}}}},
        {"setParagraphDefaultFont", {{}, To::Default, {{"setFont:size:", To::Doc, {"Helvetica", 14.0}}}}},
        {"setBold:", {{true}}},
        {"setItalic:", {{true}}},
        {"setUnderline:", {{true}}},
        {"setWordUnderline:", {{true}}},
        {"setDoubleUnderline:", {{true}}},
        {"setStrikeout:", {{true}}},
        {"setRedline:", {{true}}},
        {"setFontAttribute:show:", {{16, true}}},
        {"addByte:", {{int('x')}}},
        {"appendString:", {{" more"}}},
        {"setInsertPoint:::", {{1, 0, 2}}},
        {"insertInlineGraphic:named:", {{path("picture.eps"), "inline"}}},
        {"insertInlineGraphic:named:width:height:", {{path("picture.eps"), "inline", 20.0, 20.0}}},
        {"insertInlineGraphic:named:scaleWidth:scaleHeight:", {{path("picture.eps"), "inline", 2.0, 2.0}}},
        {"addTableWithJustification:rows:cols:cellWidth:", {{0, 2, 2, 72.0}}},
        {"setStyleName:", {{"Body"}, To::Second}},
        {"setStylePara:", {{}, To::Second}},
        {"localizeNamedParaStyle:", {{0}, To::First}},
        {"setAlignment:", {{2}}},
        {"setIndents:::", {{10.0, 10.0, 5.0}}},
        {"setHyphenate:", {{0}, To::Default, {{"setHyphenate:", To::Style, {1}}}}},
        {"addTab:", {{List{36.0, 0, 0}}}},
        {"setTabs::", {{List{List{36.0, 0, 0}}, 1}}},
        {"makeBullet:font:offset::color:", {{"*", "Times-Roman", 2.0, 0.0, black}}},
        {"updateBullet:font:offset::color:",
         {{"-", "Times-Roman", 4.0, 0.0, black}, To::Default, {{"setBullet:", To::Style, {bullet}}}}},
        {"removeBullet", {{}, To::Default, {{"setBullet:", To::Style, {bullet}}}}},
        {"moveBulletBy::", {{3.0, 1.0}, To::Default, {{"setBullet:", To::Style, {bullet}}}}},
        {"setBullet:", {{bullet}}},
        {"setBulletColor:", {{List{1.0, 0.0, 0.0, 1.0}}, To::Default, {{"setBullet:", To::Style, {bullet}}}}},
        {"setAutonumberLevel:", {{2}}},
        {"setSelectionFrom:::to:::", {{0, 0, 1, 0, 1, 2}}},
        {"_synchronizeSel:", {{-1}}},
        {"focusOnFlow:", {{0}}},
    };
    // Sent elsewhere, or they wait for a user or end the document.
    const std::set<std::string> notRun = {"close", "print", "printWithPrintPanel:", "alertPanel:::::",
                                          "freeResource", "freeResources", "save", "makeVisible:"};
    // Switches of what the windows show: stored with the document, as a
    // window's size is, but no change of its contents (the menu's toggles
    // leave the mark alone too).
    const std::set<std::string> viewSwitches = {"showGraphics:", "showGuides:", "toggleTextMarkers:"};
    // Marks the document edited as its protocol says, whether or not
    // anything came out otherwise.
    const std::set<std::string> editsUnseen = {"recompute"};

    // Paths of the save requests are names in the test's folder.
    char* here = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(folder_.c_str()), 0);
    kit::Pasteboard::generalPasteboard().declareTypes({kit::StringPboardType}, nullptr);
    kit::Pasteboard::generalPasteboard().setString("clipboard", kit::StringPboardType);
    int n = 0, changing = 0;
    for (const RemoteOperation& op : remoteOperations()) {
        if (notRun.count(op.selector))
            continue;
        Targets t;
        ScrivlyDocument* d = savedDocument(++n, &t);
        ASSERT_NE(d, nullptr);
        ASSERT_FALSE(d->isEdited()) << op.selector;
        const auto found = cases.find(op.selector);
        const Case given = found != cases.end() ? found->second : Case{};
        for (const Step& step : given.before)
            EXPECT_EQ(send(step.selector, handleOf(step.to, t, t.doc), step.arguments).error, "")
                << op.selector << " after " << step.selector;
        d->setEdited(false);
        const std::string before = storedForm(*d);
        std::vector<Value> arguments = given.arguments;
        if (found == cases.end() || (arguments.empty() && !op.arguments.empty()))
            for (ArgKind kind : op.arguments)
                switch (kind) {
                case ArgKind::Int: case ArgKind::Short: case ArgKind::Any: arguments.push_back(0); break;
                case ArgKind::Float: arguments.push_back(12.0); break;
                case ArgKind::Bool: arguments.push_back(false); break;
                case ArgKind::String: case ArgKind::OptString: arguments.push_back("Times-Roman"); break;
                case ArgKind::Data: arguments.push_back(Bytes{"text"}); break;
                case ArgKind::Document: case ArgKind::OptDocument: arguments.push_back(t.doc); break;
                case ArgKind::Flow: arguments.push_back(t.flow); break;
                case ArgKind::Paragraph: arguments.push_back(t.first); break;
                case ArgKind::Style: arguments.push_back(t.style); break;
                case ArgKind::TabStop: arguments.push_back(List{36.0, 0, 0}); break;
                case ArgKind::TabStops: arguments.push_back(List{}); break;
                case ArgKind::Color: arguments.push_back(black); break;
                }
        const Handle targets[] = {root(), t.doc, t.flow, t.first, t.style, t.sel};
        const Handle target = handleOf(given.to, t, targets[op.target]);
        const InProcessReply reply = send(op.selector, target, arguments);
        const bool edited = d->isEdited();
        const bool changed = storedForm(*d) != before;
        if (op.edits) {
            ++changing;
            EXPECT_EQ(reply.error, "") << op.selector;
            EXPECT_TRUE(edited) << op.selector << " changed the document without marking it edited";
            if (!editsUnseen.count(op.selector)) {
                EXPECT_TRUE(changed) << op.selector << ": the test's request changed nothing";
            }
        } else if (op.selector == "setEdited:") {
            EXPECT_TRUE(edited);
        } else {
            EXPECT_FALSE(edited) << op.selector << " changed nothing but marked the document edited";
            if (!viewSwitches.count(op.selector)) {
                EXPECT_FALSE(changed) << op.selector << " changed the document without marking it edited";
            }
        }
        // The documents a request made go with this one.
        for (LayoutDocument* open : std::vector<LayoutDocument*>(delegate_->documents())) {
            open->setEdited(false);
            open->close(nullptr);
        }
    }
    EXPECT_GT(changing, 60);
    EXPECT_EQ(::chdir(here), 0);
    std::free(here);
}
