#pragma once

namespace kit {

class MenuItem;
class Receiver;

// What a responder answers when a menu asks whether one of its items, whose
// action would reach that responder, may be chosen now. It may retitle the
// item too.
class MenuValidation {
public:
    virtual ~MenuValidation() = default;
    virtual bool validateMenuItem(MenuItem* item) = 0;

    // The validator of a menu item's target: the target itself, or the
    // object it answers to "menuValidation" (a responder that leaves its
    // menu questions to another). Nil for none.
    static MenuValidation* validatorOf(Receiver& target);
};

} // namespace kit
