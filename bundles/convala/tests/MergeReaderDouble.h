#pragma once

// A stand-in for the interchange reader of merge data, following the
// reader's rules: text sets the cell at (rowMax, columns) less one trailing
// blank; FLD adds a column on the first record (up to 10,000) and past the
// named columns later drops the field; REC on the first record drops the
// surplus column and makes columnMax the number of names, then starts a row.
// Codes it does not know are passed over.

#include "app/MergeDataSource.h"
#include "core/FileManager.h"
#include "foundation/FormatRegistry.h"

#include <algorithm>
#include <functional>
#include <string>

inline bool readMergeMarkupDouble(MergeDataTarget& target, const std::string& path, bool* lostData)
{
    const std::optional<std::string> bytes = kit::FileManager::contentsAtPath(path);
    if (!bytes)
        return false;
    MergeDataStorage& storage = target.dataStorage();
    bool lost = false;
    std::string text;
    auto flushText = [&] {
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (!text.empty() && !storage.setCellAtRow(target.rowMax(), target.columns(), text))
            lost = true;
        text.clear();
    };
    const std::string& b = *bytes;
    for (std::size_t i = 0; i < b.size();) {
        if (b[i] == 27 && i + 1 < b.size() && b[i + 1] == 29) {
            const std::size_t end = b.find(char(30), i);
            if (end == std::string::npos)
                return false;
            const std::string code = b.substr(i + 2, end - i - 2);
            i = end + 1;
            if (code == "FLD") {
                flushText();
                if (target.rowMax() == 0) {
                    // Past the cap the surplus column takes the rest.
                    if (target.columns() >= 10000) {
                        lost = true;
                        continue;
                    }
                    storage.addColumn();
                    target.setColumns(target.columns() + 1);
                } else {
                    target.setColumns(std::min(target.columns() + 1, target.columnMax()));
                }
            } else if (code == "REC") {
                flushText();
                if (target.rowMax() == 0) {
                    storage.removeColumn(target.columns());
                    target.setColumnMax(target.columns());
                }
                target.setColumns(0);
                target.setRowMax(target.rowMax() + 1);
                storage.addRow();
            }
            continue;
        }
        const auto byte = static_cast<unsigned char>(b[i++]);
        if (byte < 0x20 && byte != '\t' && byte != '\n')
            continue;
        text += char(byte);
    }
    if (lostData)
        *lostData = lost;
    return true;
}

using MergeReader = std::function<bool(MergeDataTarget& target, const std::string& path, bool* lostData)>;

// The registry's merge row with the reader given in place of the bundle's;
// none takes the row away.
inline void useMergeReader(FormatRegistry& formats, MergeReader read)
{
    if (!read) {
        formats.removeFormat(MergeDataFormat);
        return;
    }
    Format row;
    row.name = MergeDataFormat;
    row.open = [read = std::move(read)](FormatTarget& target, const std::string& path, bool* lostData) {
        auto* records = dynamic_cast<MergeDataTarget*>(&target);
        return records && read(*records, path, lostData);
    };
    formats.addFormat(std::move(row));
}
