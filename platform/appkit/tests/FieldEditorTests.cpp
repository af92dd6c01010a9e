// The field editor a window's text fields edit through: the window's shared
// one, or one the window's delegate gives a field; the font it keeps for the
// font panel.

#include "AppKitTesting.h"

#include "appkit/Application.h"
#include "appkit/ControlTextDelegate.h"
#include "appkit/FieldEditor.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

using namespace kit;

namespace {

// Gives one field an editor of its own, with the font panel in use for it.
class OwnEditorDelegate : public Responder, public WindowFieldEditorDelegate {
public:
    // Answers changeFont: by counting it, so the tests can tell whether the font panel's choice
    // went past the editor to the window's delegate through the responder chain.
    OwnEditorDelegate()
    {
        setAction("changeFont:", [this](Object*) -> Object* {
            ++fontChanges;
            return this;
        });
    }
    std::string className() const override { return "OwnEditorDelegate"; }
    // Only the field stored in special gets the delegate's own editor; for every other object the
    // null return lets the window hand out its shared editor, as the first test checks.
    FieldEditor* fieldEditorForObject(Window*, bool, Object* object) override
    {
        return object == special ? &own : nullptr;
    }
    Object* special = nullptr;
    // The editor given to special; SetUp turns on its use of the font panel, which the shared
    // editor never gets.
    FieldEditor own;
    int fontChanges = 0;
};

class FieldEditorTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // The window is rebuilt for each test, so editors and first responders never carry over
        // between tests.
        window = std::make_unique<Window>(makeRect(0, 0, 300, 150));
        plain = add(makeRect(10, 110, 120, 22));
        other = add(makeRect(10, 70, 120, 22));
        special = add(makeRect(10, 30, 120, 22));
        // Chains the fields' next text in the order plain, other, special.
        plain->setNextText(other);
        other->setNextText(special);
        delegate.special = special;
        // This must happen before any field edits, since the own editor is made once with the
        // delegate and not per editing session.
        delegate.own.setUsesFontPanel(true);
        // The delegate is set before the window is key, so the first field asked for an editor
        // already consults it.
        window->setDelegate(&delegate);
        window->makeKeyAndOrderFront();
    }
    // Resetting the window here removes it before the base teardown and before the delegate it
    // points to is destroyed with the fixture.
    void TearDown() override
    {
        window.reset();
        AppKitTest::TearDown();
    }
    TextField* add(const Rect& frame)
    {
        // The content view takes ownership of the field; the returned pointer stays valid only
        // while the window lives.
        return static_cast<TextField*>(window->contentView()->addSubview(std::make_unique<TextField>(frame, "x")));
    }

    OwnEditorDelegate delegate;
    std::unique_ptr<Window> window;
    TextField *plain = nullptr, *other = nullptr, *special = nullptr;
};

} // namespace

TEST_F(FieldEditorTest, FieldsShareTheWindowsEditorUnlessTheDelegateGivesOne)
{
    // Asking with false must not create the shared editor.
    EXPECT_EQ(window->fieldEditor(false, plain), nullptr) << "made before any field asked";
    const struct {
        TextField* field;
        bool own;
    } steps[] = {{plain, false}, {other, false}, {special, true}, {plain, false}};
    FieldEditor* shared = nullptr;
    for (const auto& step : steps) {
        ASSERT_TRUE(window->makeFirstResponder(step.field));
        FieldEditor* editor = step.field->currentEditor();
        ASSERT_NE(editor, nullptr);
        if (step.own) {
            EXPECT_EQ(editor, &delegate.own);
        } else {
            // The first step without its own editor records the shared editor; each later such
            // step must get the same pointer back.
            shared = shared ? shared : editor;
            EXPECT_EQ(editor, shared);
            EXPECT_EQ(window->fieldEditor(false, step.field), shared);
        }
        EXPECT_EQ(editor->editedControl(), step.field);
        // Only the field that is first responder has a current editor; all the others report none.
        for (TextField* f : {plain, other, special}) {
            if (f != step.field) {
                EXPECT_EQ(f->currentEditor(), nullptr);
            }
        }
    }
    EXPECT_NE(shared, &delegate.own);
    // A field that leaves the keyboard leaves the editor with nothing edited.
    window->makeFirstResponder(window.get());
    EXPECT_EQ(shared->editedControl(), nullptr);
}

