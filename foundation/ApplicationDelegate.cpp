/*
 * Defines the global delegate pointer and reads application text through it.
 */
#include "foundation/ApplicationDelegate.h"

ApplicationDelegate* Main = nullptr;

ApplicationDelegate::~ApplicationDelegate() = default;

std::string applicationString(const char* key, const char* fallback) { return stringFor(Main, key, fallback); }
