#pragma once

// The application's delegate: the services it hands to the documents it
// makes. The application's delegate (Layvane) implements it and becomes
// Main, which only the application and the programs above it name.

#include "foundation/Services.h"

class ApplicationDelegate : public Services {
public:
    ~ApplicationDelegate() override;
};

// The application delegate; nil until one is made (tests, tools).
extern ApplicationDelegate* Main;