TEST_F(FieldEditorTest, TheFontPanelSetsTheFontOfAnEditorThatUsesIt)
{
    // With SizeUp, 12 points becomes 13, which is the size expected below.
    Font* times = Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    special->setFont(times);
    plain->setFont(times);
    FontManager& fm = FontManager::sharedFontManager();
    FontChange bigger;
    bigger.action = FontAction::SizeUp;

    ASSERT_TRUE(window->makeFirstResponder(special));
    FieldEditor* own = special->currentEditor();
    ASSERT_EQ(own, &delegate.own);
    EXPECT_EQ(own->font(), times) << "the field's font at the start";
    // The pending change is what changeFont: applies; it is cleared right after so it cannot reach
    // a later call.
    fm.setPendingChange(bigger);
    EXPECT_TRUE(own->changeFont(nullptr));
    fm.clearPendingChange();
    ASSERT_NE(own->font(), nullptr);
    EXPECT_FLOAT_EQ(own->font()->pointSize(), 13.0f);
    EXPECT_EQ(special->font(), times) << "the field takes the font only when its delegate gives it";

    // The shared editor does not use the font panel: the choice is not its.
    ASSERT_TRUE(window->makeFirstResponder(plain));
    FieldEditor* shared = plain->currentEditor();
    ASSERT_NE(shared, nullptr);
    fm.setPendingChange(bigger);
    // Returning false tells the caller the shared editor did not take the change, and its font
    // stays at 12.
    EXPECT_FALSE(shared->changeFont(nullptr));
    fm.clearPendingChange();
    EXPECT_EQ(shared->font(), times);
}

TEST_F(FieldEditorTest, TheFontPanelsChoiceGoesToTheEditorOfTheFieldBeingEditedWhenItUsesThePanel)
{
    Font* times = Font::fontWithName("Times-Roman", 12);
    ASSERT_NE(times, nullptr);
    for (TextField* f : {plain, special})
        f->setFont(times);
    ASSERT_EQ(Application::sharedApplication().keyWindow(), window.get());
    FontManager& fm = FontManager::sharedFontManager();
    FontChange bigger;
    bigger.action = FontAction::SizeUp;
    const struct {
        const char* name;
        TextField* field;
        bool editable;
        bool toEditor;
    } cases[] = {{"own editor", special, true, true},
                 {"shared editor", plain, true, false},
                 {"own editor of a field only selectable", special, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Editing ends before editable is changed, so the next makeFirstResponder starts a new
        // session with the new setting.
        window->makeFirstResponder(window.get());
        c.field->setEditable(c.editable);
        ASSERT_TRUE(window->makeFirstResponder(c.field));
        FieldEditor* editor = c.field->currentEditor();
        ASSERT_NE(editor, nullptr);
        const int before = delegate.fontChanges;
        fm.setPendingChange(bigger);
        // With a null target the action goes to the first object in the chain that answers it:
        // either the editor or the window's delegate, so it succeeds in all three cases.
        EXPECT_TRUE(Application::sharedApplication().sendAction("changeFont:", nullptr, nullptr));
        fm.clearPendingChange();
        ASSERT_NE(editor->font(), nullptr);
        EXPECT_FLOAT_EQ(editor->font()->pointSize(), c.toEditor ? 13.0f : 12.0f);
        EXPECT_EQ(delegate.fontChanges, before + (c.toEditor ? 0 : 1)) << "the window's delegate heard it";
    }
    // A choice without a key typed still ends as an edit: the field's
    // delegate is asked, and can take the font from the editor.
    struct TakesTheFont : ControlTextDelegate {
        // Records the editor's font at the moment editing ends; the editor is still attached then.
        bool controlTextShouldEndEditing(Control* control) override
        {
            auto* field = static_cast<TextField*>(control);
            taken = field->currentEditor() ? field->currentEditor()->font() : nullptr;
            return true;
        }
        Font* taken = nullptr;
    } takes;
    special->setEditable(true);
    special->setDelegate(&takes);
    for (bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "a font chosen" : "nothing chosen");
        takes.taken = nullptr;
        ASSERT_TRUE(window->makeFirstResponder(special));
        if (choose) {
            fm.setPendingChange(bigger);
            Application::sharedApplication().sendAction("changeFont:", nullptr, nullptr);
            fm.clearPendingChange();
        }
        ASSERT_TRUE(window->makeFirstResponder(window.get()));
        if (choose) {
            ASSERT_NE(takes.taken, nullptr);
            EXPECT_FLOAT_EQ(takes.taken->pointSize(), 13.0f);
        } else {
            // With no key typed and no font chosen, taken must stay null.
            EXPECT_EQ(takes.taken, nullptr) << "an untouched field's editing ended as an edit";
        }
    }
    // takes lives on the stack, so the field lets go of it before the end of the test.
    special->setDelegate(nullptr);

    // A field no longer edited leaves the action to the chain.
    Application& app = Application::sharedApplication();
    special->setEditable(true);
    ASSERT_TRUE(window->makeFirstResponder(special));
    // While special is being edited, its own editor is the target for changeFont:; once editing
    // has ended, the window's delegate is the target.
    EXPECT_EQ(app.targetForAction("changeFont:"), &delegate.own);
    window->makeFirstResponder(window.get());
    EXPECT_EQ(app.targetForAction("changeFont:"), &delegate);
}
