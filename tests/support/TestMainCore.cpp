/*
 * Runs the tests under a QCoreApplication after filling in environment defaults. A non-empty value
 * from the caller wins, and the defaults are in place before the application object exists.
 */
#include <QCoreApplication>
#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    // Tests find the built programs and their fixtures through these.
    if (qEnvironmentVariableIsEmpty("QM_TEST_BINARY_DIR"))
        qputenv("QM_TEST_BINARY_DIR", QM_DEFAULT_TEST_BINARY_DIR);
    if (qEnvironmentVariableIsEmpty("QM_SOURCE_DIR"))
        qputenv("QM_SOURCE_DIR", QM_DEFAULT_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
