// The least a program of the toolkit pays as a whole process: it starts,
// shows a bar of the program's menus in a window of its own (as the program
// does at its launch, offscreen here as the route driver's window is) and
// ends. Nothing of Scrivly is linked. tools/bench-routes times it beside
// the one-page route, so that each whole-process figure shows the part of
// it that any program with this menu bar pays before it does any work.
//
//   bench_toolkit_floor

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QMenuBar(window);
    bar->setNativeMenuBar(false);
    for (const char* title : {"Info", "Document", "Edit", "Format", "Arrange", "View", "Windows"})
        bar->addMenu(new QMenu(QString::fromLatin1(title), bar));
    layout->addWidget(bar);
    window->move(0, 0);
    window->show();
    QApplication::processEvents();
    // The bar was measured and laid out: its text went through the font
    // database, which is what the floor is meant to include.
    if (bar->sizeHint().width() <= 0) {
        std::fputs("bench_toolkit_floor: the menu bar has no width\n", stderr);
        return 1;
    }
    return 0;
}
