/*
 * Drives buttons and text fields through scripted mouse and key events, then checks what reached
 * their targets, their delegates and their Qt widgets. Each test builds a Window and adds controls
 * with addSubview, which returns the added view so it can be cast back to its class. It points
 * target and action at an ActionRecorder, makes the window key, schedules an EventScript and lets
 * app->run() play it before checking. Text fields may also get an EditRecorder as delegate, whose
 * event list shows the order of begin, change, end and formatting failures. alerts->beeps() counts
 * the beeps of keys and clicks that found no use.
 */
#include "AppKitTesting.h"

#include "appkit/Button.h"
#include "appkit/EventScript.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"
#include "core/EventState.h"
#include "core/NumberFormatter.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kit;

namespace {

// Converts the view's bounds with a null target view, the coordinates the scripted mouse events
// are given in, and returns their midpoint. For example, with the content view at the window's
// origin, a button framed at (20, 20, 80, 24) gives (60, 32).
Point centre(const View& v)
{
    Rect r = v.convertRectToView(v.bounds(), nullptr);
    return {midX(r), midY(r)};
}

// Records the delegate calls in order as strings: begin, change with the text after that change,
// end, and fail with the text the formatter refused. acceptBadText is its answer to a formatting
// failure. False keeps the field editing; true lets the field take the text.
struct EditRecorder : public Responder, public ControlTextDelegate {
    std::string className() const override { return "EditRecorder"; }
    void controlTextDidBeginEditing(Control*) override { events.push_back("begin"); }
    void controlTextDidChange(Control* c) override { events.push_back("change:" + c->stringValue()); }
    void controlTextDidEndEditing(Control*) override { events.push_back("end"); }
    bool controlDidFailToFormatString(Control*, const std::string& s, const std::string&) override
    {
        events.push_back("fail:" + s);
        return acceptBadText;
    }
    std::vector<std::string> events;
    bool acceptBadText = false;
};

} // namespace

// ---- Buttons.

using ButtonTest = AppKitTest;

TEST_F(ButtonTest, AClickSendsTheActionOnlyWhenTheMouseGoesUpInside)
{
    Window window(makeRect(0, 0, 200, 100));
    auto* button = static_cast<Button*>(
        window.contentView()->addSubview(std::make_unique<Button>(makeRect(20, 20, 80, 24), "Apply")));
    ActionRecorder target({"apply:"});
    button->setTarget(&target);
    button->setAction("apply:");
    window.makeKeyAndOrderFront();

    Point in = centre(*button);
    Point out{150, 80};
    // The script runs on the test clock. The first click is down at 0.1 and up at 0.2, and each
    // later gesture starts half a second after the previous release, so the three presses never
    // overlap.
    EventScript(window).at(0.1).mouseDown(in).after(0.1).mouseUp(in)
        // pressed, dragged out and let go outside: nothing
        .after(0.5).mouseDown(in).after(0.1).mouseDragged(out).after(0.1).mouseUp(out)
        // out and back in again: it counts
        .after(0.5).mouseDown(in).after(0.1).mouseDragged(out).after(0.1).mouseDragged(in).after(0.1).mouseUp(in)
        .schedule();
    app->run();
    // Three presses give two actions: the plain click and the press that came back inside. The
    // press released at (150, 80), outside the button's frame, sends nothing.
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].sender, button);
    // After tracking out and back in, the last release still clears the cell's highlight.
    EXPECT_FALSE(button->buttonCell()->isHighlighted());

    // A disabled button takes no clicks; its widget shows it disabled.
    button->setEnabled(false);
    // Disabling the control passes on to its Qt widget at once, without any event.
    EXPECT_FALSE(button->widget()->isEnabled());
    EventScript(window).at(0.1).mouseDown(in).after(0.1).mouseUp(in).schedule();
    app->run();
    // The count stays at two from before, because the disabled button takes neither the press nor
    // the release.
    EXPECT_EQ(target.calls.size(), 2u);
}

