/*
 * Sends finished PostScript to the print system through libcups, loaded at run time, or writes it
 * to a file. cupsLibrary loads the library once per process and turns each function named in the
 * list into a pointer in one table; every public method checks that table's error before calling
 * anything through it. sendToPrinter connects, builds one Print-Job request, streams the head, the
 * file stretch and the tail in 64 KiB chunks while the server keeps answering "continue", then
 * reads the response for the job id. Connection closes the HTTP link on every return path.
 */
#include "graphics/PrintJob.h"

#include "core/FileManager.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit {

namespace {

// The print system's client library is opened when the program first talks
// to it, not at every start: with the libraries it needs (TLS, Kerberos,
// service discovery) it costs a start about a third of what all the
// others do, and most runs never print to a printer.
#define KIT_CUPS_FUNCTIONS(X)                                                                                          \
    X(cupsSetServer) X(cupsServer) X(cupsEncryption) X(cupsLastErrorString) X(cupsUser) X(cupsSendRequest)             \
    X(cupsWriteRequestData) X(cupsGetResponse) X(cupsGetDests2) X(cupsGetDest) X(cupsFreeDests) X(httpConnect2)        \
    X(httpClose) X(httpAssembleURIf) X(ippPort) X(ippNewRequest) X(ippAddString) X(ippAddInteger) X(ippDelete)        \
    X(ippGetStatusCode) X(ippFindAttribute) X(ippGetInteger)

struct Cups {
#define KIT_CUPS_POINTER(name) decltype(&::name) name = nullptr;
    KIT_CUPS_FUNCTIONS(KIT_CUPS_POINTER)
#undef KIT_CUPS_POINTER
    // Why the library cannot be used; empty when it can.
    std::string error;
};

Cups load()
{
    Cups c;
    // RTLD_NOW resolves every symbol now, so a missing dependency fails here and not at a later
    // call; RTLD_LOCAL keeps libcups's symbols out of the global namespace.
    void* handle = ::dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        c.error = std::string("the print system's library cannot be loaded: ") + (why ? why : "libcups.so.2");
        return c;
    }
// A missing symbol leaves its pointer null and only the first one missing is named; any error
// makes every caller refuse the whole table.
#define KIT_CUPS_LOAD(name)                                                                                            \
    c.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name));                                              \
    if (!c.name && c.error.empty())                                                                                    \
        c.error = "the print system's library has no " #name;
    KIT_CUPS_FUNCTIONS(KIT_CUPS_LOAD)
#undef KIT_CUPS_LOAD
    // The library stays: what it set up is used until the program ends.
    return c;
}

// The library is the process's, loaded once, as its linked libraries are.
const Cups& cupsLibrary()
{
    // A function-local static: load runs on the first call only, and its result, a failure
    // included, is kept for the life of the process; C++ makes this initialisation thread-safe.
    static const Cups library = load();
    return library;
}

// Holds the table by reference, which the static in cupsLibrary outlives, and closes the link in
// its destructor, so each early return in sendToPrinter releases it.
struct Connection {
    const Cups& cups;
    http_t* http = nullptr;
    ~Connection()
    {
        if (http)
            cups.httpClose(http);
    }
};

// On failure c.http stays null, so the destructor closes nothing, and error names the server and
// libcups's last error.
bool connect(Connection& c, std::string& error)
{
    const Cups& cups = c.cups;
    // Read $CUPS_SERVER and the client configuration afresh.
    cups.cupsSetServer(nullptr);
    const char* server = cups.cupsServer();
    // Unspecified address family, the configured encryption, a blocking link and a 10000 ms
    // connect timeout.
    c.http = cups.httpConnect2(server, cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1, 10000, nullptr);
    if (!c.http) {
        error = std::string("cannot reach the print system at ") + (server ? server : "?") + ": " +
                cups.cupsLastErrorString();
        return false;
    }
    return true;
}

} // namespace

PrintResult PrintJob::sendToPrinter(std::string_view postscript, const std::string& destination, int copies,
                                    const std::string& title)
{
    // The whole document goes as the head, with an empty stretch and tail.
    return sendToPrinter(postscript, {}, {}, destination, copies, title);
}

