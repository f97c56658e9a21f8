#pragma once

// LibreOffice (headless) as a reader of our files: converts a file and gives back the
// text of the result. The fixture's grid holds non-ASCII names; tests skip without soffice.
#include "../GridFixture.h"
#include "export/GridExportAsText.h"

#include <QDir>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <array>

namespace LibreOfficeHarness {

// One CSV line of LibreOffice's output (comma separated, double quotes around texts).
inline QStringList csvCells(const QString &line)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell);
    return cells;
}

// Every record of LibreOffice's CSV output; a quoted cell may hold line breaks.
inline QList<QStringList> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            cells.append(cell);
            cell.clear();
        } else if (c == u'\r') {
            continue;
        } else if (c == u'\n') {
            cells.append(cell);
            rows.append(cells);
            cells.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !cells.isEmpty()) {
        cells.append(cell);
        rows.append(cells);
    }
    return rows;
}

} // namespace LibreOfficeHarness

class LibreOffice : public GridFixture
{
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            GTEST_SKIP() << "soffice not installed";
        addRow(QStringLiteral("Jürgen Groß"), 5, 2.5);
        addRow(QStringLiteral("Zoë Ålund-Øster"), -1, -0.75);
        addRow(QStringLiteral("Дмитрий Шостакович"), 1234567, 1e6);
        addRow(QStringLiteral("李小龍 €"), 0, 0.125);
        addRow(QStringLiteral("Ирина Müller"), 7, 1.5);
        open();
        grid->setColumns(
            {column("name", QStringLiteral("Name ä"), 200), column("n", "Number", 80), column("f", "Amount", 80)});
        selectAll();
        // What the grid shows: the text export's lines and cells.
        for (const QByteArray &line : run<TGridExportAsText>().split('\n'))
            expected.append(QString::fromUtf8(line).remove(u'\r').split(u'\t'));
    }

    // Converts a file with LibreOffice and returns the output's text.
    QString convert(const QString &input, const QString &to, const QString &inFilter = {})
    {
        QFile f(convertedFile(input, to, inFilter));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "no output of " << input.toStdString();
        QString text = QString::fromUtf8(f.readAll());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }

    // Converts a file with LibreOffice and returns the output's path.
    QString convertedFile(const QString &input, const QString &to, const QString &inFilter = {})
    {
        const QString outDir = dir.file(QStringLiteral("out"));
        QStringList args = {QStringLiteral("-env:UserInstallation=")
                                + QUrl::fromLocalFile(dir.file(QStringLiteral("profile"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore")};
        if (!inFilter.isEmpty())
            args << QStringLiteral("--infilter=") + inFilter;
        args << QStringLiteral("--convert-to") << to << QStringLiteral("--outdir") << outDir << input;
        QProcess p;
        p.start(soffice, args);
        EXPECT_TRUE(p.waitForFinished(120000)) << "soffice did not finish";
        const QString ext = to.section(u':', 0, 0);
        const QString output = outDir + u'/' + QFileInfo(input).completeBaseName() + u'.' + ext;
        EXPECT_TRUE(QFileInfo::exists(output)) << "no output: " << p.readAllStandardError().toStdString();
        return output;
    }

    // A poppler tool's standard output; empty when it cannot run.
    static QByteArray poppler(const QString &tool, const QStringList &args)
    {
        const QString program = QStandardPaths::findExecutable(tool);
        if (program.isEmpty())
            return {};
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << tool.toStdString() << " did not finish";
        return p.readAllStandardOutput();
    }
    static bool hasPoppler()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
               && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
    }

    // Where a word stands on the first page of a PDF, in points from the top left; a null
    // box when it is not there.
    static QRectF wordBox(const QString &pdf, const QString &word)
    {
        const QString boxes = QString::fromUtf8(poppler(
            QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                          QStringLiteral("-l"), QStringLiteral("1"), pdf, QStringLiteral("-")}));
        static const QRegularExpression re(QStringLiteral(
            R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
        for (auto it = re.globalMatch(boxes); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(5) == word)
                return QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                              QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        }
        return {};
    }

    // The colour at a point of the first page (points from the top left), as red, green,
    // blue; the page is drawn at 72 pixels per inch, one pixel a point.
    static std::array<int, 3> pixelAt(const QString &pdf, QPointF at)
    {
        const QByteArray ppm =
            poppler(QStringLiteral("pdftoppm"),
                    {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
                     QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-x"), QString::number(int(at.x())),
                     QStringLiteral("-y"), QString::number(int(at.y())), QStringLiteral("-W"), QStringLiteral("1"),
                     QStringLiteral("-H"), QStringLiteral("1"), pdf});
        // "P6", the size and the largest value, then the one pixel's three bytes.
        EXPECT_TRUE(ppm.startsWith("P6")) << ppm.left(16).toStdString();
        if (ppm.size() < 3)
            return {-1, -1, -1};
        const auto *rgb = reinterpret_cast<const unsigned char *>(ppm.constData() + ppm.size() - 3);
        return {rgb[0], rgb[1], rgb[2]};
    }

    template <class Writer>
    QString exportFile(const QString &name)
    {
        const QString path = dir.file(name);
        Writer w(*grid);
        w.RunExportToFile(path);
        return path;
    }

    void expectSameCells(const QString &csv)
    {
        QList<QStringList> rows;
        for (const QString &line : csv.split(u'\n', Qt::SkipEmptyParts))
            rows.append(LibreOfficeHarness::csvCells(QString(line).remove(u'\r')));
        EXPECT_EQ(rows, expected) << csv.toStdString();
    }

    // A text document's plain text: each table cell comes on a line of its own.
    void expectCellsAsLines(const QString &text)
    {
        QStringList cells;
        for (const QStringList &row : expected)
            cells += row;
        QStringList lines = text.split(u'\n');
        for (QString &l : lines)
            l.remove(u'\r');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        EXPECT_EQ(lines, cells) << text.toStdString();
    }

    QString soffice;
    QList<QStringList> expected;
    const QString csvFilter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");
};
