// libFuzzer target for the INI reader and the language files read through it. The first
// byte chooses: even, the bytes are a settings file read every way the program reads one,
// then written to and read back; odd, they are a language file whose every message is
// formatted with the arguments the program passes.

#include "FuzzSupport.h"

#include "platform/IniFile.h"
#include "settings/Language.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *folder = nullptr;

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void readSettings(const QByteArray &bytes)
{
    const QString path = folder->filePath(QStringLiteral("settings.ini"));
    writeFile(path, bytes);
    IniFile f(path);
    for (const QString &section : f.sections()) {
        (void)f.sectionExists(section);
        for (const QString &key : f.sectionKeys(section)) {
            (void)f.readString(section, key);
            (void)f.readInteger(section, key, 7);
            (void)f.readBool(section, key, true);
            (void)f.valueExists(section, key);
        }
        (void)f.sectionValues(section);
    }
    // What is written reads back, whatever the file held around it.
    check(f.writeString(QStringLiteral("common"), QStringLiteral("Language"), QStringLiteral("english")),
          "a write works");
    check(f.writeInteger(QStringLiteral("appearance"), QStringLiteral("WindowLeft"), -12), "a write works");
    IniFile again(path);
    check(again.readString(QStringLiteral("Common"), QStringLiteral("language")) == QStringLiteral("english"),
          "a written text reads back");
    check(again.readInteger(QStringLiteral("APPEARANCE"), QStringLiteral("windowleft"), 0) == -12,
          "a written number reads back");
    // Erasing takes the first section of the name, as the Windows functions do; a file
    // may hold another one further down.
    check(again.eraseSection(QStringLiteral("common")), "a section can be erased");
    check(IniFile(path).readString(QStringLiteral("appearance"), QStringLiteral("WindowLeft")) == QStringLiteral("-12"),
          "erasing a section leaves the others");
}

void readLanguage(const QByteArray &bytes)
{
    writeFile(folder->filePath(QStringLiteral("languages/fuzz.lng")), bytes);
    TLanguage language;
    language.Load(folder->path() + QStringLiteral("/"), QStringLiteral("fuzz"));
    const QString lineBreak = QStringLiteral("\n\r");
    const struct
    {
        const char *key;
        QList<FormatArg> args;
    } messages[] = {
        {"PostErrorEmptyName", {QStringLiteral("Name")}},
        {"DeleteGroupDialogPrompt", {QStringLiteral("Friends"), lineBreak}},
        {"ExitWithoutSaving", {QStringLiteral("a.book")}},
        {"WrongProfileVersion", {QStringLiteral("/x/a.book"), qint64(6), lineBreak, qint64(5)}},
        {"UpdateProfileVersion",
         {QStringLiteral("/x/a.book"), qint64(4), lineBreak, qint64(5), QStringLiteral("/x/a.book.backup")}},
        {"CantSaveFile", {QStringLiteral("No space left on device")}},
        {"FindDialogStringNotFoundMessage", {QStringLiteral("Ann")}},
        {"BookChangedOnDisk", {QStringLiteral("a.book"), lineBreak}},
        {"ContentsCaption", {QStringLiteral("Friends")}},
    };
    for (const auto &m : messages)
        (void)language.Format(QString::fromLatin1(m.key), m.args);
    (void)language.Text(QStringLiteral("FileOpen"));
    (void)language.NavigatorHints();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    folder = new QTemporaryDir;
    QDir(folder->path()).mkpath(QStringLiteral("languages"));
    QFile english(QStringLiteral(QV_DATA_SOURCE_DIR "/languages/english.lng"));
    english.open(QIODevice::ReadOnly);
    const QByteArray englishText = english.readAll();
    writeSeeds(corpusFolder(*argc, *argv),
               {QByteArray(1, '\0')
                    + "[common]\nLanguage=german\nRecentListCount=7\n; comment\n[appearance]\nWindowLeft = 12 \n",
                QByteArray(1, '\1') + englishText});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    if (data[0] % 2 == 0)
        readSettings(bytes);
    else
        readLanguage(bytes);
    return 0;
}