PrintResult PrintJob::sendToPrinter(std::string_view head, FileManager::FileStretch stretch, std::string_view tail,
                                    const std::string& destinationName, int copies, const std::string& title)
{
    PrintResult result;
    // Both checks come before the library is loaded, so bad arguments never load it.
    if (head.empty() && stretch.length == 0 && tail.empty()) {
        result.error = "there is nothing to print";
        return result;
    }
    if (copies < 1 || copies > 9999) {
        result.error = "the number of copies must be between 1 and 9999";
        return result;
    }
    const Cups& cups = cupsLibrary();
    if (!cups.error.empty()) {
        result.error = cups.error;
        return result;
    }
    // An empty name asks the print system for its default; when it has none, nothing is sent.
    std::string destination = destinationName.empty() ? defaultDestination() : destinationName;
    if (destination.empty()) {
        result.error = "no printer is set up";
        return result;
    }
    Connection c{cups};
    if (!connect(c, result.error))
        return result;

    // printer-uri names the printer on localhost at the IPP port; the HTTP request itself goes to
    // the same /printers path over the connection to the configured server.
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                          "/printers/%s", destination.c_str());
    const std::string resource = "/printers/" + destination;
    ipp_t* request = cups.ippNewRequest(IPP_OP_PRINT_JOB);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                      title.empty() ? "Untitled" : title.c_str());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                      "application/postscript");
    cups.ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies);

    // The document follows the request in chunks.
    http_status_t status = cups.cupsSendRequest(c.http, request, resource.c_str(), CUPS_LENGTH_VARIABLE);
    constexpr std::size_t kChunk = 1 << 16;
    const auto write = [&](std::string_view piece) {
        // The loop ends as soon as status is not HTTP_STATUS_CONTINUE, so once the server stops
        // taking data, later pieces are skipped without being sent.
        for (std::size_t at = 0; status == HTTP_STATUS_CONTINUE && at < piece.size(); at += kChunk)
            status = cups.cupsWriteRequestData(c.http, piece.data() + at, std::min(kChunk, piece.size() - at));
    };
    write(head);
    // A print system that stopped taking the job stops the reading too.
    const bool fed = FileManager::readStretch(stretch, 0, [&](std::string_view chunk) {
        write(chunk);
        return status == HTTP_STATUS_CONTINUE;
    });
    // Taken straight after the read, before later calls can change errno.
    const int readError = errno;
    // Reading stopped while the server still took data: the fault lies with the spill file, not
    // the print system.
    const bool unread = !fed && status == HTTP_STATUS_CONTINUE;
    // The tail is sent only when the whole stretch was.
    if (fed)
        write(tail);
    // A response is read only when everything was sent and the server still takes data; a null
    // response then reports that the job was not taken.
    ipp_t* response = fed && status == HTTP_STATUS_CONTINUE ? cups.cupsGetResponse(c.http, resource.c_str()) : nullptr;
    // Deleted here, before the early returns below, so the request is released on every path after
    // sending.
    cups.ippDelete(request);
    if (unread) {
        result.error = std::string("the printed pages could not be read back: ") + std::strerror(readError);
        return result;
    }
    if (!response) {
        result.error = std::string("the print system did not take the job: ") + cups.cupsLastErrorString();
        return result;
    }
    const ipp_status_t answer = cups.ippGetStatusCode(response);
    // Any status above the last successful IPP code counts as a refusal of the job.
    if (answer > IPP_STATUS_OK_EVENTS_COMPLETE) {
        result.error = "the printer \"" + destination + "\" refused the job: " + cups.cupsLastErrorString();
        cups.ippDelete(response);
        return result;
    }
    // A response with no job-id leaves jobId at 0 while ok is still true.
    if (ipp_attribute_t* id = cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER))
        result.jobId = cups.ippGetInteger(id, 0);
    cups.ippDelete(response);
    result.ok = true;
    return result;
}

PrintResult PrintJob::writeToFile(std::string_view head, FileManager::FileStretch stretch, std::string_view tail,
                                  const std::string& path)
{
    PrintResult result;
    if (path.empty()) {
        result.error = "no file to print to";
        return result;
    }
    // Cleared so that a failure which sets no errno reports "unknown error" rather than a stale
    // cause.
    errno = 0;
    // Replaced atomically, but not waited for on disk: a print is made
    // again from the document whenever wanted, and for ten megabytes the
    // wait costs as much as the write.
    if (!FileManager::writeFileAtomically(path, head, stretch, tail, FileManager::Durability::Unsynced)) {
        const int why = errno;
        // A device, pipe or socket there is left alone, and said so plainly.
        result.error = "cannot write \"" + path + "\": " +
                       (why == EINVAL ? "it is not a plain file" : why ? std::strerror(why) : "unknown error");
        return result;
    }
    result.ok = true;
    return result;
}

std::vector<std::string> PrintJob::destinations()
{
    std::vector<std::string> names;
    const Cups& cups = cupsLibrary();
    if (!cups.error.empty())
        return names;
    // As in connect, the server and client configuration are read afresh before asking.
    cups.cupsSetServer(nullptr);
    cups_dest_t* dests = nullptr;
    const int count = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    // Entries with an instance name are skipped, so each destination is listed once, by its own
    // name.
    for (int i = 0; i < count; ++i)
        if (!dests[i].instance)
            names.emplace_back(dests[i].name);
    cups.cupsFreeDests(count, dests);
    return names;
}

std::string PrintJob::defaultDestination()
{
    const Cups& cups = cupsLibrary();
    if (!cups.error.empty())
        return {};
    cups.cupsSetServer(nullptr);
    cups_dest_t* dests = nullptr;
    const int count = cups.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::string name;
    // With a null name cupsGetDest picks the default from the list; a null answer leaves the name
    // empty.
    if (cups_dest_t* d = cups.cupsGetDest(nullptr, nullptr, count, dests))
        name = d->name;
    cups.cupsFreeDests(count, dests);
    return name;
}

} // namespace kit
