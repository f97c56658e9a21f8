// Checks the language files that ship in data/languages: every file against english.lng,
// and every message against the arguments the program passes to it.

#include "platform/Error.h"
#include "platform/Format.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Section that holds the keyed texts. The tests below compare its keys case-folded, so "File" and
// "FILE" are one key.
const QString kStrings = QStringLiteral("Strings");
const QString kHints = QStringLiteral("DBNavigatorHints");
// The value passed wherever a message takes a line break. The result must contain both characters
// together in this order.
const QString kLineBreak = QStringLiteral("\n\r");

// The folder comes from a compile-time macro. The trailing slash lets a file name be appended
// directly.
QString languagesFolder()
{
    return QStringLiteral(QV_DATA_SOURCE_DIR "/languages/");
}

// Language names are the .lng file names sorted by name, with chopped(4) removing ".lng" (for
// example "english.lng" gives "english"). The list is computed when the suite is instantiated, so
// an empty folder yields no parameterized tests, which EnglishAndAtLeastOneOtherShip then reports.
std::vector<std::string> shippedLanguages()
{
    std::vector<std::string> names;
    const QStringList files = QDir(languagesFolder()).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        names.push_back(file.chopped(4).toStdString());
    return names;
}

// Kind of each argument a message is formatted with. It decides which distinct value
// MessagesFormatWithExactlyTheirArguments passes and then looks for in the result.
enum class Arg { Text, Number, LineBreak };

struct Message
{
    const char *key;
    // One entry per argument, in the order the program passes them. An empty list means the text
    // is shown without arguments.
    std::vector<Arg> args;
};

