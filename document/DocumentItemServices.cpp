/*
 * Forwards an item's requests for the master page's host and for custom colours to the document
 * that owns this object.
 */
#include "document/DocumentItemServices.h"

#include "document/LayoutDocument.h"
#include "document/Page.h"

ItemHost* DocumentItemServices::masterHost() const { return document_.pageList().masterPage(); }

void DocumentItemServices::addCustomColor(const std::string& name) { document_.addCustomColor(name); }