TEST_F(ButtonTest, ASwitchTogglesItsStateAndItsWidgetFollows)
{
    Window window(makeRect(0, 0, 200, 100));
    auto* box = static_cast<Button*>(window.contentView()->addSubview(
        std::make_unique<Button>(makeRect(10, 10, 120, 20), "Ligatures", ButtonType::Switch)));
    ActionRecorder target({"toggle:"});
    box->setTarget(&target);
    box->setAction("toggle:");
    window.makeKeyAndOrderFront();
    // A Switch button is backed by a QCheckBox carrying the title. The test stops here if the
    // widget is of another kind.
    auto* check = qobject_cast<QCheckBox*>(box->widget());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Ligatures");

    EventScript(window).at(0.1).mouseDown(centre(*box)).after(0.1).mouseUp(centre(*box)).schedule();
    app->run();
    // One click turns the state from 0 to 1, checks the box and sends the action exactly once.
    EXPECT_EQ(box->intValue(), 1);
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(target.count("toggle:"), 1);

    box->setIntValue(0);
    // Setting the value in code updates the check box directly, with no event and no action.
    EXPECT_FALSE(check->isChecked());
    // A push button becoming a switch gets a check box, and back.
    auto* push = static_cast<Button*>(
        window.contentView()->addSubview(std::make_unique<Button>(makeRect(10, 40, 80, 20), "Go")));
    EXPECT_NE(qobject_cast<QPushButton*>(push->widget()), nullptr);
    // Changing the type replaces the widget. The new widget is no QPushButton, yet it exists and
    // hangs under the window screen's widget like the old one.
    push->setButtonType(ButtonType::Radio);
    EXPECT_EQ(qobject_cast<QPushButton*>(push->widget()), nullptr);
    EXPECT_NE(push->widget(), nullptr);
    EXPECT_EQ(push->widget()->parentWidget(), window.screen()->widget());
}

TEST_F(ButtonTest, KeyEquivalentsClickTheButton)
{
    Window window(makeRect(0, 0, 200, 100));
    auto* ok = static_cast<Button*>(
        window.contentView()->addSubview(std::make_unique<Button>(makeRect(100, 10, 80, 24), "OK")));
    auto* other = static_cast<Button*>(
        window.contentView()->addSubview(std::make_unique<Button>(makeRect(10, 10, 80, 24), "Other")));
    ActionRecorder target({"ok:", "other:"});
    ok->setTarget(&target);
    ok->setAction("ok:");
    // Return as key equivalent makes this the default button, which its QPushButton reports
    // through isDefault.
    ok->setKeyEquivalent("\r");
    other->setTarget(&target);
    other->setAction("other:");
    other->setKeyEquivalent("o");
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(static_cast<QPushButton*>(ok->widget())->isDefault());

    EventScript(window)
        .at(0.1).keyDown(u"\r")                 // Return: the default button
        .after(0.1).keyDown(u"o")               // a plain letter is no key equivalent: beep
        .after(0.1).keyDown(u"o", CommandKeyMask) // Command-o is
        .schedule();
    app->run();
    EXPECT_EQ(target.count("ok:"), 1);
    EXPECT_EQ(target.count("other:"), 1);
    // Of the three keys, only the plain o found no button, hence exactly one beep.
    EXPECT_EQ(alerts->beeps(), 1);
}

// ---- Text fields.

using TextFieldTest = AppKitTest;