// Every text the program looks up by a fixed key and shows as it is or formats with these
// arguments, in this order.
const std::vector<Message> kMessages = {
    {"File", {}},
    {"Search", {}},
    {"View", {}},
    {"Options", {}},
    {"Help", {}},
    {"Grid", {}},
    {"Tree", {}},
    {"Note", {}},
    {"ContentsCaption", {Arg::Text}},
    {"BookGroups", {}},
    {"ForHelp", {}},
    {"NoGroups", {}},
    {"NewGroup", {}},
    {"DeleteGroupDialogPrompt", {Arg::Text, Arg::LineBreak}},
    {"DeleteRecordDialogPrompt", {}},
    {"frmChangeAdding", {}},
    {"frmChangeEditing", {}},
    {"PostErrorEmptyName", {Arg::Text}},
    {"DeleteDataRowPrompt", {}},
    {"InvalidDateMessage", {Arg::Text, Arg::Text}},
    {"Unnamed", {}},
    {"ExitWithoutSaving", {Arg::Text}},
    {"WrongProfileVersion", {Arg::Text, Arg::Number, Arg::LineBreak, Arg::Number}},
    {"UpdateProfileVersion", {Arg::Text, Arg::Number, Arg::LineBreak, Arg::Number, Arg::Text}},
    {"CantSaveFile", {Arg::Text}},
    {"OpenErrorUnreadable", {Arg::Text}},
    {"OpenErrorNotABook", {Arg::Text}},
    {"OpenErrorDamaged", {Arg::Text}},
    {"OpenErrorTempFolder", {Arg::Text, Arg::Text}},
    {"OpenErrorTempFolderFull", {Arg::Text, Arg::Text}},
    {"OpenErrorUnsupportedDatabase", {Arg::Text}},
    {"OpenErrorConversionFailed", {Arg::Text}},
    {"OpenErrorMissing", {Arg::Text}},
    {"JetBookConverted", {Arg::Text, Arg::LineBreak, Arg::Text}},
    {"JetBookNoBackup", {Arg::Text, Arg::LineBreak, Arg::Text}},
    {"ConvertingJetBook", {Arg::Text}},
    {"UpdateProfileNoBackup", {Arg::Text, Arg::Number, Arg::LineBreak, Arg::Number, Arg::Text}},
    {"SaveFolderReadOnly", {Arg::Text, Arg::Text}},
    {"SaveFileReadOnly", {Arg::Text}},
    {"SaveFolderMissing", {Arg::Text, Arg::Text}},
    {"SaveElsewhereQuestion", {Arg::Text, Arg::LineBreak}},
    {"SaveFailedAtClose", {Arg::Text, Arg::LineBreak}},
    {"BookChangedOnDisk", {Arg::Text, Arg::LineBreak}},
    {"BookChangedKeptAside", {Arg::Text, Arg::LineBreak, Arg::Text}},
    {"BookChangedNotKept", {Arg::Text, Arg::LineBreak, Arg::Text}},
    {"ButtonSaveAs", {}},
    {"ButtonOverwrite", {}},
    {"ButtonCloseWithoutSaving", {}},
    {"ButtonCancel", {}},
    {"frmFindDialog", {}},
    {"DirUp", {}},
    {"DirDown", {}},
    {"DirAll", {}},
    {"MatchTypeAny", {}},
    {"MatchTypeWhole", {}},
    {"MatchTypeStarts", {}},
    {"ColumnsAll", {}},
    {"FindDialogStringNotFoundMessage", {Arg::Text}},
    {"AboutBoxCaptionP1", {}},
    {"InvalidTextFormat", {}},
    {"InvalidVCLDBIFFormat", {}},
    {"ErrorDuringInsertValue", {}},
    {"IgnoreError", {}},
    {"ExportReplaceFile", {Arg::Text}},
    {"ExportIncomplete", {Arg::Text}},
    {"ExportProgress", {}},
    {"PasteProgress", {}},
    {"ProgressCancel", {}},
    {"PasteManyLines", {Arg::Number, Arg::Number}},
    {"VCardAllFiles", {}},
    {"VCardImportWhere", {Arg::Text}},
    {"VCardImportIntoGroup", {}},
    {"VCardImportByCategories", {}},
    {"VCardImportProgress", {}},
    {"VCardExportProgress", {}},
    {"VCardImported", {Arg::Number, Arg::Number, Arg::Text}},
    {"VCardNoCards", {Arg::Text}},
    {"VCardSkipped", {}},
    {"EmptyStateTitle", {}},
    {"EmptyStateHint", {}},
    {"EmptyStateNew", {}},
    {"EmptyStateOpen", {}},
    {"EmptyStateRecent", {}},
    {"StatusContacts", {Arg::Number}},
    {"StatusSelectedRows", {Arg::Number}},
    {"BusyOpening", {Arg::Text}},
    {"BusySaving", {Arg::Text}},
    {"DeleteContactPrompt", {Arg::Text}},
    {"DeleteContactsPrompt", {Arg::Number}},
    {"NewBookTemplateMissing", {}},
    // What failed, in plain words (the reason is the detail).
    {"CommandFailed", {}},
    {"BookNotOpened", {Arg::Text}},
    {"BookNotClosed", {Arg::Text}},
    {"BookNotSaved", {Arg::Text}},
    {"BookNotStarted", {}},
    {"GroupNotShown", {Arg::Text}},
    {"GroupNotAdded", {}},
    {"GroupNotDeleted", {Arg::Text}},
    {"GroupNotMoved", {Arg::Text}},
    {"ContactsNotMoved", {Arg::Text}},
    {"ContactsNotDeleted", {}},
    {"ContactNotSaved", {Arg::Text}},
    {"ValueNotEntered", {Arg::Text}},
    {"ContactListNotShown", {}},
    {"ChangesNotUndone", {}},
    {"ContactNotStarted", {}},
    {"ContactNotOpened", {Arg::Text}},
    {"FormNotSaved", {Arg::Text}},
    {"ContactRowNotSaved", {}},
    {"RowsNotCopied", {}},
    {"PasteStopped", {}},
    {"FileNotWritten", {Arg::Text}},
    {"NotPrinted", {Arg::Text}},
    {"SmsNotStarted", {}},
    {"OptionsNotShown", {Arg::Text}},
    {"VCardNotRead", {Arg::Text}},
    {"VCardNotImported", {Arg::Text}},
    {"SearchFailed", {}},
};

// The fields of a contact grid row; each needs a title for plain and for multi-level titles.
const char *const kGridColumns[] = {
    "s.subscriber_id", "name",    "note",  "datefield", "group_id", "expand_value", "d.subscriber_id", "datarec_id",
    "isMain",          "phone",   "pNote", "pActive",   "address",  "aNote",        "aActive",         "e_mail",
    "eNote",           "eActive", "url",   "uNote",     "uActive",  "icq",
};

