#pragma once

class TLanguage;

// Qt's own texts (the buttons of message boxes, the file and font dialogs, the context
// menus of text fields) in the language the user chose for the program. The language file
// names its language with the key "Locale" (for example "de"); without it the desktop's
// language is taken. English, or a language Qt has no texts for, leaves Qt's own English.
// Returns whether Qt's texts for that language were found.
bool UseQtTranslations(const TLanguage &language);