TEST_F(TextFieldTest, TypingEditsTheFieldAndReturnSendsTheAction)
{
    Window window(makeRect(0, 0, 300, 100));
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 60, 120, 22), "ab")));
    ActionRecorder target({"fieldChanged:"});
    field->setTarget(&target);
    field->setAction("fieldChanged:");
    EditRecorder delegate;
    field->setDelegate(&delegate);
    window.makeKeyAndOrderFront();

    // Click at the far right of the text: the caret goes to its end.
    Rect r = field->frame();
    // maxX(r) - 3 lies 3 points inside the right edge, past the end of ab, so the caret lands
    // after b and c is appended.
    EventScript(window)
        .at(0.1).mouseDown({maxX(r) - 3, midY(r)}).after(0.05).mouseUp({maxX(r) - 3, midY(r)})
        .after(0.1).keyDown(u"c")
        .after(0.1).keyDown(u"\x7f") // Delete: back one
        .after(0.1).keyDown(u"d")
        .after(0.1).keyDown(u"\r")
        .schedule();
    app->run();
    // The click made the field first responder, and it stays so after Return.
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_EQ(field->stringValue(), "abd");
    EXPECT_EQ(static_cast<QLineEdit*>(field->widget())->text(), "abd");
    // Return sends the action once; the typed characters send none.
    EXPECT_EQ(target.count("fieldChanged:"), 1);
    // begin comes once, before the first change. Each change entry shows the text after its key:
    // abc, then ab after Delete, then abd. Return then ends the editing.
    std::vector<std::string> expected{"begin", "change:abc", "change:ab", "change:abd", "end"};
    EXPECT_EQ(delegate.events, expected);
    // Return leaves the text selected for the next entry.
    EXPECT_EQ(field->selectionLength(), 3);

    // A field that cannot be edited takes no typing but still the focus.
    field->setEditable(false);
    EventScript(window).at(0.1).keyDown(u"x").schedule();
    app->run();
    EXPECT_EQ(field->stringValue(), "abd");
    // The x is refused with a beep and the text stays. This is the test's first beep, so the count
    // is 1.
    EXPECT_EQ(alerts->beeps(), 1);
}

TEST_F(TextFieldTest, TabFollowsTheNextTextAndTextIsSelected)
{
    Window window(makeRect(0, 0, 300, 120));
    View* content = window.contentView();
    auto* a = static_cast<TextField*>(content->addSubview(std::make_unique<TextField>(makeRect(10, 80, 100, 22), "one")));
    auto* b = static_cast<TextField*>(content->addSubview(std::make_unique<TextField>(makeRect(10, 50, 100, 22), "two")));
    auto* label = static_cast<TextField*>(content->addSubview(std::make_unique<TextField>(makeRect(10, 20, 100, 22), "label")));
    label->setEditable(false);
    label->setSelectable(false);
    auto* c = static_cast<TextField*>(content->addSubview(std::make_unique<TextField>(makeRect(150, 20, 100, 22), "three")));
    // The chain runs a, b, label, c and back to a. Three Tabs from a go a to b, then b to c past
    // the label, which can be neither edited nor selected, then c back to a.
    a->setNextText(b);
    b->setNextText(label); // a label is skipped
    label->setNextText(c);
    c->setNextText(a);
    window.makeKeyAndOrderFront();
    // selectText makes a first responder and selects all three letters of one.
    a->selectText(nullptr);
    EXPECT_EQ(window.firstResponder(), a);
    EXPECT_EQ(a->selectionLength(), 3);

    EventScript(window).at(0.1).keyDown(u"\t").after(0.1).keyDown(u"\t").after(0.1).keyDown(u"\t").schedule();
    app->run();
    EXPECT_EQ(window.firstResponder(), a);
    // The widget's focus is checked only when the window has a screen; without one the expectation
    // holds anyway.
    EXPECT_EQ(a->widget()->hasFocus() || !window.screen(), true);

    EventScript(window).at(0.1).keyDown(u"\x19", ShiftKeyMask).schedule(); // Shift-Tab
    app->run();
    // Shift-Tab from a goes backwards to c, the field whose next text is a, and selects all five
    // letters of three.
    EXPECT_EQ(window.firstResponder(), c);
    EXPECT_EQ(c->selectionLength(), 5);
    // previousText follows from label->setNextText(c), even though Tab skips the label.
    EXPECT_EQ(c->previousText(), label);
}

