#include "app/clipboard/ClipboardCommands.h"

#include "app/clipboard/GridPaste.h"
#include "app/clipboard/GridSaveAs.h"
#include "app/clipboard/Progress.h"
#include "app/grid/ContactGrid.h"
#include "app/groups/GroupTreeWidget.h"
#include "app/shell/MainWindow.h"
#include "app/vcard/VCardCommands.h"
#include "book/Book.h"
#include "book/DataStorage.h"
#include "export/ForwardingGrid.h"
#include "export/GridClipboard.h"
#include "gui/WaitCursor.h"
#include "streams/GroupTree.h"
#include "vcard/VCardExport.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// Ctrl+C and Ctrl+V belong to a text field that has the focus (the grid's cell editor,
// a group being renamed), not to the grid's commands.
bool textFieldFocused()
{
    QWidget *w = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
           || qobject_cast<QAbstractSpinBox *>(w);
}

// A finished row before a walk: moving would post it in the middle of the walk, and the
// post reads the list again under it.
void finishEditedRow(IDataGrid &grid)
{
    if (grid.editState() == GridEditState::Edit)
        grid.post();
}

// A walk over the rows resets the grid's view at its end, and the view forgets the user's
// selection with it; the command puts the selection back afterwards.
class KeepSelection
{
public:
    explicit KeepSelection(TContactGrid &grid) : m_grid(grid), m_selection(grid.gridSelection()) {}
    ~KeepSelection()
    {
        switch (m_selection.kind) {
        case GridSelectionKind::None:
            break;
        case GridSelectionKind::Rows:
            m_grid.selectRows(m_selection.rows);
            break;
        case GridSelectionKind::Rectangle:
            m_grid.selectBlock(m_selection.top, m_selection.left, m_selection.bottom, m_selection.right);
            break;
        case GridSelectionKind::Columns:
            m_grid.selectColumns(m_selection.columns);
            break;
        case GridSelectionKind::All:
            m_grid.selectAll();
            break;
        }
    }
    KeepSelection(const KeepSelection &) = delete;
    KeepSelection &operator=(const KeepSelection &) = delete;

    const GridSelection &selection() const { return m_selection; }

private:
    TContactGrid &m_grid;
    GridSelection m_selection;
};

} // namespace

ClipboardCommands::ClipboardCommands(MainWindow &window)
    : WindowFeature(window), m_progress(std::make_unique<QtProgress>(&window, [&window] {
          return window.settings().Language.Text(QStringLiteral("ProgressCancel"));
      }))
{
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { m_clipboardReadable.reset(); });
}

ClipboardCommands::~ClipboardCommands() = default;

void ClipboardCommands::setProgress(std::unique_ptr<IProgress> progress)
{
    m_progress = std::move(progress);
}

void ClipboardCommands::registerCommands(CommandRegistry &c)
{
    auto rowsToCopy = [this] {
        return w.grid()->isEnabled() && !w.cellEditor() && w.hasRows() && !w.inserting() && !textFieldFocused();
    };
    c.add({CommandId::GridCut, -1, {}, [] {}})->setVisible(false);
    c.add({CommandId::GridCopy, 5, rowsToCopy, [this] { copy(); }});
    c.add({CommandId::GridPaste, 18,
           [this] {
               if (!w.grid()->isEnabled() || !w.bookOpen() || w.cellEditor() || textFieldFocused())
                   return false;
               const Query &contacts = w.storage().contacts();
               if (!contacts.isOpen() || !contacts.canModify() || !canPaste())
                   return false;
               const GridSelectionKind kind = w.grid()->gridSelection().kind;
               return kind != GridSelectionKind::Rows && kind != GridSelectionKind::All;
           },
           [this] { paste(); }});
    c.add({CommandId::GridSaveAs, 9, [this] { return !w.cellEditor() && w.hasRows() && !w.inserting(); },
           [this] { saveAs(); }});
}

bool ClipboardCommands::canPaste() const
{
    if (!m_clipboardReadable)
        m_clipboardReadable = GridCanPaste(QGuiApplication::clipboard()->mimeData());
    return *m_clipboardReadable;
}

void ClipboardCommands::overSelection(const FailureText &failure,
                                      const std::function<void(IDataGrid &, const GridSelection &)> &work)
{
    if (!w.hasRows())
        return;
    IDataGrid &grid = w.grid()->dataGrid();
    const KeepSelection keep(*w.grid());
    bool finished = false;
    w.guarded(Failures::ContactNotSaved, {w.currentContactName()}, [&] {
        finishEditedRow(grid);
        finished = true;
    });
    if (finished)
        w.guarded(failure, [&] { work(grid, keep.selection()); });
}

void ClipboardCommands::copy()
{
    overSelection(Failures::RowsNotCopied, [this](IDataGrid &grid, const GridSelection &selection) {
        auto data = std::make_unique<QMimeData>();
        if (selection.kind != GridSelectionKind::None) {
            const WaitCursor wait;
            // Every writer walks the selection as the user made it.
            ForwardingGrid walk(grid);
            walk.overrideSelection(selection);
            // Address books and mail programs take the selected contacts as cards; read
            // before the walk, which forgets the view's selection.
            if (const VCardCommands *cards = w.findChild<VCardCommands *>()) {
                const QByteArray vcf = cards->selectionAsCards();
                if (!vcf.isEmpty())
                    data->setData(VCardExport::kMimeType, vcf);
            }
            FillGridMimeData(*data, walk);
        } else {
            const int column = grid.currentColumn();
            if (column < 0 || grid.currentRow() < 0)
                return;
            data->setText(GridFieldValueText(grid.columnField(column)));
        }
        QGuiApplication::clipboard()->setMimeData(data.release());
    });
}

void ClipboardCommands::paste()
{
    w.guarded(Failures::PasteStopped, [this] {
        // Taken out of the clipboard at once: it may change while the paste runs.
        const GridPasteData data = GridPasteSource(QGuiApplication::clipboard()->mimeData());
        const KeepSelection keep(*w.grid());
        PasteIntoGrid(data, w.grid()->dataGrid(), w.storage(), w.settings().Language, w.prompt(), *m_progress);
    });
}

QString ClipboardCommands::proposedExportPath() const
{
    QString folder = m_exportFolder;
    if (folder.isEmpty()) {
        const QFileInfo book(w.book().FileName);
        folder = book.isAbsolute() && book.exists() ? book.absolutePath() : QDir::homePath();
    }
    const GroupNode *group = w.tree()->currentGroup();
    QString name = group ? group->name() : QString();
    // A group's name is free text; a separator in it would propose another folder.
    name.replace(u'/', u'_').replace(u'\\', u'_');
    return name.isEmpty() ? folder : QDir(folder).filePath(name);
}

void ClipboardCommands::saveAs()
{
    // The export says itself what went wrong with its file.
    overSelection(Failures::CommandFailed, [this](IDataGrid &grid, const GridSelection &selection) {
        ForwardingGrid selected(grid);
        selected.overrideSelection(selection);
        ExtraSaveFormat cards;
        const VCardCommands *vcard = w.findChild<VCardCommands *>();
        if (vcard) {
            cards.filter = VCardExport::kFileFilter;
            cards.extension = VCardExport::kExtension;
            cards.write = [vcard](const QString &path, IProgress &progress) { vcard->saveSelection(path, progress); };
        }
        const QString path = SaveGridAs(selected, proposedExportPath(), m_saveFilter, w.prompt(), *m_progress,
                                        w.settings().Language, vcard ? &cards : nullptr);
        if (!path.isEmpty())
            m_exportFolder = QFileInfo(path).absolutePath();
    });
}
