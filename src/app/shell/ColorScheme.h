#pragma once

class QApplication;

// The colour scheme the program starts with. The environment variable
// QVPHONEBOOK_PALETTE set to "dark" gives the Fusion style with a dark palette ("light":
// Fusion with its own light palette); otherwise the desktop's style and palette stay.
void ApplyColorScheme(QApplication &app);

// The dark palette itself (for the program and its tests).
class QPalette;
QPalette DarkPalette();
