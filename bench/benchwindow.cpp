// The windows the benchmarks measure the panel against, each a program of
// its own (bench_window; bench_window.exe under Wine):
//   bench_window --bare-window      a bare 225 x 225 Qt window, default settings
//   bench_window --texts-window     the panel's texts in two plain labels
//   bench_window --click-reference  the panel's picture without its children

#include "referencepanel.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    const char *kind = argc > 1 ? argv[1] : "";
    const bool bare = std::strcmp(kind, "--bare-window") == 0;
    if (!bare && std::strcmp(kind, "--texts-window") != 0
        && std::strcmp(kind, "--click-reference") != 0) {
        std::fprintf(stderr,
                     "usage: bench_window --bare-window|--texts-window|--click-reference\n");
        return 2;
    }
    // The panel draws nothing with OpenGL and does not load it; nor do the
    // references made to match it.
    if (!bare)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (std::strcmp(kind, "--texts-window") == 0)
        window.reset(makeTextsWindow());
    else if (std::strcmp(kind, "--click-reference") == 0)
        window = std::make_unique<ReferencePanel>();
    else
        window = std::make_unique<QWidget>();
    window->resize(225, 225);
    window->show();
    return QApplication::exec();
}
