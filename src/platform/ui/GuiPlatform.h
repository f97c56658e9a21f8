#pragma once

// Connects the core's platform hooks to the window system: the screen width and opening
// addresses through the desktop. Called once, after the application object exists.
void InstallGuiPlatform();
