/*
 * Holds the window and is parented to it, so Qt deletes each feature along with the window.
 */
#include "app/shell/WindowFeature.h"

#include "app/shell/MainWindow.h"

WindowFeature::WindowFeature(MainWindow &window) : QObject(&window), w(window)
{}
