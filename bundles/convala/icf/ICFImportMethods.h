#pragma once

// The interchange-format reader: the handlers that turn the format's codes
// into a document's text and styles, registered by group (ICFVocabulary.h)
// on the objects they act on: the document's run state, the shared
// context, a text flow, or a named style being defined.
//
// Handlers are operations by name ("_readICFTextInfo:" of a TextFlow, and
// so on), so another reader can register them for its own codes. What a
// read keeps lives in its run (ICFImportState), never in the process; the
// state says which format is being read, so that the same handlers serve a
// second format (see registerHandlersFor).

#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "core/Geometry.h"
#include "core/Object.h"
#include "foundation/StyleParagraphNamed.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

class LayoutDocument;
class RTFPageSetupTarget;
class ICFByteSource;
class TableDefinition;
class TextFlow;
class ZynDocumentContents;
class TextItem;
class ZynDispatchTable;
class ZynMarkupElement;

// The formats whose readers share these handlers.
enum class ICFImportFormat { ICF, HTML };

// What one read keeps; it also stands for the document being read as the
// target of the document group.
class ICFImportState : public ZynReaderState, public kit::Object {
public:
    std::string className() const override { return "ICFImportState"; }

    ICFImportFormat format = ICFImportFormat::ICF;
    LayoutDocument* activeDocument = nullptr;
    bool openingFile = false;
    // Opening a file: the paragraphs before this one that the layout has
    // settled may keep their words packed.
    int packFrom = 0;
    long documentFilterID = 0;
    int documentFilterVersion = 0;
    int underlineMode = 2;
    bool processingStyles = false;
    bool sawFirstRSM = false;
    int PNDCount = 0;
    float runningLeftMarginOffset = 0;
    float runningRightMarginOffset = 0;

    // Per text flow registered at once (the main flow is level 1).
    struct FlowLevel {
        int savedAlignment = -1; // what CTX saved
        bool skipText = false; // inside a skipped header or footer
        // The paragraph's left and right indents were set by its ruler, so
        // a later margin change leaves them.
        bool bullet = false; // a bullet was defined for the paragraph
        bool leftIndentSet = false;
        bool rightIndentSet = false;
    };
    static constexpr int MaxFlowLevels = 4;
    int flowNestLevel = 0;
    std::array<FlowLevel, MaxFlowLevels + 1> flow_nest_stack{};
    FlowLevel& level() { return flow_nest_stack[std::size_t(std::clamp(flowNestLevel, 0, MaxFlowLevels))]; }

    // The named style being defined, and whether SEP ended the definitions.
    StyleParagraphNamed* theStyle = nullptr;
    bool sawSEP = true;
    // The word processor's page set-up the file's codes change (none for a
    // document that is not the word processor's).
    std::unique_ptr<RTFPageSetupTarget> pages;
    // The header or footer frame being read and the column that was active
    // before it; frames opened inside it and skipped.
    TextItem* previousTextItem = nullptr;
    TextItem* registeredTextItem = nullptr;
    int nestedHeaderFooters = 0;
    // Styles defined under number 0 ("No Style", the unnamed first slot) or
    // without a name: read, and never part of the document.
    std::vector<std::unique_ptr<StyleParagraphNamed>> unnamedStyles;
    // Text of the main flow has come (a column section after it is no
    // longer the page's).
    bool mainTextArrived = false;
    // Comment containers open (their text is skipped until each closes).
    int commentDepth = 0;
    // The table BRO and BCO add to, and its current row's border codes.
    TableDefinition* mostRecentTable = nullptr;
    std::vector<int> mostRecentTableRowBorders;
    // What the last APO and PDS said of the next picture, cleared by the
    // picture (IGR, PCT) or the graphic's end (APF).
    struct PendingGraphic {
        bool sawAPO = false;
        long placement = 0;
        long vertical = 0, horizontal = 0;
        bool runaround = false;
        kit::Rect frame{};
        std::array<float, 4> distances{}; // top, left, bottom, right
        long line = 0;                     // non-zero: a black frame line
        long shade = 0;                    // percent; 0: no fill
        bool sawPDS = false;
        long converter = 0;
        float width = 0, height = 0;             // the display size
        float secondWidth = 0, secondHeight = 0; // filter 7's size for an APO of size 0
    };
    PendingGraphic graphic;
    // The text of the bullet the last PND defined.
    std::string bulletText;
    // Between a PGN and its EPN (or the paragraph's end): the number's text.
    bool skippingNumberText = false;
    // A bullet's number text whose gap has not yet been read, and the
    // paragraph's indents before the bullet came (a bullet at the first
    // line's start pushes them to make room for itself).
    bool bulletGapOpen = false;
    struct {
        float left = 0, right = 0, first = 0;
    } indentsBeforeBullet;
    // Character groups whose introducer pushed a saved style: a terminator
    // pops only what its own introducer pushed.
    std::vector<bool> charGroupPushed;
    // The column break code came: the page break right after it ends the
    // column, not the page.
    bool columnBreakNext = false;
};

// The resources' picture that stands for one that could not be read.
inline constexpr const char* MysteryPictureName = "NSMysteryDocument";

struct ICFImportMethods {
    // The handlers by name, the interchange reader of the import drivers,
    // and the interchange branch of the contents hook. Once per process.
    static void install();

    // Binds the groups of the format's vocabulary to handlers for a read
    // of the given document (its flow, the context, the run's state).
    static void registerDocument(ZynImportRun& run, ZynDispatchTable& table);
    // The same registration for another format: the state says what is
    // read, the groups are the ones named, each under its handler's name.
    static ICFImportState& registerHandlersFor(ICFImportFormat format, ZynImportRun& run, ZynDispatchTable& table);
    static void registerTextFlow(ZynDispatchTable& table, TextFlow& flow, ICFImportState& state);
    static void unregisterTextFlow(ZynDispatchTable& table, TextFlow& flow, ICFImportState& state);
    static void registerStyle(ZynDispatchTable& table, kit::Object* target);
    static void unregisterStyle(ZynDispatchTable& table, kit::Object* target);

    // An interchange file into the document as when it is opened (page
    // set-up codes apply): false with why in error when nothing was read;
    // lostData (may be null) says whether parts were left out. The file
    // stays where it is.
    static bool openICFFile(LayoutDocument& document, const std::string& path, bool* lostData,
                            std::string* error);
    // The interchange file opened contents name. A converter's temporary
    // output is removed once read, on every way out; any other file stays.
    static bool openInterchangeContents(LayoutDocument& document, const ZynDocumentContents& contents,
                                        bool* lostData, std::string* error);
    // Interchange bytes pasted or placed into the document at its caret.
    static bool pasteICF(LayoutDocument& document, ICFByteSource& source, bool* lostData);
};
