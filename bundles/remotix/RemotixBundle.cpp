// The remote interface module that the program loads from the resources
// folder ("Remotix.bundle/Remotix.so") when the preference "APIEnabled" is
// on: its entry point installs what the bundle adds to the program and
// answers the root object's class.

#include "bundles/remotix/APIOverride.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "core/Bundle.h"

#include <memory>

extern "C" const kit::BundleClass* ScrivlyBundlePrincipalClass(kit::Bundle* bundle)
{
    (void)bundle;
    NSWindowAPIOverride::install();
    static const kit::BundleClass principal{"ScrivlyAPI", [] { return std::make_unique<ScrivlyAPI>(); }};
    return &principal;
}
