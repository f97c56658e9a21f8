#pragma once

// The window with the sample book, a scripted progress for copy, paste and export, and
// helpers to read what the grid and the book hold.
#include "WindowFixture.h"
#include "app/clipboard/ClipboardCommands.h"
#include "app/clipboard/Progress.h"
#include "app/grid/ContactGridModel.h"
#include "export/GridExport.h"

#include <QBuffer>
#include <QClipboard>
#include <QMimeData>

namespace WindowTests {

// Answers like the progress window would, without a window: records what it was given and
// reports Cancel at a chosen step.
class ScriptedProgress : public IProgress
{
public:
    QList<std::pair<QString, qsizetype>> begun; // text and steps of every begin
    qsizetype lastStep = 0;
    int ended = 0;
    qsizetype cancelAt = -1; // the step answered with Cancel

    void begin(const QString &text, qsizetype steps) override
    {
        begun.append({text, steps});
        lastStep = 0;
    }
    bool step(qsizetype n) override
    {
        lastStep = n;
        return n != cancelAt;
    }
    void end() override { ++ended; }
};

class ClipboardTest : public OpenBookTest
{
protected:
    void SetUp() override
    {
        OpenBookTest::SetUp();
        if (HasFatalFailure())
            return;
        feature = window->findChild<ClipboardCommands *>();
        ASSERT_NE(feature, nullptr);
        auto scripted = std::make_unique<ScriptedProgress>();
        progress = scripted.get();
        feature->setProgress(std::move(scripted));
        QGuiApplication::clipboard()->clear();
    }

    TContactGrid *grid() const { return window->grid(); }
    IDataGrid &dataGrid() const { return window->grid()->dataGrid(); }
    int col(const char *field) const { return grid()->columnOfField(QLatin1String(field)); }
    void setCurrent(int row, const char *field)
    {
        grid()->setCurrentIndex(grid()->contactModel()->index(row, col(field)));
        grid()->clearSelection();
    }
    QString language(const char *key) const { return settings.Language.Text(QLatin1String(key)); }

    // What a writer of the save filter makes of the grid's selection as it stands. The walk
    // resets the grid's view, which forgets the selection; it is made again afterwards.
    QByteArray writerOutput(int filterIndex)
    {
        const GridSelection selection = grid()->gridSelection();
        const std::unique_ptr<TGridExport> writer = CreateGridExport(filterIndex, dataGrid());
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        writer->RunExport(buffer);
        reselect(selection);
        return buffer.data();
    }
    // What the save-as command writes to a file of the format: a CSV file starts with the
    // UTF-8 byte-order mark, the rest is the writer's output.
    QByteArray fileOutput(int filterIndex)
    {
        const QByteArray mark = filterIndex == int(ExportFormat::CSV) ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        return mark + writerOutput(filterIndex);
    }
    void reselect(const GridSelection &s)
    {
        switch (s.kind) {
        case GridSelectionKind::None:
            break;
        case GridSelectionKind::Rows:
            grid()->selectRows(s.rows);
            break;
        case GridSelectionKind::Rectangle:
            grid()->selectBlock(s.top, s.left, s.bottom, s.right);
            break;
        case GridSelectionKind::Columns:
            grid()->selectColumns(s.columns);
            break;
        case GridSelectionKind::All:
            grid()->selectAll();
            break;
        }
    }

    void putOnClipboard(QMimeData *data) { QGuiApplication::clipboard()->setMimeData(data); }
    void putTextOnClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }

    // One column of the book's own table, by a statement's first column, in its order.
    QStringList column(const QString &sql)
    {
        Query q(&storage->connection());
        q.setSql(sql);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.field(0).isNull() ? QStringLiteral("<null>") : q.field(0).asString());
        return out;
    }
    // Times the contact list has been read since the book opened.
    quint64 contactRuns() const { return storage->contacts().bookmarkAt(0).run; }

    ClipboardCommands *feature = nullptr;
    ScriptedProgress *progress = nullptr;
};

} // namespace WindowTests
