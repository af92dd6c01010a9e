// Mail merge from another program: not served until the program's merge
// data panel exists; the table holds no merge operation before then.

#include "bundles/remotix/RemoteOperations.h"

void addMergeOperations(std::vector<RemoteOperation>& table)
{
    (void)table;
}
