#pragma once

// The word processor with the bundle's hooks in place for each test; the
// hooks from before are given back after it, so that tests of one process
// leave each other alone.

#include "app/tests/WordProcessorFixture.h"

#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/rtf/RTFImportMethods.h"
#include "core/FileManager.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"

#include <string>

class ConvalaWordProcessorTest : public WordProcessorTest {
protected:
    void SetUp() override
    {
        WordProcessorTest::SetUp();
        selection_ = TextSelection::writeRTFHook();
        status_ = RTFImportMethods::statusHook();
        Convala::installHooks();
        Convala::registerFormats(delegate_->formatRegistry());
    }
    void TearDown() override
    {
        LayoutDocumentIOMethods::htmlReader() = {};
        TextSelection::writeRTFHook() = selection_;
        RTFImportMethods::statusHook() = status_;
        LayoutDocumentIOMethods::rtfReader() = {};
        TextParagraph::prepareForAddByteHook() = {};
        WordProcessorTest::TearDown();
    }

    // Saved through File > Save To in the format, which leaves the document
    // its name: the file's bytes (an RTFD folder's text).
    std::string savedTo(ScrivlyDocument& document, const char* format, const std::string& name)
    {
        const std::string type = format;
        ScrivlyDocument::saveToTypeSource() = [type] { return type; };
        document.setSaveFlag(Document::SaveModeSaveTo);
        const std::string file = path(name);
        EXPECT_TRUE(document.saveFile(file, false)) << format;
        document.setSaveFlag(Document::SaveModeSave);
        ScrivlyDocument::saveToTypeSource() = nullptr;
        const std::string written = type == ScrivlyDocumentSaveMethods::RTFDFormat ? file + "/TXT.rtf" : file;
        return kit::FileManager::contentsAtPath(written).value_or("<none>");
    }

private:
    TextSelection::WriteRTFHook selection_;
    RTFImportMethods::StatusHook status_;
};
