#pragma once

// The import tests' document with the HTML reader installed for the test
// and taken away after it.

#include "ImportTestSupport.h"

#include "bundles/convala/html/HTMLImportMethods.h"

#include <fstream>
#include <iterator>

namespace convala_test {

class HTMLImportTest : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        HTMLImportMethods::install();
    }
    void TearDown() override
    {
        LayoutDocumentIOMethods::htmlReader() = {};
        ImportTest::TearDown();
    }
};

// A file's bytes; empty when it cannot be read.
inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace convala_test
