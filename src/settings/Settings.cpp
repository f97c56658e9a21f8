/*
 * Loads the program-wide preferences from the settings file, writes them back, and derives the
 * screen scale. LoadSettings first fixes the folders (temporary, program, Files), only then opens
 * the file whose path Files gives, and reads every key with a default, so a missing file or key
 * yields the built-in values. SaveSettings writes the keys in one batch and, only when all of them
 * succeeded, lets the recent list store itself, so the list must be attached with SetRecentList
 * before that. SetRecentListCount and ReloadSMSGates keep the attached list and SMSGates in step
 * with later changes.
 */
#include "settings/Settings.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Screen.h"
#include "settings/BookNames.h"
#include "settings/RecentList.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace {

// Section names of the settings file; the same names are used for reading and for writing.
const QString kCommon = QStringLiteral("common");
const QString kProfiles = QStringLiteral("profiles");
const QString kAppearance = QStringLiteral("appearance");
const QString kSMSGates = QStringLiteral("SMSGates");

} // namespace

// Defined here, where IniFile is complete, since the unique_ptr member needs the full type to be
// destroyed.
TSettings::TSettings() = default;
TSettings::~TSettings() = default;

int TSettings::ScalePercentFor(int screenWidth)
{
    // Exact in integers: width * 100 / 1280 = width * 5 / 64, rounded half to even.
    const long long num = static_cast<long long>(screenWidth) * 5;
    long long q = num / 64;
    const long long r = num % 64;
    // 1366 gives 6830 / 64 = 106 rest 46, more than half, so 107; 32 gives 2 rest 32, exactly half
    // with an even 2, so 2 (2.5 rounded to even); 96 gives 7 rest 32 with an odd 7, so 8.
    if (r * 2 > 64 || (r * 2 == 64 && (q % 2) != 0))
        ++q;
    return static_cast<int>(q);
}

QString TSettings::FilePath() const
{
    return Files.settingsFile();
}

void TSettings::LoadSettings()
{
    LoadSettings(Environment{});
    // Without it nothing is kept; the program still runs, as with a read-only folder.
    Files.makeUserFolder();
}

void TSettings::LoadSettings(const Environment &env)
{
    // The system's temporary folder ($TMPDIR, else /tmp). A book's working files go into a
    // fresh private folder under it for each open, so nothing with a name fixed in advance
    // is ever made or trusted there.
    TempFolder = Paths::withTrailingSeparator(env.tempFolder.isEmpty() ? QDir::tempPath() : env.tempFolder);

    // Empty programFolder means the installed program's locations; otherwise everything, the
    // settings file included, lives under the given folder.
    if (env.programFolder.isEmpty()) {
        ProgramFolder = Paths::programFolder();
        Files = Paths::Locations::running();
    } else {
        ProgramFolder = Paths::withTrailingSeparator(env.programFolder);
        ProgramFolder[0] = ProgramFolder[0].toUpper();
        Files = Paths::Locations::portable(ProgramFolder);
    }
    // Must follow the Files assignment, because FilePath() asks Files for the settings file; any
    // earlier file object is replaced.
    m_file = std::make_unique<IniFile>(FilePath());

    const int width = env.screenWidth > 0 ? env.screenWidth : Screen::width();
    // ScaleFactor is the unrounded ratio against Screen::kDesignWidth; ScalePercent goes through
    // the integer rounding above.
    ScaleFactor = double(width) / Screen::kDesignWidth;
    ScalePercent = ScalePercentFor(width);

    const IniFile &f = *m_file;
    // Taken as stored, without a range check.
    RecentListCount = f.readInteger(kCommon, QStringLiteral("RecentListCount"), 5);
    // The language name defaults to "english" here, and TLanguage::Load also maps an empty stored
    // value to it.
    Language.Load(Files.dataFolder(), f.readString(kCommon, QStringLiteral("Language"), QStringLiteral("english")));
    SMSGates = f.sectionValues(kSMSGates);

    OpenLastProfile = f.readBool(kCommon, QStringLiteral("OpenLastProfile"), false);
    LastUsedProfile = f.readString(kProfiles, QStringLiteral("LastUsedProfile"), QString());
    ShowUnderlying = f.readBool(kCommon, QStringLiteral("ShowUnderlying"), true);
    PhoneMasked = f.readBool(kProfiles, QStringLiteral("PhoneMasked"), true);
    PhoneMask = f.readString(kProfiles, QStringLiteral("PhoneMask"), QString::fromLatin1(kDefaultPhoneMask));
    ICQMask = f.readString(kProfiles, QStringLiteral("ICQMask"), QString::fromLatin1(kDefaultICQMask));
    BookPassword = f.readString(kCommon, QStringLiteral("BookPassword"), QString::fromLatin1(kDefaultBookPassword));

    // A last profile whose book is gone is forgotten; ResolveBookName makes the old ".\" form
    // resolve against the program folder before the check.
    if (!LastUsedProfile.isEmpty() && !QFileInfo(ResolveBookName(LastUsedProfile, ProgramFolder)).isFile())
        LastUsedProfile.clear();

    LoadAppearance = f.readBool(kCommon, QStringLiteral("LoadAppearance"), true);
    TAppearance &a = Appearance;
    // A default-constructed TAppearance supplies each missing key, so the struct's initializers
    // are the only default values.
    const TAppearance d;
    a.WindowLeft = f.readInteger(kAppearance, QStringLiteral("WindowLeft"), d.WindowLeft);
    a.WindowTop = f.readInteger(kAppearance, QStringLiteral("WindowTop"), d.WindowTop);
    a.WindowWidth = f.readInteger(kAppearance, QStringLiteral("WindowWidth"), d.WindowWidth);
    a.WindowHeight = f.readInteger(kAppearance, QStringLiteral("WindowHeight"), d.WindowHeight);
    a.SplitterPosition = f.readInteger(kAppearance, QStringLiteral("SplitterPosition"), d.SplitterPosition);
    a.Maximized = f.readBool(kAppearance, QStringLiteral("Maximized"), d.Maximized);
    a.Minimized = f.readBool(kAppearance, QStringLiteral("Minimized"), d.Minimized);
    a.GridShowTitle = f.readBool(kAppearance, QStringLiteral("GridShowTitle"), d.GridShowTitle);
    a.GridShowIndicator = f.readBool(kAppearance, QStringLiteral("GridShowIndicator"), d.GridShowIndicator);
    a.GridShowHorLines = f.readBool(kAppearance, QStringLiteral("GridShowHorLines"), d.GridShowHorLines);
    a.GridShowVertLines = f.readBool(kAppearance, QStringLiteral("GridShowVertLines"), d.GridShowVertLines);
    a.GridMultiTitles = f.readBool(kAppearance, QStringLiteral("GridMultiTitles"), d.GridMultiTitles);
    a.UseMRUs = f.readBool(kAppearance, QStringLiteral("UseMRUs"), d.UseMRUs);
    a.GroupsSmallImages = f.readBool(kAppearance, QStringLiteral("GroupsSmallImages"), d.GroupsSmallImages);
}

