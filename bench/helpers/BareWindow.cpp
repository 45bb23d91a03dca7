// The bare side of the start-up benchmark: the least Qt Quick program, a window of one Rectangle at the program's
// window size, made by the same Qt with the same platform plug-in and renderer choice. At the swap of its first
// frame it writes the line the program's start-up report writes ("tavrel-first-library-frame <stage>
// <nanoseconds on CLOCK_MONOTONIC>", stage "bare"), then runs until it is ended.
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "Window {\n"
                                      "    width: 1280\n"
                                      "    height: 800\n"
                                      "    visible: true\n"
                                      "    Rectangle { anchors.fill: parent; color: \"#202020\" }\n"
                                      "}\n"));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window) {
        std::fprintf(stderr, "the bare window did not load\n");
        return 1;
    }
    std::atomic<bool> reported{false};
    // On the render thread, right after the swap, as the program's report takes its time.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&reported] {
            if (reported.exchange(true))
                return;
            timespec now = {};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("tavrel-first-library-frame bare %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
        },
        Qt::DirectConnection);
    return QGuiApplication::exec();
}
