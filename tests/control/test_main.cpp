#include <QCoreApplication>
#include <gtest/gtest.h>

// The host and the scripted phone run on Qt's event loop, so every test
// program needs an application object before the first socket exists.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
