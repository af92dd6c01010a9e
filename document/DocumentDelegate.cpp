/*
 * Null-tolerant wrappers that read and set a delegate's main page view.
 */
#include "document/DocumentDelegate.h"

DocumentView* delegateMainView(const DocumentDelegate* delegate)
{
    return delegate ? delegate->mainDocumentView() : nullptr;
}

void setDelegateMainView(DocumentDelegate* delegate, DocumentView* view)
{
    if (delegate)
        delegate->setMainDocumentView(view);
}
