#pragma once

#include <QString>

namespace Paths {

// Full path of the running program file.
QString programFilePath();

// The folder of the running program with a trailing separator. Every file the program
// keeps beside itself is named relative to it.
QString programFolder();

// A folder under the system temporary folder that only the current user can use,
// with a trailing separator: created with mode 0700 when missing; an existing one must
// be a real folder (not a link) owned by this user and closed to others, else QvError.
// A fixed name in a shared temporary folder would otherwise let another local user
// plant a link where the working database goes.
QString privateTempFolder();

// Appends the separator when the path does not end with one.
QString withTrailingSeparator(const QString &folder);

// The file that tells a program folder to keep the per-user files beside the program
// (a portable installation). The build puts it into the build folder.
constexpr const char *kPortableMarker = "qvphonebook.portable";

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// ~/.config; with a trailing separator.
QString configHome();

// Where each file of the program lives; every reader and writer asks here.
//
// Read-only data (languages, pictures, help, "phonemasks.txt", the template book) sits
// beside the program (the build folder) or, for an installed program, in
// ../share/qvphonebook/ relative to it. Per-user files ("settings.ini", the font files,
// the value histories) go to the user's configuration folder, qvphonebook/ under
// configHome(), unless the program folder is a portable installation: writable and
// holding "settings.ini" or the marker file. An installed program thus never writes to
// its own folder, while a copied folder keeps working as one self-contained unit.
class Locations
{
public:
    Locations() = default;

    // Everything in one folder (a portable installation, or a test's own folder).
    static Locations portable(const QString &folder);
    // The rules above for a program in the given folder.
    static Locations forProgram(const QString &programFolder, const QString &configHome);
    // The running program's locations.
    static Locations running();

    // Both with a trailing separator.
    const QString &dataFolder() const { return m_dataFolder; }
    const QString &userFolder() const { return m_userFolder; }
    bool isPortable() const { return m_portable; }

    // A read-only file of the installation, named relative to the data folder
    // ("graphics/ilImages16.res").
    QString dataFile(const QString &relative) const { return m_dataFolder + relative; }
    // A per-user file by its name ("gridfont.settings").
    QString userFile(const QString &name) const { return m_userFolder + name; }

    QString settingsFile() const { return userFile(QStringLiteral("settings.ini")); }
    // A value history list ("phones.note.mru.txt").
    QString historyFile(const QString &name) const { return userFile(name); }
    QString languageFolder() const { return dataFile(QStringLiteral("languages/")); }
    QString graphicsFile(const QString &name) const { return dataFile(QStringLiteral("graphics/") + name); }
    QString helpFile() const { return dataFile(QStringLiteral("help/qvphonebook.html")); }
    QString phoneMasksFile() const { return dataFile(QStringLiteral("phonemasks.txt")); }
    QString templateBook() const { return dataFile(QStringLiteral("phonebook.package")); }

    // Makes the per-user folder (mode 0700 where it is new) so the first writes succeed;
    // false with the reason when it cannot be made.
    bool makeUserFolder(QString *error = nullptr) const;

private:
    QString m_dataFolder;
    QString m_userFolder;
    bool m_portable = false;
};

// Where the open and save dialogs for books start: the folder of the book last opened or
// saved, or the user's documents folder (home when there is none) before any.
QString bookDialogFolder(const QString &lastUsedBook);

} // namespace Paths
