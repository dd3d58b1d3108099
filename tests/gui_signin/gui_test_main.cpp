#include <QApplication>

#include <gtest/gtest.h>

// GoogleTest inside a running QApplication: the browser engine needs one, made before it starts.
int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
