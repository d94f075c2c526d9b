// GoogleTest programs over windows: a QApplication on the offscreen platform around the tests.
#include <QApplication>
#include <QTemporaryDir>
#include <optional>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Run by hand, or listed by the build, outside ctest's environment: Qt would make its fallback
    // runtime folder in /tmp and leave it. A temporary folder is 0700, as Qt wants.
    std::optional<QTemporaryDir> runtime;
    if (qgetenv("XDG_RUNTIME_DIR").isEmpty() && runtime.emplace().isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime->path()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
