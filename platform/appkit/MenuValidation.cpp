/*
 * Finds a target's menu validator: the target itself when it implements MenuValidation, else the
 * MenuValidation its "menuValidation" selector returns.
 */
#include "appkit/MenuValidation.h"

#include "appkit/Receiver.h"

namespace kit {

MenuValidation* MenuValidation::validatorOf(Receiver& target)
{
    if (auto* validator = dynamic_cast<MenuValidation*>(&target))
        return validator;
    if (!target.respondsToSelector("menuValidation"))
        return nullptr;
    return dynamic_cast<MenuValidation*>(target.performSelector("menuValidation"));
}

} // namespace kit
