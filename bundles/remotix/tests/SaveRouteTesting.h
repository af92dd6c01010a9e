#pragma once

// The save commands as a user or a client gives them: File > Save To… with
// a type chosen in the panel's pop-up, and one remote request on the main
// document.

#include "RemoteTesting.h"

#include "appkit/PopUpButton.h"

class SaveRouteTest : public RemoteTest {
protected:
    // One remote request on the main document, answered YES or NO.
    bool remote(const std::string& op, std::vector<Value> args)
    {
        bool answer = false;
        withClient([&](Client& c) {
            const Handle doc = c.call(root(), "activeDocument").value.asHandle();
            answer = c.call(doc, op, std::move(args)).value.asBool();
        });
        return answer;
    }

    // File > Save To… with the type chosen in the panel's pop-up.
    bool saveTo(const std::string& type, const std::string& path)
    {
        delegate_->setupSaveToAccessory();
        panels_->pushAnswer({1, {path}, [type](kit::SavePanel& panel) {
                                 for (const auto& view : panel.accessoryView()->subviews())
                                     if (auto* popup = dynamic_cast<kit::PopUpButton*>(view.get())) {
                                         popup->selectItemWithTitle(type);
                                         popup->sendAction();
                                     }
                             }});
        return delegate_->saveTo(nullptr);
    }
};