// The grid title menu finds a column's entry by the caption ": " + the column's title.
const std::pair<const char *, const char *> kColumnCommands[] = {
    {"GridTitlesShowSubscriber_id", "s.subscriber_id"},
    {"GridTitlesShowName", "name"},
    {"GridTitlesShowSubscribersNote", "note"},
    {"GridTitlesShowDatefield", "datefield"},
    {"GridTitlesShowPhone", "phone"},
    {"GridTitlesShowPhonesNote", "pNote"},
    {"GridTitlesShowPhonesActive", "pActive"},
    {"GridTitlesShowAddress", "address"},
    {"GridTitlesShowAddressNote", "aNote"},
    {"GridTitlesShowAddressActive", "aActive"},
    {"GridTitlesShowE_mail", "e_mail"},
    {"GridTitlesShowE_mailNote", "eNote"},
    {"GridTitlesShowE_mailActive", "eActive"},
    {"GridTitlesShowICQ", "icq"},
    {"GridTitlesShowUrl", "url"},
    {"GridTitlesShowUrlNote", "uNote"},
    {"GridTitlesShowUrlActive", "uActive"},
};

// Case-folds every key of the Strings section, so comparing two files ignores letter case.
// Duplicate keys that differ only in case collapse into one.
QSet<QString> foldedKeys(const IniFile &file)
{
    QSet<QString> keys;
    for (const QString &key : file.sectionKeys(kStrings))
        keys.insert(key.toCaseFolded());
    return keys;
}

// Runs once per shipped language. The file is read from the parameter's path when the fixture is
// built, and each test then looks texts up through text().
class LanguageFile : public ::testing::TestWithParam<std::string>
{
protected:
    QString name() const { return QString::fromStdString(GetParam()); }
    QString path() const { return languagesFolder() + name() + QStringLiteral(".lng"); }
    // The tests treat an empty result as a missing or empty text. They do not tell those two cases
    // apart.
    QString text(const QString &key) const { return file.readString(kStrings, key); }

    IniFile file{path()};
};

// At least two files must ship, and one of them must be named exactly "english".
TEST(LanguageFiles, EnglishAndAtLeastOneOtherShip)
{
    const std::vector<std::string> names = shippedLanguages();
    ASSERT_GE(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "english"), names.end());
}

