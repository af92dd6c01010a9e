/*
 * Walks the layered folders of a source tree, resolves each #include line to the tree file the
 * build would open, and asks refusal whether the including file's layer may reach the included
 * one. check then sets each refused include against the allow list from readAllowList: a match is
 * counted and silenced, and any allowance that matched nothing is returned as unused. findReaches
 * and findRecordsAbove scan the same sorted file lists from sourcesUnder, but match regexes
 * against every line rather than resolving includes. Each call keeps its state local; only the
 * compiled regexes are function statics.
 */
#include "tests/layering/LayeringCheck.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <span>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {
namespace {

// A higher rank is a higher layer, and a file may include any layer of equal or lower rank, so
// platform/appkit and the plain platform entry, both rank 2, may include each other; because the
// first prefix wins, app/main.cpp and platform/core/ must stay above app/ and platform/.
struct Layer {
    const char* prefix;
    const char* name;
    int rank;
};

// Bottom to top, the first prefix that matches a file deciding its layer.
// The spelling engine stands apart: it includes only itself, and only the
// layers above the platform use it. The program's entry is built apart
// from the app layer and stands on every layer; the bundles stand above it.
constexpr Layer kLayers[] = {
    {"platform/core/", "platform/core", 0},   {"platform/graphics/", "platform/graphics", 1},
    {"platform/appkit/", "platform/appkit", 2}, {"platform/", "platform", 2},
    {"foundation/", "foundation", 10},          {"text/", "text", 20},
    {"items/", "items", 30},                    {"document/", "document", 40},
    {"view/", "view", 50},                      {"app/main.cpp", "the program's entry", 75},
    {"app/", "app", 60},                        {"panels/", "panels", 70},
    {"bundles/", "bundles", 80},
};
// Spelling paths are tested before layerOf is asked, so they need no entry in kLayers.
constexpr const char* kSpelling = "spelling/";
// Rank 10 is foundation, so foundation and every layer above it may include spelling, while
// platform/core, graphics and appkit (ranks 0 to 2) may not.
constexpr int kSpellingUsers = 10;

// The folders whose files are checked; the build's tools, benchmarks, fuzz
// targets and cross-subsystem tests sit above every layer.
constexpr const char* kLayeredFolders[] = {"platform", "foundation", "spelling", "text",  "items",
                                           "document", "view",       "app",      "panels", "bundles"};

bool startsWith(const std::string& s, const char* prefix)
{
    // rfind starting at position 0 can only match at the start, so this is a prefix test that
    // never scans the rest of the string.
    return s.rfind(prefix, 0) == 0;
}

const Layer* layerOf(const std::string& path)
{
    for (const Layer& layer : kLayers)
        if (startsWith(path, layer.prefix))
            return &layer;
    // Paths under no prefix, such as tools/gen/ref.h, have no layer.
    return nullptr;
}

bool isTestFile(const std::string& path)
{
    // Matches a tests folder at any depth, e.g. foundation/tests/Help.h, as well as the top-level
    // tests/ folder.
    return path.find("/tests/") != std::string::npos || startsWith(path, "tests/");
}

bool isSource(const fs::path& p)
{
    static const char* const kExtensions[] = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc", ".ipp"};
    // The comparison is exact and case-sensitive; a file without an extension gives an empty
    // string, which matches nothing.
    const std::string ext = p.extension().string();
    return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

// Why from may not include to, or empty when it may.
std::string refusal(const std::string& from, const std::string& to)
{
    // Checked before any layer, so it binds spelling and unlayered files as well.
    if (isTestFile(to) && !isTestFile(from))
        return "program code may not include a test's file";
    const bool fromSpelling = startsWith(from, kSpelling);
    const bool toSpelling = startsWith(to, kSpelling);
    // Spelling is settled before layerOf, so a spelling file never falls through to the rank
    // comparison.
    if (fromSpelling)
        return toSpelling ? std::string() : "spelling may include only spelling/";
    const Layer* lower = layerOf(from);
    // An including file outside every layer, such as one under tools/, may include anything.
    if (!lower)
        return {};
    if (toSpelling)
        return lower->rank >= kSpellingUsers ? std::string() : std::string(lower->name) + " may not include spelling";
    const Layer* upper = layerOf(to);
    if (!upper)
        return std::string(lower->name) + " may not include files outside the program's layers";
    // A test file takes the rank of the layer it sits in: foundation/tests/UpTest.cpp is ranked as
    // foundation and may not include app/.
    if (upper->rank > lower->rank)
        return std::string(lower->name) + " may not include " + upper->name;
    return {};
}

// The tree-relative path the compiler would open for the include, or empty
// for a file outside the tree (the C++ library, Qt, system headers).
std::string resolve(const fs::path& root, const fs::path& includer, const std::string& name, bool quoted)
{
    // Quoted includes search the includer's own folder first; angle includes search only the tree
    // root and root/platform.
    std::vector<fs::path> dirs;
    if (quoted)
        dirs.push_back(includer.parent_path());
    // The build's include folders: the tree and the platform layer.
    dirs.push_back(root);
    dirs.push_back(root / "platform");
    for (const fs::path& dir : dirs) {
        // Normalising collapses "..": "../view/V.h" from foundation/ becomes view/V.h, and
        // "graphics/G.h" from platform/core/ is found at root/platform/graphics/G.h.
        const fs::path candidate = (dir / name).lexically_normal();
        std::error_code ec;
        // A missing candidate moves on to the next folder; when none exists the include is
        // dropped, so a header that is not in the tree is never judged.
        if (!fs::is_regular_file(candidate, ec))
            continue;
        const fs::path relative = candidate.lexically_relative(root);
        // A candidate that exists but lies outside the root ends the search at once, without
        // trying the later folders.
        if (relative.empty() || *relative.begin() == "..")
            return {};
        return relative.generic_string();
    }
    return {};
}

bool matches(const std::string& pattern, const std::string& path)
{
    return fnmatch(pattern.c_str(), path.c_str(), 0) == 0;
}

std::string trim(const std::string& s)
{
    // Trims spaces, tabs and carriage returns only; a line that is all of these yields an empty
    // string.
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

std::vector<Allowance> readAllowList(const fs::path& file, std::vector<std::string>& errors)
{
    std::vector<Allowance> out;
    std::ifstream in(file);
    // An unreadable list produces a single error and no allowances.
    if (!in) {
        errors.push_back("cannot read " + file.string());
        return out;
    }
    std::string line;
    int number = 0;
    bool commented = false; // a comment block runs down to this line
    while (std::getline(in, line)) {
        ++number;
        const size_t hash = line.find('#');
        // Everything from the first '#' on is comment; without a '#', substr takes the whole line.
        const std::string body = trim(line.substr(0, hash));
        if (body.empty()) {
            // A comment-only line opens a block, and a blank line closes it: the comment at the
            // top of the list covers each entry below it until the next blank line.
            commented = hash != std::string::npos;
            continue;
        }
        std::istringstream fields(body);
        Allowance a;
        std::string extra;
        a.line = number;
        // Fewer than two fields, or a third field, makes an error and skips the entry;
        // "foundation/Z.cpp" alone is rejected this way.
        if (!(fields >> a.from >> a.to) || (fields >> extra)) {
            errors.push_back(file.filename().string() + ":" + std::to_string(number) +
                             ": expected two patterns, an including file and an included file");
            continue;
        }
        // An entry with no reason is still returned; the missing comment only adds an error.
        if (!commented && hash == std::string::npos)
            errors.push_back(file.filename().string() + ":" + std::to_string(number) + ": " + a.from + " " + a.to +
                             " has no comment saying why it is allowed");
        out.push_back(a);
    }
    return out;
}

namespace {

// The sources below the folders, in order; test fixtures are data, some of
// it deliberately broken.
std::vector<fs::path> sourcesUnder(const fs::path& root, std::span<const char* const> folders)
{
    std::vector<fs::path> files;
    for (const char* folder : folders) {
        std::error_code ec;
        // A folder that does not exist adds nothing.
        if (!fs::is_directory(root / folder, ec))
            continue;
        // The iterator uses an error_code, so a failure ends that folder's walk instead of
        // throwing.
        for (auto it = fs::recursive_directory_iterator(root / folder, ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (ec)
                break;
            if (it->is_directory() && it->path().filename() == "fixtures") {
                // Fixture folders hold sample data, some of it broken on purpose; pruning them
                // keeps their includes out of every check.
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && isSource(it->path()))
                files.push_back(it->path());
        }
    }
    // Sorting puts all folders into one path order, so the order of the folders argument never
    // changes the output.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

Result check(const fs::path& root, const std::vector<Allowance>& allowed)
{
    const std::vector<fs::path> files = sourcesUnder(root, kLayeredFolders);

    // Group 1 captures the opening delimiter and group 2 the name; a line starting with "//" fails
    // the "^\s*#" anchor, so commented-out includes are skipped.
    static const std::regex kInclude(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<bool> used(allowed.size(), false);
    Result result;
    for (const fs::path& file : files) {
        const std::string from = file.lexically_relative(root).generic_string();
        std::ifstream in(file);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            std::smatch m;
            if (!std::regex_search(line, m, kInclude))
                continue;
            const std::string to = resolve(root, file, m[2], m[1] == "\"");
            if (to.empty())
                continue;
            const std::string reason = refusal(from, to);
            if (reason.empty())
                continue;
            bool allowedHere = false;
            // The loop does not stop at the first match, so every allowance that covers the
            // include is marked used and none of them is reported as unused.
            for (size_t i = 0; i < allowed.size(); ++i)
                if (matches(allowed[i].from, from) && matches(allowed[i].to, to))
                    allowedHere = used[i] = true;
            if (allowedHere)
                ++(isTestFile(from) ? result.allowedInTests : result.allowedInProgram);
            else
                result.findings.push_back({from, number, m[1].str() + m[2].str() + (m[1] == "\"" ? "\"" : ">"),
                                           to, reason});
        }
    }
    // Unused allowances are returned in list order, each carrying its line in the list.
    for (size_t i = 0; i < allowed.size(); ++i)
        if (!used[i])
            result.unused.push_back(allowed[i]);
    return result;
}

std::vector<Finding> findReaches(const fs::path& root)
{
    // Only app/ may name the delegate global; the build's tools, benchmarks
    // and fuzz targets stand above every layer, but cast it no more than
    // the layers do.
    static const char* const kBelowTheApplication[] = {"foundation", "text",   "items", "document",
                                                       "view",       "panels", "bundles"};
    // Tests, benchmarks and fuzz targets are scanned too; only kBelowTheApplication decides where
    // a bare mention of Main is refused.
    static const char* const kFolders[] = {"platform", "foundation", "spelling", "text",  "items", "document", "view",
                                           "app",      "panels",     "bundles",  "tests", "bench", "fuzz"};
    // Where a rule looks: anywhere, outside app/, or below the application.
    enum Scope { Anywhere, OutsideApp, Below };
    struct Rule {
        std::regex pattern;
        const char* reason;
        Scope scope;
    };
    // The most telling reason first: a line is reported once.
    static const Rule kRules[] = {
        {std::regex(R"(Main\s*\?\s*Main\s*->\s*valueForStringKey)"), "copies the string look-up", Anywhere},
        {std::regex(R"(dynamic_cast<\s*(const\s+)?(Layvane|Scrivly)\s*\*\s*>\s*\(\s*Main\b)"),
         "casts the global to the application's class", OutsideApp},
        {std::regex(R"(\bMainViewScope\b)"), "borrows the user's main view", Anywhere},
        {std::regex(R"(dynamic_cast<\s*(const\s+)?Layvane\s*\*\s*>)"), "casts to the application's class", OutsideApp},
        {std::regex(R"(\bMain\b)"), "names the application delegate global", Below},
    };
    std::vector<Finding> findings;
    const std::vector<fs::path> files = sourcesUnder(root, kFolders);
    for (const fs::path& file : files) {
        const std::string rel = fs::relative(file, root).generic_string();
        // The check's own patterns name what they look for.
        if (startsWith(rel, "tests/layering/"))
            continue;
        const bool below = std::any_of(std::begin(kBelowTheApplication), std::end(kBelowTheApplication),
                                       [&](const char* f) { return startsWith(rel, (std::string(f) + "/").c_str()); });
        const bool inApp = startsWith(rel, "app/");
        std::ifstream in(file);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            // Every pattern names the global, the view scope or the classes.
            if (text.find("Main") == std::string::npos && text.find("Layvane") == std::string::npos &&
                text.find("Scrivly") == std::string::npos)
                continue;
            for (const Rule& rule : kRules) {
                // Rules outside their scope are skipped: in app/, for example, only the Anywhere
                // rules apply.
                if ((rule.scope == Below && !below) || (rule.scope == OutsideApp && inApp))
                    continue;
                if (std::regex_search(text, rule.pattern)) {
                    findings.push_back({rel, number, text, rel, rule.reason});
                    // Stops at the first matching rule, so each line gives at most one finding;
                    // app/F.cpp's "Main ? Main->valueForStringKey" is reported through the first
                    // rule even though it sits inside app/.
                    break;
                }
            }
        }
    }
    return findings;
}

std::vector<Finding> findRecordsAbove(const fs::path& root)
{
    static const char* const kAbove[] = {"view", "panels", "app", "bundles"};
    // Matches make_unique<UndoX> or "new UndoX(" for any name beginning with Undo.
    static const std::regex kBuilds(R"(make_unique<\s*Undo\w*\s*>|\bnew\s+Undo\w*\s*\()");
    static const std::regex kPushes(R"(->\s*push\s*\()");
    std::vector<Finding> findings;
    for (const fs::path& file : sourcesUnder(root, kAbove)) {
        const std::string rel = fs::relative(file, root).generic_string();
        // Skips only tests folders nested under the scanned folders.
        if (rel.find("/tests/") != std::string::npos)
            continue;
        std::ifstream in(file);
        std::string text;
        int number = 0;
        while (std::getline(in, text)) {
            ++number;
            // A build is tested first, so a line that both builds and pushes, such as
            // "undo->push(std::make_unique<Undo>())", is reported once, as a build.
            if (std::regex_search(text, kBuilds))
                findings.push_back({rel, number, text, rel, "builds an undo record"});
            else if (std::regex_search(text, kPushes))
                findings.push_back({rel, number, text, rel, "pushes a record itself"});
        }
    }
    return findings;
}

std::string describe(const Finding& f)
{
    // The include field already carries its delimiters, so the quotes or angle brackets appear
    // exactly as they were written.
    return f.file + ":" + std::to_string(f.line) + ": #include " + f.include + " reaches " + f.resolved + " (" +
           f.reason + ")";
}

} // namespace layering