bool TSettings::SaveSettings()
{
    // Before LoadSettings there is no file, and nothing is written.
    if (!m_file)
        return false;
    IniFile &f = *m_file;
    const TAppearance &a = Appearance;

    // In this order, written to the file at once at the end; a failure leaves the old
    // file and the recent list unstored.
    IniFile::Batch batch(f);
    // The && chain stops at the first false write, and batch.done() is reached only when every
    // write succeeded. ICQMask, BookPassword and SMSGates are not written here.
    const bool ok = f.writeString(kCommon, QStringLiteral("Language"), Language.Name())
                    && f.writeBool(kCommon, QStringLiteral("ShowUnderlying"), ShowUnderlying)
                    && f.writeInteger(kCommon, QStringLiteral("RecentListCount"), RecentListCount)
                    && f.writeBool(kCommon, QStringLiteral("OpenLastProfile"), OpenLastProfile)
                    && f.writeString(kProfiles, QStringLiteral("LastUsedProfile"), LastUsedProfile)
                    && f.writeString(kProfiles, QStringLiteral("PhoneMask"), PhoneMask)
                    && f.writeBool(kProfiles, QStringLiteral("PhoneMasked"), PhoneMasked)
                    && f.writeBool(kCommon, QStringLiteral("LoadAppearance"), LoadAppearance)
                    && f.writeInteger(kAppearance, QStringLiteral("WindowLeft"), a.WindowLeft)
                    && f.writeInteger(kAppearance, QStringLiteral("WindowTop"), a.WindowTop)
                    && f.writeInteger(kAppearance, QStringLiteral("WindowWidth"), a.WindowWidth)
                    && f.writeInteger(kAppearance, QStringLiteral("WindowHeight"), a.WindowHeight)
                    && f.writeInteger(kAppearance, QStringLiteral("SplitterPosition"), a.SplitterPosition)
                    && f.writeBool(kAppearance, QStringLiteral("Maximized"), a.Maximized)
                    && f.writeBool(kAppearance, QStringLiteral("Minimized"), a.Minimized)
                    && f.writeBool(kAppearance, QStringLiteral("GridShowTitle"), a.GridShowTitle)
                    && f.writeBool(kAppearance, QStringLiteral("GridShowIndicator"), a.GridShowIndicator)
                    && f.writeBool(kAppearance, QStringLiteral("GridShowHorLines"), a.GridShowHorLines)
                    && f.writeBool(kAppearance, QStringLiteral("GridShowVertLines"), a.GridShowVertLines)
                    && f.writeBool(kAppearance, QStringLiteral("GridMultiTitles"), a.GridMultiTitles)
                    && f.writeBool(kAppearance, QStringLiteral("UseMRUs"), a.UseMRUs)
                    && f.writeBool(kAppearance, QStringLiteral("GroupsSmallImages"), a.GroupsSmallImages)
                    && batch.done();
    if (!ok)
        return false;

    // Store empties the list after writing it; a second SaveSettings would write empty RecentBook
    // values.
    if (m_recentList)
        m_recentList->Store();
    return true;
}

void TSettings::SetRecentListCount(int count)
{
    // RecentListCount keeps the count as given, while the list limits its own copy to 20.
    RecentListCount = count;
    if (m_recentList)
        m_recentList->SetShownCount(count);
}

void TSettings::ReloadSMSGates()
{
    // Does nothing before LoadSettings has opened the file.
    if (m_file)
        SMSGates = m_file->sectionValues(kSMSGates);
}
