#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"

#include "document/Page.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>

