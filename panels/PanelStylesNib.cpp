// The styles lists' windows ("PanelStyles.nib" for paragraph styles,
// "GPanelStyles.nib" for graphic styles): the list in a scroll view and the
// command buttons, with the style editor the paragraph list opens.

#include "panels/PanelStyles.h"

#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/ScrollView.h"
#include "foundation/StyleInfo.h"
#include "panels/PanelStylesEditor.h"

namespace {

// The panel's frame in points; the list and buttons are placed from these, with 10-point margins
// and 6-point gaps.
constexpr float PanelWidth = 220;
constexpr float PanelHeight = 300;
constexpr float ButtonHeight = 24;

// The paragraph list is a floating panel with the style editor; the
// graphic list has no editor of its own.
void registerStylesNib(const char* file, int styleType)
{
    // Each file gets its own builder closure, which captures only the style type; a new panel is
    // built on every load of the file.
    kit::NibLoader::registerNib(file, [styleType](kit::NibLoad& load) {
        auto* host = load.ownerAs<PanelHost>();
        const PanelTexts text(host);
        const bool paragraphs = styleType == StyleInfo::ParagraphStyleType;
        auto panel = std::make_unique<PanelStyles>();
        PanelStyles* owner = panel.get();
        owner->setTitle(paragraphs ? text("Paragraph Styles", "Paragraph Styles") : text("Graphics", "Graphics"));
        owner->setStyleType(styleType);
        kit::View* content = owner->contentView();

        // Two rows of buttons under the list.
        const float listBottom = 10 + 2 * (ButtonHeight + 6);
        // listBottom is 10 + 2 * (24 + 6) = 70, so the scroll view is 200 wide and runs from y 70
        // up to 290, a height of 220.
        auto scroll = std::make_unique<kit::ScrollView>(
            kit::makeRect(10, listBottom, PanelWidth - 20, PanelHeight - listBottom - 10));
        scroll->setAutoresizingMask(kit::ViewWidthSizable | kit::ViewHeightSizable);
        // The matrix is 20 points narrower than the scroll view, so each row holds one cell of 180
        // by 18.
        auto matrix = std::make_unique<kit::CellMatrix>(kit::makeRect(0, 0, PanelWidth - 40, 18));
        matrix->setCellSize({PanelWidth - 40, 18});
        // The outlet takes the raw pointer before the move, because matrix is empty once the
        // scroll view owns it.
        owner->setOutlet("styleMatrix", matrix.get());
        scroll->setDocumentView(std::move(matrix));
        owner->setOutlet("scrollView", content->addSubview(std::move(scroll)));

        struct Command {
            const char* key;
            const char* action;
            int row; // 1 upper, 0 lower
            int column;
        };
        const Command commands[] = {{"New", "new:", 1, 0},
                                    {"Duplicate", "duplicate:", 1, 1},
                                    {"Delete", "delete:", 0, 0},
                                    {"Edit", "edit:", 0, 1},
                                    {"Apply", "apply:", 0, 2}};
        for (const Command& command : commands) {
            // The upper row splits the width among two buttons and the lower among three. Upper
            // buttons are (200 - 6) / 2 = 97 wide at y 40. Lower buttons are (200 - 12) / 3 ≈ 62.7
            // wide at y 10, so Apply in column 2 starts at x ≈ 10 + 2 * 68.7 = 147.3.
            const float across = command.row == 1 ? 2.0f : 3.0f;
            const float width = (PanelWidth - 20 - 6 * (across - 1)) / across;
            const float x = 10 + float(command.column) * (width + 6);
            const float y = 10 + float(command.row) * (ButtonHeight + 6);
            auto button = std::make_unique<kit::Button>(kit::makeRect(x, y, width, ButtonHeight),
                                                        text(command.key, command.key));
            button->setTarget(owner);
            button->setAction(command.action);
            kit::View* made = content->addSubview(std::move(button));
            // Only the Apply button is kept as an outlet, and it is found by its action string.
            if (std::string(command.action) == "apply:")
                owner->setOutlet("applyButton", made);
        }

        // Only the paragraph list makes an editor. The panel takes ownership of it and also holds
        // the plain pointer it reaches it through.
        std::unique_ptr<PanelStylesEditor> editor = paragraphs ? makePanelStylesEditor(host) : nullptr;
        if (editor) {
            owner->setEditPanel(editor.get());
            owner->keepEditPanel(std::move(editor));
        }
        if (host)
            owner->setPanelHost(host);

        // From here the load owns the panel. The floating flag, init and the outlet all go through
        // the pointer the load returns.
        PanelStyles* made = load.addTopLevelObject(std::move(panel));
        made->setFloatingPanel(paragraphs);
        made->init(load.owner());
        return load.connectOutlet("stylesPanel", made);
    });
}

} // namespace

void PanelStyles::initialize()
{
    // Both files use the same builder and differ only in their style type.
    registerStylesNib("PanelStyles.nib", StyleInfo::ParagraphStyleType);
    registerStylesNib("GPanelStyles.nib", StyleInfo::GraphicStyleType);
}
