// The program of the Qt Test classes under tests/gui (support/qt_test_program.h).
#include "support/qt_test_program.h"

int main(int argc, char** argv) {
    return Run_Registered_Qt_Test(argc, argv);
}