TEST_F(TextFieldTest, AFormatterKeepsTheFieldFromTakingWhatItCannotRead)
{
    Window window(makeRect(0, 0, 300, 100));
    auto* size = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 60, 80, 22))));
    auto* next = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 20, 80, 22))));
    // The formatter accepts 1 to 999 with at most one fraction digit. setFloatValue(12.0f) gives
    // the starting text, and selectText selects all of it.
    auto points = std::make_shared<NumberFormatter>();
    points->setMinimum(1.0);
    points->setMaximum(999.0);
    points->setMaximumFractionDigits(1);
    size->setFormatter(points);
    size->setFloatValue(12.0f);
    size->setNextText(next);
    EditRecorder delegate;
    size->setDelegate(&delegate);
    window.makeKeyAndOrderFront();
    size->selectText(nullptr);

    // Letters are refused as they are typed; 1500 is typed but too large:
    // Tab beeps and the field keeps the keyboard.
    EventScript(window)
        .at(0.1).keyDown(u"x")
        .after(0.1).keyDown(u"1").after(0.1).keyDown(u"5").after(0.1).keyDown(u"0").after(0.1).keyDown(u"0")
        .after(0.1).keyDown(u"\t")
        .schedule();
    app->run();
    // The x was refused, leaving 12 selected. The 1 replaced it and 500 followed, so the field
    // reads 1500, above the maximum of 999.
    EXPECT_EQ(size->stringValue(), "1500");
    EXPECT_EQ(window.firstResponder(), size);
    // There is one beep in all, from the Tab, so refusing the letter made none.
    EXPECT_EQ(alerts->beeps(), 1);
    // Moving the focus in code fails the same way while the text cannot be read.
    EXPECT_FALSE(window.makeFirstResponder(next));
    // The delegate heard the refused text and answered false, so the field keeps editing.
    EXPECT_EQ(delegate.events.back(), "fail:1500");

    // Fixed to 14.25: accepted and shown as the formatter writes it.
    EventScript(window)
        .at(0.1).keyDown(u"\x7f").after(0.1).keyDown(u"\x7f").after(0.1).keyDown(u"\x7f").after(0.1).keyDown(u"\x7f")
        .after(0.1).keyDown(u"1").after(0.1).keyDown(u"4").after(0.1).keyDown(u".").after(0.1).keyDown(u"2")
        .after(0.1).keyDown(u"5").after(0.1).keyDown(u"\t")
        .schedule();
    // The four Deletes clear the four characters of 1500 before 14.25 is typed.
    app->run();
    EXPECT_EQ(window.firstResponder(), next);
    // 14.25 is written back with one fraction digit as 14.2, and the float value matches that
    // text.
    EXPECT_EQ(size->stringValue(), "14.2");
    EXPECT_FLOAT_EQ(size->floatValue(), 14.2f);

    // A delegate may take a refused text as it is.
    delegate.acceptBadText = true;
    size->selectText(nullptr);
    EventScript(window).at(0.1).keyDown(u"0").after(0.1).keyDown(u"\t").schedule();
    app->run();
    EXPECT_EQ(window.firstResponder(), next);
    // 0 is below the minimum of 1. The delegate's true answer lets the field keep it and give up
    // the focus, while the cell reports no valid object value.
    EXPECT_EQ(size->stringValue(), "0");
    EXPECT_FALSE(size->cell()->hasValidObjectValue());
}

