/*
 * Holds the global Main pointer, null at start, and the destructor.
 */
#include "app/ApplicationDelegate.h"

ApplicationDelegate* Main = nullptr;

ApplicationDelegate::~ApplicationDelegate() = default;
