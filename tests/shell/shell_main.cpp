#include "detached.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Widgets need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A failure that escapes a detached task is a bug of ours: fail the test
    // that caused it instead of ending the whole program.
    setUncaughtHandler([](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "uncaught in a detached task: " << error.what();
        } catch (...) {
            ADD_FAILURE() << "uncaught in a detached task of unknown type";
        }
    });
    return RUN_ALL_TESTS();
}
