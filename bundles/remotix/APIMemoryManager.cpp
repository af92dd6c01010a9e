/*
 * Keeps one proxy per real object in eight maps keyed by address, where the document, paragraph
 * and style tables each have a reverse table keyed by the proxy itself. insertKey and removeKey
 * write and erase a forward pair and its reverse pair together. proxyForKey checks on every lookup
 * that the entry's real object is still there, and a stale entry is erased from both directions
 * before nullptr is answered. valueForKey and dropGone both go through proxyForKey, so reads and
 * sweeps share that cleanup.
 */
#include "bundles/remotix/APIMemoryManager.h"

#include <vector>

APIMemoryManager::Table* APIMemoryManager::_getTable(int table)
{
    switch (table) {
    case ProxysTable: return &proxys_;
    case DocsTable: return &docs_;
    case FlowsTable: return &flows_;
    case ParasTable: return &paras_;
    case WordsTable: return &words_;
    case StylesTable: return &styles_;
    case StylesProxyTable: return &stylesProxy_;
    case ParasProxyTable: return &parasProxy_;
    default: return nullptr;
    }
}

// Only documents, paragraphs and styles have a reverse table. Any other table gives 0, and
// _getTable(0) answers nullptr, so callers skip the back table; for example FlowsTable (10) gives
// 0.
int APIMemoryManager::reverseTableOf(int table)
{
    switch (table) {
    case DocsTable: return ProxysTable;
    case ParasTable: return ParasProxyTable;
    case StylesTable: return StylesProxyTable;
    default: return 0;
    }
}

namespace {

bool isReverse(int table)
{
    return table == APIMemoryManager::ProxysTable || table == APIMemoryManager::ParasProxyTable ||
           table == APIMemoryManager::StylesProxyTable;
}

} // namespace

std::shared_ptr<RemoteProxy> APIMemoryManager::proxyForKey(const void* key, int table)
{
    Table* t = _getTable(table);
    if (!t || !key)
        return nullptr;
    auto it = t->find(key);
    if (it == t->end())
        return nullptr;
    // The local copy keeps the proxy alive after t->erase(it), because the reverse-table search
    // below still compares against it.
    std::shared_ptr<RemoteProxy> proxy = it->second;
    const void* real = proxy ? proxy->realObject() : nullptr;
    // A gone object's entry (or one whose address another object has now)
    // leaves both directions.
    const bool stale = isReverse(table) ? real == nullptr : real != key;
    if (stale) {
        t->erase(it);
        if (!isReverse(table)) {
            // From a forward table, the reverse entry is keyed by the proxy pointer and is erased
            // directly.
            if (Table* back = _getTable(reverseTableOf(table)))
                back->erase(proxy.get());
        } else {
            // From a reverse table the forward key is unknown, so each forward table that maps to
            // this reverse table is scanned for the entry holding the same proxy. The scan stops
            // at the first match because erase invalidates the iterator.
            for (int forward : {DocsTable, ParasTable, StylesTable})
                if (reverseTableOf(forward) == table)
                    for (auto f = _getTable(forward)->begin(); f != _getTable(forward)->end(); ++f)
                        if (f->second == proxy) {
                            _getTable(forward)->erase(f);
                            break;
                        }
        }
        return nullptr;
    }
    return proxy;
}

const void* APIMemoryManager::valueForKey(const void* key, int table)
{
    std::shared_ptr<RemoteProxy> proxy = proxyForKey(key, table);
    if (!proxy)
        return nullptr;
    // Forward tables answer the proxy's own address, and reverse tables answer the real object.
    return isReverse(table) ? proxy->realObject() : static_cast<const void*>(proxy.get());
}

void APIMemoryManager::insertKey(const void* key, std::shared_ptr<RemoteProxy> value, int table)
{
    Table* t = _getTable(table);
    if (!t || !key || !value)
        return;
    // The reverse entry is written before value is moved into the forward table; in the other
    // order value would already be empty here.
    if (Table* back = _getTable(reverseTableOf(table)))
        (*back)[value.get()] = value;
    (*t)[key] = std::move(value);
}

void APIMemoryManager::removeKey(const void* key, int table)
{
    Table* t = _getTable(table);
    if (!t)
        return;
    auto it = t->find(key);
    if (it == t->end())
        return;
    // The back entry goes first because its key is read from it->second, which t->erase(it)
    // destroys.
    if (Table* back = _getTable(reverseTableOf(table)))
        back->erase(it->second.get());
    t->erase(it);
}

void APIMemoryManager::empty()
{
    for (Table* t : {&docs_, &flows_, &paras_, &words_, &styles_, &proxys_, &stylesProxy_, &parasProxy_})
        t->clear();
}

void APIMemoryManager::dropGone()
{
    for (int table : {DocsTable, FlowsTable, ParasTable, StylesTable, ProxysTable, ParasProxyTable, StylesProxyTable}) {
        // Keys are copied out first because proxyForKey may erase entries from this table and
        // others, which would invalidate a live iteration.
        std::vector<const void*> keys;
        for (auto& [key, proxy] : *_getTable(table))
            keys.push_back(key);
        for (const void* key : keys)
            (void)proxyForKey(key, table);
    }
}
