#pragma once
// The Qt Test classes under tests/gui share one program, test_gui_widgets, which runs the class
// named by its first argument (`test_gui_widgets code39 -v2`): one link of the windows library and
// one compilation of their headers instead of one per class. Each class still runs in a process
// of its own, as ctest starts the program once per class.

#include <QApplication>
#include <QtTest>

using Qt_Test_Run = int (*)(int argc, char** argv);

// Records a class's run under `name`; false when the name is taken, and then the program runs
// no class at all.
bool Register_Qt_Test(const char* name, Qt_Test_Run run);

// Runs the class argv[1] names with the options after it; 2 with the list of classes when none.
int Run_Registered_Qt_Test(int argc, char** argv);

// What QTEST_MAIN did for one program, registered under `name`.
#define VORANDEL_QT_TEST(TestObject, name)                                               \
    [[maybe_unused]] const bool TestObject##_registered = Register_Qt_Test(name, [](int argc, char** argv) { \
        QApplication app(argc, argv);                                                    \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                         \
        TestObject tc;                                                                   \
        return QTest::qExec(&tc, argc, argv);                                            \
    });
