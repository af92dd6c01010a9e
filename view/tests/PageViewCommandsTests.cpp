// The command table of the page view: one row for each action, and the view
// answering every row that carries a command out, so that what a menu
// validates is what its action runs.

#include "ItemLoopTestSupport.h"

#include "view/PageViewCommands.h"

#include <set>
#include <string>

namespace {

using PageViewCommandsTest = ItemLoopTest;

TEST_F(PageViewCommandsTest, EachActionHasOneRowAndTheViewAnswersEveryRowThatRuns)
{
    std::set<std::string> seen;
    for (const PageViewCommand& command : PageViewCommands::table()) {
        SCOPED_TRACE(command.action);
        EXPECT_TRUE(seen.insert(command.action).second);
        EXPECT_EQ(PageViewCommands::find(command.action), &command);
        if (command.run) {
            EXPECT_TRUE(view_->respondsToSelector(command.action));
        }
    }
    EXPECT_EQ(PageViewCommands::find("someOtherCommand:"), nullptr);
}

} // namespace
