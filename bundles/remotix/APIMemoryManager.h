#pragma once

// The proxy tables: at most one proxy per real document, flow, paragraph
// and paragraph style, and the way back from a proxy to its real object.
// Keys are identities. An entry whose real object is gone is dropped when
// it is met (and after every request), so that an object made later at the
// same address never finds the old proxy.

#include "bundles/remotix/RemoteProxy.h"

#include <memory>
#include <unordered_map>

class APIMemoryManager {
public:
    // Key to the proxy; in a reverse table the key is the proxy itself.
    using Table = std::unordered_map<const void*, std::shared_ptr<RemoteProxy>>;

    static constexpr int ProxysTable = 8;
    static constexpr int DocsTable = 9;
    static constexpr int FlowsTable = 10;
    static constexpr int ParasTable = 11;
    static constexpr int WordsTable = 12;
    static constexpr int StylesTable = 13;
    static constexpr int StylesProxyTable = 14;
    static constexpr int ParasProxyTable = 15;

    // The eight tables, empty (memory zones are not reproduced).
    APIMemoryManager() = default;
    void initFromZone() { empty(); }

    // nil for a number outside 8 to 15.
    Table* _getTable(int table);
    const Table* _getTable(int table) const { return const_cast<APIMemoryManager*>(this)->_getTable(table); }
    // A forward table answers the proxy, a reverse one the real object;
    // nil for a key not there, or whose real object is gone.
    const void* valueForKey(const void* key, int table);
    bool isKey(const void* key, int table) { return valueForKey(key, table) != nullptr; }
    // The proxy stored for a real object (forward tables), nil when none.
    std::shared_ptr<RemoteProxy> proxyForKey(const void* key, int table);
    // Forward tables 9, 11 and 13 also enter the pair reversed (8, 15, 14).
    void insertKey(const void* key, std::shared_ptr<RemoteProxy> value, int table);
    // And take the reversed pair out again.
    void removeKey(const void* key, int table);
    void empty();
    // Drops every entry whose real object is gone.
    void dropGone();

    const Table& proxys() const { return proxys_; }
    const Table& documents() const { return docs_; }
    const Table& paragraphs() const { return paras_; }
    const Table& words() const { return words_; }
    const Table& flows() const { return flows_; }
    const Table& styles() const { return styles_; }
    const Table& stylesProxy() const { return stylesProxy_; }
    const Table& parasProxy() const { return parasProxy_; }

    static int reverseTableOf(int table);

private:
    Table proxys_, docs_, paras_, parasProxy_, words_, flows_, styles_, stylesProxy_;
};
