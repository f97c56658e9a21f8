#pragma once

#include "app/GuiTestApp.h"
#include "export/GridFixture.h"
#include "export/ui/GridPrintLayout.h"
#include "export/ui/GridPrinter.h"
#include "platform/Error.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

// poppler's tools reading a PDF back.
namespace Pdf {

inline QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << qPrintable(program) << " failed: " << p.readAllStandardError().constData();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page (from 1), or of all pages for 0.
inline QString text(const QString &pdf, int page = 0)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-layout") << pdf << QStringLiteral("-");
    return tool(QStringLiteral("pdftotext"), args);
}

inline QString info(const QString &pdf, const QString &key)
{
    const QString out = tool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption);
    return re.match(out).captured(1).trimmed();
}

inline int pages(const QString &pdf)
{
    return info(pdf, QStringLiteral("Pages")).toInt();
}

// The pictures a PDF draws: each drawing of one, and the picture objects behind them.
struct Images
{
    int uses = 0;
    QSet<QString> objects;
    QString listing; // pdfimages' own list, for a failure message
};

inline Images images(const QString &pdf)
{
    Images out;
    out.listing = tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    for (const QString &line : out.listing.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        if (f.size() > 10 && f[2] == QLatin1String("image")) {
            ++out.uses;
            out.objects.insert(f[10]);
        }
    }
    return out;
}

struct Word
{
    int page = 0;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

// Every word with its box in points, from the page's top-left corner.
inline QList<Word> words(const QString &pdf)
{
    const QString html = tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<Word> out;
    int page = 0;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        out.append(Word{page, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                        m.captured(4).toDouble(), m.captured(5)});
    }
    return out;
}

inline const Word *find(const QList<Word> &words, const QString &text, int page = 0)
{
    for (const Word &w : words)
        if (w.text == text && (page == 0 || w.page == page))
            return &w;
    return nullptr;
}

// A4 and the print margins in points.
inline constexpr double kA4Width = 595.28;
inline constexpr double kLeftMargin = 2.0 / 2.54 * 72;
inline constexpr double kRightMargin = 1.3 / 2.54 * 72;

} // namespace Pdf

// The dataset grid with a fault on one row and counts of the screen updates.
class FaultyGrid : public TDataSetGrid
{
public:
    using TDataSetGrid::TDataSetGrid;
    int failRow = -1;
    int disabled = 0;
    int enabled = 0;
    void setCurrentRow(int row) override
    {
        if (row == failRow)
            throw QvError(QStringLiteral("The row cannot be read."));
        TDataSetGrid::setCurrentRow(row);
    }
    void disableUpdates() override
    {
        ++disabled;
        TDataSetGrid::disableUpdates();
    }
    void enableUpdates() override
    {
        ++enabled;
        TDataSetGrid::enableUpdates();
    }
};

// The dataset grid of the export tests, printed into PDF files on A4 without margins of
// the device's own (the paper's edges are the device's).
class PrintFixture : public GridFixture
{
protected:
    void SetUp() override
    {
        guiTestApp();
        GridFixture::SetUp();
    }

    static void setA4(QPdfWriter &writer)
    {
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }

    // Prints the grid into a PDF file of the test folder; returns its path.
    QString print(const TGridPrinter &printer, const PrintOptions &options = {}, PrintOutcome *outcome = nullptr,
                  const QString &name = QStringLiteral("out.pdf"))
    {
        const QString path = dir.file(name);
        {
            QPdfWriter writer(path);
            setA4(writer);
            const PrintOutcome o = printer.Print(*grid, writer, options);
            if (outcome)
                *outcome = o;
        }
        return path;
    }

    // The layout the printer computes for this grid on the A4 PDF device.
    PrintLayout a4Layout(const TPrintSettings &settings = {})
    {
        QPdfWriter writer(dir.file(QStringLiteral("layout.pdf")));
        setA4(writer);
        return PrintLayout::compute(PageMetrics::of(writer), settings, *grid, PrintedPart::of(*grid).columns);
    }

    void addRows(int count, const QString &prefix = QStringLiteral("Row"))
    {
        db.execute(QStringLiteral("BEGIN"));
        for (int i = 1; i <= count; ++i)
            db.execute(
                QStringLiteral("INSERT INTO t (name, n, phone) VALUES ('%1 %2', %2, '555%2')").arg(prefix).arg(i));
        db.execute(QStringLiteral("COMMIT"));
    }
};