// The raw bytes are decoded separately from IniFile so that invalid UTF-8 is caught even if the
// INI reader would accept it. Keys are then compared case-folded, so a second "file" after "File"
// counts as given twice.
TEST_P(LanguageFile, IsUtf8WithUniqueNonEmptyTexts)
{
    QFile raw(path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(raw.readAll());
    EXPECT_FALSE(decoder.hasError()) << "not valid UTF-8";

    QSet<QString> seen;
    for (const IniFile::KeyValue &kv : file.sectionValues(kStrings)) {
        EXPECT_FALSE(kv.second.isEmpty()) << "empty text for " << kv.first.toStdString();
        EXPECT_FALSE(seen.contains(kv.first.toCaseFolded())) << "key given twice: " << kv.first.toStdString();
        seen.insert(kv.first.toCaseFolded());
    }
}

// Checks both directions: every English key must exist here, and no key may exist here that
// English lacks. The assertion stops the test if english.lng yielded no keys, since an empty set
// would otherwise pass every comparison.
TEST_P(LanguageFile, HasTheKeysOfEnglish)
{
    const QSet<QString> english = foldedKeys(IniFile(languagesFolder() + QStringLiteral("english.lng")));
    const QSet<QString> keys = foldedKeys(file);
    ASSERT_FALSE(english.isEmpty());
    for (const QString &key : english)
        EXPECT_TRUE(keys.contains(key)) << "missing: " << key.toStdString();
    for (const QString &key : keys)
        EXPECT_TRUE(english.contains(key)) << "not in english.lng: " << key.toStdString();
}

// For each message, builds one argument per declared kind, formats the text and expects every
// argument's value in the result. A text that the formatter rejects is recorded as a failure, and
// the loop goes on to the next message. A missing text stops the whole test at the ASSERT.
TEST_P(LanguageFile, MessagesFormatWithExactlyTheirArguments)
{
    for (const Message &message : kMessages) {
        const QString key = QString::fromLatin1(message.key);
        SCOPED_TRACE(message.key);
        const QString format = text(key);
        ASSERT_FALSE(format.isEmpty());

        // Distinct argument values, so the result shows which arguments the text used.
        QList<FormatArg> args;
        QStringList expectedPieces;
        // Values depend on the index, so two arguments of the same kind differ. For example,
        // WrongProfileVersion {Text, Number, LineBreak, Number} gets "<argument 0>", 7302, "\n\r"
        // and 7304.
        for (size_t i = 0; i < message.args.size(); ++i) {
            switch (message.args[i]) {
            case Arg::Text: {
                const QString value = QStringLiteral("<argument %1>").arg(i);
                args.append(value);
                expectedPieces.append(value);
                break;
            }
            case Arg::Number:
                // Passed as a 64-bit integer, while the expected piece is its decimal text.
                args.append(qint64(7301 + i));
                expectedPieces.append(QString::number(7301 + i));
                break;
            case Arg::LineBreak:
                args.append(kLineBreak);
                expectedPieces.append(kLineBreak);
                break;
            }
        }

        QString formatted;
        try {
            formatted = Format(format, args);
        } catch (const QvError &e) {
            ADD_FAILURE() << e.message().toStdString();
            continue;
        }
        // Only presence is checked, not order. A text that repeats or reorders its arguments still
        // passes, but one that drops an argument fails.
        for (const QString &piece : expectedPieces)
            EXPECT_TRUE(formatted.contains(piece))
                << "argument " << piece.toStdString() << " unused in: " << format.toStdString();
    }
}

// The navigator section must hold exactly ten entries, and none may be empty.
TEST_P(LanguageFile, HasTenNavigatorHints)
{
    const QList<IniFile::KeyValue> hints = file.sectionValues(kHints);
    ASSERT_EQ(hints.size(), 10);
    for (const IniFile::KeyValue &kv : hints)
        EXPECT_FALSE(kv.second.isEmpty()) << kv.first.toStdString();
}

// Every grid column needs a plain title and an "mt_" title. In the other direction, every "mt_"
// key, matched in any letter case, must have its plain key: mid(3) strips the prefix, so
// "mt_phone" needs "phone". Splitting on '|' gives the title levels, so "Phone||Note" fails for
// its blank middle level.
TEST_P(LanguageFile, EveryGridColumnHasPlainAndMultiLevelTitles)
{
    for (const char *column : kGridColumns) {
        const QString key = QString::fromLatin1(column);
        EXPECT_FALSE(text(key).isEmpty()) << column;
        EXPECT_FALSE(text(QStringLiteral("mt_") + key).isEmpty()) << "mt_" << column;
    }

    for (const QString &key : file.sectionKeys(kStrings)) {
        if (!key.startsWith(QStringLiteral("mt_"), Qt::CaseInsensitive))
            continue;
        EXPECT_TRUE(file.valueExists(kStrings, key.mid(3))) << key.toStdString() << " has no plain column key";
        for (const QString &level : text(key).split(QLatin1Char('|')))
            EXPECT_FALSE(level.trimmed().isEmpty()) << key.toStdString() << " has an empty title level";
    }
}

// Each grid-title command must read ": " followed by its column's title. For example, if "name" is
// "Name", then GridTitlesShowName must be ": Name". Both sides are compared as std::string so that
// a failure prints the two texts.
TEST_P(LanguageFile, ColumnMenuCaptionsAreTheColumnTitles)
{
    for (const auto &[command, column] : kColumnCommands)
        EXPECT_EQ(text(QString::fromLatin1(command)).toStdString(),
                  (QStringLiteral(": ") + text(QString::fromLatin1(column))).toStdString())
            << command;
    // The menu's entry for the hidden contact id is looked up under this name.
    EXPECT_EQ(text(QStringLiteral("subscriber_id")).toStdString(),
              text(QStringLiteral("s.subscriber_id")).toStdString());
}

// Test names come from the file names. Every character that is not a letter or digit becomes '_',
// since gtest parameter names allow only those; "x.y" becomes "x_y".
INSTANTIATE_TEST_SUITE_P(Shipped, LanguageFile, ::testing::ValuesIn(shippedLanguages()),
                         [](const ::testing::TestParamInfo<std::string> &info) {
                             std::string id = info.param;
                             for (char &c : id)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return id;
                         });

} // namespace
