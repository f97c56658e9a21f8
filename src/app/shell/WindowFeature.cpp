#include "app/shell/WindowFeature.h"

#include "app/shell/MainWindow.h"

WindowFeature::WindowFeature(TfrmMainQVPhonebookWindow &window) : QObject(&window), w(window)
{
}
