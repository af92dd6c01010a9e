#pragma once

// The application's delegate: the services it hands to the documents it
// makes. The application's delegate (Layvane) implements it and becomes
// Main.

#include "foundation/Services.h"

#include <string>

class ApplicationDelegate : public Services {
public:
    ~ApplicationDelegate() override;
};

// The application delegate; nil until one is made (tests, tools).
extern ApplicationDelegate* Main;

// The application's text of the key; the fallback (else the key itself)
// without a delegate or without the key (panels built before the string
// table, and in tests).
std::string applicationString(const char* key, const char* fallback = nullptr);
