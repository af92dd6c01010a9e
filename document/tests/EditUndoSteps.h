#pragma once

// The steps a recorded edit goes through in the command tables: after an
// edit, a save and a second edit, undo, redo, undo, then the first edit's
// undo and its redo. After each the document's stored form is the one
// expected, and its edited mark says whether it still matches its file.

#include "core/Archiver.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Every caret at the start of its text: carets move with each find and
// each undo, and are no part of what was written.
inline void putCaretsAtStart(LayoutDocument& document)
{
    for (TextFlow* flow : document.flows()) {
        for (int i = 0; i < flow->paragraphCount(); ++i)
            flow->paragraphAtIndex(i)->setInsertToStart();
        flow->setCurrentParagraph(flow->firstParagraph(), false);
    }
}

// The document as a file holds it.
inline std::string archiveOf(const LayoutDocument& document)
{
    kit::Archiver archiver;
    archiver.encodeRootObject(&document);
    return std::string(archiver.bytes());
}

// opened: before the first edit; first: after it, when it was saved;
// second: after the second edit.
inline void expectUndoAndRedoSteps(UndoInfo& undo, const LayoutDocument& document,
                                   const std::function<std::string()>& form, const std::string& opened,
                                   const std::string& first, const std::string& second)
{
    struct Step {
        const char* name;
        bool undoes;
        const std::string* expected;
        bool edited;
    };
    const Step steps[] = {
        {"undo", true, &first, false},
        {"redo", false, &second, true},
        {"undo again", true, &first, false},
        {"undo of the first edit", true, &opened, true},
        {"its redo", false, &first, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.undoes ? undo.undo() : undo.redo());
        EXPECT_TRUE(form() == *step.expected) << "the stored form differs";
        EXPECT_EQ(document.isEdited(), step.edited);
    }
}
