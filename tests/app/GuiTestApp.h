#pragma once

#include <QApplication>

// The one application object the GUI tests share (widgets need one; gtest_main makes none).
inline QApplication &guiTestApp()
{
    static int argc = 1;
    static char name[] = "test_app";
    static char *argv[] = {name, nullptr};
    static QApplication *instance = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!instance)
        instance = new QApplication(argc, argv);
    return *instance;
}
