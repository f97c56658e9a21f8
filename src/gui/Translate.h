#pragma once

class QWidget;
class TLanguage;

// Gives a window and its controls their texts from the language: the window's caption is
// the text of its name even when that is empty; a control whose name has a text takes it
// as its caption; children are translated depth first. Combo box entries and menus are
// left alone.
void TranslateControl(QWidget *control, const TLanguage &language);
