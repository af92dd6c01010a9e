#pragma once

// A remote client's stand-in for one text flow: typing, appending text,
// in-line graphics and tables, paragraphs as proxies, the insertion point.
// The flow's document is the document of its first text frame's page.

#include "bundles/remotix/RemoteProxy.h"
#include "core/WeakLink.h"

#include <optional>
#include <string>

class LayoutDocument;
class PageView;
class TableDefinition;
class TextFlow;
class TextItem;
class TextParagraph;
struct textPoint;

class ScrivlyRemoteFlow : public RemoteProxy {
public:
    ScrivlyRemoteFlow() = default;
    void initOnRealFlow(TextFlow* flow);
    Kind kind() const override { return Flow; }
    const void* realObject() const override;
    TextFlow* flow() const { return flow_.get(); }

    LayoutDocument* document() const;
    static LayoutDocument* documentOf(TextFlow* flow);
    std::vector<LayoutDocument*> changedDocuments() const override;
    PageView* mainView() const;
    // The frame of the flow that typing goes into: the document's active
    // text frame when it shows this flow, else the flow's first frame.
    TextItem* editedItem() const;
    void refresh() const;

    void addByte(int code);
    void appendString(const std::string& documentText);
    // The paragraph index of the caret (the anchor of a selection); -1 when
    // outside the list.
    int currentParagraphIndex() const;
    TextParagraph* currentParagraph() const;
    void selectParagraphReal(TextParagraph* paragraph, int type, bool tail, int tag);
    // Refused (an exception) for a point outside the flow.
    void setInsertPoint(int paragraph, int word, int letter);
    // The table definition made (the flow owns it).
    TableDefinition* addTableWithJustification(int justification, int rows, int cols, float cellWidth);
    // Nothing for sizes of 0 or less.
    void insertInlineGraphic(const std::string& path, const std::optional<std::string>& name, float sx, float sy,
                             bool scaleToSize);

    // Whether the text point names a letter of the flow (the letter may be
    // the word's end).
    static bool isPointInFlow(const TextFlow& flow, const textPoint& point);

private:
    kit::WeakLink<TextFlow> flow_;
};