// The delegate may refuse a text the formatter took: the field goes on
// editing with the text selected, and editing ends once it agrees.
TEST_F(TextFieldTest, TheDelegateMayKeepTheFieldEditing)
{
    // Records each question with the current text and refuses only the exact text bad.
    struct Refuser : EditRecorder {
        bool controlTextShouldEndEditing(Control* c) override
        {
            events.push_back("should:" + c->stringValue());
            return c->stringValue() != "bad";
        }
    };
    Window window(makeRect(0, 0, 300, 100));
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 60, 120, 22))));
    auto* next = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 20, 120, 22))));
    field->setNextText(next);
    Refuser delegate;
    field->setDelegate(&delegate);
    window.makeKeyAndOrderFront();
    field->selectText(nullptr);

    EventScript(window)
        .at(0.1).keyDown(u"b").after(0.1).keyDown(u"a").after(0.1).keyDown(u"d")
        .after(0.1).keyDown(u"\t")
        .schedule();
    app->run();
    // The refusal keeps the field first responder with all three letters selected, so the next key
    // replaces them.
    EXPECT_EQ(window.firstResponder(), field);
    EXPECT_EQ(field->selectionLength(), 3);
    EXPECT_FALSE(window.makeFirstResponder(next));
    // No end was reported while the delegate refused.
    EXPECT_EQ(std::count(delegate.events.begin(), delegate.events.end(), "end"), 0);

    EventScript(window).at(0.1).keyDown(u"g").after(0.1).keyDown(u"\t").schedule();
    app->run();
    EXPECT_EQ(window.firstResponder(), next);
    EXPECT_EQ(field->stringValue(), "g");
    ASSERT_GE(delegate.events.size(), 2u);
    // The last question, asked with g, comes just before end: the delegate agreed, editing ended
    // and the focus moved on.
    EXPECT_EQ(delegate.events[delegate.events.size() - 2], "should:g");
    EXPECT_EQ(delegate.events.back(), "end");
}

// The delegate is asked before the first change of each editing, with the
// text still as it was; a refusal leaves the text and tells nothing more.
TEST_F(TextFieldTest, TheDelegateIsAskedBeforeTheFirstChangeAndMayRefuseIt)
{
    // Records each question with the text as it stands and answers with allow, which each step
    // sets.
    struct Gate : EditRecorder {
        bool controlTextShouldBeginEditing(Control* c) override
        {
            events.push_back("may:" + c->stringValue());
            return allow;
        }
        bool allow = false;
    };
    Window window(makeRect(0, 0, 300, 100));
    auto* field = static_cast<TextField*>(
        window.contentView()->addSubview(std::make_unique<TextField>(makeRect(10, 60, 120, 22), "ab")));
    Gate delegate;
    field->setDelegate(&delegate);
    ActionRecorder target({"entered:"});
    field->setTarget(&target);
    field->setAction("entered:");
    window.makeKeyAndOrderFront();
    field->selectText(nullptr);

    using Events = std::vector<std::string>;
    // Each row gives the delegate's answer and the keys to type, 0.05 s apart. It also gives the
    // delegate events heard during that step alone and the text expected in both the field and its
    // QLineEdit.
    const struct {
        const char* step;
        bool allow;
        std::u16string keys;
        Events heard;
        const char* text;
    } steps[] = {
        {"refused", false, u"x", {"may:ab"}, "ab"},
        {"refused again", false, u"y", {"may:ab"}, "ab"},
        {"allowed, once for the editing", true, u"cd", {"may:ab", "begin", "change:c", "change:cd"}, "cd"},
        {"Return ends the editing", true, u"\r", {"end"}, "cd"},
        {"the next editing asks again", true, u"e", {"may:cd", "begin", "change:e"}, "e"},
        {"Return, then an arrow: nothing to ask", false, u"\r\uF702", {"end"}, "e"},
    };
    // Trace: x and y are refused while ab stays, and each is asked about because no editing began.
    // cd is allowed, with c replacing the selected ab. Return ends the editing without a question.
    // e starts a new editing, is asked about with cd, and replaces cd, so Return had left the text
    // selected. The last Return ends that editing even with allow false, and the arrow changes
    // nothing, so nothing is asked.
    for (const auto& step : steps) {
        delegate.allow = step.allow;
        // Clearing the list for each step makes heard cover only that step's keys.
        delegate.events.clear();
        EventScript script(window);
        for (char16_t key : step.keys)
            script.after(0.05).keyDown(std::u16string(1, key));
        script.schedule();
        app->run();
        EXPECT_EQ(delegate.events, step.heard) << step.step;
        EXPECT_EQ(field->stringValue(), step.text) << step.step;
        EXPECT_EQ(static_cast<QLineEdit*>(field->widget())->text().toStdString(), step.text) << step.step;
    }
    // Refused edits are silent: no step beeps.
    EXPECT_EQ(alerts->beeps(), 0);
}
