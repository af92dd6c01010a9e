#pragma once

// The word processor with the bundle's hooks in place for each test; the
// hooks from before are given back after it, so that tests of one process
// leave each other alone.

#include "app/tests/WordProcessorFixture.h"

#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/rtf/RTFImportMethods.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"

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

private:
    TextSelection::WriteRTFHook selection_;
    RTFImportMethods::StatusHook status_;
};
