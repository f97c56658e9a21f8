#pragma once

#include "platform/Paths.h"
#include "settings/Language.h"

#include <QList>
#include <QPair>
#include <QString>
#include <memory>

class IniFile;
class TRecentList;

// Window placement and grid options kept between runs (section "appearance").
struct TAppearance
{
    int WindowLeft = 10;
    int WindowTop = 10;
    int WindowWidth = 700;
    int WindowHeight = 550;
    int SplitterPosition = 10;
    bool Maximized = false;
    bool Minimized = false;
    bool GridShowTitle = true;
    bool GridShowIndicator = true;
    bool GridShowVertLines = true;
    bool GridShowHorLines = true;
    bool GridMultiTitles = true;
    bool UseMRUs = true;
    bool GroupsSmallImages = true;
};

// The program-wide preferences, read once from "settings.ini" at start and written once
// at exit. Files says where that file and every other file of the program lives.
class TSettings
{
public:
    // Where the settings come from; the defaults are the running program's own.
    struct Environment
    {
        // A folder that holds everything: data and per-user files (a test's own
        // installation). Empty: where the running program finds them.
        QString programFolder;
        QString tempFolder;  // empty: the system's temporary folder
        int screenWidth = 0; // 0: ask the screen
    };

    using Gate = QPair<QString, QString>; // phone code, gateway value

    TSettings();
    ~TSettings();

    QList<Gate> SMSGates;
    int RecentListCount = 5;
    int ScalePercent = 100;
    double ScaleFactor = 1.0;
    QString ProgramFolder;
    // Where the installation's data and this user's files are.
    Paths::Locations Files;
    // The system's temporary folder, with a trailing separator.
    QString TempFolder;
    QString LastUsedProfile;
    TLanguage Language;
    TAppearance Appearance;
    bool OpenLastProfile = false;
    bool LoadAppearance = true;
    bool ShowUnderlying = true;
    bool PhoneMasked = true;
    QString PhoneMask = QString::fromLatin1(kDefaultPhoneMask);
    QString ICQMask = QString::fromLatin1(kDefaultICQMask);
    // The book database password, read only (like ICQMask): the letter every book
    // carries. It lives here rather than in the code so it is not a built-in secret.
    QString BookPassword = QString::fromLatin1(kDefaultBookPassword);

    static constexpr const char *kDefaultPhoneMask = "!\\(999\\)000-0000;0;";
    static constexpr const char *kDefaultICQMask = "000-000-000;0;";
    static constexpr const char *kDefaultBookPassword = "Q";

    // The running program's settings; makes the per-user folder so the writes at exit
    // (and the value histories before them) have a place to go.
    void LoadSettings();
    void LoadSettings(const Environment &env);
    // Writes the preferences, then stores the recent-books list. A failed write ends it
    // early, without a message: the keys after it and the list are not stored.
    bool SaveSettings();

    void SetRecentListCount(int count);
    // Rereads section "SMSGates" into SMSGates (after the options dialog rewrote it).
    void ReloadSMSGates();

    // The recent-books list the settings store at exit; owned by the caller.
    void SetRecentList(TRecentList *list) { m_recentList = list; }
    TRecentList *RecentList() const { return m_recentList; }

    // The open settings file; other modules keep their own sections in it.
    IniFile *File() const { return m_file.get(); }
    QString FilePath() const;

    // screen width / 1280 as a percentage, rounded half to even.
    static int ScalePercentFor(int screenWidth);

private:
    std::unique_ptr<IniFile> m_file;
    TRecentList *m_recentList = nullptr;
};
