/*
 * Fills a MergeDataTarget from interchange markup by binding one ICFMergeDataReader to every
 * mail-merge data and text code of a fresh dispatch table. Each element reaches _readICFDBInfo,
 * which sends text runs to addText and FLD and REC marks to endField and endRecord. These share
 * the pending field buffer, its two flags and the target's column and row counters. start runs
 * before dispatching, and storeField runs once after it.
 */
#include "bundles/convala/icf/ICFMergeDataImport.h"

#include "bundles/convala/icf/ICFFileSource.h"
#include "bundles/convala/icf/ICFVocabulary.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/markup/ZynMarkupElement.h"

#include <algorithm>

namespace {

ZynSelector readSelector()
{
    return ZynHandler::addMethod("_readICFDBInfo:", &ICFMergeDataReader::_readICFDBInfo);
}

template <class F>
void forEachCode(F&& f)
{
    // Registration and unregistration walk the same codes in the same order, so each code bound to
    // the reader is later unbound.
    for (const ICFGroup group : {ICFGroup::MergeData, ICFGroup::MergeText})
        for (std::string_view code : icfGroupEntry(group).codes)
            f(code);
}

} // namespace

void ICFMergeDataReader::registerWithICFMarkupDispatcher(ZynDispatchTable& table, ICFMergeDataReader& reader)
{
    forEachCode([&](std::string_view code) { table.registerObject(&reader, readSelector(), code); });
}

void ICFMergeDataReader::unregisterWithICFMarkupDispatcher(ZynDispatchTable& table, ICFMergeDataReader& reader)
{
    forEachCode([&](std::string_view code) { table.unregisterObject(&reader, code); });
}

void ICFMergeDataReader::start()
{
    target_.setColumns(0);
    target_.setRowMax(0);
    target_.setColumnMax(0);
    MergeDataStorage& storage = target_.dataStorage();
    if (storage.rowCount() < 1)
        storage.addRow();
    if (storage.columnCount() < 1)
        storage.addColumn();
    field_.clear();
    fieldHasText_ = false;
    lastWasCR_ = false;
}

void ICFMergeDataReader::addText(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A CR becomes LF at once and an LF straight after it is skipped, so "a\r\nb", "a\rb" and
        // "a\nb" all give "a\nb".
        if (byte == '\r') {
            field_.push_back('\n');
            lastWasCR_ = true;
            continue;
        }
        const bool afterCR = lastWasCR_;
        lastWasCR_ = false;
        if (byte == '\n') {
            if (!afterCR)
                field_.push_back('\n');
            continue;
        }
        if (byte < 0x20 && byte != '\t')
            continue;
        field_.push_back(c);
    }
    // A run whose bytes were all dropped still marks the field as having text; storeField then
    // stores nothing because the text is empty.
    fieldHasText_ = fieldHasText_ || !text.empty();
}

void ICFMergeDataReader::storeField()
{
    if (fieldHasText_) {
        std::string text = std::move(field_);
        // Only one blank goes: "Name  " is stored as "Name ".
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        const int column = target_.columns();
        if (!text.empty() && !target_.dataStorage().setCellAtRow(target_.rowMax(), column, std::move(text)))
            lostData_ = true; // a field past the named columns
    }
    field_.clear();
    fieldHasText_ = false;
    lastWasCR_ = false;
}

void ICFMergeDataReader::endField()
{
    storeField();
    MergeDataStorage& storage = target_.dataStorage();
    if (target_.columns() < MaxFields)
        target_.setColumns(target_.columns() + 1);
    else
        lostData_ = true;
    // On the first record each field makes the column the next one needs.
    if (target_.rowMax() == 0 && storage.columnCount() <= target_.columns() && storage.columnCount() <= MaxFields)
        storage.addColumn();
}

void ICFMergeDataReader::endRecord()
{
    // This is read before storeField clears the field, so an unterminated last name counts only if
    // some of its bytes survived filtering.
    const bool lastFieldHasText = fieldHasText_ && !field_.empty();
    storeField();
    MergeDataStorage& storage = target_.dataStorage();
    if (target_.rowMax() == 0) {
        // A last name not ended by its own field mark is a name too.
        int names = std::min(target_.columns() + (lastFieldHasText ? 1 : 0), MaxFields);
        // For example, "A" FLD "B" FLD REC gives columns 2 and names 2, so the spare third column
        // made by the second FLD is removed. With "C" before REC, names is 3 and all three columns
        // stay. One column always remains.
        while (storage.columnCount() > std::max(names, 1))
            storage.removeColumn(storage.columnCount() - 1);
        target_.setColumnMax(std::max(target_.columnMax(), names));
    }
    target_.setColumns(0);
    target_.setRowMax(target_.rowMax() + 1);
    storage.addRow();
}

void ICFMergeDataReader::_readICFDBInfo(ZynMarkupElement* element)
{
    if (!element || element->isTerminator())
        return;
    if (element->isTextRun())
        addText(element->textValue());
    else if (element->text() == "FLD")
        endField();
    else if (element->text() == "REC")
        endRecord();
}

bool ICFMergeDataReader::dispatchDBMarkup(MergeDataTarget& target, ICFByteSource& source, bool* lostData)
{
    ZynDispatchTable table;
    ICFMergeDataReader reader(target);
    reader.start();
    registerWithICFMarkupDispatcher(table, reader);
    ZynICFMarkupDispatcher dispatcher(&table);
    ZynDispatchRun run;
    dispatcher.dispatch(source, run);
    // Text after the last mark still fills its cell.
    reader.storeField();
    unregisterWithICFMarkupDispatcher(table, reader);
    // Losses of the reader and of the dispatch run are joined; the answer is true whatever the
    // source held.
    if (lostData)
        *lostData = reader.lostData() || run.lostData();
    return true;
}

bool ICFMergeDataReader::readFile(MergeDataTarget& target, const std::string& path, bool* lostData)
{
    ICFFileSource source(path);
    // A source that cannot be opened answers false before the target is touched.
    if (!source.open())
        return false;
    return dispatchDBMarkup(target, source, lostData);
}
