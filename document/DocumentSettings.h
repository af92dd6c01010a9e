#pragma once

// A document's settings kept with it: how it prints and its outline
// numbering table. The document owns them.

#include "core/Geometry.h"
#include "text/TextDocument.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kit {
class PrintInfo;
}
class LayoutDocument;

class DocumentSettings {
public:
    using NumberingLevel = TextDocument::NumberingLevel;

    explicit DocumentSettings(LayoutDocument& document);
    ~DocumentSettings();
    DocumentSettings(const DocumentSettings&) = delete;
    DocumentSettings& operator=(const DocumentSettings&) = delete;

    // Outline numbering (TextDocument::NumberingLevel records).
    const std::vector<NumberingLevel>& paragraphNumbering() const { return paragraphNumbering_; }
    int paragraphNumberingCount() const { return paragraphNumberingCount_; }
    // The record of a level (levels count from 1); nil outside 1 to the count.
    const NumberingLevel* paragraphNumberingLevel(int level) const
    {
        return level >= 1 && level <= paragraphNumberingCount_ && std::size_t(level) < paragraphNumbering_.size()
                   ? &paragraphNumbering_[std::size_t(level)]
                   : nullptr;
    }
    // Takes the table (count + 1 records) and marks the document edited.
    void setParagraphNumbering(std::vector<NumberingLevel> table, int count);

    // The print settings: paper as the printer sees it, orientation 0
    // portrait or 1 landscape.
    struct PrintInfo {
        kit::Size paperSize{};
        int orientation = 0;
        float scalingFactor = 0.0f;
    };
    const PrintInfo& printInfo() const { return printInfo_; }
    void setPrintInfo(const PrintInfo& info) { printInfo_ = info; }
    // What printing starts from and keeps between prints of the document
    // (printer, copies, range, the print accessory's fields); nil until the
    // first print makes it.
    const std::shared_ptr<kit::PrintInfo>& printSettings() const { return printSettings_; }
    void setPrintSettings(std::shared_ptr<kit::PrintInfo> settings) { printSettings_ = std::move(settings); }
    float pageScale() const { return pageScale_; }
    void setPageScale(float scale) { pageScale_ = scale; }
    float defaultTabSpacing() const { return defaultTabSpacing_; }
    void setDefaultTabSpacing(float spacing) { defaultTabSpacing_ = spacing; }

private:
    // Set-up and the stored form fill the fields in their own order.
    friend class LayoutDocument;
    friend class DocumentArchive;

    LayoutDocument& document_;
    std::vector<NumberingLevel> paragraphNumbering_;
    int paragraphNumberingCount_ = 0;
    PrintInfo printInfo_;
    std::shared_ptr<kit::PrintInfo> printSettings_;
    float pageScale_ = 0.0f;
    float defaultTabSpacing_ = 36.0f;
};
