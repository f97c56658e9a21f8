// The help names commands as the menus do: every command it puts in bold ("Menu -> Entry"
// or an entry alone) and every command of its key table is a caption of the language file
// the help is written for, in the menu it names.

#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

// "&Open..." as the user reads it in the menu: "Open".
QString plain(QString caption)
{
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1String("...")))
        caption.chop(3);
    return caption;
}

struct HelpFile
{
    const char *help;
    const char *language;
};

class HelpText : public ::testing::TestWithParam<HelpFile>
{
protected:
    void SetUp() override
    {
        QFile file(QStringLiteral(QV_DATA_SOURCE_DIR "/help/") + QLatin1String(GetParam().help));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << GetParam().help;
        html = QString::fromUtf8(file.readAll());
        IniFile lng(QStringLiteral(QV_DATA_SOURCE_DIR "/languages/") + QLatin1String(GetParam().language));
        for (const IniFile::KeyValue &kv : lng.sectionValues(QStringLiteral("Strings")))
            texts.insert(kv.first, plain(kv.second));
        for (const char *menu : {"File", "Search", "View", "Options", "Help", "Grid", "Tree"})
            menus.insert(texts.value(QLatin1String(menu)));
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            captions.insert(it.value());
    }

    QString html;
    QHash<QString, QString> texts; // key -> plain text
    QSet<QString> menus;
    QSet<QString> captions;
};

TEST_P(HelpText, NamesCommandsAsTheMenusDo)
{
    // Bold names: "Menu &rarr; Entry" or one entry.
    const QRegularExpression bold(QStringLiteral("<b>([^<]+)</b>"));
    int checked = 0;
    for (const QRegularExpressionMatch &m : bold.globalMatch(html)) {
        const QStringList path = m.captured(1).split(QStringLiteral(" &rarr; "));
        const QString entry = path.last();
        if (path.size() == 2) {
            EXPECT_TRUE(menus.contains(path.first())) << "no menu named " << path.first().toStdString();
        }
        EXPECT_TRUE(captions.contains(entry)) << "no command or control named " << entry.toStdString();
        ++checked;
    }
    // The key table's second column: commands separated by " / ", with where they act.
    const QRegularExpression row(QStringLiteral("<tr><td><kbd>.*</td><td>([^<]+)</td></tr>"));
    for (const QRegularExpressionMatch &m : row.globalMatch(html)) {
        for (QString command : m.captured(1).split(QStringLiteral(" / "))) {
            command.remove(QRegularExpression(QStringLiteral(" \\((tree|grid|Baum|Tabelle)\\)$")));
            EXPECT_TRUE(captions.contains(command)) << "key table: no command named " << command.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 30) << "the help's command names were found";
}

// The old names that differed from the menus stay out.
TEST_P(HelpText, UsesNoOutdatedNames)
{
    for (const char *old : {"Show underlying", "Save grid as", "Load last book"})
        EXPECT_FALSE(html.contains(QLatin1String(old))) << old;
}

INSTANTIATE_TEST_SUITE_P(Shipped, HelpText,
                         ::testing::Values(HelpFile{"qvphonebook.html", "english.lng"},
                                           HelpFile{"qvphonebook.german.html", "german.lng"}),
                         [](const auto &info) {
                             const std::string language = info.param.language;
                             return language.substr(0, language.find('.'));
                         });

} // namespace
